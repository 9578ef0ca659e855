// A suite app's main menu as data: the app declares its own commands and the kit wraps them in the
// standard app, File, Edit and Window menus. Titles, visibility and enabled states are callbacks,
// pulled each time a menu opens, so nothing needs pushing when the language or the app's state
// changes. The Qt builder (VexaMainMenuBuilder) turns the result into a QMenuBar.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"

// Modifier bits of a key equivalent. Command is the primary modifier and reads "Ctrl" on Linux.
namespace VexaKeyModifier {
inline constexpr unsigned shift = 1U << 17;
inline constexpr unsigned option = 1U << 19;
inline constexpr unsigned command = 1U << 20;
}  // namespace VexaKeyModifier

struct VexaMenuElement {
    enum class Kind { item, divider, submenu };

    Kind kind = Kind::item;
    std::function<std::string()> title;
    std::string keyEquivalent;  // empty for none; the modifiers then do nothing
    unsigned modifiers = VexaKeyModifier::command;
    std::function<bool()> isEnabled;   // absent: enabled
    std::function<bool()> isHidden;    // absent: visible (items and dividers)
    bool skipWhenEditingText = false;  // disabled while a text field has the keyboard focus
    std::function<void()> action;
    std::function<std::vector<VexaMenuElement>()> items;  // a submenu's, asked at every opening

    static VexaMenuElement item(std::function<std::string()> title, std::function<void()> action,
                                std::string keyEquivalent = {},
                                unsigned modifiers = VexaKeyModifier::command);
    static VexaMenuElement divider(std::function<bool()> isHidden = {});
    static VexaMenuElement submenu(std::function<std::string()> title,
                                   std::function<std::vector<VexaMenuElement>()> items);

    // "Language": "System Language (<native name>)", a divider, then every language; "✓ " marks
    // the one in effect. Choosing stores the preference and passes the language to `onSelect`;
    // after "System Language", a setCurrent that `onSelect` makes keeps the "system" preference.
    static VexaMenuElement languageSubmenu(std::function<VexaLanguage()> current,
                                           std::function<void(VexaLanguage)> onSelect);
};

// One top-level menu.
struct VexaCustomMenu {
    std::function<std::string()> title;
    std::vector<VexaMenuElement> elements;

    VexaCustomMenu(std::function<std::string()> title, std::vector<VexaMenuElement> elements)
        : title(std::move(title)), elements(std::move(elements)) {}
    VexaCustomMenu(std::string title, std::vector<VexaMenuElement> elements);
};

// An app's own Edit commands. An item counts as overridden when its action is set; canUndo and
// canRedo alone override nothing.
struct VexaEditMenuOverrides {
    std::function<void()> undo;
    std::function<bool()> canUndo;
    std::function<void()> redo;
    std::function<bool()> canRedo;
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
    std::function<void()> duplicate;
    std::function<void()> selectAll;
};

// What the window system does for the standard items, and what the Edit items send to the
// focused text field.
enum class VexaStandardMenuAction {
    hide,
    hideOthers,
    showAll,
    quit,
    minimize,
    closeWindow,
    bringAllToFront,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
};

struct VexaMenuPlatform {
    std::function<bool()> isTextInputFocused;
    std::function<void(VexaStandardMenuAction)> perform;
    std::function<bool(VexaStandardMenuAction)> canPerform;  // absent: always
    std::function<void()> sendFeedback;
};

struct VexaAppMenuConfig {
    std::string appName;
    std::function<VexaLanguage()> language;
    std::function<std::string()> settingsTitle;  // absent: "Settings…"
    std::function<void()> onOpenSettings;        // absent: no Settings item
    std::vector<VexaMenuElement> fileMenuItems;  // empty: no File menu
    std::optional<VexaEditMenuOverrides> editOverrides;
    std::vector<VexaCustomMenu> customMenus;
    std::string closeWindowKeyEquivalent = "w";
    unsigned closeWindowModifiers = VexaKeyModifier::command;
};

// The app menu (titled with the app's name), File, Edit, the custom menus, then Window.
std::vector<VexaCustomMenu> vexaMainMenuModel(const VexaAppMenuConfig& config,
                                              const VexaMenuPlatform& platform);

// What a menu shows for an element right now.
struct VexaMenuItemState {
    std::string title;
    bool hidden = false;
    bool enabled = true;

    bool operator==(const VexaMenuItemState&) const = default;
};

// Hidden items are disabled; skipWhenEditingText items are disabled while text is edited.
VexaMenuItemState vexaMenuItemState(const VexaMenuElement& element, bool textInputFocused);

// The shortcut in Qt's portable text, Command shown as Ctrl and Option as Alt: "Ctrl+Shift+Z";
// empty for an empty key.
std::string vexaShortcutText(std::string_view keyEquivalent, unsigned modifiers);
