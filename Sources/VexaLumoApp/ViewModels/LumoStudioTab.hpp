// The studio window's five workspaces. The view model keeps the one shown; commands, menus and
// templates switch it by case, and the raw texts name it in URLs and stored state.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "VexaKit/Utilities/VexaRawValue.hpp"

enum class LumoStudioTab { chat, ragVault, modelsAndMemory, arena, mcpAndGateway };

// fromRaw matches exactly, letter case included: "Chat" is no tab.
template <>
struct VexaRawValueTable<LumoStudioTab> {
    static constexpr std::array<std::pair<LumoStudioTab, std::string_view>, 5> entries{{
        {LumoStudioTab::chat, "chat"},
        {LumoStudioTab::ragVault, "ragVault"},
        {LumoStudioTab::modelsAndMemory, "modelsAndMemory"},
        {LumoStudioTab::arena, "arena"},
        {LumoStudioTab::mcpAndGateway, "mcpAndGateway"},
    }};
};
