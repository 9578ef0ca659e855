/*
 * Builds, limits, encodes and decodes the broadcasts of a mixer and a music player. A publisher's
 * numbers are brought into range by the constructors, and to_json then turns the record into a
 * JSON object or refuses it. On the reading side from_json fills a default record field by field
 * and bypasses those constructors, so methods called on a decoded record must cope with values
 * outside the ranges. A mixer record holds its channels, and both directions run each of them
 * through the channel's own conversion.
 */
#include "VexaKit/System/VexaSuiteMediaLiveRecords.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "VexaKit/System/VexaSuiteLiveCoding.hpp"

using vexa_json::required;

namespace {

// The order of the two steps decides what a NaN becomes: the upper bound first gives the bound.
double upperBoundThenAtLeastZero(double value, double upper) {
    // A comparison with NaN is false, so NaN takes the bound here. With an upper of 2, both NaN
    // and 3 give 2, while -1 passes unchanged and becomes 0 on the next line.
    const double bounded = value < upper ? value : upper;
    return bounded < 0 ? 0 : bounded;
}

// The lower bound first gives 0 for a NaN.
template <class Number>
Number atLeastZero(Number value) {
    // Sets no upper limit; a caller that needs one applies it to the result, as the music volume
    // does.
    return value >= 0 ? value : Number{0};
}

}  // namespace

// Inside the parentheses each name means the parameter, which hides the member of the same name,
// so the limits work on the passed values and the strings are moved out of the by-value arguments.
VexaMixerAudioAppItem::VexaMixerAudioAppItem(std::string id, std::string bundleID,
                                             std::string appName, bool isPlayingAudio, bool isMuted,
                                             double volume, float rmsLevel)
    : id(std::move(id)),
      bundleID(std::move(bundleID)),
      appName(std::move(appName)),
      isPlayingAudio(isPlayingAudio),
      isMuted(isMuted),
      volume(upperBoundThenAtLeastZero(volume, 2)),
      rmsLevel(atLeastZero(rmsLevel)) {}

VexaMixerLiveStatus::VexaMixerLiveStatus(vexa_json::SysSeconds timestamp, std::int32_t senderPID,
                                         double masterVolume, std::string outputDeviceName,
                                         std::vector<VexaMixerAudioAppItem> channels)
    : timestamp(timestamp),
      senderPID(senderPID),
      masterVolume(upperBoundThenAtLeastZero(masterVolume, 1)),
      outputDeviceName(std::move(outputDeviceName)),
      channels(std::move(channels)) {}

// A channel that plays while muted is left out here and counted by mutedCount. With one channel
// playing, one playing but muted and one silent and muted, this gives 1 and mutedCount gives 2.
std::int64_t VexaMixerLiveStatus::activePlayingCount() const {
    return std::count_if(channels.begin(), channels.end(), [](const VexaMixerAudioAppItem& item) {
        return item.isPlayingAudio && !item.isMuted;
    });
}

std::int64_t VexaMixerLiveStatus::mutedCount() const {
    return std::count_if(channels.begin(), channels.end(),
                         [](const VexaMixerAudioAppItem& item) { return item.isMuted; });
}

bool VexaMixerLiveStatus::isFresh(VexaLiveTime now, double maxAgeSeconds) const {
    return vexa_suite_live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

// The volume meets its lower bound first, so a NaN ends as 0, where the mixer's volumes would end
// at their maximum. Swapping the two steps would turn an unreadable level into full volume.
VexaMusicLiveStatus::VexaMusicLiveStatus(vexa_json::SysSeconds timestamp, std::int32_t senderPID,
                                         std::string title, std::string artist, std::string album,
                                         std::string qualityBadge, bool isPlaying,
                                         double elapsedSeconds, double durationSeconds,
                                         double volume)
    : timestamp(timestamp),
      senderPID(senderPID),
      title(std::move(title)),
      artist(std::move(artist)),
      album(std::move(album)),
      qualityBadge(std::move(qualityBadge)),
      isPlaying(isPlaying),
      elapsedSeconds(atLeastZero(elapsedSeconds)),
      durationSeconds(atLeastZero(durationSeconds)),
      volume(std::min(atLeastZero(volume), 1.0)) {}

double VexaMusicLiveStatus::progress() const {
    // Also true for a NaN duration, so the division below has a divisor above 0.
    if (!(durationSeconds > 0)) return 0;
    const double quotient = elapsedSeconds / durationSeconds;
    // Reached by a decoded record, whose position may be negative because from_json applies no
    // limit.
    if (quotient < 0) return 0;
    // A position past the end shows as complete: 200 s of 180 s gives 1, while 90 s of 180 s falls
    // through and gives 0.5.
    if (quotient >= 1) return 1;
    // An infinite position over an infinite length gives NaN: no progress is shown.
    return std::isnan(quotient) ? 0 : quotient;
}

bool VexaMusicLiveStatus::isFresh(VexaLiveTime now, double maxAgeSeconds) const {
    return vexa_suite_live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

void to_json(Json& json, const VexaMixerAudioAppItem& item) {
    Json encoded{{"id", item.id},
                 {"bundleID", item.bundleID},
                 {"appName", item.appName},
                 {"isPlayingAudio", item.isPlayingAudio},
                 {"isMuted", item.isMuted},
                 {"volume", item.volume},
                 {"rmsLevel", item.rmsLevel}};
    // The object is built aside and handed over only after this check, so a refused item leaves
    // the caller's json as it was.
    vexa_suite_live::requireEncodable(encoded);
    json = std::move(encoded);
}

void from_json(const Json& json, VexaMixerAudioAppItem& item) {
    vexa_json::requireObject(json, "channels");
    // Filled aside and moved into item at the end, so a missing or mistyped key leaves item
    // unchanged. A volume of 3 stays 3 here, although the constructor would make it 2.
    VexaMixerAudioAppItem decoded;
    decoded.id = required<std::string>(json, "id");
    decoded.bundleID = required<std::string>(json, "bundleID");
    decoded.appName = required<std::string>(json, "appName");
    decoded.isPlayingAudio = required<bool>(json, "isPlayingAudio");
    decoded.isMuted = required<bool>(json, "isMuted");
    decoded.volume = vexa_suite_live::requiredDouble(json, "volume");
    decoded.rmsLevel = vexa_suite_live::requiredFloat(json, "rmsLevel");
    item = std::move(decoded);
}

void to_json(Json& json, const VexaMixerLiveStatus& status) {
    // Starts as an array so that a mixer without channels is written as [] and not as null.
    Json channels = Json::array();
    // Each push converts the channel through its own to_json, so a non-finite level in one channel
    // already stops the whole status here.
    for (const auto& channel : status.channels) channels.push_back(channel);
    Json encoded{{"timestamp", vexa_json::formatISO8601(status.timestamp)},
                 {"senderPID", status.senderPID},
                 {"masterVolume", status.masterVolume},
                 {"outputDeviceName", status.outputDeviceName},
                 {"channels", std::move(channels)}};
    vexa_suite_live::requireEncodable(encoded);
    json = std::move(encoded);
}

void from_json(const Json& json, VexaMixerLiveStatus& status) {
    vexa_json::requireObject(json, "status");
    VexaMixerLiveStatus decoded;
    decoded.timestamp = required<vexa_json::SysSeconds>(json, "timestamp");
    decoded.senderPID = required<std::int32_t>(json, "senderPID");
    decoded.masterVolume = vexa_suite_live::requiredDouble(json, "masterVolume");
    decoded.outputDeviceName = required<std::string>(json, "outputDeviceName");
    // Each element goes through the channel's from_json, so one malformed channel fails the whole
    // status instead of being dropped from the list.
    decoded.channels = required<std::vector<VexaMixerAudioAppItem>>(json, "channels");
    status = std::move(decoded);
}

void to_json(Json& json, const VexaMusicLiveStatus& status) {
    Json encoded{{"timestamp", vexa_json::formatISO8601(status.timestamp)},
                 {"senderPID", status.senderPID},
                 {"title", status.title},
                 {"artist", status.artist},
                 {"album", status.album},
                 {"qualityBadge", status.qualityBadge},
                 {"isPlaying", status.isPlaying},
                 {"elapsedSeconds", status.elapsedSeconds},
                 {"durationSeconds", status.durationSeconds},
                 {"volume", status.volume}};
    // The constructor lets an infinite position or length through, and this is where such a record
    // is stopped.
    vexa_suite_live::requireEncodable(encoded);
    json = std::move(encoded);
}

void from_json(const Json& json, VexaMusicLiveStatus& status) {
    vexa_json::requireObject(json, "status");
    VexaMusicLiveStatus decoded;
    decoded.timestamp = required<vexa_json::SysSeconds>(json, "timestamp");
    decoded.senderPID = required<std::int32_t>(json, "senderPID");
    decoded.title = required<std::string>(json, "title");
    decoded.artist = required<std::string>(json, "artist");
    decoded.album = required<std::string>(json, "album");
    decoded.qualityBadge = required<std::string>(json, "qualityBadge");
    decoded.isPlaying = required<bool>(json, "isPlaying");
    // The position and length are not compared with each other or with 0; progress() deals with
    // the odd combinations when it is called.
    decoded.elapsedSeconds = vexa_suite_live::requiredDouble(json, "elapsedSeconds");
    decoded.durationSeconds = vexa_suite_live::requiredDouble(json, "durationSeconds");
    decoded.volume = vexa_suite_live::requiredDouble(json, "volume");
    status = std::move(decoded);
}
