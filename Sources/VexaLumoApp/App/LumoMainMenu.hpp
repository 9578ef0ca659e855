// The desktop app's four menus (File: settings, hide and quit; Edit; Studio: the app's own
// commands; Window) as the kit's menu model, titled once in the language stored at start-up: the
// menu keeps those titles until the next launch. The studio window's menu bar shows them.
#pragma once

#include <functional>
#include <vector>

#include "VexaKit/Design/VexaMainMenuModel.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"

// Where the menus send their commands: the app delegate's eight actions, and the window
// system's standard actions (hide, quit, Edit commands, minimise, ...).
struct LumoMainMenuCommands {
    std::function<void()> openSettings;
    std::function<void()> newChat;
    std::function<void()> toggleQuickAsk;
    std::function<void()> indexFolder;
    std::function<void()> toggleTemplates;
    std::function<void()> refreshModels;
    std::function<void()> toggleGateway;
    std::function<void()> openStudio;
    std::function<void(VexaStandardMenuAction)> perform;
};

std::vector<VexaCustomMenu> lumoMainMenus(VexaLanguage language,
                                          const LumoMainMenuCommands& commands);
