// The message row offscreen with the real studio view model on a temporary data folder: the
// row reads the stream buffer and the settings' language as the chat list feeds it, copies to
// the clipboard with its timed "Copied", folds the reasoning trace, and reveals cited files.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoStudioTestAccess.hpp"
#include "Support/VexaStubOpener.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioItems.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"
#include "VexaLumoApp/Views/LumoGlassControls/LumoGlassControlColors.hpp"

namespace {

namespace fs = std::filesystem;
using lumo_studio_test::expectDrawnAsPlainText;
using lumo_studio_test::itemsDrawing;
using lumo_studio_test::spinnerDotColor;

// A live row of the chat list: everything but the role comes from the stream buffer and the
// settings.
const QString kLiveRow = R"(
import VexaLumo
LumoMessageRowView {
    content: LumoStudio.streamBuffer.content
    reasoningContent: LumoStudio.streamBuffer.reasoning
    citations: LumoStudio.streamBuffer.citations
    isStreaming: LumoStudio.streamBuffer.isStreaming
    liveTTFTMs: LumoStudio.streamBuffer.liveTTFTMs
    liveTokensPerSecond: LumoStudio.streamBuffer.liveTokensPerSecond
    language: LumoStudio.settings.language
    canRegenerate: !LumoStudio.streamBuffer.isStreaming
}
)";

// Each test gets its own data folder, studio and window. A test calls show() to load a row, drives
// the stream through buffer() as the chat service would, and reads the result back from items
// found by object name.
class LumoMessageRowViewTest : public vexa_test::QmlTest {
protected:
    void SetUp() override {
        vexa_test::QmlTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be checked here
        // before the studio is built.
        if (IsSkipped()) return;
        studio_ = std::make_unique<LumoStudioViewModel>(LumoStudioViewModel::Environment{
            .dataFolder = data_.path() / "VexaLumo", .telemetryBus = bus_, .logger = &logger_});
        // Loading finishes while the event loop runs, so this waits for up to a minute. A fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return LumoStudioTestAccess::isDataLoaded(*studio_); }, 60'000));
        // This comes before show() loads any QML, since the row's bindings read the studio. The
        // fixture keeps ownership.
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());
    }

    // The order matters: the row leaves the window, then the window, the row, the engine and
    // finally the studio are destroyed. The row's bindings run in the engine and read the studio,
    // so both must outlive it. The null check covers a test that never loaded a row.
    void TearDown() override {
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        engine_.reset();
        studio_.reset();
    }

    // Returns null when the QML doesn't load, which is why the tests assert on the result before
    // going on.
    QQuickItem* show(const QString& qml = kLiveRow) {
        root_ = load<QQuickItem>(qml);
        if (!root_) return nullptr;
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(760, 700);
        // This sets the visual parent only; root_ still owns the row, and TearDown detaches it
        // before the window goes.
        root_->setParentItem(window_->contentItem());
        root_->setWidth(760);
        window_->show();
        window_->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return root_.get();
    }

    // The search starts at the window's content item, so it also finds the row itself. A missing
    // name is recorded as a failure and gives null, so code that uses the result directly needs
    // the item to exist.
    QQuickItem* child(const QString& name) const {
        QQuickItem* found = vexa_test::findItem(window_->contentItem(), name);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }

    // A missing item gives an empty string, so the comparison that follows fails instead of
    // crashing.
    QString textOf(const QString& name) const {
        QQuickItem* item = child(name);
        return item ? item->property("text").toString() : QString();
    }

    // Lays out what the last input changes moved (positioners place their children when
    // polished, before the next frame), so a click lands where the item is now.
    void settle() {
        // One pass may not be enough: polishing an item can resize it and schedule more work for
        // its parents, which the events processed between passes then deliver.
        for (int pass = 0; pass < 3; ++pass) {
            polishAll(window_->contentItem());
            QCoreApplication::processEvents();
        }
    }
    // ensurePolished handles a single item, hence the walk through the whole tree, parents before
    // their children.
    static void polishAll(QQuickItem* item) {
        item->ensurePolished();
        for (QQuickItem* child : item->childItems()) polishAll(child);
    }

    // A failed assertion here leaves only this helper, not the calling test. Layout is settled
    // before the visibility check, so the centre is computed from the item's current place.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        settle();
        ASSERT_TRUE(target->isVisible());
        vexa_test::clickCentre(window_.get(), target);
    }

    LumoStreamBuffer& buffer() { return *studio_->streamBuffer(); }

    // Waits for the buffer's coalesced flush to publish everything appended so far.
    void waitForFlush(const QString& content, const QString& reasoning) {
        // Appended text reaches the published values later, in one batch, so both are polled.
        // Comparing the full strings makes sure that nothing is still pending.
        VEXA_TRY_COMPARE(buffer().contentValue(), content, vexa_test::kGuiWaitMs);
        VEXA_TRY_COMPARE(buffer().reasoningValue(), reasoning, vexa_test::kGuiWaitMs);
    }

    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }

    // Declared first because the bus and the logger build their paths from it, and so destroyed
    // last, after everything that writes into the folder.
    vexa_test::TemporaryDirectory data_;
    VexaSuiteTelemetryBus bus_{data_.path() / "SuiteTelemetry"};
    VexaAppLogger logger_{"VexaLumo", data_.path() / "logs", 1 << 20, 1, nullptr};
    // Declared after the bus and the logger whose addresses it was given, so they are still alive
    // when it is destroyed.
    std::unique_ptr<LumoStudioViewModel> studio_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(LumoMessageRowViewTest, CodeCardCopiesTheCodeAloneAndTurnsBackAfterItsDelay) {
    studio_->settings()->setLanguage("tr");
    ASSERT_NE(show(), nullptr);
    // The three calls run without a wait in between: finishing publishes what is still pending, so
    // the texts can be read straight after.
    buffer().beginChatStream("c", "m", "qwen3:8b", {});
    buffer().appendChatChunk("Run:\n```bash\necho 1\n```\nDone", "");
    buffer().finishChatStream();

    EXPECT_EQ(textOf("codeLanguage"), "bash");
    EXPECT_EQ(textOf("codeCopyLabel"), "Kodu Kopyala");
    // What the label shows is recorded as it changes: a busy machine may hold the test longer
    // than the copied state lasts.
    QSignalSpy label(child("codeCopyLabel"), SIGNAL(textChanged(QString)));
    // Started before the click, so the measured time covers the copied state from its very
    // beginning.
    QElapsedTimer sinceCopy;
    sinceCopy.start();
    click(child("codeCopyButton"));
    // Only the code is copied: no fence, no language name and no line break at the end.
    EXPECT_EQ(clipboardText(), "echo 1");
    // Two changes are expected, to the copied title and back again.
    VEXA_TRY_VERIFY(label.size() >= 2, 30'000);
    // Each recorded entry is one signal with its arguments, so the first index picks the change
    // and the second the new text.
    EXPECT_EQ(label.at(0).at(0).toString(), "Kopyalandı");
    EXPECT_EQ(label.at(1).at(0).toString(), "Kodu Kopyala");
    // The timer never fires early: the copied state shows for more than a second.
    EXPECT_GE(sinceCopy.elapsed(), 1000);

    // The label follows the setting on the row already shown, without loading it again.
    studio_->settings()->setLanguage("en");
    EXPECT_EQ(textOf("codeCopyLabel"), "Copy Code");
}

// The card must be updated in place as text arrives. If each flush built a new card, the new one
// would start without the copied state and the label would fall back to "Copy Code".
TEST_F(LumoMessageRowViewTest, CodeCardKeepsItsCopiedStateWhileTheAnswerGrows) {
    ASSERT_NE(show(), nullptr);
    buffer().beginChatStream("c", "m", "qwen3:8b", {});
    // The fence is left open on purpose, to see how a half-received block is shown.
    buffer().appendChatChunk("Hi\n```py\nx = 1", "");
    waitForFlush("Hi\n```py\nx = 1", "");
    // As soon as the fence arrives, the rest is code.
    EXPECT_EQ(textOf("codeLanguage"), "py");
    EXPECT_EQ(textOf("codeText"), "x = 1");
    click(child("codeCopyButton"));
    EXPECT_EQ(textOf("codeCopyLabel"), "Copied");

    // This closes the block and adds prose after it, which makes three segments: "Hi", the code,
    // and "Bye" at index 2.
    buffer().appendChatChunk("\ny = 2\n```\nBye", "");
    waitForFlush("Hi\n```py\nx = 1\ny = 2\n```\nBye", "");
    EXPECT_EQ(textOf("codeText"), "x = 1\ny = 2");
    // The title has to survive the flush above, and it is read before the card's own delay turns
    // it back.
    EXPECT_EQ(textOf("codeCopyLabel"), "Copied");
    EXPECT_EQ(child("segment2")->property("kind").toString(), "prose");
    // Ends the stream, so that TearDown doesn't destroy the studio in the middle of one.
    buffer().finishChatStream();
}

TEST_F(LumoMessageRowViewTest, CopyMarkdownCopiesTheRawAnswerAndTurnsBack) {
    ASSERT_NE(show(), nullptr);
    const QString answer = "**Bold** and `code`\n```js\nlet a;\n```";
    buffer().beginChatStream("c", "m", "qwen3:8b", {});
    // While streaming no action shows.
    EXPECT_FALSE(child("assistantActions")->isVisible());
    // The answer goes in as a single chunk with no reasoning, and finishing the stream makes it
    // readable at once.
    buffer().appendChatChunk(answer.toStdString(), "");
    buffer().finishChatStream();

    ASSERT_TRUE(child("assistantActions")->isVisible());
    EXPECT_TRUE(child("regenerateButton")->isVisible());
    EXPECT_EQ(textOf("copyMarkdownButtonLabel"), "Copy MD");
    click(child("copyMarkdownButton"));
    // The clipboard holds the source with its asterisks, backticks and fence, not the rendered
    // text.
    EXPECT_EQ(clipboardText(), answer);
    EXPECT_EQ(textOf("copyMarkdownButtonLabel"), "Copied");
    // Polled, since a timer in the row turns the title back.
    VEXA_TRY_COMPARE(textOf("copyMarkdownButtonLabel"), QString("Copy MD"), vexa_test::kGuiWaitMs);

    // The row only emits these requests. Nothing in the test acts on them, so the row is still
    // there for the second click after the first.
    QSignalSpy regenerate(root_.get(), SIGNAL(regenerateRequested()));
    QSignalSpy remove(root_.get(), SIGNAL(deleteRequested()));
    click(child("regenerateButton"));
    click(child("assistantDeleteButton"));
    EXPECT_EQ(regenerate.count(), 1);
    EXPECT_EQ(remove.count(), 1);

    // The prose is our escaped rendering: styled code and bold.
    const QString html = child("proseBlock0")->property("html").toString();
    EXPECT_TRUE(html.contains("<b>Bold</b>")) << html.toStdString();
    // The match starts at the closing bracket of the opening tag because that tag carries styling,
    // which the test leaves open.
    EXPECT_TRUE(html.contains(">code</code>")) << html.toStdString();
}

// The text is full of Markdown that an answer would render. A user row must show the characters as
// typed and copy exactly the same string.
TEST_F(LumoMessageRowViewTest, UserBubbleShowsItsTextVerbatimAndCopiesIt) {
    ASSERT_NE(show(R"(
import VexaLumo
LumoMessageRowView {
    role: "user"
    content: "**not bold**\n```\nraw\n```"
    language: LumoStudio.settings.language
}
)"),
              nullptr);
    EXPECT_FALSE(child("assistantCard")->isVisible());
    EXPECT_EQ(textOf("userText"), "**not bold**\n```\nraw\n```");
    // The action row keeps its place while the pointer is elsewhere.
    QQuickItem* actions = child("userActions");
    // An item can be fully transparent and still count as visible. That, with a height above zero,
    // is what keeps the layout from jumping when the actions appear.
    EXPECT_TRUE(actions->isVisible());
    EXPECT_GT(actions->height(), 0);

    click(child("userCopyButton"));
    EXPECT_EQ(clipboardText(), "**not bold**\n```\nraw\n```");
    EXPECT_EQ(textOf("userCopyButtonLabel"), "Copied");
    EXPECT_EQ(actions->opacity(), 1.0);
    QSignalSpy remove(root_.get(), SIGNAL(deleteRequested()));
    click(child("userDeleteButton"));
    EXPECT_EQ(remove.count(), 1);

    // The button was just clicked, so the wait below covers two things: the switch to Turkish and
    // the end of the copied state, which would read "Kopyalandı" instead of "Kopyala".
    studio_->settings()->setLanguage("tr");
    VEXA_TRY_COMPARE(textOf("userCopyButtonLabel"), QString("Kopyala"), vexa_test::kGuiWaitMs);
    EXPECT_EQ(child("userDeleteButton")->property("help").toString(), "Mesajı sil");
}

// Tab reaches the hover-only actions with the pointer elsewhere: the focused button is drawn in
// full, with the accent's focus ring, and goes back to its hover look when the focus moves on.
TEST_F(LumoMessageRowViewTest, KeyboardFocusShowsTheHoverOnlyActionsWithTheirRing) {
    // Two rows are stacked so that focus can move from one to the other. The padding of 200 leaves
    // an empty strip at the top, where the pointer can rest without hovering over a row.
    ASSERT_NE(show(R"(
import QtQuick
import VexaLumo
Column {
    width: 760
    topPadding: 200
    LumoMessageRowView { objectName: "userRow"; width: parent.width; role: "user"; content: "Hi" }
    LumoMessageRowView {
        objectName: "assistantRow"; width: parent.width; role: "assistant"; content: "Hello"
    }
}
)"),
              nullptr);
    // The pointer above the rows.
    QTest::mouseMove(window_.get(), QPoint(380, 20));
    QQuickItem* actions = child("userActions");
    QQuickItem* copy = child("userCopyButton");
    // The search is limited to the assistant row because a user row also contains the answer's
    // items, only hidden, and a search of the whole window could return the wrong button.
    QQuickItem* assistantDelete =
        vexa_test::findItem(child("assistantRow"), QStringLiteral("assistantDeleteButton"));
    ASSERT_TRUE(actions && copy && assistantDelete);
    // Reads the border's width and colour from the button's background through properties, since
    // these are QML objects. Returning them as a pair lets the whole look be compared at once.
    const auto ring = [](QQuickItem* button) {
        auto* background = button->property("background").value<QQuickItem*>();
        auto* border = background->property("border").value<QObject*>();
        return std::pair{border->property("width").toDouble(),
                         border->property("color").value<QColor>()};
    };
    // The expected colour gets its opacity through the same QColor call, since a QColor rounds the
    // alpha it stores and the comparison below is exact.
    QColor accent = toQColor(VexaGlassTokens::accentViolet);
    accent.setAlphaF(static_cast<float>(LumoGlassControlColors::focusBorderOpacity));
    // Taken before any focus is given, as the look the button must return to at the end.
    const auto unfocused = ring(copy);
    // The actions fade, so their opacity is polled until it reaches zero. The answer's delete
    // button never disappears completely; it rests at 0.45.
    VEXA_TRY_COMPARE(actions->opacity(), 0.0, vexa_test::kGuiWaitMs);
    EXPECT_EQ(assistantDelete->opacity(), 0.45);

    struct Step {
        QQuickItem* focused;
        double actionsOpacity;
        double deleteOpacity;
    };
    // With focus on copy, the user actions are at 1.0 and the delete button still rests at 0.45.
    // With focus on delete, the actions are back at 0 and the button is at 1.0. The second step
    // therefore also checks that the first one was undone.
    for (const Step& step : {Step{copy, 1.0, 0.45}, Step{assistantDelete, 0.0, 1.0}}) {
        // The Tab reason marks the focus as coming from the keyboard, which is the case under
        // test.
        step.focused->forceActiveFocus(Qt::TabFocusReason);
        VEXA_TRY_COMPARE(actions->opacity(), step.actionsOpacity, vexa_test::kGuiWaitMs);
        EXPECT_EQ(assistantDelete->opacity(), step.deleteOpacity);
        EXPECT_EQ(ring(step.focused).first, 1.5);
        EXPECT_EQ(ring(step.focused).second, accent);
    }
    // The focus is now on the delete button, so copy must have lost its ring.
    EXPECT_EQ(ring(copy), unfocused);
}

// One stream taken through its stages: nothing received, reasoning only, reasoning with an answer,
// and finished. The card's open state belongs to the row and must last through the later ones.
TEST_F(LumoMessageRowViewTest, ReasoningCardFoldsAndSwitchesFromLiveToFinished) {
    ASSERT_NE(show(), nullptr);
    buffer().beginChatStream("c", "m", "qwen3:8b", {});
    EXPECT_EQ(textOf("waitingText"), "Generating response…");
    EXPECT_EQ(spinnerDotColor(child("waitingSpinner")), toQColor(VexaGlassTokens::accentViolet));
    EXPECT_FALSE(child("reasoningCard")->isVisible());

    // Two letters and a thumb with a skin tone: four code points but three characters for the
    // reader, so the header below says 3.
    const QString thumbs = QString::fromUtf8("ab\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    // Only reasoning arrives, so the card appears while the waiting line stays and changes its
    // wording.
    buffer().appendChatChunk("", thumbs.toStdString());
    waitForFlush("", thumbs);
    EXPECT_TRUE(child("reasoningCard")->isVisible());
    EXPECT_EQ(textOf("reasoningTitle"), "Thinking Trace (Live)");
    EXPECT_EQ(textOf("reasoningLength"), "3 chars");
    EXPECT_EQ(textOf("waitingText"), "Reasoning in progress…");
    // Closed at first: only the header line.
    EXPECT_FALSE(child("reasoningTrace")->isVisible());
    EXPECT_EQ(child("reasoningChevron")->property("symbol").toString(), "chevron.right");

    click(child("reasoningToggle"));
    // Opening may take several frames, so the height is polled rather than read once.
    VEXA_TRY_VERIFY(child("reasoningTrace")->height() > 0, vexa_test::kGuiWaitMs);
    EXPECT_EQ(child("reasoningChevron")->property("symbol").toString(), "chevron.down");
    EXPECT_EQ(textOf("reasoningText"), thumbs);

    // A long trace stops at 200 points and scrolls.
    std::string lines;
    // Three hundred lines are far more than the open trace can show.
    for (int i = 0; i < 300; ++i) lines += "\nstep " + std::to_string(i);
    buffer().appendChatChunk("Answer", lines);
    waitForFlush("Answer", thumbs + QString::fromStdString(lines));
    // The height settles four above the 200-point limit, however long the text is.
    VEXA_TRY_COMPARE(child("reasoningTrace")->height(), 204.0, vexa_test::kGuiWaitMs);
    // The first piece of answer text ends the waiting line, although the stream is still running.
    EXPECT_FALSE(child("waitingLine")->isVisible());

    buffer().finishChatStream();
    EXPECT_EQ(textOf("reasoningTitle"), "Reasoning Trace (<think>)");
    // Still open after the answer finished.
    EXPECT_TRUE(child("reasoningTrace")->isVisible());

    click(child("reasoningToggle"));
    // Folding hides the trace in the end, though not necessarily at the moment of the click, so
    // this is polled too.
    VEXA_TRY_VERIFY(!child("reasoningTrace")->isVisible(), vexa_test::kGuiWaitMs);
}

TEST_F(LumoMessageRowViewTest, MetricPillsShowFinalFiguresOrLiveOnes) {
    ASSERT_NE(show(), nullptr);
    buffer().beginChatStream("c", "m", "qwen3:8b", {});
    // The Repeater is itself a child item of the strip, so a count of one means there are no pills
    // yet: both live figures are still zero.
    EXPECT_EQ(child("metricsStrip")->childItems().size(), 1);  // the Repeater alone
    // The live row binds no metrics of its own, so setting the property from here replaces no
    // binding.
    root_->setProperty(
        "metrics",
        QVariant::fromValue(LumoInferenceMetricsItem(LumoInferenceMetrics(
            1234.56, 42.26, 512, 0, 0, "a-very-long-model-name-that-is-wider-than-the-pill:70b"))));
    // Final metrics win even while streaming.
    EXPECT_EQ(child("metricPill1")->property("text").toString(), "TTFT 1235ms");
    EXPECT_EQ(child("metricPill2")->property("text").toString(), "42.3 tok/s");
    EXPECT_EQ(child("metricPill3")->property("text").toString(), "512 tok");
    // Pill 0 is the model name, which is held to a maximum width instead of growing with the text.
    EXPECT_LE(child("metricPill0")->width(), 140.0);
    buffer().finishChatStream();
}

TEST_F(LumoMessageRowViewTest, AnAnswerThatDidNotFinishIsMarkedUnderItsText) {
    ASSERT_NE(show(R"(
import VexaLumo
LumoMessageRowView {
    content: "This answer comes slowly from a provider that"
    language: "en"
    isUnfinished: true
}
)"),
              nullptr);
    // The checks below compare positions, which are only right once the layout is done.
    settle();
    QQuickItem* mark = child("unfinishedMark");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(textOf("unfinishedMarkText"),
              "This answer is incomplete: the stream ended with an error.");
    // Under the answer's text, inside the card.
    const QQuickItem* text = child("segmentList");
    const QQuickItem* card = child("assistantCard");
    // Both points are mapped into the card's coordinates, since the two items may have different
    // parents. The mark's top must not lie above the bottom of the text, and its own bottom must
    // stay within the card.
    EXPECT_GE(mark->mapToItem(card, QPointF(0, 0)).y(),
              text->mapToItem(card, QPointF(0, text->height())).y());
    EXPECT_LE(mark->mapToItem(card, QPointF(0, mark->height())).y(), card->height());

    root_->setProperty("language", "tr");
    EXPECT_EQ(textOf("unfinishedMarkText"), "Bu yanıt eksik: akış bir hatayla sona erdi.");
    // The unfinished flag is still set here, so streaming alone hides the mark.
    root_->setProperty("isStreaming", true);
    EXPECT_FALSE(mark->isVisible());
    // Both flags are changed before the check, so the mark now stays hidden only because the
    // answer no longer counts as unfinished.
    root_->setProperty("isStreaming", false);
    root_->setProperty("isUnfinished", false);
    EXPECT_FALSE(mark->isVisible());
}

TEST_F(LumoMessageRowViewTest, CitationChipsNumberInOrderAndRevealOnlyExistingFiles) {
    // No session bus: the reveal falls back to opening the folder, which the stub records.
    const vexa_test::ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    // The session bus can also be found through a socket in this folder, so unsetting the address
    // alone may not be enough.
    const vexa_test::ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const vexa_test::StubOpener opener;
    // The comma and the space make sure that the folder's path survives on its way to the opener.
    const fs::path folder = data_.path() / "docs, notes";
    // A file name that looks like markup (a slash would make it a folder).
    vexa_test::writeFile(folder / "<b>guide.md", "# Guide\n");
    LumoCitation present;
    present.id = "A";
    present.documentTitle = "<b>guide.md";
    present.filePath = (folder / "<b>guide.md").string();
    present.lineOrPage = "L1-4";
    present.excerpt = "The guide.";
    // The copy differs only in its id, title and path. No file is written at that path, so it
    // points at nothing.
    LumoCitation gone = present;
    gone.id = "B";
    gone.documentTitle = "deleted.md";
    gone.filePath = (folder / "deleted.md").string();

    ASSERT_NE(show(), nullptr);
    // The citations come with the start of the stream, before any text.
    buffer().beginChatStream("c", "m", "qwen3:8b", {present, gone});
    buffer().appendChatChunk("Grounded [1].", "");
    buffer().finishChatStream();

    EXPECT_EQ(textOf("citationsHeading"), "Grounded Local Sources");
    // The item names count from zero and the labels from one: citationChip0 shows [1].
    QQuickItem* first = child("citationChip0");
    QQuickItem* second = child("citationChip1");
    EXPECT_EQ(first->property("number").toString(), "[1]");
    EXPECT_EQ(second->property("number").toString(), "[2]");
    EXPECT_EQ(first->property("toolTipText").toString(),
              QString::fromStdString(present.filePath) + "\n\nThe guide.");
    // The title contains a tag, which must appear as characters and not turn the rest bold.
    expectDrawnAsPlainText(first, "<b>guide.md");
    // Hovering shows the path and the excerpt as plain text.
    const QString tip = first->property("toolTipText").toString();
    settle();
    QTest::mouseMove(window_.get(), first->mapToScene(QPointF(4, 4)).toPoint());
    // The tooltip appears after a delay and isn't looked for inside the chip, so the whole window
    // is searched for an item that draws its text.
    VEXA_TRY_VERIFY(!itemsDrawing(window_->contentItem(), tip).empty(), vexa_test::kGuiWaitMs);
    expectDrawnAsPlainText(window_->contentItem(), tip);

    // The missing file is clicked first. Had it opened anything, the record would hold a line
    // before the folder's, and the exact comparison at the end would fail.
    click(second);
    click(first);
    // Only the existing file's folder was asked for; the file itself is never opened.
    EXPECT_EQ(opener.opened(), folder.string() + "\n");
}

TEST_F(LumoMessageRowViewTest, LinksOpenOnlyForWebAndMailAddresses) {
    const vexa_test::StubOpener opener;
    ASSERT_NE(show(), nullptr);
    QObject* state = nullptr;
    // These are the row's QObject children, not its visual ones. The state object is recognised by
    // the start of its class name, since the type QML reports may carry a suffix.
    for (QObject* object : root_->children()) {
        if (QString(object->metaObject()->className()).startsWith("LumoMessageRowState"))
            state = object;
    }
    ASSERT_NE(state, nullptr);
    // Calls the method by name, the way QML would. The result starts as false, so a call that
    // never went through would look like a refusal; the https case below shows that it does go
    // through.
    const auto open = [&](const QString& url) {
        bool opened = false;
        QMetaObject::invokeMethod(state, "openLink", Q_RETURN_ARG(bool, opened),
                                  Q_ARG(QString, url));
        return opened;
    };
    EXPECT_FALSE(open("vexalumo://ask?prompt=x"));
    EXPECT_FALSE(open("file:///etc/passwd"));
    EXPECT_TRUE(open("https://a.example/doc"));
    // The record holds a single line, so the two refused addresses never reached the opener.
    EXPECT_EQ(opener.opened(), "https://a.example/doc\n");
}

}  // namespace
