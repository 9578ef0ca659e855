/*
 * Checks the menu model without creating a widget. A config and a fake platform go into
 * vexaMainMenuModel, and the resulting menus are flattened to strings or searched by title, then
 * their callbacks are run. Titles and states are computed when asked for, so tests may change the
 * language or the text focus after the build and see the effect. Commands end either in the app's
 * own callbacks or in the list the fake records, which shows where each one was routed. The
 * language submenu test also changes process-wide state: the LANGUAGE variable and the stored
 * language preference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "VexaKit/Design/VexaMainMenuModel.hpp"

namespace {

using Action = VexaStandardMenuAction;

// Records what the standard items asked the window system for.
struct FakePlatform {
    bool textFocused = false;
    std::vector<Action> performed;
    std::vector<Action> unavailable;

    // The callbacks capture this, so the fake must outlive the menus built from it. The tests
    // declare it before the menus for that reason.
    VexaMenuPlatform platform() {
        VexaMenuPlatform result;
        result.isTextInputFocused = [this] { return textFocused; };
        result.perform = [this](Action action) { performed.push_back(action); };
        result.canPerform = [this](Action action) {
            // An action is possible unless it is listed as unavailable, so a fresh fake can do
            // everything.
            return std::find(unavailable.begin(), unavailable.end(), action) == unavailable.end();
        };
        // Feedback is not recorded, so it leaves no trace in the performed list.
        result.sendFeedback = [] {};
        return result;
    }
};

// "Title|Shortcut" per item, "-" per divider, "Title>" per submenu.
std::vector<std::string> describe(const VexaCustomMenu& menu) {
    std::vector<std::string> lines;
    for (const auto& element : menu.elements) {
        // Dividers are handled before title() is called, because a divider need not have a title
        // and calling an empty std::function throws.
        if (element.kind == VexaMenuElement::Kind::divider) {
            lines.emplace_back("-");
            continue;
        }
        std::string line = element.title();
        if (element.kind == VexaMenuElement::Kind::submenu) line += ">";
        // An item without a key gets no bar at all: Copy becomes "Copy|Ctrl+C", while Show All
        // stays "Show All".
        const std::string shortcut = vexaShortcutText(element.keyEquivalent, element.modifiers);
        if (!shortcut.empty()) line += "|" + shortcut;
        lines.push_back(line);
    }
    return lines;
}

// Calls each title now, so the result reflects the language at this moment and not at the time of
// the build.
std::vector<std::string> titles(const std::vector<VexaCustomMenu>& menus) {
    std::vector<std::string> result;
    for (const auto& menu : menus) result.push_back(menu.title());
    return result;
}

// The pointer leads into the menu's own elements and is valid only as long as the menus are kept
// unchanged. Elements without a title are passed over, and null means no exact match.
const VexaMenuElement* findItem(const VexaCustomMenu& menu, const std::string& title) {
    for (const auto& element : menu.elements)
        if (element.title && element.title() == title) return &element;
    return nullptr;
}

// One configuration with the menu titles it must produce and the full contents of the app, Edit
// and Window menus. The contents of File and Tools are not compared.
struct MenuCase {
    const char* name;
    VexaLanguage language;
    bool withSettings;
    bool withFile;
    bool duplicateOverride;
    // An empty key keeps the Close Window item but leaves it without a shortcut.
    std::string closeKey;
    std::vector<std::string> menuTitles;
    std::vector<std::string> appItems;
    std::vector<std::string> editItems;
    std::vector<std::string> windowItems;
};

TEST(VexaMainMenuModel, BuildsTheStandardMenusAroundTheAppsOwn) {
    // The three English lists are shared by several rows, so a row spells out only the menus its
    // settings change.
    const std::vector<std::string> englishWindow = {"Minimize|Ctrl+M", "Close Window|Ctrl+W", "-",
                                                    "Bring All to Front"};
    const std::vector<std::string> englishEdit = {
        "Undo|Ctrl+Z",  "Redo|Ctrl+Shift+Z", "-", "Cut|Ctrl+X", "Copy|Ctrl+C",
        "Paste|Ctrl+V", "Select All|Ctrl+A"};
    const std::vector<std::string> englishApp = {"Settings…|Ctrl+,",
                                                 "-",
                                                 "Send Feedback & Ideas…",
                                                 "-",
                                                 "Hide Vexa|Ctrl+H",
                                                 "Hide Others|Ctrl+Alt+H",
                                                 "Show All",
                                                 "-",
                                                 "Quit Vexa|Ctrl+Q"};
    const MenuCase cases[] = {
        {"everything",
         VexaLanguage::en,
         true,
         true,
         false,
         "w",
         {"Vexa", "File", "Edit", "Tools", "Window"},
         englishApp,
         englishEdit,
         englishWindow},
        {"no settings, no file menu",
         VexaLanguage::en,
         false,
         false,
         false,
         "w",
         {"Vexa", "Edit", "Tools", "Window"},
         {"Send Feedback & Ideas…", "-", "Hide Vexa|Ctrl+H", "Hide Others|Ctrl+Alt+H", "Show All",
          "-", "Quit Vexa|Ctrl+Q"},
         englishEdit,
         englishWindow},
        {"duplicate override, no close key",
         VexaLanguage::en,
         true,
         true,
         true,
         "",
         {"Vexa", "File", "Edit", "Tools", "Window"},
         englishApp,
         {"Undo|Ctrl+Z", "Redo|Ctrl+Shift+Z", "-", "Cut|Ctrl+X", "Copy|Ctrl+C", "Paste|Ctrl+V",
          "Duplicate|Ctrl+D", "Select All|Ctrl+A"},
         {"Minimize|Ctrl+M", "Close Window", "-", "Bring All to Front"}},
        {"Turkish",
         VexaLanguage::tr,
         true,
         true,
         false,
         "w",
         {"Vexa", "Dosya", "Düzen", "Tools", "Pencere"},
         {"Ayarlar…|Ctrl+,", "-", "Geri Bildirim & Fikir Gönder…", "-",
          "Vexa Uygulamasını Gizle|Ctrl+H", "Diğerlerini Gizle|Ctrl+Alt+H", "Tümünü Göster", "-",
          "Vexa Uygulamasından Çık|Ctrl+Q"},
         {"Geri Al|Ctrl+Z", "Yinele|Ctrl+Shift+Z", "-", "Kes|Ctrl+X", "Kopyala|Ctrl+C",
          "Yapıştır|Ctrl+V", "Tümünü Seç|Ctrl+A"},
         {"Küçült|Ctrl+M", "Pencereyi Kapat|Ctrl+W", "-", "Tümünü Öne Getir"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        VexaAppMenuConfig config;
        config.appName = "Vexa";
        // Copies the row's language into the lambda, so the callback does not depend on the loop
        // variable.
        config.language = [language = c.language] { return language; };
        // Without this callback the Settings item and the divider after it both disappear, so the
        // app menu starts with the feedback item.
        if (c.withSettings) config.onOpenSettings = [] {};
        // The File menu exists only if it is given items; the second row leaves them out and
        // expects no File title.
        if (c.withFile)
            config.fileMenuItems = {VexaMenuElement::item([] { return "New"; }, {}, "n")};
        // Sets the duplicate callback alone. That adds Duplicate between Paste and Select All and
        // leaves the other Edit items as they were.
        if (c.duplicateOverride) config.editOverrides = VexaEditMenuOverrides{.duplicate = [] {}};
        // A custom menu appears even with no elements, and its fixed title stays "Tools" in the
        // Turkish row.
        config.customMenus = {VexaCustomMenu("Tools", {})};
        config.closeWindowKeyEquivalent = c.closeKey;

        const auto menus = vexaMainMenuModel(config, fake.platform());
        // Stops the test on a mismatch, because the lookups below rely on the number and order of
        // the menus.
        ASSERT_EQ(titles(menus), c.menuTitles);
        EXPECT_EQ(describe(menus.front()), c.appItems);
        // Counted from the end, since File is optional in front of Edit. Edit, Tools and Window
        // come last, so Edit is index 2 of 5 menus or 1 of 4.
        EXPECT_EQ(describe(menus[menus.size() - 3]), c.editItems);
        EXPECT_EQ(describe(menus.back()), c.windowItems);
    }
}

TEST(VexaMainMenuModel, TitlesFollowTheLanguageAtTheTimeTheyAreAsked) {
    FakePlatform fake;
    VexaLanguage language = VexaLanguage::en;
    VexaAppMenuConfig config;
    config.appName = "Vexa";
    config.language = [&language] { return language; };
    // The app's own settings title replaces the built-in one, so it must stay as written after the
    // switch to Turkish.
    config.settingsTitle = [] { return std::string("Preferences…"); };
    config.onOpenSettings = [] {};
    const auto menus = vexaMainMenuModel(config, fake.platform());
    // The menus were built in English and are not built again, so the Turkish titles below can
    // only come from callbacks that read the language late.
    language = VexaLanguage::tr;
    EXPECT_EQ(titles(menus), (std::vector<std::string>{"Vexa", "Düzen", "Pencere"}));
    EXPECT_EQ(menus.front().elements.front().title(), "Preferences…");
}

// One Edit item, with or without the app's override, with or without a focused text field.
struct EditCase {
    const char* name;
    const char* item;
    bool overridden;
    // Has an effect only with an override; the standard undo row sets it to false and still
    // expects an enabled item.
    bool canDo;
    bool textFocused;
    bool enabled;
    bool callsApp;  // else the command goes to the text field
};

TEST(VexaMainMenuModel, EditItemsGoToTheTextFieldOrTheApp) {
    // A focused text field takes the command from an override and makes canDo irrelevant. With
    // canDo false, Undo is disabled when unfocused but enabled when focused. Duplicate is the
    // exception: it goes to the app even while text is edited.
    const EditCase cases[] = {
        {"standard undo", "Undo", false, false, false, true, false},
        {"undo override, nothing to undo", "Undo", true, false, false, false, true},
        {"undo override, text field focused", "Undo", true, false, true, true, false},
        {"undo override, something to undo", "Undo", true, true, false, true, true},
        {"redo override, nothing to redo", "Redo", true, false, false, false, true},
        {"redo override, text field focused", "Redo", true, false, true, true, false},
        {"cut override", "Cut", true, false, false, true, true},
        {"cut override, text field focused", "Cut", true, false, true, true, false},
        {"paste override", "Paste", true, false, false, true, true},
        {"select-all override, text field focused", "Select All", true, false, true, true, false},
        {"duplicate even while editing text", "Duplicate", true, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fake;
        fake.textFocused = c.textFocused;
        int appCalls = 0;
        VexaAppMenuConfig config;
        config.appName = "Vexa";
        config.language = [] { return VexaLanguage::en; };
        if (c.overridden) {
            // All overrides share one counter, so it tells that the app was called but not which
            // override ran.
            const auto call = [&appCalls] { ++appCalls; };
            const auto canDo = [can = c.canDo] { return can; };
            config.editOverrides = VexaEditMenuOverrides{.undo = call,
                                                         .canUndo = canDo,
                                                         .redo = call,
                                                         .canRedo = canDo,
                                                         .cut = call,
                                                         .copy = call,
                                                         .paste = call,
                                                         .duplicate = call,
                                                         .selectAll = call};
        }
        const auto menus = vexaMainMenuModel(config, fake.platform());
        // No file items are configured, so index 1 is the Edit menu.
        const VexaMenuElement* item = findItem(menus[1], c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(vexaMenuItemState(*item, c.textFocused).enabled, c.enabled);
        // Run even when the item should be disabled, because routing is tested apart from the
        // enabled state. The row with nothing to undo expects enabled to be false and the app to
        // be called.
        item->action();
        EXPECT_EQ(appCalls, c.callsApp ? 1 : 0);
        // Together with the line above, this requires that exactly one side receives the command,
        // never both and never neither.
        EXPECT_EQ(fake.performed.size(), c.callsApp ? 0U : 1U);
    }
}

// The canUndo callback counts only along with an undo callback. On its own it returns false here,
// and yet Undo stays enabled and goes to the platform.
TEST(VexaMainMenuModel, CanUndoAloneOverridesNothing) {
    FakePlatform fake;
    VexaAppMenuConfig config;
    config.appName = "Vexa";
    config.language = [] { return VexaLanguage::en; };
    config.editOverrides = VexaEditMenuOverrides{.canUndo = [] { return false; }};
    const auto menus = vexaMainMenuModel(config, fake.platform());
    const VexaMenuElement* undo = findItem(menus[1], "Undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(vexaMenuItemState(*undo, false).enabled);
    undo->action();
    EXPECT_EQ(fake.performed, std::vector<Action>{Action::undo});
}

TEST(VexaMainMenuModel, StandardItemsAreEnabledWhenThePlatformCanActAndRunThroughIt) {
    FakePlatform fake;
    // Set before the build, though the fake consults the list on each call.
    fake.unavailable = {Action::hideOthers};
    VexaAppMenuConfig config;
    config.appName = "Vexa";
    config.language = [] { return VexaLanguage::en; };
    const auto menus = vexaMainMenuModel(config, fake.platform());
    EXPECT_FALSE(vexaMenuItemState(*findItem(menus.front(), "Hide Others"), false).enabled);
    const VexaMenuElement* quit = findItem(menus.front(), "Quit Vexa");
    EXPECT_TRUE(vexaMenuItemState(*quit, false).enabled);
    // Quit and Close Window go through the platform callback, so the fake merely records them, in
    // the order they were run.
    quit->action();
    findItem(menus.back(), "Close Window")->action();
    EXPECT_EQ(fake.performed, (std::vector<Action>{Action::quit, Action::closeWindow}));
}

// The titles of the language submenu's items carrying a check mark.
std::vector<std::string> checked(const VexaMenuElement& languages) {
    std::vector<std::string> result;
    // Searching backwards from position 0 can match only at the start, which makes rfind a prefix
    // test. The items are generated anew on each call, so the mark shows the current choice.
    for (const auto& element : languages.items())
        if (element.title && element.title().rfind("✓ ", 0) == 0) result.push_back(element.title());
    return result;
}

TEST(VexaMainMenuModel, LanguageSubmenuMarksAndStoresTheChoice) {
    setenv("LANGUAGE", "de", 1);  // the system language, whatever the machine says
    // The preference is process-wide, so the test first puts it into a known state, whatever ran
    // before.
    VexaLanguage::setFollowSystem();
    std::vector<VexaLanguage> selected;
    const auto menu = VexaMenuElement::languageSubmenu(
        [] { return VexaLanguage::current(); },
        [&selected](VexaLanguage language) {
            selected.push_back(language);
            VexaLanguage::setCurrent(language);  // as an app that applies the choice at once
        });
    ASSERT_EQ(menu.kind, VexaMenuElement::Kind::submenu);
    const auto items = menu.items();
    // One entry per language, plus the system entry at the front and the divider after it.
    ASSERT_EQ(items.size(), VexaLanguage::sortedCases().size() + 2);
    EXPECT_EQ(items[1].kind, VexaMenuElement::Kind::divider);
    // While following the system, the system entry has the mark and the German entry has none,
    // although German is the language in use.
    EXPECT_EQ(checked(menu), std::vector<std::string>{"✓ System Language (Deutsch)"});

    // Generates the items again on each call, so it sees titles as they are now. FAIL returns from
    // the lambda only, and the test body goes on after it.
    const auto chooseTitled = [&menu](const std::string& title) {
        for (const auto& element : menu.items())
            if (element.title && element.title() == title) return element.action();
        FAIL() << "no item " << title;
    };
    chooseTitled(VexaLanguage(VexaLanguage::tr).displayName());
    EXPECT_EQ(VexaLanguage::storedPreferenceCode(), "tr");
    // The submenu's own title is also read late and turns Turkish as soon as the callback has
    // applied the choice.
    EXPECT_EQ(menu.title(), "Dil");
    EXPECT_EQ(checked(menu),
              std::vector<std::string>{"✓ " + VexaLanguage(VexaLanguage::tr).displayName()});
    // The label is now Turkish, but the language in brackets is still the system's, named in its
    // own tongue.
    EXPECT_EQ(menu.items().front().title(), "Sistem Dili (Deutsch)");

    setenv("LANGUAGE", "fr", 1);  // the system changed meanwhile: resolved when chosen
    // This title exists only because the items are built after the variable changed; the entry
    // said "Deutsch" a moment ago.
    chooseTitled("Sistem Dili (Français)");
    // The callback passes the resolved language to setCurrent, yet the stored preference must end
    // up as "system". A stored "fr" would pin French and stop following the system.
    EXPECT_EQ(VexaLanguage::storedPreferenceCode(), "system");
    // The app receives a concrete language in both cases: the system choice arrives as French, not
    // as a special marker.
    EXPECT_EQ(selected, (std::vector<VexaLanguage>{VexaLanguage::tr, VexaLanguage::fr}));
    EXPECT_EQ(checked(menu), std::vector<std::string>{"✓ System Language (Français)"});
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("LANGUAGE");
}

TEST(VexaMenuItemState, HiddenAndEditingTextDisableAnItem) {
    // An empty function means the callback was not supplied: such an item is visible and, unless
    // text editing disables it, enabled. The expected state lists title, hidden and enabled, in
    // that order.
    struct Case {
        const char* name;
        std::function<bool()> isHidden;
        std::function<bool()> isEnabled;
        bool skipWhenEditingText;
        bool textFocused;
        VexaMenuItemState expected;
    };
    const auto yes = [] { return true; };
    const auto no = [] { return false; };
    // Any one reason is enough to disable. A hidden item is disabled although its callback says
    // yes, and a skipping item is disabled only while text has the focus. The plain row shows that
    // focus alone changes nothing.
    const Case cases[] = {
        {"plain", {}, {}, false, true, {"Go", false, true}},
        {"hidden wins over enabled", yes, yes, false, false, {"Go", true, false}},
        {"shown", no, {}, false, false, {"Go", false, true}},
        {"disabled by its callback", {}, no, false, false, {"Go", false, false}},
        {"skipped while editing text", {}, yes, true, true, {"Go", false, false}},
        {"skip only while editing text", {}, yes, true, false, {"Go", false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = VexaMenuElement::item([] { return "Go"; }, [] {});
        item.isHidden = c.isHidden;
        item.isEnabled = c.isEnabled;
        item.skipWhenEditingText = c.skipWhenEditingText;
        EXPECT_EQ(vexaMenuItemState(item, c.textFocused), c.expected);
    }
}

TEST(VexaShortcutText, ShowsCommandAsCtrl) {
    // The modifiers are bit flags, so a row joins several with a bitwise or, and 0 means none.
    constexpr unsigned cmd = VexaKeyModifier::command;
    constexpr unsigned shift = VexaKeyModifier::shift;
    constexpr unsigned alt = VexaKeyModifier::option;
    // The key is shown in upper case, but a capital "Z" does not imply Shift: it gives "Ctrl+Z",
    // just as "z" would. An empty key gives an empty text even with a modifier, which is how items
    // without a shortcut are recognised.
    const struct {
        const char* key;
        unsigned modifiers;
        const char* expected;
    } cases[] = {
        {"q", cmd, "Ctrl+Q"},
        {"z", cmd | shift, "Ctrl+Shift+Z"},
        {"h", cmd | alt, "Ctrl+Alt+H"},
        {",", cmd, "Ctrl+,"},
        {"", cmd, ""},
        {"k", 0, "K"},
        {"Z", cmd, "Ctrl+Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(vexaShortcutText(c.key, c.modifiers), c.expected);
    }
}

}  // namespace
