// The studio window's menu bar model, as the glass menu bar reads it: entries with their states
// as they are at each opening, submenus listed anew, shortcuts that run only enabled items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VexaLumoApp/Controllers/LumoStudioMenuBar.hpp"

namespace {

struct Fixture {
    bool textFocused = false;
    bool copyEnabled = true;
    int language = 0;
    std::vector<std::string> ran;

    std::vector<VexaCustomMenu> menus() {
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
    EXPECT_EQ(
        describe(bar.entries("1")),
        (QStringList{"item:Copy:Ctrl+C:on:1/0", "divider:::on:1/1", "item:Paste:Ctrl+V:on:1/2",
                     "item:Secret::off:hidden:1/3", "submenu:Language::on:1/4"}));
    fixture.copyEnabled = false;
    fixture.textFocused = true;
    const QList<LumoMenuEntry> later = bar.entries("1");
    EXPECT_FALSE(later.at(0).enabled);
    EXPECT_FALSE(later.at(2).enabled) << "skipped while a text field has the focus";

    EXPECT_EQ(describe(bar.entries("1/4")), (QStringList{"item:✓ English:Ctrl+Shift+E:on:1/4/0"}));
    fixture.language = 1;
    EXPECT_EQ(bar.entries("1/4").at(0).title, "English") << "a submenu is asked anew";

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
    EXPECT_EQ(shortcuts,
              (QStringList{"Ctrl+Q=0/0", "Ctrl+C=1/0", "Ctrl+V=1/2", "Ctrl+Shift+E=1/4/0"}));
}

}  // namespace
