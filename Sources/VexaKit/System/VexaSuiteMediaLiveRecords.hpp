// What the suite's audio mixer ("vexamixer-live.json": one channel per app that plays sound) and
// music app ("vexamusic-live.json": the current track) broadcast. Nothing in this program reads
// them; the format is binding because the sibling apps exchange these files through the kit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VexaKit/System/VexaSuiteLiveFreshness.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

// One app's channel in the mixer, identified by `id`.
struct VexaMixerAudioAppItem {
    std::string id;
    std::string bundleID;
    std::string appName;
    bool isPlayingAudio = false;
    bool isMuted = false;
    // 0 to 2 when made by the initialiser.
    double volume = 0;
    // 0 or above when made by the initialiser; no upper bound.
    float rmsLevel = 0;

    // For decoding.
    VexaMixerAudioAppItem() = default;
    // volume: the smaller of it and 2 (NaN gives 2), then 0 when below 0. rmsLevel: kept when 0
    // or above, else 0 (NaN gives 0; +∞ stays and will not encode).
    VexaMixerAudioAppItem(std::string id, std::string bundleID, std::string appName,
                          bool isPlayingAudio, bool isMuted, double volume, float rmsLevel);

    bool operator==(const VexaMixerAudioAppItem&) const = default;
};

struct VexaMixerLiveStatus {
    vexa_json::SysSeconds timestamp{};
    std::int32_t senderPID = 0;
    // 0 to 1 when made by the initialiser.
    double masterVolume = 0;
    std::string outputDeviceName;
    // In the publisher's order; repeated ids are allowed.
    std::vector<VexaMixerAudioAppItem> channels;

    // For decoding.
    VexaMixerLiveStatus() = default;
    // masterVolume: the smaller of it and 1 (NaN gives 1), then 0 when below 0. The channels are
    // stored as passed.
    VexaMixerLiveStatus(vexa_json::SysSeconds timestamp, std::int32_t senderPID,
                        double masterVolume, std::string outputDeviceName,
                        std::vector<VexaMixerAudioAppItem> channels);

    // Channels that play and are not muted.
    std::int64_t activePlayingCount() const;
    // Muted channels, playing or not.
    std::int64_t mutedCount() const;

    bool isFresh(VexaLiveTime now, double maxAgeSeconds) const;

    bool operator==(const VexaMixerLiveStatus&) const = default;
};

struct VexaMusicLiveStatus {
    vexa_json::SysSeconds timestamp{};
    std::int32_t senderPID = 0;
    std::string title;
    std::string artist;
    std::string album;
    std::string qualityBadge;
    bool isPlaying = false;
    double elapsedSeconds = 0;
    double durationSeconds = 0;
    // 0 to 1 when made by the initialiser.
    double volume = 0;

    // For decoding.
    VexaMusicLiveStatus() = default;
    // elapsedSeconds and durationSeconds: kept when 0 or above, else 0 (NaN gives 0; the position
    // is not limited by the length). volume: the same, then the smaller of that and 1.
    VexaMusicLiveStatus(vexa_json::SysSeconds timestamp, std::int32_t senderPID, std::string title,
                        std::string artist, std::string album, std::string qualityBadge,
                        bool isPlaying, double elapsedSeconds, double durationSeconds,
                        double volume);

    // elapsed ÷ duration within 0 to 1 when the duration is above 0, else 0.
    double progress() const;

    bool isFresh(VexaLiveTime now, double maxAgeSeconds) const;

    bool operator==(const VexaMusicLiveStatus&) const = default;
};

// Keys are the field names; every key is required and always written (channels as an array, also
// when empty). Decoding takes values as they stand, without the initialisers' rules; encoding
// fails on a non-finite number.
void to_json(Json& json, const VexaMixerAudioAppItem& item);
void from_json(const Json& json, VexaMixerAudioAppItem& item);
void to_json(Json& json, const VexaMixerLiveStatus& status);
void from_json(const Json& json, VexaMixerLiveStatus& status);
void to_json(Json& json, const VexaMusicLiveStatus& status);
void from_json(const Json& json, VexaMusicLiveStatus& status);
