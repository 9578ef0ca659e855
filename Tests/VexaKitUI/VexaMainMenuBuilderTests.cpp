/*
 * Drives the menu builder against real Qt widgets and reads the result back from the QMenuBar. A
 * config becomes a menu model, the builder populates a bar from it, and the tests look at action
 * texts, shortcuts, visibility and trigger effects. Tests change captured variables after the
 * build and then call refresh, which stands for opening a menu. The binding count is watched as
 * well, so that rebuilt submenus and destroyed bars leave nothing behind. Each test must pass the
 * application check before it creates a widget.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <memory>
#include <string>
#include <vector>

#include "VexaDesignTestSupport.hpp"
#include "VexaKit/UI/VexaMainMenuBuilder.hpp"

namespace {

// Menus are widgets: these tests need a QApplication, not only a GUI one.
bool ensureWidgetApplication() { return vexa_test::ensureApplication<QApplication>(); }

// A macro and not a function, because GTEST_SKIP returns from the function it is written in and
// has to leave the test body itself.
#define VEXA_REQUIRE_WIDGET_APPLICATION()                                                      \
    if (!ensureWidgetApplication())                                                            \
    GTEST_SKIP() << "another kind of application already runs in this process; run this test " \
                    "on its own (CTest does)"

// Gives the raw action text, so an escaped ampersand shows up as "&&" in the expected lists.
QStringList texts(const QMenu* menu) {
    QStringList result;
    for (const QAction* action : menu->actions())
        result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// The index counts the bar's actions from 0 and must be in range, so callers need to know which
// optional menus their config adds.
QMenu* menuAt(const QMenuBar& bar, int index) { return bar.actions().at(index)->menu(); }

// Compares the whole raw text and returns the first match, or null, which callers assert on before
// using the pointer.
QAction* actionNamed(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

// The callbacks capture this, so a Fixture has to stay where it was built. The bar is declared
// after the builder and is therefore destroyed first, while the builder still exists.
struct Fixture {
    VexaLanguage language = VexaLanguage::en;
    bool textFocused = false;
    VexaMainMenuBuilder builder{[this] { return textFocused; }};
    QMenuBar bar;

    void build(VexaAppMenuConfig config) {
        // Replaces any language the caller set. The callback reads the member on each call, so a
        // test can switch language after the build.
        config.language = [this] { return language; };
        VexaMenuPlatform platform;
        platform.isTextInputFocused = [this] { return textFocused; };
        // Standard commands do nothing here, so triggering an item such as Quit cannot end the
        // test process.
        platform.perform = [](VexaStandardMenuAction) {};
        platform.sendFeedback = [] {};
        builder.populate(&bar, vexaMainMenuModel(config, platform));
    }
};

TEST(VexaMainMenuBuilder, BuildsMenusWithCtrlShortcutsAndLiteralAmpersands) {
    VEXA_REQUIRE_WIDGET_APPLICATION();
    Fixture fixture;
    VexaAppMenuConfig config;
    config.appName = "Vexa";
    config.onOpenSettings = [] {};
    fixture.build(config);

    // With no file items and no custom menus the bar holds the app, Edit and Window menus, which
    // are indexes 0, 1 and 2 in the table below.
    ASSERT_EQ(fixture.bar.actions().size(), 3);
    QMenu* app = menuAt(fixture.bar, 0);
    // "&&" shows one ampersand; a lone "&" would turn " I" into a mnemonic and vanish.
    EXPECT_EQ(texts(app), (QStringList{"Settings…", "-", "Send Feedback && Ideas…", "-",
                                       "Hide Vexa", "Hide Others", "Show All", "-", "Quit Vexa"}));
    const struct {
        int menu;
        const char* item;
        QKeySequence shortcut;
    } shortcuts[] = {
        {0, "Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {0, "Hide Others", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H)},
        {0, "Show All", QKeySequence()},
        {1, "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {2, "Close Window", QKeySequence(Qt::CTRL | Qt::Key_W)},
    };
    for (const auto& s : shortcuts) {
        SCOPED_TRACE(s.item);
        QAction* action = actionNamed(menuAt(fixture.bar, s.menu), s.item);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), s.shortcut);
    }
}

TEST(VexaMainMenuBuilder, OpeningAMenuRefreshesTitlesVisibilityAndEnabledState) {
    VEXA_REQUIRE_WIDGET_APPLICATION();
    Fixture fixture;
    bool hidden = false;
    int runs = 0;
    // Both items raise the same counter, so a run that should have been blocked shows up as a
    // wrong total.
    auto go = VexaMenuElement::item([] { return "Go"; }, [&runs] { ++runs; }, "g");
    go.isHidden = [&hidden] { return hidden; };
    auto type = VexaMenuElement::item([] { return "Type"; }, [&runs] { ++runs; });
    type.skipWhenEditingText = true;
    VexaAppMenuConfig config;
    config.appName = "Vexa";
    // The elements are copied into the list here, so their callbacks and flags must be set
    // beforehand. Later changes reach them through the captured variables.
    config.fileMenuItems = {go, VexaMenuElement::divider([&hidden] { return hidden; }), type};
    fixture.build(config);
    QMenu* file = menuAt(fixture.bar, 1);
    QAction* goAction = actionNamed(file, "Go");
    QAction* typeAction = actionNamed(file, "Type");
    ASSERT_NE(goAction, nullptr);
    ASSERT_NE(typeAction, nullptr);

    goAction->trigger();
    EXPECT_EQ(runs, 1);

    // All three inputs change at once, yet nothing on screen may move until the refresh below.
    fixture.language = VexaLanguage::tr;
    hidden = true;
    fixture.textFocused = true;
    EXPECT_EQ(file->title(), "File");  // titles change only when the menu next opens
    fixture.builder.refresh(file);
    EXPECT_EQ(file->title(), "Dosya");
    EXPECT_FALSE(goAction->isVisible());
    EXPECT_FALSE(goAction->isEnabled());
    // Action 1 is the divider between the two items; it has its own hidden callback reading the
    // same flag.
    EXPECT_FALSE(file->actions().at(1)->isVisible());
    EXPECT_FALSE(typeAction->isEnabled());

    // A shortcut can fire before the menu opens again: the item is checked at that moment.
    goAction->setEnabled(true);
    // The enabled flag is now stale while hidden is still true, so the count has to stay at 1.
    goAction->trigger();
    EXPECT_EQ(runs, 1);

    hidden = false;
    fixture.textFocused = false;
    fixture.builder.refresh(file);
    EXPECT_TRUE(goAction->isVisible());
    EXPECT_TRUE(typeAction->isEnabled());
    typeAction->trigger();
    // One run from the first trigger and one from this, with none from the blocked attempt between
    // them.
    EXPECT_EQ(runs, 2);
}

TEST(VexaMainMenuBuilder, ASubmenuIsRebuiltAtEveryOpeningWithoutGrowingItsBindings) {
    VEXA_REQUIRE_WIDGET_APPLICATION();
    Fixture fixture;
    int generation = 0;
    std::vector<int> chosen;
    auto recent = VexaMenuElement::submenu(
        [] { return "Recent"; },
        [&] {
            ++generation;
            std::vector<VexaMenuElement> items;
            // The size cycles with period 3: generations 1, 2, 3 and 4 give 2, 3, 1 and 2
            // documents. Each item copies i, since the loop variable is gone when the item is
            // chosen.
            for (int i = 0; i < generation % 3 + 1; ++i)
                items.push_back(VexaMenuElement::item([i] { return "Doc " + std::to_string(i); },
                                                      [&chosen, i] { chosen.push_back(i); }));
            // A nested submenu in each generation makes the rebuild dispose of a child menu too,
            // not just of plain actions.
            items.push_back(
                VexaMenuElement::submenu([] { return "More"; },
                                         [] {
                                             return std::vector<VexaMenuElement>{
                                                 VexaMenuElement::divider([] { return true; })};
                                         }));
            return items;
        });
    VexaAppMenuConfig config;
    config.appName = "Vexa";
    config.customMenus = {VexaCustomMenu("Library", {recent})};
    fixture.build(config);
    // Custom menus come after Edit, so Library is at index 2 when there is no File menu.
    QMenu* submenu = menuAt(fixture.bar, 2)->actions().at(0)->menu();
    ASSERT_NE(submenu, nullptr);

    std::size_t settled = 0;
    for (int opening = 0; opening < 100; ++opening) {
        fixture.builder.refresh(submenu);
        if (opening == 2) settled = fixture.builder.bindingCount();
        // Only openings a multiple of 3 apart have equally many items, so the count stored at
        // opening 2 is compared at 5, 8, 11 and so on up to 98.
        if (opening > 2 && opening % 3 == 2) {
            ASSERT_EQ(fixture.builder.bindingCount(), settled) << "opening " << opening;
        }
    }
    // Computed from generation, so it holds however often the callback ran. A generation of 100
    // would give 2 documents, and 3 actions with "More".
    const int items = generation % 3 + 1;
    EXPECT_EQ(submenu->actions().size(), items + 1);
    // Detaching an old "More" menu is not enough: it must be deleted, or it would still be found
    // among the children.
    EXPECT_EQ(submenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1);
    actionNamed(submenu, QString("Doc %1").arg(items - 1))->trigger();
    // The braces make a vector with one element, so this also proves that the trigger ran a single
    // callback.
    EXPECT_EQ(chosen, std::vector<int>{items - 1});
}

}  // namespace

namespace {

// The builder outlives the bar here, the reverse of the Fixture, and the count must drop to zero
// without any call on the builder.
TEST(VexaMainMenuBuilder, AMenuBarThatGoesAwayTakesItsBindingsWithIt) {
    VEXA_REQUIRE_WIDGET_APPLICATION();
    VexaMainMenuBuilder builder([] { return false; });
    {
        QMenuBar bar;
        auto hideable = VexaMenuElement::divider([] { return false; });
        builder.populate(
            &bar, {VexaCustomMenu("File",
                                  {VexaMenuElement::item([] { return "Go"; }, [] {}), hideable})});
        // The menu has two elements, an item and a divider that can hide, and two bindings are
        // expected.
        EXPECT_EQ(builder.bindingCount(), 2U);
    }
    EXPECT_EQ(builder.bindingCount(), 0U);
}

}  // namespace
