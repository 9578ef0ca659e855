/*
 * Derives the tray item's look and its menu from a snapshot of the app's state. Both functions
 * depend only on their arguments and keep nothing between calls, so a change of state or language
 * shows only once they are called again. The menu entries carry action values instead of
 * callbacks, which leaves carrying them out to the caller.
 */
#include "LumoStatusItemPresentation.hpp"

#include <fmt/format.h>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"

LumoStatusItemPresentation presentStatusItem(const LumoStatusItemState& state,
                                             VexaLanguage language) {
    LumoStatusItemPresentation presentation;
    presentation.symbol = state.isStreaming ? "brain.head.profile.fill" : "brain.head.profile";
    // Streaming wins when the gateway runs as well: the title then shows only the bullet, while
    // the tooltip still names the gateway.
    if (state.isStreaming)
        presentation.title = " \u2022";
    else if (state.isGatewayRunning)
        presentation.title = " API";
    // The port is formatted into both languages first, and vexaText then picks one. Bound to port
    // 8080, the English text is "Gateway :8080".
    const std::string gateway =
        state.isGatewayRunning
            ? vexaText(fmt::format("Gateway :{}", state.gatewayBoundPort),
                       fmt::format("Geçit :{}", state.gatewayBoundPort), language)
            : vexaText("Gateway Off", "Geçit Kapalı", language);
    presentation.tooltip =
        fmt::format("VexaLumo \u2022 {} \u2022 {}", state.selectedModel, gateway);
    return presentation;
}

// The order of the returned list is the order of the menu, and separators carry an empty title.
// Only the gateway entry changes with the state: its wording and port switch together, while its
// action stays toggleGateway for both starting and stopping.
std::vector<LumoStatusMenuEntry> statusMenuEntries(const LumoStatusItemState& state,
                                                   VexaLanguage language) {
    using Action = LumoStatusMenuAction;
    const auto text = [language](std::string_view en, std::string_view tr) {
        return vexaText(en, tr, language);
    };
    // A running gateway names the port it is bound to, which can differ from the configured one.
    const std::string gateway =
        state.isGatewayRunning
            ? vexaText(fmt::format("Stop Loopback AI Gateway (:{})", state.gatewayBoundPort),
                       fmt::format("Yerel AI Geçidini Durdur (:{})", state.gatewayBoundPort),
                       language)
            : vexaText(fmt::format("Start Loopback AI Gateway (:{})", state.configuredGatewayPort),
                       fmt::format("Yerel AI Geçidini Başlat (:{})", state.configuredGatewayPort),
                       language);
    return {
        {Action::quickAsk, vexaPlatformText(VexaPlatformText::quickAskTrayItem, language)},
        {Action::newChat, text("New Chat", "Yeni Sohbet")},
        {Action::openStudio, text("Open VexaLumo Studio", "VexaLumo Stüdyo'yu Aç")},
        {Action::separator, {}},
        {Action::toggleGateway, gateway},
        {Action::indexFolder,
         text("Index Local Folder (Offline RAG)…", "Yerel Klasör İndeksle (Çevrimdışı RAG)…")},
        {Action::refreshModels, text("Refresh Local Models", "Yerel Modelleri Yenile")},
        {Action::separator, {}},
        {Action::quit, text("Quit VexaLumo", "VexaLumo'dan Çık")},
    };
}
