/*
 * Builds the four menus of the main menu bar, app, Edit, studio and Window, as data in one
 * language. Titles are looked up while the menus are built, and each item gets a copy of its
 * action, so the result depends on neither the language nor the command set afterwards.
 * App-specific items call their own command, while the standard ones share `commands.perform` and
 * differ in the action they pass. A language change takes effect only when the menus are built
 * again.
 */
#include "LumoMainMenu.hpp"

#include <string>
#include <utility>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"

namespace {

using Modifier = unsigned;
constexpr Modifier kCommand = VexaKeyModifier::command;

// A title fixed at build time: the menu does not follow later language changes.
std::function<std::string()> fixed(std::string text) {
    // The closure owns its text and returns a copy at each call.
    return [text = std::move(text)] { return text; };
}

}  // namespace

std::vector<VexaCustomMenu> lumoMainMenus(VexaLanguage language,
                                          const LumoMainMenuCommands& commands) {
    // The lookup runs here, not when the title is asked for, so no string_view is kept.
    const auto text = [language](std::string_view en, std::string_view tr) {
        return fixed(vexaText(en, tr, language));
    };
    // An item without a key still passes kCommand as its modifier. The capture by reference is
    // fine because these helpers run only before the function returns.
    const auto item = [&](std::string_view en, std::string_view tr, std::function<void()> action,
                          std::string key = {}, Modifier modifiers = kCommand) {
        return VexaMenuElement::item(text(en, tr), std::move(action), std::move(key), modifiers);
    };
    // Standard actions go to the window system, as the responder chain does on other systems.
    const auto standard = [&](std::string_view en, std::string_view tr,
                              VexaStandardMenuAction action, std::string key = {},
                              Modifier modifiers = kCommand) {
        // Copies `perform` into the closure, since the item outlives this call and `commands` is
        // only a reference. If `perform` is empty, choosing the item throws
        // std::bad_function_call.
        return item(
            en, tr, [perform = commands.perform, action] { perform(action); }, std::move(key),
            modifiers);
    };
    const auto divider = [] { return VexaMenuElement::divider(); };
    const auto platformText = [language](VexaPlatformText text) {
        return fixed(vexaPlatformText(text, language));
    };

    // The menus are returned in the order in which they are added.
    std::vector<VexaCustomMenu> menus;
    // No "Hide Others" or "Show All": a Linux desktop gives no program a say over other
    // programs' windows.
    menus.emplace_back(
        platformText(VexaPlatformText::appMenuTitle),
        std::vector<VexaMenuElement>{
            item("Settings & API Keys…", "Ayarlar & API Anahtarları…", commands.openSettings, ","),
            divider(),
            standard("Hide VexaLumo", "VexaLumo'yu Gizle", VexaStandardMenuAction::hide, "h"),
            divider(),
            standard("Quit VexaLumo", "VexaLumo'dan Çık", VexaStandardMenuAction::quit, "q"),
        });
    // The extra call takes the string out of the function that `text` returns; the app and studio
    // titles are handed over as functions instead. Redo shares the key of Undo and differs only by
    // Shift, so both modifiers must be named there.
    menus.emplace_back(
        text("Edit", "Düzen")(),
        std::vector<VexaMenuElement>{
            standard("Undo", "Geri Al", VexaStandardMenuAction::undo, "z"),
            standard("Redo", "Yinele", VexaStandardMenuAction::redo, "z",
                     kCommand | VexaKeyModifier::shift),
            divider(),
            standard("Cut", "Kes", VexaStandardMenuAction::cut, "x"),
            standard("Copy", "Kopyala", VexaStandardMenuAction::copy, "c"),
            standard("Paste", "Yapıştır", VexaStandardMenuAction::paste, "v"),
            standard("Select All", "Tümünü Seç", VexaStandardMenuAction::selectAll, "a"),
        });
    menus.emplace_back(
        platformText(VexaPlatformText::studioMenuTitle),
        std::vector<VexaMenuElement>{
            item("New Chat", "Yeni Sohbet", commands.newChat, "n"),
            VexaMenuElement::item(platformText(VexaPlatformText::quickAskMenuItem),
                                  commands.toggleQuickAsk),
            item("Index Folder (Offline RAG)…", "Klasör İndeksle (Çevrimdışı RAG)…",
                 commands.indexFolder, "i"),
            item("Prompt Templates", "İstem Şablonları", commands.toggleTemplates, "k"),
            divider(),
            item("Refresh Local Models", "Yerel Modelleri Yenile", commands.refreshModels, "r"),
            item("Toggle Loopback AI Gateway", "Yerel AI Ağ Geçidini Aç/Kapat",
                 commands.toggleGateway),
            divider(),
            item("Open VexaLumo Studio", "VexaLumo Stüdyo'yu Aç", commands.openStudio, "0"),
        });
    menus.emplace_back(
        text("Window", "Pencere")(),
        std::vector<VexaMenuElement>{
            standard("Minimize", "Küçült", VexaStandardMenuAction::minimize, "m"),
            standard("Close Window", "Pencereyi Kapat", VexaStandardMenuAction::closeWindow, "w"),
            divider(),
            // Raises the app's own open windows.
            standard("Bring All to Front", "Tümünü Öne Getir",
                     VexaStandardMenuAction::bringAllToFront),
        });
    return menus;
}
