// What the tray item shows for the app's state: its symbol, its short title and its tooltip, and
// the entries of its context menu, in the interface language. The tray controller draws them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"

struct LumoStatusItemState {
    bool isStreaming = false;
    bool isGatewayRunning = false;
    std::uint16_t gatewayBoundPort = 0;
    std::uint16_t configuredGatewayPort = 0;
    std::string selectedModel;
};

struct LumoStatusItemPresentation {
    std::string symbol;  // a symbol name of the kit's symbol table
    std::string title;   // " •" while streaming, " API" while the gateway runs, else empty
    std::string tooltip;

    bool operator==(const LumoStatusItemPresentation&) const = default;
};

LumoStatusItemPresentation presentStatusItem(const LumoStatusItemState& state,
                                             VexaLanguage language);

// The context menu's entries, in order; a separator has the action `separator`.
enum class LumoStatusMenuAction {
    quickAsk,
    newChat,
    openStudio,
    toggleGateway,
    indexFolder,
    refreshModels,
    quit,
    separator,
};

struct LumoStatusMenuEntry {
    LumoStatusMenuAction action;
    std::string title;

    bool operator==(const LumoStatusMenuEntry&) const = default;
};

std::vector<LumoStatusMenuEntry> statusMenuEntries(const LumoStatusItemState& state,
                                                   VexaLanguage language);
