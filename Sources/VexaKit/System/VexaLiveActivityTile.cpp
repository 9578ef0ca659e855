/*
 * Builds, checks for freshness and converts to and from JSON the tile a suite app shows its
 * siblings. The constructor brings progress into range and fills in a missing symbol, while
 * decoding goes round it and takes the written values as they stand. Both JSON directions work on
 * a local object and hand it over as the last step, so a conversion that throws leaves the
 * caller's object as it was.
 */
#include "VexaKit/System/VexaLiveActivityTile.hpp"

#include "VexaKit/System/VexaSuiteLiveCoding.hpp"

using vexa_json::optional;
using vexa_json::required;

namespace {
// The larger of p and 0, then the smaller of that and 1: a NaN is not ≥ 0 and so gives 0.
double clampedFraction(double p) {
    // For example −0.2 becomes 0 here and 1.4 passes through, to be cut to 1 by the next line.
    const double atLeastZero = p >= 0 ? p : 0;
    return atLeastZero < 1 ? atLeastZero : 1;
}
}  // namespace

// Inside the initialisers the bare names mean the parameters, not the members, which is why the
// app's default symbol needs the global qualifier: the symbolName parameter hides the function.
VexaLiveActivityTile::VexaLiveActivityTile(VexaSuiteApp app, vexa_json::SysSeconds timestamp,
                                           std::int32_t senderPID, std::string titleEN,
                                           std::string titleTR, std::string primaryMetric,
                                           std::optional<std::string> secondaryMetric,
                                           std::optional<double> progress,
                                           std::optional<std::string> symbolName, Tone tone,
                                           std::int64_t priority)
    : app(app),
      timestamp(timestamp),
      senderPID(senderPID),
      titleEN(std::move(titleEN)),
      titleTR(std::move(titleTR)),
      primaryMetric(std::move(primaryMetric)),
      secondaryMetric(std::move(secondaryMetric)),
      progress(progress ? std::optional<double>(clampedFraction(*progress)) : std::nullopt),
      symbolName(symbolName ? std::move(*symbolName) : std::string(::symbolName(app))),
      tone(tone),
      priority(priority) {}

// Judged from the tile's timestamp and sender process alone; the app and the content play no part.
bool VexaLiveActivityTile::isFresh(VexaLiveTime now, double maxAgeSeconds) const {
    return vexa_suite_live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

void to_json(Json& json, const VexaLiveActivityTile& tile) {
    Json encoded{{"app", tile.app},
                 {"timestamp", vexa_json::formatISO8601(tile.timestamp)},
                 {"senderPID", tile.senderPID},
                 {"titleEN", tile.titleEN},
                 {"titleTR", tile.titleTR},
                 {"primaryMetric", tile.primaryMetric}};
    if (tile.secondaryMetric) encoded["secondaryMetric"] = *tile.secondaryMetric;
    if (tile.progress) encoded["progress"] = *tile.progress;
    encoded["symbolName"] = tile.symbolName;
    encoded["tone"] = tile.tone;
    encoded["priority"] = tile.priority;
    // Checked once all the fields are in, and before json is touched.
    vexa_suite_live::requireEncodable(encoded);
    json = std::move(encoded);
}

void from_json(const Json& json, VexaLiveActivityTile& tile) {
    vexa_json::requireObject(json, "tile");
    // Fields are read one by one into this copy, so a bad priority at the end cannot leave tile
    // half overwritten.
    VexaLiveActivityTile decoded;
    decoded.app = required<VexaSuiteApp>(json, "app");
    decoded.timestamp = required<vexa_json::SysSeconds>(json, "timestamp");
    decoded.senderPID = required<std::int32_t>(json, "senderPID");
    decoded.titleEN = required<std::string>(json, "titleEN");
    decoded.titleTR = required<std::string>(json, "titleTR");
    decoded.primaryMetric = required<std::string>(json, "primaryMetric");
    decoded.secondaryMetric = optional<std::string>(json, "secondaryMetric");
    decoded.progress = vexa_suite_live::optionalDouble(json, "progress");
    decoded.symbolName = required<std::string>(json, "symbolName");
    decoded.tone = required<VexaLiveActivityTile::Tone>(json, "tone");
    decoded.priority = required<std::int64_t>(json, "priority");
    tile = std::move(decoded);
}
