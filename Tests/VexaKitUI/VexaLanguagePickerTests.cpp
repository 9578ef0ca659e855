// The kit's language picker and language menu button: their menu in order and wording, the
// selection steps on the stored preference and the change notices, the follow-system flag read
// back from the defaults, the title-less width, and the locale and reading-direction containers.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <cstdlib>
#include <string>
#include <vector>

#include "VexaDesignTestSupport.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/UI/VexaLanguagePickerRules.hpp"
#include "VexaKit/UI/VexaLanguagePickerState.hpp"
#include "VexaKit/Utilities/VexaNotificationCenter.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

namespace {

using vexa_test::kGuiWaitMs;

// The system's languages for one test: LANGUAGE wins over the other variables.
class SystemLanguages {
public:
    // The variable belongs to the whole process, so the object has to stay alive for as long as
    // the code under test reads the system's languages.
    explicit SystemLanguages(const char* tags) { ::setenv("LANGUAGE", tags, 1); }
    // Clears the variable instead of restoring an earlier value, so keep only one of these alive
    // at a time.
    ~SystemLanguages() { ::unsetenv("LANGUAGE"); }
};

// The change notices posted while it lives, with the language each carried.
class NoticeLog {
public:
    // The observer holds this object's address, so a log must stay where it was made until its
    // destructor removes the registration.
    NoticeLog() {
        token_ = VexaNotificationCenter::defaultCenter().addObserver(
            std::string(VexaLanguage::didChangeNotification), [this](const std::any& object) {
                // The pointer form of any_cast gives null for another type, so a notice that
                // carries no language is left out and does not throw.
                if (const auto* language = std::any_cast<VexaLanguage>(&object))
                    seen.emplace_back(language->rawValue());
            });
    }
    ~NoticeLog() { VexaNotificationCenter::defaultCenter().removeObserver(token_); }
    std::vector<std::string> seen;

private:
    VexaNotificationCenter::ObserverToken token_;
};

// Reads the raw stored text, so "system" can be told apart from the language it resolves to; empty
// when nothing is stored.
std::optional<std::string> storedPreference() {
    return VexaUserDefaults::standard().string(VexaLanguage::defaultsKey);
}

// The arguments are the interface language, whether the system is followed, and the system's
// language. Order goes by English name and not by tag: zh-Hans comes before hr because Chinese
// sorts before Croatian, and de follows fr as German.
TEST(VexaLanguagePickerRules, TheMenuListsTheSystemItemThenTheLanguagesByEnglishName) {
    const auto entries = vexa_language_picker::entries(VexaLanguage::en, false, VexaLanguage::en);
    std::vector<std::string> values;
    for (const auto& entry : entries) values.push_back(entry.value);
    EXPECT_EQ(values,
              (std::vector<std::string>{
                  "system", "ar", "az", "bg", "ca", "zh-Hans", "zh-Hant", "hr",    "cs",    "da",
                  "nl",     "en", "fi", "fr", "de", "el",      "he",      "hi",    "hu",    "id",
                  "it",     "ja", "ko", "ms", "nb", "fa",      "pl",      "pt-BR", "pt-PT", "ro",
                  "ru",     "sk", "es", "sv", "th", "tr",      "uk",      "vi"}));
    struct Case {
        const char* value;
        const char* title;
    };
    // A title is the language's own name with the English name in brackets; English, where both
    // are the same, is written once.
    const Case cases[] = {
        {"system", "System Language (English)"},
        {"en", "English"},
        {"tr", "Türkçe (Turkish)"},
        {"de", "Deutsch (German)"},
    };
    for (const Case& c : cases) {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& entry) { return entry.value == c.value; });
        // Stops here when the value is missing, since the next check reads through the iterator.
        ASSERT_NE(found, entries.end()) << c.value;
        EXPECT_EQ(found->title, c.title);
    }
    // In Turkish the system item is worded in Turkish and names the system's own language.
    EXPECT_EQ(vexa_language_picker::entries(VexaLanguage::tr, true, VexaLanguage::fr)[0].title,
              "Sistem Dili (Français)");
}

TEST(VexaLanguagePickerRules, TheCheckMarkIsOnTheSystemItemAloneWhileFollowingTheSystem) {
    // Collects every marked value, so a second mark would show up as well as a wrong one. The
    // system's language is fixed as English.
    const auto checked = [](VexaLanguage language, bool following) {
        std::vector<std::string> values;
        for (const auto& entry :
             vexa_language_picker::entries(language, following, VexaLanguage::en)) {
            if (entry.checked) values.push_back(entry.value);
        }
        return values;
    };
    // English is both the interface and the system's language here, yet its own entry stays
    // unmarked.
    EXPECT_EQ(checked(VexaLanguage::en, true), std::vector<std::string>{"system"});
    EXPECT_EQ(checked(VexaLanguage::tr, false), std::vector<std::string>{"tr"});
    // The selection names the same value that carries the mark, so the closed control and the open
    // list agree.
    EXPECT_EQ(vexa_language_picker::selection(true, VexaLanguage::tr), "system");
    EXPECT_EQ(vexa_language_picker::selection(false, VexaLanguage::tr), "tr");
}

TEST(VexaLanguagePickerRules, TitlesChipsAndReadingDirection) {
    // Without a title the picker words its own in the interface language; a given one is used as
    // it is, even German under a Turkish interface.
    EXPECT_EQ(vexa_language_picker::title(std::nullopt, VexaLanguage::en), "Language");
    EXPECT_EQ(vexa_language_picker::title(std::nullopt, VexaLanguage::tr), "Dil");
    EXPECT_EQ(vexa_language_picker::title(std::string("Sprache"), VexaLanguage::tr), "Sprache");
    struct Case {
        VexaLanguage language;
        const char* chip;
        VexaLayoutDirection direction;
    };
    // A chip is not simply the tag in capitals: zh-Hant becomes ZH-TW, and pt-BR drops its region
    // while pt-PT keeps it, so the two Portuguese chips stay distinct.
    const Case cases[] = {
        {VexaLanguage::ptPT, "PT-PT", VexaLayoutDirection::leftToRight},
        {VexaLanguage::zhHant, "ZH-TW", VexaLayoutDirection::leftToRight},
        {VexaLanguage::ptBR, "PT", VexaLayoutDirection::leftToRight},
        {VexaLanguage::tr, "TR", VexaLayoutDirection::leftToRight},
        {VexaLanguage::he, "HE", VexaLayoutDirection::rightToLeft},
        {VexaLanguage::ar, "AR", VexaLayoutDirection::rightToLeft},
        {VexaLanguage::fa, "FA", VexaLayoutDirection::rightToLeft},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.language.shortCode(), c.chip);
        EXPECT_EQ(layoutDirection(c.language), c.direction) << c.chip;
    }
    // Counts over all languages, so one wrongly laid out right to left is caught even though the
    // table above does not list it. Adding another such language means raising this number.
    int rightToLeft = 0;
    for (const VexaLanguage language : VexaLanguage::allCases())
        rightToLeft += layoutDirection(language) == VexaLayoutDirection::rightToLeft;
    EXPECT_EQ(rightToLeft, 3);
    struct Width {
        double natural;
        double held;
    };
    // The natural width is held between 190 and 260: 120 grows, 220 stays and 400 shrinks.
    // Not-a-number needs a case of its own, because comparisons with it are false and a plain
    // clamp could let it through.
    for (const Width w :
         {Width{120, 190}, Width{220, 220}, Width{400, 260}, Width{std::nan(""), 190}}) {
        EXPECT_EQ(vexa_language_picker::heldWidth(w.natural), w.held) << w.natural;
    }
}

// Runs the steps with German as the system's language and Turkish in effect, so that the language
// told to the callback can come only from the system.
TEST(VexaLanguagePickerRules, ChoosingTheSystemStoresSystemAndTellsTheSystemsLanguage) {
    const SystemLanguages system("de");
    VexaLanguage::setCurrent(VexaLanguage::tr);
    // Made after the language is set, so the Turkish notice is not in the log.
    NoticeLog notices;
    std::vector<bool> flags;
    std::vector<std::string> told;
    // A callback that sets the language, as the settings sheet's does.
    ASSERT_TRUE(vexa_language_picker::choose(
        "system", [&](bool following) { flags.push_back(following); },
        [&](VexaLanguage language) {
            told.emplace_back(language.rawValue());
            VexaLanguage::setCurrent(language);
        }));
    EXPECT_EQ(flags, std::vector<bool>{true});
    EXPECT_EQ(told, std::vector<std::string>{"de"});
    // Whatever the callback's setCurrent stored, the preference must end as "system"; otherwise
    // choosing the system item would pin German and stop following.
    EXPECT_EQ(storedPreference(), "system");
    // One notice comes from the steps themselves and one from the callback's own setCurrent.
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"de", "de"}));
    EXPECT_TRUE(VexaLanguage::isFollowingSystem());
}

// The order is the rule here: the flag is reported off, the notice goes out, and only then does
// the callback hear the language. A callback can therefore count on observers having been told
// already.
TEST(VexaLanguagePickerRules, ChoosingALanguageStoresItAndPostsBeforeTheCallback) {
    VexaLanguage::setFollowSystem();
    NoticeLog notices;
    std::vector<std::string> order;
    ASSERT_TRUE(vexa_language_picker::choose(
        "tr", [&](bool following) { order.push_back(following ? "flag on" : "flag off"); },
        [&](VexaLanguage language) {
            // Records how many notices had gone out when the callback began, which is read before
            // its own setCurrent adds another.
            order.push_back("told " + std::string(language.rawValue()) + " after " +
                            std::to_string(notices.seen.size()) + " notice");
            VexaLanguage::setCurrent(language);
        }));
    EXPECT_EQ(order, (std::vector<std::string>{"flag off", "told tr after 1 notice"}));
    EXPECT_EQ(storedPreference(), "tr");
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"tr", "tr"}));
    // Neither a made-up value nor a language's English name is a choice.
    for (const char* value : {"xx", "Turkish", ""}) {
        // A refused value returns false before any step runs: either callback would fail the test,
        // and the stored preference stays Turkish.
        EXPECT_FALSE(vexa_language_picker::choose(
            value, [](bool) { FAIL(); }, [](VexaLanguage) { FAIL(); }))
            << value;
    }
    EXPECT_EQ(storedPreference(), "tr");
}

// A missing, blank or differently capitalised "system" preference counts as following the system;
// a language tag does not. One state goes through all the cases, so their order matters: after the
// first the flag is on, "SYSTEM" and the blanks publish nothing, and "tr" and then "system"
// publish once each.
TEST(VexaLanguagePickerStateTest, TheFlagFollowsTheStoredPreferenceAndPublishesOnlyChanges) {
    VexaLanguage::setCurrent(VexaLanguage::en);
    struct Case {
        std::optional<std::string> stored;
        bool following;
    };
    const Case cases[] = {
        {std::nullopt, true}, {"SYSTEM", true}, {"   ", true}, {"tr", false}, {"system", true}};
    VexaLanguagePickerState state;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        // The flag left by the previous case decides whether this one should publish.
        const bool before = state.isFollowingSystem();
        if (c.stored) {
            VexaUserDefaults::standard().set(VexaLanguage::defaultsKey, *c.stored);
        } else {
            VexaUserDefaults::standard().remove(VexaLanguage::defaultsKey);
        }
        // Made after the preference is written, so it counts only what the sync publishes.
        QSignalSpy changes(&state, &VexaLanguagePickerState::isFollowingSystemChanged);
        state.syncFromDefaults();
        EXPECT_EQ(state.isFollowingSystem(), c.following);
        EXPECT_EQ(changes.count(), before == c.following ? 0 : 1);
        // The stored "tr" only turns the flag off. The selected value comes from the state's own
        // language, which is still English.
        EXPECT_EQ(state.selection(), c.following ? QString("system") : QString("en"));
    }
}

TEST(VexaLanguagePickerStateTest, AFirstStartWithoutAMatchingSystemLanguageNamesEnglish) {
    // LANGUAGE holds a list parted by colons; neither entry is a language the kit has, so the
    // system's language falls back to English.
    const SystemLanguages system("xx:yy");
    VexaUserDefaults::standard().remove(VexaLanguage::defaultsKey);
    VexaLanguagePickerState state;
    state.setLanguage("en");
    EXPECT_TRUE(state.isFollowingSystem());
    EXPECT_EQ(state.selectionTitle(), "System Language (English)");
    // The system item heads the menu, hence index 0.
    EXPECT_EQ(state.selectionIndex(), 0);
    QSignalSpy selected(&state, &VexaLanguagePickerState::selected);
    state.choose("system");
    ASSERT_EQ(selected.count(), 1);
    // The signal carries the language that the choice resolved to, not the word "system".
    EXPECT_EQ(selected.at(0).at(0).toString(), "en");
}

class VexaLanguageControlsTest : public vexa_test::QmlTest {
protected:
    void SetUp() override {
        QmlTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so this one has to look for it
        // before going on.
        if (IsSkipped()) return;
        VexaLanguage::setCurrent(VexaLanguage::en);
    }

    // A window of the given QML body, shown.
    std::unique_ptr<QQuickWindow> show(const QString& body) {
        auto window = load<QQuickWindow>(
            "import QtQuick.Window\nWindow {\n width: 640\n"
            " height: 480\n visible: true\n" +
            body + "\n}\n");
        if (window) {
            // Clicks and layout need a window that is on screen. EXPECT is used because ASSERT
            // cannot return from a function that has a result.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        }
        return window;
    }
};

// Drives the picker by real clicks, from the closed button through the open list to the stored
// preference and the reported language.
TEST_F(VexaLanguageControlsTest, PickingAnEntryRunsTheStepsAndReportsTheLanguage) {
    auto window = show(
        "property var told: []\n"
        "VexaLanguagePicker { objectName: 'picker'; showTitle: false; language: 'sv'\n"
        "  onSelected: language => told = told.concat([language]) }");
    ASSERT_NE(window, nullptr);
    QQuickItem* content = window->contentItem();
    QQuickItem* button = nullptr;
    // The search sits inside the waited condition, so each try looks again until the item has been
    // built.
    VEXA_TRY_VERIFY((button = vexa_test::findItem(content, "languagePicker")) != nullptr,
                    kGuiWaitMs);
    // With its title hidden the picker still keeps to the held range of 190 to 260.
    EXPECT_GE(button->width(), 190);
    EXPECT_LE(button->width(), 260);
    EXPECT_EQ(button->property("text").toString(), "Svenska (Swedish)");

    vexa_test::clickCentre(window.get(), button);
    QQuickItem* turkish = nullptr;
    VEXA_TRY_VERIFY((turkish = vexa_test::findItem(content, "language-tr")) != nullptr, kGuiWaitMs);
    EXPECT_EQ(turkish->property("text").toString(), "Türkçe (Turkish)");
    // The list opens on the entry in effect, so Turkish, two rows on, is in view.
    VEXA_TRY_VERIFY(turkish->isVisible() && turkish->mapToScene({0, 0}).y() < window->height(),
                    kGuiWaitMs);
    vexa_test::clickCentre(window.get(), turkish);
    // Exactly one report is expected, so a choice signalled twice would fail as well.
    VEXA_TRY_COMPARE(window->property("told").toStringList(), QStringList{"tr"}, kGuiWaitMs);
    EXPECT_EQ(storedPreference(), "tr");
    // The picker never changes its own language: it names Swedish until told otherwise.
    EXPECT_EQ(button->property("text").toString(), "Svenska (Swedish)");
}

// The longest name is cut to fit the button and the list; each cut one carries a tooltip with
// the whole name for hovering (a name that fits shows none).
TEST_F(VexaLanguageControlsTest, ANameCutToFitCarriesItWholeInATooltip) {
    VexaLanguage::setCurrent(VexaLanguage::ptPT);
    auto window = show("VexaLanguagePicker { showTitle: false; language: 'pt-PT' }");
    ASSERT_NE(window, nullptr);
    QQuickItem* content = window->contentItem();
    QQuickItem* button = nullptr;
    VEXA_TRY_VERIFY((button = vexa_test::findItem(content, "languagePicker")) != nullptr,
                    kGuiWaitMs);
    const QString whole = "Português (Portugal) (Portuguese (Portugal))";
    // Fixes the full wording first; a shorter title would fit and make the checks for a cut name
    // meaningless.
    ASSERT_EQ(button->property("text").toString(), whole);
    // The label that shows the name, and the tooltip the item shows on hover when it is cut.
    const auto check = [&](QQuickItem* item, const char* toolTipName, bool cut) {
        QQuickItem* label = item->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(label, nullptr);
        const QString name = item->property("text").toString();
        const auto showsName = [&](QQuickItem* candidate) {
            // Matching the end of the text lets a label carry something in front of the name.
            return candidate->inherits("QQuickText") &&
                   candidate->property("text").toString().endsWith(name);
        };
        // The content item may be the text itself or may hold it as a direct child, so both are
        // tried.
        QQuickItem* text = showsName(label) ? label : nullptr;
        for (QQuickItem* child : label->childItems())
            if (showsName(child)) text = child;
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->property("truncated").toBool(), cut) << toolTipName;
        QObject* toolTip = item->findChild<QObject*>(toolTipName);
        ASSERT_NE(toolTip, nullptr) << toolTipName;
        EXPECT_EQ(toolTip->property("text").toString(), name);
        // Nothing hovers over the item at this point, so the tooltip has its text ready but stays
        // hidden.
        EXPECT_EQ(toolTip->property("visible").toBool(), false);
    };
    check(button, "languagePickerToolTip", true);

    vexa_test::clickCentre(window.get(), button);
    QQuickItem* entry = nullptr;
    VEXA_TRY_VERIFY(
        (entry = vexa_test::findItem(content, "language-pt-PT")) != nullptr && entry->isVisible(),
        kGuiWaitMs);
    check(entry, "languageEntryToolTip", true);
    // Romanian comes right after European Portuguese in the list and is short enough to fit. It
    // shows that the cut depends on the name's length and is not a fixed trait of every entry.
    QQuickItem* romanian = vexa_test::findItem(content, "language-ro");
    ASSERT_NE(romanian, nullptr);
    check(romanian, "languageEntryToolTip", false);
}

TEST_F(VexaLanguageControlsTest, TheMenuButtonShowsTheShortCodeAndMarksTheChosenItem) {
    VexaLanguage::setCurrent(VexaLanguage::ptPT);
    auto window = show("VexaLanguageMenuButton { objectName: 'menuButton'; language: 'pt-PT' }");
    ASSERT_NE(window, nullptr);
    QQuickItem* button = nullptr;
    VEXA_TRY_VERIFY((button = vexa_test::findItem(window->contentItem(), "menuButton")) != nullptr,
                    kGuiWaitMs);
    EXPECT_EQ(button->property("text").toString(), "PT-PT");
    // The chip is bound to the language property, so setting it changes the text at once, without
    // waiting.
    button->setProperty("language", "zh-Hant");
    EXPECT_EQ(button->property("text").toString(), "ZH-TW");
    button->setProperty("language", "pt-BR");
    EXPECT_EQ(button->property("text").toString(), "PT");

    // Following the system, whose language is the button's own: only the system item is marked.
    const SystemLanguages system("pt_BR");
    // The system's language has to be in place before following begins. It is written pt_BR, and
    // the menu still names Brazilian Portuguese.
    VexaLanguage::setFollowSystem();
    auto* state = button->property("uiState").value<VexaLanguagePickerState*>();
    ASSERT_NE(state, nullptr);
    // Watches from before the menu opens, so that opening it must not count as a choice.
    QSignalSpy selected(state, &VexaLanguagePickerState::selected);
    vexa_test::clickCentre(window.get(), button);
    // An item can exist before its menu is open or laid out. Only one that is visible and has a
    // width can take a click, so anything else counts as not there yet.
    const auto shownItem = [&](const char* name) {
        QQuickItem* item = vexa_test::findItem(window->contentItem(), name);
        return item != nullptr && item->isVisible() && item->width() > 0 ? item : nullptr;
    };
    VEXA_TRY_VERIFY(shownItem("languageMenu-system") != nullptr, kGuiWaitMs);
    EXPECT_TRUE(shownItem("languageMenu-system")->property("marked").toBool());
    EXPECT_EQ(shownItem("languageMenu-system")->property("text").toString(),
              "System Language (Português (Brasil))");
    // Brazilian Portuguese is the language in effect, yet its own item must stay unmarked while
    // the system is followed.
    for (const VexaLanguageMenuItem& item : state->entries())
        EXPECT_EQ(item.checked, item.value == "system") << item.value.toStdString();

    // The menu opens on the item in effect: here the first, with Arabic just below it.
    QQuickItem* arabic = nullptr;
    VEXA_TRY_VERIFY((arabic = shownItem("languageMenu-ar")) != nullptr, kGuiWaitMs);
    vexa_test::clickCentre(window.get(), arabic);
    VEXA_TRY_COMPARE(selected.count(), 1, kGuiWaitMs);
    EXPECT_EQ(selected.at(0).at(0).toString(), "ar");
    EXPECT_EQ(storedPreference(), "ar");
    // Choosing a language ends following the system, and the state reflects that without an
    // explicit sync from the test.
    EXPECT_FALSE(state->isFollowingSystem());
    // The chip follows the language its embedding view passes, not the choice.
    EXPECT_EQ(button->property("text").toString(), "PT");
}

// A row 400 wide puts its first child of 100 at 400 - 100 = 300 when it runs right to left, and at
// 0 otherwise. The position therefore shows that the direction reaches items nested inside the
// container.
TEST_F(VexaLanguageControlsTest, HebrewLaysTheContentOutRightToLeftAndTurkishLeftToRight) {
    auto window = show(
        "VexaContentLayoutDirection { objectName: 'direction'; width: 400; height: 40\n"
        "  language: 'he'\n"
        "  Row { width: 400; height: 40\n"
        "    Rectangle { objectName: 'first'; width: 100; height: 40 }\n"
        "    Rectangle { width: 100; height: 40 } } }\n"
        "VexaLocaleEnvironment { objectName: 'locale'; y: 60; language: 'pt-BR'\n"
        "  Text { text: 'x' } }");
    ASSERT_NE(window, nullptr);
    QQuickItem* direction = vexa_test::findItem(window->contentItem(), "direction");
    QQuickItem* first = vexa_test::findItem(window->contentItem(), "first");
    ASSERT_NE(direction, nullptr);
    ASSERT_NE(first, nullptr);
    VEXA_TRY_COMPARE(first->x(), 300.0, kGuiWaitMs);
    // The direction must also turn while the content is shown, not only when it is built.
    direction->setProperty("language", "tr");
    VEXA_TRY_COMPARE(first->x(), 0.0, kGuiWaitMs);

    QQuickItem* locale = vexa_test::findItem(window->contentItem(), "locale");
    ASSERT_NE(locale, nullptr);
    // The identifier keeps the kit's hyphenated tag, while QLocale names the same locale with an
    // underscore.
    EXPECT_EQ(locale->property("localeIdentifier").toString(), "pt-BR");
    EXPECT_EQ(locale->property("locale").value<QLocale>().name(), "pt_BR");
}

}  // namespace
