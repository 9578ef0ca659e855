// The small card through which one suite app tells its siblings what it is busy with: a
// two-language title, a main figure, an optional second line and progress, an icon, a tone and a
// priority. The telemetry bus stores one per app; this app's shell publishes its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/System/VexaSuiteApp.hpp"
#include "VexaKit/System/VexaSuiteLiveFreshness.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

struct VexaLiveActivityTile {
    enum class Tone { neutral, active, success, warning, danger };

    VexaSuiteApp app = VexaSuiteApp::vexaLumo;
    vexa_json::SysSeconds timestamp{};
    std::int32_t senderPID = 0;
    std::string titleEN;
    std::string titleTR;
    std::string primaryMetric;
    std::optional<std::string> secondaryMetric;
    // Fraction done, 0 to 1 when made by the initialiser; a decoded tile keeps what was written.
    std::optional<double> progress;
    std::string symbolName;
    Tone tone = Tone::neutral;
    // Higher is shown first.
    std::int64_t priority = 0;

    // For decoding.
    VexaLiveActivityTile() = default;
    // Stores every argument unchanged except: a progress is kept within 0 to 1 (NaN and −∞ give
    // 0, +∞ gives 1), and an absent symbol name becomes the app's own symbol (an empty one stays).
    VexaLiveActivityTile(VexaSuiteApp app, vexa_json::SysSeconds timestamp, std::int32_t senderPID,
                         std::string titleEN, std::string titleTR, std::string primaryMetric,
                         std::optional<std::string> secondaryMetric, std::optional<double> progress,
                         std::optional<std::string> symbolName, Tone tone, std::int64_t priority);

    // The raw value of `app`: every tile of one app has the same id.
    std::string_view id() const { return ::id(app); }

    bool isFresh(VexaLiveTime now, double maxAgeSeconds) const;

    bool operator==(const VexaLiveActivityTile&) const = default;
};

template <>
struct VexaRawValueTable<VexaLiveActivityTile::Tone> {
    using Tone = VexaLiveActivityTile::Tone;
    static constexpr std::array<std::pair<Tone, std::string_view>, 5> entries{{
        {Tone::neutral, "neutral"},
        {Tone::active, "active"},
        {Tone::success, "success"},
        {Tone::warning, "warning"},
        {Tone::danger, "danger"},
    }};
};

// Keys are the field names; the optional ones are left out when absent. Decoding needs every
// other key, applies neither initialiser rule and fails as a whole on any wrong value.
void to_json(Json& json, const VexaLiveActivityTile& tile);
void from_json(const Json& json, VexaLiveActivityTile& tile);
