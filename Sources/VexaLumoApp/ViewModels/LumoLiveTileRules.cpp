/*
 * Turns the studio's current state into the one live activity tile to publish, or none when it
 * neither streams nor runs the gateway. It keeps no state; the caller supplies the time and
 * process id.
 */
#include "LumoLiveTileRules.hpp"

#include <fmt/format.h>

#include "VexaKit/Localization/VexaLocalization.hpp"

namespace lumo_live_tile {

// A rate of 12.34 gives "12.3 tok/s"; 0.1 or less, as before the first tokens are measured, gives
// the thinking text.
std::string streamingMetric(double tokensPerSecond, VexaLanguage language) {
    // {fmt} ignores the process locale, so a Turkish session still writes a point.
    if (tokensPerSecond > 0.1) return fmt::format("{:.1f} tok/s", tokensPerSecond);
    return vexaText("Thinking…", "Düşünüyor…", language);
}

std::optional<VexaLiveActivityTile> tileFor(const LumoLiveTileState& state,
                                            vexa_json::SysSeconds now, std::int32_t pid) {
    using Tone = VexaLiveActivityTile::Tone;
    // Tested first, so an answer being streamed hides the gateway's tile until it ends.
    if (state.isStreaming) {
        return VexaLiveActivityTile(
            VexaSuiteApp::vexaLumo, now, pid, "VexaLumo Streaming", "VexaLumo Yanıtlıyor",
            streamingMetric(state.liveTokensPerSecond, state.language), state.activeModelName,
            std::nullopt, "brain.head.profile", Tone::active, kStreamingPriority);
    }
    // With port 8080 and 12 requests the metric is ":8080" and the detail the selected model
    // followed by "· 12 req".
    if (state.isGatewayRunning) {
        return VexaLiveActivityTile(
            VexaSuiteApp::vexaLumo, now, pid, "VexaLumo AI Gateway", "VexaLumo AI Geçidi",
            fmt::format(":{}", state.gatewayBoundPort),
            fmt::format("{} · {} req", state.selectedModel, state.gatewayRequestCount),
            std::nullopt, "network.badge.shield.half.filled", Tone::success, kGatewayPriority);
    }
    return std::nullopt;
}

}  // namespace lumo_live_tile
