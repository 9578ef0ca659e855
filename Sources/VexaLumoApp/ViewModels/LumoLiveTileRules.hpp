// What this app's live activity tile says for siblings: the answer streaming (with its speed),
// else the loopback gateway serving, else nothing. The studio view model publishes the result
// through the suite telemetry bus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/System/VexaLiveActivityTile.hpp"

struct LumoLiveTileState {
    bool isStreaming = false;
    double liveTokensPerSecond = 0;
    std::string activeModelName;
    bool isGatewayRunning = false;
    std::uint16_t gatewayBoundPort = 0;
    std::string selectedModel;
    std::int64_t gatewayRequestCount = 0;
    VexaLanguage language = VexaLanguage::en;
};

namespace lumo_live_tile {

inline constexpr std::int64_t kStreamingPriority = 82;
inline constexpr std::int64_t kGatewayPriority = 55;

// "12.3 tok/s" with a point in every locale above 0.1 tokens per second, else "Thinking…".
std::string streamingMetric(double tokensPerSecond, VexaLanguage language);

// The tile for `state`, stamped `now` for process `pid`; absent when the tile should go.
std::optional<VexaLiveActivityTile> tileFor(const LumoLiveTileState& state,
                                            vexa_json::SysSeconds now, std::int32_t pid);

}  // namespace lumo_live_tile
