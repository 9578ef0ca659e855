/*
 * Builds the menu tree from an app's config and a set of platform callbacks, then answers what an
 * element shows at a given moment. The set of menus and standard items is fixed when the tree is
 * built, while titles, enabled states and submenu contents stay callbacks that are asked later.
 * Those callbacks hold copies of what they need, so the tree can outlive the config and platform
 * it was built from. Standard items go to the platform; Edit items with an app action choose
 * between platform and app when clicked.
 */
#include "VexaKit/Design/VexaMainMenuModel.hpp"

#include <utility>

#include "VexaKit/Localization/VexaLocalization.hpp"

namespace {

using Action = VexaStandardMenuAction;
using Language = std::function<VexaLanguage()>;

// Keeps both texts and picks one each time the title is read, so a language switch needs no
// rebuild. The language callback must be set, because calling an empty std::function throws.
std::function<std::string()> localized(Language language, std::string en, std::string tr) {
    return [language = std::move(language), en = std::move(en), tr = std::move(tr)] {
        return vexaText(en, tr, language());
    };
}

// An item the window system carries out, enabled when the platform can do it now.
VexaMenuElement standardItem(const VexaMenuPlatform& platform, Action action,
                             std::function<std::string()> title, std::string key = {},
                             unsigned modifiers = VexaKeyModifier::command) {
    // Copies the perform callback instead of referring to the platform, which may be gone by the
    // time the item is clicked.
    auto element = VexaMenuElement::item(
        std::move(title), [perform = platform.perform, action] { perform(action); }, std::move(key),
        modifiers);
    // Without canPerform the enabled callback stays empty, which vexaMenuItemState takes as
    // enabled.
    if (platform.canPerform)
        element.isEnabled = [canPerform = platform.canPerform, action] {
            return canPerform(action);
        };
    return element;
}

// One Edit item before it becomes a menu element. An empty appAction means the app does not
// override it. The text pointers are given string literals, which live as long as the program.
struct EditCommand {
    Action action;
    const char* en;
    const char* tr;
    const char* key;
    unsigned modifiers;
    std::function<void()> appAction;
};

// An overridden Edit item acts on the focused text field while one has the focus, else calls
// the app. Undo and Redo stay enabled for the text field even when the app has nothing to undo.
VexaMenuElement editItem(const VexaMenuPlatform& platform, const Language& language,
                         const EditCommand& command, std::function<bool()> canDo, bool guarded) {
    auto title = localized(language, command.en, command.tr);
    // canDo and guarded play no part on this path: an item that is not overridden gets its enabled
    // state from platform.canPerform.
    if (!command.appAction)
        return standardItem(platform, command.action, std::move(title), command.key,
                            command.modifiers);
    auto element = VexaMenuElement::item(
        std::move(title),
        [platform, action = command.action, call = command.appAction] {
            // The focus is asked at the click, not when the menu is built, so one item can serve
            // the text field now and the app a moment later. An overridden item therefore needs
            // isTextInputFocused to be set.
            if (platform.isTextInputFocused())
                platform.perform(action);
            else
                call();
        },
        command.key, command.modifiers);
    // Unguarded overridden items get no enabled callback and so stay enabled; platform.canPerform
    // is not consulted for them either.
    if (guarded)
        element.isEnabled = [focused = platform.isTextInputFocused, canDo = std::move(canDo)] {
            // Focus comes first: with a text field focused, Undo is enabled even if canUndo
            // returns false, and the click goes to the text field. Without focus, canUndo decides,
            // and a missing canUndo counts as yes.
            return focused() || !canDo || canDo();
        };
    return element;
}

std::vector<VexaMenuElement> editMenu(const VexaAppMenuConfig& config,
                                      const VexaMenuPlatform& platform) {
    // No overrides means a set of empty callbacks, so the items below take the standard path and
    // Duplicate is left out.
    const VexaEditMenuOverrides overrides = config.editOverrides.value_or(VexaEditMenuOverrides{});
    const Language& language = config.language;
    constexpr unsigned cmd = VexaKeyModifier::command;
    std::vector<VexaMenuElement> items;
    items.push_back(editItem(platform, language,
                             {Action::undo, "Undo", "Geri Al", "z", cmd, overrides.undo},
                             overrides.canUndo, true));
    items.push_back(editItem(
        platform, language,
        {Action::redo, "Redo", "Yinele", "z", cmd | VexaKeyModifier::shift, overrides.redo},
        overrides.canRedo, true));
    items.push_back(VexaMenuElement::divider());
    const EditCommand clipboard[] = {
        {Action::cut, "Cut", "Kes", "x", cmd, overrides.cut},
        {Action::copy, "Copy", "Kopyala", "c", cmd, overrides.copy},
        {Action::paste, "Paste", "Yapıştır", "v", cmd, overrides.paste},
    };
    for (const auto& command : clipboard)
        items.push_back(editItem(platform, language, command, {}, false));
    // Duplicate exists only as the app's own command, so it never goes to the text field.
    if (overrides.duplicate)
        items.push_back(VexaMenuElement::item(localized(language, "Duplicate", "Çoğalt"),
                                              overrides.duplicate, "d"));
    items.push_back(editItem(
        platform, language,
        {Action::selectAll, "Select All", "Tümünü Seç", "a", cmd, overrides.selectAll}, {}, false));
    return items;
}

std::vector<VexaMenuElement> appMenu(const VexaAppMenuConfig& config,
                                     const VexaMenuPlatform& platform) {
    const Language& language = config.language;
    const std::string& name = config.appName;
    std::vector<VexaMenuElement> items;
    // The divider is added together with the Settings item, so without a settings handler the menu
    // does not open on a divider.
    if (config.onOpenSettings) {
        auto title = config.settingsTitle ? config.settingsTitle
                                          : localized(language, "Settings…", "Ayarlar…");
        items.push_back(VexaMenuElement::item(std::move(title), config.onOpenSettings, ","));
        items.push_back(VexaMenuElement::divider());
    }
    items.push_back(VexaMenuElement::item(
        localized(language, "Send Feedback & Ideas…", "Geri Bildirim & Fikir Gönder…"),
        platform.sendFeedback));
    items.push_back(VexaMenuElement::divider());
    // The app name is joined into both texts now, while the language is chosen later: a changed
    // name needs a new model, a changed language does not.
    items.push_back(standardItem(platform, Action::hide,
                                 localized(language, "Hide " + name, name + " Uygulamasını Gizle"),
                                 "h"));
    // Shares the letter h with Hide; the option modifier keeps them apart, as Ctrl+H and
    // Ctrl+Alt+H.
    items.push_back(standardItem(platform, Action::hideOthers,
                                 localized(language, "Hide Others", "Diğerlerini Gizle"), "h",
                                 VexaKeyModifier::command | VexaKeyModifier::option));
    items.push_back(
        standardItem(platform, Action::showAll, localized(language, "Show All", "Tümünü Göster")));
    items.push_back(VexaMenuElement::divider());
    items.push_back(standardItem(platform, Action::quit,
                                 localized(language, "Quit " + name, name + " Uygulamasından Çık"),
                                 "q"));
    return items;
}

std::vector<VexaMenuElement> windowMenu(const VexaAppMenuConfig& config,
                                        const VexaMenuPlatform& platform) {
    const Language& language = config.language;
    // Close Window takes its key from the config; an empty key leaves the item in place without a
    // shortcut.
    return {
        standardItem(platform, Action::minimize, localized(language, "Minimize", "Küçült"), "m"),
        standardItem(platform, Action::closeWindow,
                     localized(language, "Close Window", "Pencereyi Kapat"),
                     config.closeWindowKeyEquivalent, config.closeWindowModifiers),
        VexaMenuElement::divider(),
        standardItem(platform, Action::bringAllToFront,
                     localized(language, "Bring All to Front", "Tümünü Öne Getir")),
    };
}

}  // namespace

// Leaves isEnabled and isHidden empty, so the item is enabled and visible until the caller sets
// them on the result.
VexaMenuElement VexaMenuElement::item(std::function<std::string()> title,
                                      std::function<void()> action, std::string keyEquivalent,
                                      unsigned modifiers) {
    VexaMenuElement element;
    element.title = std::move(title);
    element.action = std::move(action);
    element.keyEquivalent = std::move(keyEquivalent);
    element.modifiers = modifiers;
    return element;
}

// A divider has no title or action, so code that walks the elements must test these callbacks
// before calling them.
VexaMenuElement VexaMenuElement::divider(std::function<bool()> isHidden) {
    VexaMenuElement element;
    element.kind = Kind::divider;
    element.isHidden = std::move(isHidden);
    return element;
}

// Stores the function that makes the items, not the items, so each opening can produce a different
// list.
VexaMenuElement VexaMenuElement::submenu(std::function<std::string()> title,
                                         std::function<std::vector<VexaMenuElement>()> items) {
    VexaMenuElement element;
    element.kind = Kind::submenu;
    element.title = std::move(title);
    element.items = std::move(items);
    return element;
}

VexaMenuElement VexaMenuElement::languageSubmenu(std::function<VexaLanguage()> current,
                                                 std::function<void(VexaLanguage)> onSelect) {
    // Captures copies of both callbacks, since this function has returned long before the submenu
    // is opened.
    auto items = [current, onSelect] {
        // Read once per opening, so the marks agree with each other.
        const VexaLanguage language = current();
        const VexaLanguage system = VexaLanguage::systemResolved();
        const bool following = VexaLanguage::isFollowingSystem();
        // Wraps text that is already built. These row titles do not follow a language change until
        // the submenu is asked for its items again.
        const auto fixed = [](std::string text) { return [text] { return text; }; };
        std::vector<VexaMenuElement> elements;
        elements.push_back(item(
            fixed((following ? "✓ " : "") + vexaText("System Language", "Sistem Dili", language) +
                  " (" + std::string(system.nativeName()) + ")"),
            [onSelect] {
                // The system language is resolved again at the click, not taken from the opening.
                // The inner callback borrows onSelect by reference, so it must not be kept after
                // this action ends.
                VexaLanguage::applyFollowSystem(
                    [&onSelect] { onSelect(VexaLanguage::systemResolved()); });
            }));
        elements.push_back(divider());
        for (const VexaLanguage candidate : VexaLanguage::sortedCases()) {
            // While the system is followed, its row alone carries the mark. Without the second
            // test, following a system set to English would mark both that row and English.
            const bool marked = candidate == language && !following;
            elements.push_back(
                item(fixed((marked ? "✓ " : "") + candidate.displayName()), [onSelect, candidate] {
                    // The choice is set before onSelect runs, so the app's reaction comes after
                    // the switch.
                    VexaLanguage::setCurrent(candidate);
                    onSelect(candidate);
                }));
        }
        return elements;
    };
    return submenu([current] { return vexaText("Language", "Dil", current()); }, std::move(items));
}

// Wraps a plain string as a title callback that returns the same text each time, for titles that
// do not depend on the language.
VexaCustomMenu::VexaCustomMenu(std::string title, std::vector<VexaMenuElement> elements)
    : title([title = std::move(title)] { return title; }), elements(std::move(elements)) {}

// Copies the config's items and custom menus into the result. Later changes to those lists, or to
// which handlers are set, need another call.
std::vector<VexaCustomMenu> vexaMainMenuModel(const VexaAppMenuConfig& config,
                                              const VexaMenuPlatform& platform) {
    const Language& language = config.language;
    std::vector<VexaCustomMenu> menus;
    // The app name is a plain string, so this picks the fixed-title constructor; the localized
    // titles below pick the callback one.
    menus.emplace_back(config.appName, appMenu(config, platform));
    if (!config.fileMenuItems.empty())
        menus.emplace_back(localized(language, "File", "Dosya"), config.fileMenuItems);
    menus.emplace_back(localized(language, "Edit", "Düzen"), editMenu(config, platform));
    for (const auto& custom : config.customMenus) menus.push_back(custom);
    menus.emplace_back(localized(language, "Window", "Pencere"), windowMenu(config, platform));
    return menus;
}

// Asks the element's callbacks on each call and keeps nothing, so a caller has to ask again when
// the menu opens.
VexaMenuItemState vexaMenuItemState(const VexaMenuElement& element, bool textInputFocused) {
    VexaMenuItemState state;
    // Dividers come without a title callback, and calling an empty one would throw.
    if (element.title) state.title = element.title();
    state.hidden = element.isHidden && element.isHidden();
    // Both cases override isEnabled and skip calling it: with text focus, an item marked
    // skipWhenEditingText is disabled even if isEnabled would return true.
    if (state.hidden || (element.skipWhenEditingText && textInputFocused))
        state.enabled = false;
    else
        state.enabled = !element.isEnabled || element.isEnabled();
    return state;
}

std::string vexaShortcutText(std::string_view keyEquivalent, unsigned modifiers) {
    if (keyEquivalent.empty()) return {};
    std::string text;
    // The prefix order is fixed, whatever the bits: h with command and option gives Ctrl+Alt+H.
    // Other bits are ignored.
    if ((modifiers & VexaKeyModifier::command) != 0) text += "Ctrl+";
    if ((modifiers & VexaKeyModifier::option) != 0) text += "Alt+";
    if ((modifiers & VexaKeyModifier::shift) != 0) text += "Shift+";
    // Raises ASCII letters alone, so a comma stays a comma and the bytes of a multi-byte UTF-8
    // character pass through unchanged.
    for (const char c : keyEquivalent)
        text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}
