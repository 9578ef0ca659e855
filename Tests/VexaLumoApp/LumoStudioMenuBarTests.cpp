// The studio window's menu bar model, as the glass menu bar reads it: entries with their states
// as they are at each opening, submenus listed anew, shortcuts that run only enabled items, the
// open menu as presses, the pointer and keys move it, and the titles' mnemonics.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>
#include <vector>

#include "VexaLumoApp/Controllers/LumoStudioMenuBar.hpp"

namespace {

// Builds a two-menu bar whose items read live flags and record what ran, then drives a
// LumoStudioMenuBar over it by path strings: "1/4/0" is menu 1, its entry 4, that submenu's item
// 0. The menus' closures hold the fixture's address, so a fixture has to outlive the bar made from
// it and stay in place. The state tests flip a flag between calls on one bar and expect the next
// call to see it. The open-menu test sends steps and compares the open index after each one, and
// the last test derives mnemonics from titles alone.
struct Fixture {
    // Reaches the bar through the callback passed as its second constructor argument; no menu item
    // reads it.
    bool textFocused = false;
    bool copyEnabled = true;
    int language = 0;
    // Names of the actions run, in order. A test that reuses the fixture clears it before
    // comparing again.
    std::vector<std::string> ran;

    // Positions in these lists are the numbers in the paths the tests expect. The divider and the
    // hidden item take places too (1/1 and 1/3), so inserting an entry shifts the path of those
    // after it.
    std::vector<VexaCustomMenu> menus() {
        // The inner lambda copies `name` because it runs long after the call that made it has
        // returned.
        auto run = [this](std::string name) { return [this, name] { ran.push_back(name); }; };
        VexaMenuElement copy = VexaMenuElement::item([] { return "Copy"; }, run("copy"), "c");
        copy.isEnabled = [this] { return copyEnabled; };
        VexaMenuElement paste = VexaMenuElement::item([] { return "Paste"; }, run("paste"), "v");
        paste.skipWhenEditingText = true;
        VexaMenuElement hidden = VexaMenuElement::item([] { return "Secret"; }, run("secret"));
        hidden.isHidden = [] { return true; };
        // A submenu whose items change between openings.
        VexaMenuElement languages = VexaMenuElement::submenu(
            [] { return "Language"; },
            [this, run] {
                // Runs when the submenu is listed, after menus() has returned, which is why the
                // enclosing lambda copies `run` instead of referring to it.
                return std::vector<VexaMenuElement>{VexaMenuElement::item(
                    [this] { return language == 0 ? "✓ English" : "English"; }, run("en"), "e",
                    VexaKeyModifier::command | VexaKeyModifier::shift)};
            });
        std::vector<VexaCustomMenu> result;
        result.emplace_back("App",
                            std::vector<VexaMenuElement>{
                                VexaMenuElement::item([] { return "Quit"; }, run("quit"), "q"),
                            });
        result.emplace_back("Edit", std::vector<VexaMenuElement>{copy, VexaMenuElement::divider(),
                                                                 paste, hidden, languages});
        return result;
    }
};

// Flattens each entry to one string so that a whole listing compares in a single expectation.
// Missing fields stay empty between their colons, hence "divider:::on:1/1".
QStringList describe(const QList<LumoMenuEntry>& entries) {
    QStringList result;
    for (const LumoMenuEntry& entry : entries)
        result.append(entry.kind + ":" + entry.title + ":" + entry.shortcut + ":" +
                      (entry.enabled ? "on" : "off") + (entry.hidden ? ":hidden" : "") + ":" +
                      entry.path);
    return result;
}

TEST(LumoStudioMenuBar, ListsEntriesWithTheirStateAtEachOpening) {
    Fixture fixture;
    LumoStudioMenuBar bar(fixture.menus(), [&fixture] { return fixture.textFocused; });
    EXPECT_EQ(bar.titles(), (QStringList{"App", "Edit"}));
    // A hidden entry is still listed, flagged and off, so later entries keep their index: Language
    // is 1/4 with the hidden item at 1/3.
    EXPECT_EQ(
        describe(bar.entries("1")),
        (QStringList{"item:Copy:Ctrl+C:on:1/0", "divider:::on:1/1", "item:Paste:Ctrl+V:on:1/2",
                     "item:Secret::off:hidden:1/3", "submenu:Language::on:1/4"}));
    // The same bar is asked again. Copy goes off through its own isEnabled, Paste through
    // skipWhenEditingText together with the focus callback.
    fixture.copyEnabled = false;
    fixture.textFocused = true;
    const QList<LumoMenuEntry> later = bar.entries("1");
    EXPECT_FALSE(later.at(0).enabled);
    EXPECT_FALSE(later.at(2).enabled) << "skipped while a text field has the focus";

    EXPECT_EQ(describe(bar.entries("1/4")), (QStringList{"item:✓ English:Ctrl+Shift+E:on:1/4/0"}));
    fixture.language = 1;
    EXPECT_EQ(bar.entries("1/4").at(0).title, "English") << "a submenu is asked anew";

    // In turn: no path, a menu past the end, a path leading through a plain item, text, a negative
    // index, and an entry past the end. Each gives an empty list.
    for (const char* unknown : {"", "9", "1/0/3", "x", "-1", "1/9"})
        EXPECT_TRUE(bar.entries(unknown).isEmpty()) << unknown;
}

TEST(LumoStudioMenuBar, TriggerRunsOnlyItemsEnabledAtThatMoment) {
    Fixture fixture;
    LumoStudioMenuBar bar(fixture.menus(), [&fixture] { return fixture.textFocused; });
    struct Case {
        const char* path;
        bool copyEnabled;
        bool textFocused;
        // Empty when the trigger has to do nothing.
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"0/0", true, false, {"quit"}}, {"1/0", true, false, {"copy"}}, {"1/0", false, false, {}},
        {"1/2", true, true, {}},        {"1/3", true, false, {}},  // hidden
        {"1/1", true, false, {}},                                  // a divider
        {"1/4", true, false, {}},                                  // a submenu
        {"1/4/0", true, false, {"en"}}, {"7/0", true, false, {}},
    };
    for (const Case& c : cases) {
        // Clearing keeps one row's action from counting in the next. The bar is reused, so the
        // flags set here take effect only if trigger() reads them itself.
        fixture.ran.clear();
        fixture.copyEnabled = c.copyEnabled;
        fixture.textFocused = c.textFocused;
        bar.trigger(c.path);
        EXPECT_EQ(fixture.ran, c.ran) << c.path;
    }
}

TEST(LumoStudioMenuBar, ShortcutsCoverEveryItemWithAKeyInMenusAndSubmenus) {
    Fixture fixture;
    LumoStudioMenuBar bar(fixture.menus());
    QStringList shortcuts;
    for (const LumoMenuShortcut& shortcut : bar.shortcuts())
        shortcuts.append(shortcut.sequence + "=" + shortcut.path);
    // Menus come in order, with a submenu's items at the submenu's place. Entries without a key,
    // such as the divider, Secret and the Language entry itself, give no shortcut.
    EXPECT_EQ(shortcuts,
              (QStringList{"Ctrl+Q=0/0", "Ctrl+C=1/0", "Ctrl+V=1/2", "Ctrl+Shift+E=1/4/0"}));
}

// Which menu is open after each step: presses toggle, the pointer switches only while a menu is
// open, a menu's own closing clears only itself, Left and Right go round the ends.
TEST(LumoStudioMenuBar, OpenMenuFollowsPressesPointerKeysAndClosings) {
    enum Kind { press, hover, closed, sideways, mnemonic };
    struct Step {
        Kind kind;
        // A menu index, except for `sideways`, where it is the step: -1 for left, 1 for right.
        int value;
        int open;  // -1: none
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Four menus make the valid indices 0 to 3: a step of -1 from 0 lands on 3, a step of 1 from 3
    // on 0, and 4 is the first index out of range. In the row about a switch, the closing of menu
    // 0 arrives after menu 1 has opened and must leave 1 open.
    const Case cases[] = {
        {"a press opens, a second closes", {{press, 1, 1}, {press, 1, -1}}},
        {"a press on another title switches", {{press, 0, 0}, {press, 2, 2}}},
        {"the pointer alone opens nothing", {{hover, 2, -1}, {hover, 0, -1}}},
        {"the pointer switches while open", {{press, 0, 0}, {hover, 3, 3}, {hover, 1, 1}}},
        // Escape with the pointer still on the title, then the first click on another.
        {"closed by Escape, then a click opens",
         {{press, 0, 0}, {closed, 0, -1}, {hover, 0, -1}, {hover, 1, -1}, {press, 1, 1}}},
        {"the menu left behind by a switch closes", {{press, 0, 0}, {press, 1, 1}, {closed, 0, 1}}},
        {"left and right go round the ends",
         {{press, 0, 0}, {sideways, -1, 3}, {sideways, 1, 0}, {sideways, 1, 1}}},
        {"keys do nothing while closed", {{sideways, 1, -1}}},
        {"a mnemonic opens its menu, open or not",
         {{mnemonic, 2, 2}, {mnemonic, 0, 0}, {mnemonic, 0, 0}}},
        {"out of range does nothing",
         {{press, 4, -1}, {mnemonic, -1, -1}, {press, 1, 1}, {hover, 9, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        std::vector<VexaCustomMenu> menus = fixture.menus();
        // Menus without entries are enough here, since opening one by index does not depend on
        // what it lists.
        menus.emplace_back("Studio", std::vector<VexaMenuElement>{});
        menus.emplace_back("Window", std::vector<VexaMenuElement>{});
        LumoStudioMenuBar bar(std::move(menus));
        QSignalSpy changes(&bar, &LumoStudioMenuBar::openMenuChanged);
        int expectedChanges = 0;
        int before = -1;
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case press:
                    bar.pressTitle(step.value);
                    break;
                case hover:
                    bar.hoverTitle(step.value);
                    break;
                case closed:
                    bar.menuClosed(step.value);
                    break;
                case sideways:
                    bar.stepMenu(step.value);
                    break;
                case mnemonic:
                    bar.openByMnemonic(step.value);
                    break;
            }
            EXPECT_EQ(bar.openMenu(), step.open);
            // Adds one only when the step moved the index. The mnemonic steps 2, 0, 0 expect two
            // signals, as the last one finds menu 0 open already.
            expectedChanges += step.open != before;
            before = step.open;
        }
        EXPECT_EQ(changes.count(), expectedChanges) << "a change told once, and only a change";
    }
}

// Each title's mnemonic is its first letter no earlier title took, in either case; a title
// without a free letter has none. Shown underlined, the title's markup escaped.
TEST(LumoStudioMenuBar, MnemonicsTakeEachTitlesFirstFreeLetter) {
    struct Case {
        QStringList titles;
        QStringList keys;
        QStringList shown;
    };
    // "Düzen" finds its D taken by "Dosya" and gets ü, upper case in the key but unchanged in the
    // title. "vex" loses v to "VexaLumo" and takes e. "1 & 2" has no letter at all, so its key is
    // empty. In "<b>" the bracket is passed over for b, and the title's own brackets are escaped
    // while the added underline stays markup.
    const Case cases[] = {
        {{"File", "Edit", "Studio", "Window"},
         {"Alt+F", "Alt+E", "Alt+S", "Alt+W"},
         {"<u>F</u>ile", "<u>E</u>dit", "<u>S</u>tudio", "<u>W</u>indow"}},
        {{"Dosya", "Düzen", "Stüdyo", "Pencere"},
         {"Alt+D", "Alt+Ü", "Alt+S", "Alt+P"},
         {"<u>D</u>osya", "D<u>ü</u>zen", "<u>S</u>tüdyo", "<u>P</u>encere"}},
        {{"VexaLumo", "vex", "1 & 2", "<b>"},
         {"Alt+V", "Alt+E", "", "Alt+B"},
         {"<u>V</u>exaLumo", "v<u>e</u>x", "1 &amp; 2", "&lt;<u>b</u>&gt;"}},
    };
    for (const Case& c : cases) {
        std::vector<VexaCustomMenu> menus;
        for (const QString& title : c.titles)
            menus.emplace_back(title.toStdString(), std::vector<VexaMenuElement>{});
        const LumoStudioMenuBar bar(std::move(menus));
        EXPECT_EQ(bar.mnemonicKeys(), c.keys);
        EXPECT_EQ(bar.mnemonicTitles(), c.shown);
    }
}

}  // namespace
