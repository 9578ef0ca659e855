/*
 * Checks the object that lets an interface follow the language: each language notification queues
 * one rise of its revision counter, and the rise runs in a later turn of the event loop. A binding
 * that reads the counter is then worked out again when the new language is already stored. The
 * language and the event queue are shared by the whole process, so the tests set a known language
 * first and drain the queue between steps.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "VexaDesignTestSupport.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/UI/VexaLanguageAwareUIState.hpp"
#include "VexaKit/Utilities/VexaNotificationCenter.hpp"

namespace {

using vexa_test::kGuiWaitMs;

class VexaLanguageAwareUIStateTest : public testing::Test {
protected:
    void SetUp() override {
        VEXA_REQUIRE_GUI_APPLICATION();
        VexaLanguage::setCurrent(VexaLanguage::en);
    }
    // Runs whatever is still queued, so that no rise from one test arrives during the next.
    void TearDown() override { QCoreApplication::processEvents(); }
};

TEST_F(VexaLanguageAwareUIStateTest, EachChangeRaisesTheRevisionInALaterTurnOnceTheLanguageIsIn) {
    // Starts from an empty queue, after the language set in SetUp.
    QCoreApplication::processEvents();
    VexaLanguageAwareUIState state;
    ASSERT_EQ(state.languageRevision(), 0);
    std::vector<std::string> seenAtRise;
    QObject::connect(&state, &VexaLanguageAwareUIState::languageRevisionChanged,
                     [&] { seenAtRise.emplace_back(VexaLanguage::current().rawValue()); });

    // Both changes come before the event loop turns, so the two queued rises each find Hebrew
    // stored, and Turkish is never seen.
    VexaLanguage::setCurrent(VexaLanguage::tr);
    VexaLanguage::setCurrent(VexaLanguage::he);
    // Not within the delivery of the notification itself.
    EXPECT_EQ(state.languageRevision(), 0);

    VEXA_TRY_COMPARE(state.languageRevision(), 2, kGuiWaitMs);
    // One rise per notification, each reading the language that is stored by then.
    EXPECT_EQ(seenAtRise, (std::vector<std::string>{"he", "he"}));
}

TEST_F(VexaLanguageAwareUIStateTest, FollowingTheSystemAndTheLanguageServicesAllCountAsChanges) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)();
        int rises;
    };
    const Case cases[] = {
        {"follow system", [] { VexaLanguage::setFollowSystem(); }, 1},
        {"explicit", [] { VexaLanguage::setCurrent(VexaLanguage::tr); }, 1},
        // The follow-system steps with a callback that sets the language again post twice.
        {"follow system with a callback",
         [] {
             VexaLanguage::applyFollowSystem([] { VexaLanguage::setCurrent(VexaLanguage::tr); });
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCoreApplication::processEvents();
        // A new state for each case starts its revision at 0, so the expected count needs no
        // offset from the case before.
        VexaLanguageAwareUIState state;
        QSignalSpy rises(&state, &VexaLanguageAwareUIState::languageRevisionChanged);
        c.change();
        VEXA_TRY_COMPARE(state.languageRevision(), c.rises, kGuiWaitMs);
        // Each rise has its own signal: two rises in one turn are not merged into one.
        EXPECT_EQ(rises.count(), c.rises);
    }
}

TEST_F(VexaLanguageAwareUIStateTest, AStateReleasedBeforeOrAfterAChangeIsLeftAloneWithoutFailing) {
    // Released between the notification and its queued rise.
    auto early = std::make_unique<VexaLanguageAwareUIState>();
    VexaLanguage::setCurrent(VexaLanguage::tr);
    // The rise is already queued here, and processing events must drop it rather than run it on
    // the destroyed object.
    early.reset();
    QCoreApplication::processEvents();

    // Released before the notification: its registration went with it.
    auto gone = std::make_unique<VexaLanguageAwareUIState>();
    gone.reset();
    VexaLanguageAwareUIState survivor;
    // The survivor was made after the change to Turkish, so it counts German alone and shows that
    // a released state does not stop delivery to the others.
    VexaLanguage::setCurrent(VexaLanguage::de);
    VEXA_TRY_COMPARE(survivor.languageRevision(), 1, kGuiWaitMs);
}

// The revision counts changes since construction, not since the program began, so a language set
// earlier leaves it at 0.
TEST_F(VexaLanguageAwareUIStateTest, ANewStateStartsAtZeroAndResolvesTheLanguageInEffect) {
    VexaLanguage::setCurrent(VexaLanguage::tr);
    QCoreApplication::processEvents();
    VexaLanguageAwareUIState state;
    QCoreApplication::processEvents();
    EXPECT_EQ(state.languageRevision(), 0);

    struct Case {
        QString input;
        QString want;
    };
    // An empty or unknown tag falls back to the current language, and a known one is returned as
    // given.
    const Case cases[] = {{"", "tr"}, {"xx", "tr"}, {"he", "he"}, {"pt-BR", "pt-BR"}};
    for (const Case& c : cases) {
        EXPECT_EQ(state.resolvedLanguage(c.input), c.want) << c.input.toStdString();
    }
    EXPECT_EQ(VexaLanguageAwareUIState::resolveLanguage(std::nullopt), VexaLanguage::tr);
    EXPECT_EQ(VexaLanguageAwareUIState::resolveLanguage(VexaLanguage::en), VexaLanguage::en);
}

// A QML binding that reads the revision and resolves its language follows every change.
class VexaLanguageAwareUIStateQmlTest : public vexa_test::QmlTest {};

// The comparison with 0 always holds; it is there so that the binding reads the revision. The
// engine tracks property reads, not what a called C++ method looks at, so without it the text
// would stay at its first value.
TEST_F(VexaLanguageAwareUIStateQmlTest, ABindingThatReadsTheRevisionFollowsTheLanguage) {
    VexaLanguage::setCurrent(VexaLanguage::en);
    auto root = load<QObject>(
        "VexaLanguageAwareUIState {\n"
        "  property string requested: ''\n"
        "  property string shown: languageRevision >= 0 ? resolvedLanguage(requested) : ''\n"
        "}\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->property("shown").toString(), "en");
    VexaLanguage::setCurrent(VexaLanguage::tr);
    VEXA_TRY_COMPARE(root->property("shown").toString(), QString("tr"), kGuiWaitMs);
    // A fixed language input stays, whatever the interface language.
    root->setProperty("requested", "he");
    VexaLanguage::setCurrent(VexaLanguage::de);
    // Turkish and German make two rises. Waiting for the second ensures that the binding had its
    // chance to change before the fixed Hebrew is checked.
    VEXA_TRY_COMPARE(root->property("languageRevision").toInt(), 2, kGuiWaitMs);
    EXPECT_EQ(root->property("shown").toString(), "he");
}

}  // namespace
