// The Quick Ask panel with the real view model and the scripted runtime, offscreen: typing and
// Return stream an answer with its reasoning and figures, a late failure keeps the partial
// answer copyable, the model menu and its dot, the knowledge-base pill, the panel's languages,
// handing over to the studio, dismissal and the controls' accessible names.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "LumoStudioTestSupport.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"

namespace {

using namespace lumo_studio_test;

// Holds one panel in a real window, on top of the studio set up by StudioTest. A test first
// prepares the runtime and settings it needs, then calls showPanel; the other helpers use window_
// and studio_, which are null until then.
class LumoQuickAskPanelViewTest : public StudioTest {
protected:
    // The view is owned by view_, and the window's content item is only its visual parent, so it
    // is unhooked before the window goes. After that each object goes before the one it relies on:
    // the view before its engine, and the spy and the engine before the studio.
    void TearDown() override {
        if (view_) view_->setParentItem(nullptr);
        window_.reset();
        view_.reset();
        engine_.reset();
        startUpRefresh_.reset();
        studio_.reset();
    }

    // The panel on a studio made from the saved settings.
    QQuickItem* showPanel() {
        // Started and ended: the studio lists the models once at start, as its data comes in,
        // so the spy is in place before that.
        studio_ = makeStudioWhileLoading();
        startUpRefresh_ = std::make_unique<QSignalSpy>(
            studio_->models(), &LumoStudioModels::isRefreshingModelsChanged);
        waitForData(*studio_);
        // The panel's QML reaches the studio through this singleton, so it is provided before the
        // component is created.
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engine_.get());
        component.setData("import VexaLumo\nLumoQuickAskPanelView {}", QUrl());
        // The cast gives null both when creation fails and when the root is not an item; the
        // component's error string then tells what went wrong.
        view_.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_NE(view_, nullptr) << component.errorString().toStdString();
        // A helper that returns a value cannot use ASSERT, so it records the failure above and
        // returns null. Callers wrap the call in ASSERT_NE to stop there.
        if (!view_) return nullptr;
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(640, 430);
        view_->setParentItem(window_->contentItem());
        // A parent item does not resize its children, so the view is given the window's size
        // itself.
        view_->setSize({640, 430});
        window_->show();
        // Typing and the hasActiveFocus check depend on the window being active, so showPanel
        // waits for that before handing over the view.
        window_->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return view_.get();
    }

    // A missing name counts as a test failure here, while a hidden item is still returned. Use
    // shows() for an item that may rightly be absent.
    QQuickItem* child(const QString& name) const {
        QQuickItem* found = vexa_test::findItem(window_->contentItem(), name);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }

    // False for a missing item and for a hidden one alike, so tests need not know whether the
    // panel hides a part or never creates it.
    bool shows(const QString& name) const {
        QQuickItem* found = vexa_test::findItem(window_->contentItem(), name);
        return found != nullptr && found->isVisible();
    }

    QString textOf(const QString& name) const { return child(name)->property("text").toString(); }

    void click(const QString& name) {
        QQuickItem* target = child(name);
        ASSERT_NE(target, nullptr);
        // The click is sent to a point in the window, so with a hidden target it would land on
        // whatever lies there. An ASSERT here leaves only this helper; the calling test goes on
        // with the failure recorded.
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        vexa_test::clickCentre(window_.get(), target);
    }

    // For a popup's rows, which move while the popup places itself.
    void clickSettled(const QString& name) {
        QQuickItem* target = child(name);
        ASSERT_NE(target, nullptr);
        QPointF last(-1, -1);
        // Stops at the first two equal positions read 50 ms apart. A row read at y 100, 110 and
        // 110 is clicked after the third reading. After 40 tries, about 2 seconds, it clicks
        // wherever the row then is.
        for (int tries = 0; tries < 40; ++tries) {
            const QPointF now = target->mapToScene({});
            if (now == last) break;
            last = now;
            QTest::qWait(50);
        }
        click(name);
    }

    // Typed key by key into the focused window (ASCII only).
    void type(const QString& text) {
        for (const QChar character : text) QTest::keyClick(window_.get(), character.toLatin1());
    }

    // The click gives the field the key focus. The text is typed into whatever the field already
    // holds, because nothing is cleared first.
    void typeAndReturn(const QString& text) {
        click("quickAskPromptField");
        type(text);
        QTest::keyClick(window_.get(), Qt::Key_Return);
    }

    // The object names of a dropdown's menu items, in the menu's order, joined by " | ".
    static std::string menuItemNames(QQuickItem* dropdown) {
        QObject* menu = dropdown->property("popupMenu").value<QObject*>();
        QStringList names;
        for (int index = 0; index < menu->property("count").toInt(); ++index) {
            QQuickItem* item = nullptr;
            // The menu is handled as a plain QObject, so itemAt is called by name. If the call
            // fails, item stays null and the entry shows up as "?" in the joined names.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, index));
            names << (item != nullptr ? item->objectName() : QString("?"));
        }
        return names.join(" | ").toStdString();
    }

    // Refers to the buffer the panel itself shows, so a test can feed it chunks directly and skip
    // the runtime.
    LumoStreamBuffer& buffer() const { return *studio_->streamBuffer(); }

    // Members are destroyed in reverse order of declaration, which gives the window, view, engine,
    // spy, studio order that TearDown also follows. Keep the studio first when adding a member
    // that uses it.
    std::unique_ptr<LumoStudioViewModel> studio_;
    std::unique_ptr<QSignalSpy> startUpRefresh_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickItem> view_;
    std::unique_ptr<QQuickWindow> window_;
};

// A scripted chat answer with a reasoning event put in front of the text events. Its content is
// empty, so the reasoning arrives while there is still no answer text.
Json thinkingThenAnswer(int intervalMs = 0) {
    Json answer = ollamaStream({"Hello ", "there."}, intervalMs);
    answer["events"].insert(answer["events"].begin(),
                            Json{{"message", {{"content", ""}, {"thinking", "pondering"}}}});
    return answer;
}

TEST_F(LumoQuickAskPanelViewTest, ReturnStreamsTheAnswerWithFoldedReasoningAndTheFigures) {
    startRuntime(routes({{"POST /api/chat", thinkingThenAnswer()}}));
    ASSERT_NE(showPanel(), nullptr);
    // The caret waits in the prompt at once; the hint fills the empty answer area.
    EXPECT_TRUE(child("quickAskPromptField")->hasActiveFocus());
    EXPECT_TRUE(shows("quickAskHint"));
    EXPECT_FALSE(shows("quickAskCopyButton"));
    EXPECT_FALSE(shows("quickAskMetricsPill"));
    EXPECT_FALSE(child("quickAskSendButton")->isEnabled());

    typeAndReturn("hi");
    EXPECT_EQ(studio_->quickAsk()->promptText(), "hi");
    // The end of the stream is awaited on the buffer first and the text after it; once both hold,
    // the checks that follow need no waiting of their own.
    VEXA_TRY_VERIFY(!buffer().quickIsStreaming(), vexa_test::kGuiWaitMs);
    VEXA_TRY_COMPARE(textOf("quickAskAnswerText"), QString("Hello there."), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(shows("quickAskAnswerText"));
    EXPECT_FALSE(shows("quickAskHint"));
    EXPECT_FALSE(shows("quickAskStreamingRow"));
    EXPECT_TRUE(shows("quickAskSendButton"));
    EXPECT_EQ(textOf("quickAskPromptField"), "hi");
    // The prompt is the second message of the request, so one message goes out ahead of it.
    EXPECT_EQ(body(requestsTo("/api/chat").at(0))["messages"][1]["content"], "hi");

    EXPECT_TRUE(shows("quickAskMetricsPill"));
    // The figures are measured during the run, so only their form can be checked: whole
    // milliseconds, and a rate with a period and one decimal.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^TTFT \\d+ms · \\d+\\.\\d tok/s$"))
                    .match(textOf("quickAskMetricsPill"))
                    .hasMatch())
        << textOf("quickAskMetricsPill").toStdString();

    // The reasoning starts folded and opens on a click.
    EXPECT_TRUE(shows("quickAskReasoning"));
    EXPECT_FALSE(shows("quickAskReasoningText"));
    click("quickAskReasoningToggle");
    EXPECT_TRUE(shows("quickAskReasoningText"));
    EXPECT_EQ(textOf("quickAskReasoningText"), "pondering");

    // Model output is plain text: markup stays as typed.
    buffer().beginQuickStream();
    // Fed straight into the buffer, as the scripted runtime has already given its answer. Ending
    // the stream without figures or an error leaves the text as the state to show.
    buffer().appendQuickChunk("<b>bold</b> & **not**", "");
    buffer().finishQuickStream(std::nullopt, std::nullopt);
    // The text property alone does not tell how the item draws its string, so the format is
    // checked as well.
    EXPECT_EQ(child("quickAskAnswerText")->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(textOf("quickAskAnswerText"), "<b>bold</b> & **not**");
}

TEST_F(LumoQuickAskPanelViewTest, AFailureAfterPartialTextShowsTheErrorAndCopyStillTakesTheText) {
    Json failing = ollamaStream({"Partial "});
    // The events are replaced by one piece of text followed by an error, so the stream breaks
    // after the panel already has something to copy.
    failing["events"] = Json::array(
        {Json{{"message", {{"content", "Partial "}}}}, Json{{"error", "model crashed"}}});
    startRuntime(routes({{"POST /api/chat", failing}}));
    ASSERT_NE(showPanel(), nullptr);
    typeAndReturn("hi");
    VEXA_TRY_VERIFY(!buffer().quickIsStreaming(), vexa_test::kGuiWaitMs);

    EXPECT_TRUE(shows("quickAskErrorLine"));
    const QString error = textOf("quickAskErrorLine");
    EXPECT_TRUE(error.startsWith(QStringLiteral("⚠️ "))) << error.toStdString();
    EXPECT_TRUE(error.contains("model crashed")) << error.toStdString();
    EXPECT_FALSE(shows("quickAskAnswerText"));
    EXPECT_FALSE(shows("quickAskMetricsPill"));

    // Known other text goes onto the clipboard first, so the check below cannot pass on something
    // left there earlier.
    QGuiApplication::clipboard()->setText("something else");
    EXPECT_EQ(textOf("quickAskCopyButton"), "Copy");
    click("quickAskCopyButton");
    // Copy takes the partial text although the error line hides it, and keeps its trailing space.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Partial ");
    EXPECT_EQ(textOf("quickAskCopyButton"), "Copied");
    EXPECT_EQ(child("quickAskCopyButton")->property("symbol").toString(), "checkmark");
    // The label turns back by timer, 1400 ms after the press by the panel's rules, so this one is
    // polled. The symbol is read after the label has changed.
    VEXA_TRY_COMPARE(textOf("quickAskCopyButton"), QString("Copy"), vexa_test::kGuiWaitMs);
    EXPECT_EQ(child("quickAskCopyButton")->property("symbol").toString(), "doc.on.doc");
}

TEST_F(LumoQuickAskPanelViewTest, StopAppearsWhileStreamingAndKeepsWhatArrived) {
    // Pieces come 400 ms apart, which leaves time to press Stop while the answer is still
    // arriving.
    startRuntime(routes({{"POST /api/chat", ollamaStream({"one ", "two ", "three"}, 400)}}));
    ASSERT_NE(showPanel(), nullptr);
    // A blank prompt cannot be sent, and Return on it does nothing.
    typeAndReturn("  ");
    EXPECT_FALSE(child("quickAskSendButton")->isEnabled());
    EXPECT_FALSE(buffer().quickIsStreaming());
    EXPECT_TRUE(requestsTo("/api/chat").empty());

    // The field still has the focus and its two blanks, so the prompt is now "  go" and becomes
    // sendable.
    type("go");
    EXPECT_TRUE(child("quickAskSendButton")->isEnabled());
    click("quickAskSendButton");
    // Checked without waiting, so the click itself must switch Send to Stop; the first chunk is
    // not needed for that.
    EXPECT_TRUE(shows("quickAskStopButton"));
    EXPECT_FALSE(shows("quickAskSendButton"));
    EXPECT_TRUE(shows("quickAskStreamingRow"));
    EXPECT_EQ(spinnerDotColor(child("quickAskSpinner")),
              view_->property("accentColor").value<QColor>());
    VEXA_TRY_VERIFY(!buffer().quickContent().empty(), vexa_test::kGuiWaitMs);
    click("quickAskStopButton");
    EXPECT_FALSE(buffer().quickIsStreaming());
    EXPECT_TRUE(shows("quickAskSendButton"));
    const QString kept = textOf("quickAskAnswerText");
    // Only the beginning is fixed, since another piece may arrive between the wait above and the
    // click on Stop.
    EXPECT_TRUE(kept.startsWith("one ")) << kept.toStdString();
    // At most two pieces are outstanding, 800 ms at 400 ms each. Waiting 900 ms would show one
    // that still got through after Stop.
    QTest::qWait(900);
    EXPECT_EQ(textOf("quickAskAnswerText"), kept);
    EXPECT_FALSE(shows("quickAskErrorLine"));
}

TEST_F(LumoQuickAskPanelViewTest, ModelMenuDotAndRowsFollowTheRuntimeAndPickAModel) {
    // Saved before showPanel, because the studio is built from the stored settings.
    saveSettings([](LumoSettings& settings) { settings.selectedModel = "qwen3:8b"; });
    ASSERT_NE(showPanel(), nullptr);
    // The start-up refresh finds no runtime; what follows stands in for a later one.
    VEXA_TRY_VERIFY(startUpRefresh_->count() >= 2, vexa_test::kGuiWaitMs);
    QQuickItem* menu = child("quickAskModelMenu");
    const QColor accent = view_->property("accentColor").value<QColor>();
    EXPECT_EQ(menu->property("title").toString(), "qwen3:8b");

    LumoStudioModels& models = *studio_->models();
    models.setEndpointReachable(false);
    // With no models reported yet, only reachability sets the colour: this one for unreachable,
    // the accent once it is reachable.
    EXPECT_EQ(menu->property("statusDotColor").value<QColor>(), QColor("#FFB84D"));
    models.setEndpointReachable(true);
    EXPECT_EQ(menu->property("statusDotColor").value<QColor>(), accent);
    LumoModelInfo unloaded;
    unloaded.id = "ollama::qwen3:8b";
    unloaded.name = "qwen3:8b";
    LumoModelInfo loaded = unloaded;
    loaded.id = "ollama::llama3:8b";
    loaded.name = "llama3:8b";
    loaded.isLoaded = true;
    // Copied from unloaded, not from loaded, so this row carries no dot and its drawn text is the
    // bare name.
    LumoModelInfo markup = unloaded;
    markup.id = "ollama::<i>phi</i>";
    markup.name = "<i>phi</i>";
    models.setDiscoveredModels({unloaded, loaded, markup});
    // Another model being loaded does not count. The selected qwen3:8b is reported but not loaded,
    // so the dot stays at the accent.
    EXPECT_EQ(menu->property("statusDotColor").value<QColor>(), accent);

    click("quickAskModelMenu");
    VEXA_TRY_VERIFY(menu->property("menuOpen").toBool(), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(shows("installedModelsHeader"));
    // Each section's rows under its heading, in order: the catalog's leading eight presets.
    QStringList rows{"installedModelsHeader",
                     "installedModel-qwen3:8b",
                     "installedModel-llama3:8b",
                     "installedModel-<i>phi</i>",
                     "",
                     "curatedPresetsHeader"};
    const auto& catalog = LumoCatalogEntry::curatedAppleSiliconCatalog();
    for (std::size_t index = 0; index < 8; ++index)
        rows << QString::fromStdString("curatedPreset-" + catalog.at(index).ollamaTag);
    // The empty name in the list is the item between the two sections, which has no object name.
    // Comparing the joined string checks the order, the count and that item's place at once.
    EXPECT_EQ(menuItemNames(menu), rows.join(" | ").toStdString());
    EXPECT_EQ(textOf("installedModel-qwen3:8b"), "qwen3:8b ✓");
    EXPECT_EQ(textOf("installedModel-llama3:8b"), "● llama3:8b");
    // A name that looks like markup is drawn as its characters.
    expectDrawnAsPlainText(child("installedModel-<i>phi</i>"), "<i>phi</i>");
    EXPECT_EQ(textOf("curatedPresetsHeader"), "Curated Presets");
    int presets = 0;
    // Goes through the whole catalog rather than its first eight entries, so a ninth preset
    // wrongly shown would raise the count.
    for (const LumoCatalogEntry& entry : LumoCatalogEntry::curatedAppleSiliconCatalog())
        presets += shows(QString::fromStdString("curatedPreset-" + entry.ollamaTag)) ? 1 : 0;
    EXPECT_EQ(presets, 8);

    clickSettled("installedModel-llama3:8b");
    EXPECT_EQ(studio_->settingsRecord().selectedModel, "llama3:8b");
    EXPECT_EQ(menu->property("title").toString(), "llama3:8b");
    // The new selection is the loaded model, so the dot changes colour with no new report from the
    // runtime.
    EXPECT_EQ(menu->property("statusDotColor").value<QColor>(), QColor("#3EE6A8"));
    // Read back from the store, which shows that the pick was saved and not just held by the
    // running studio.
    EXPECT_EQ(store().settings().loadSettings().selectedModel, "llama3:8b");

    // Without discovered models only the presets are offered.
    models.setDiscoveredModels({});
    click("quickAskModelMenu");
    VEXA_TRY_VERIFY(menu->property("menuOpen").toBool(), vexa_test::kGuiWaitMs);
    EXPECT_FALSE(shows("installedModelsHeader"));
    // Index 7 is the last of the eight presets offered. None of the models set above is in the
    // list any more, so a preset can be picked without being installed.
    const std::string lastPreset = LumoCatalogEntry::curatedAppleSiliconCatalog()[7].ollamaTag;
    clickSettled(QString::fromStdString("curatedPreset-" + lastPreset));
    EXPECT_EQ(studio_->settingsRecord().selectedModel, lastPreset);
}

TEST_F(LumoQuickAskPanelViewTest, RagPillCountsTheGroundingConversationsCollections) {
    ASSERT_NE(showPanel(), nullptr);
    EXPECT_FALSE(shows("quickAskRagPill"));
    LumoStudioConversations& conversations = *studio_->conversations();
    conversations.createNewConversation(std::nullopt, std::vector<std::string>{});
    EXPECT_FALSE(shows("quickAskRagPill"));
    // A newly created conversation becomes the selected one, so the pill counts its three
    // collections at once. The empty list above gave no pill, matching the rule that zero has no
    // text.
    conversations.createNewConversation(std::nullopt, std::vector<std::string>{"A", "B", "C"});
    EXPECT_TRUE(shows("quickAskRagPill"));
    EXPECT_EQ(textOf("quickAskRagPill"), "RAG 3");
    // New conversations go to the front, so the last in the list is an older one. It has no
    // collections, and selecting it must hide the pill again.
    conversations.selectConversation(QString::fromStdString(conversations.all().back().id));
    EXPECT_FALSE(shows("quickAskRagPill"));
}

TEST_F(LumoQuickAskPanelViewTest, TextsFollowTheSettingsLanguage) {
    ASSERT_NE(showPanel(), nullptr);
    struct Case {
        const char* language;
        QString title, hint, continueTitle, placeholder;
    };
    const Case cases[] = {
        {"tr", "Hızlı Sor",
         "Yerel yanıt akışı için Return'e basın. Kapatmak için istediğiniz an Esc'ye basın.",
         "Stüdyoda Devam Et", "Bilgisayarınızda özel olarak istediğinizi sorun…"},
        {"en", "Quick Ask",
         "Press Return to stream a local answer. Press Escape anytime to dismiss.",
         "Continue in Studio", "Ask anything privately on your computer…"},
    };
    for (const Case& c : cases) {
        // The language is switched on the open panel and its texts are read straight away, so they
        // have to follow the setting without the panel being built anew. Two languages in a row
        // make sure at least one real change happens.
        studio_->settings()->setLanguage(c.language);
        EXPECT_EQ(textOf("quickAskTitle"), c.title);
        EXPECT_EQ(textOf("quickAskHint"), c.hint);
        EXPECT_EQ(textOf("quickAskContinueButton"), c.continueTitle);
        EXPECT_EQ(child("quickAskPromptField")->property("placeholderText").toString(),
                  c.placeholder);
        EXPECT_EQ(textOf("quickAskEscKeycap"), "ESC");
    }
    studio_->settings()->setLanguage("tr");
    buffer().beginQuickStream();
    // The label in the streaming row is reached by position, as the row's second child. Adding or
    // reordering children there breaks this line.
    EXPECT_EQ(child("quickAskStreamingRow")->childItems().at(1)->property("text").toString(),
              "Yanıtlanıyor…");
    buffer().appendQuickChunk("Merhaba", "düşün");
    buffer().finishQuickStream(std::nullopt, std::nullopt);
    EXPECT_EQ(textOf("quickAskCopyButton"), "Kopyala");
    click("quickAskCopyButton");
    EXPECT_EQ(textOf("quickAskCopyButton"), "Kopyalandı");
    // The toggle is present because the chunk above carried reasoning as well as text. Its
    // accessible name is translated too, with the tag kept literally.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child("quickAskReasoningToggle"))
                  ->text(QAccessible::Name),
              "Düşünme (<think>)");
}

TEST_F(LumoQuickAskPanelViewTest, ContinueInStudioMidStreamMovesTheExchangeAndEmptiesThePanel) {
    startRuntime(routes({{"POST /api/chat", ollamaStream({"first ", "second ", "third"}, 400)}}));
    ASSERT_NE(showPanel(), nullptr);
    QSignalSpy openStudio(studio_.get(), &LumoStudioViewModel::openStudioRequested);
    typeAndReturn("hi");
    // The handover has to happen mid-stream, so the test waits for the first piece and goes on
    // while two more are still to come.
    VEXA_TRY_VERIFY(!buffer().quickContent().empty(), vexa_test::kGuiWaitMs);
    click("quickAskContinueButton");
    EXPECT_EQ(openStudio.count(), 1);
    EXPECT_EQ(textOf("quickAskPromptField"), "");
    EXPECT_TRUE(shows("quickAskHint"));

    // The new conversation leads the stored list, after the one the studio starts with.
    const std::vector<LumoConversation> saved = store().conversations().loadConversations();
    // Read from the store, so the handed-over exchange must already be saved when the click
    // returns. Both size checks are assertions because the lines below them index into the lists.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].id, studio_->conversations()->selectedConversationID());
    ASSERT_EQ(saved[0].messages.size(), 2u);
    EXPECT_EQ(saved[0].messages[0].content, "hi");
    EXPECT_TRUE(saved[0].messages[1].content.starts_with("first "));
    // Longer than the 800 ms the remaining two pieces need. A piece still going to the panel after
    // the handover would replace the hint and fill the buffer again.
    QTest::qWait(1000);
    EXPECT_TRUE(shows("quickAskHint"));
    EXPECT_EQ(buffer().quickContent(), "");
}

TEST_F(LumoQuickAskPanelViewTest, CloseAndEscapeDismissAndEveryControlIsNamed) {
    ASSERT_NE(showPanel(), nullptr);
    buffer().beginQuickStream();
    buffer().appendQuickChunk("An answer", "");
    // The first two figures are the ones the pill shows: 120 ms to the first token and 30 tokens a
    // second, read back below as "TTFT 120ms · 30.0 tok/s".
    buffer().finishQuickStream(LumoInferenceMetrics(120, 30, 5, 2, 300, "m"), std::nullopt);

    struct Case {
        const char* name;
        QAccessible::Role role;
        QString accessibleName;
    };
    const Case cases[] = {
        // The kit's menu button reports itself as a push button.
        {"quickAskModelMenu", QAccessible::Button, ""},
        {"quickAskCloseButton", QAccessible::Button, "Close"},
        {"quickAskPromptField", QAccessible::EditableText, "Quick Ask prompt"},
        {"quickAskSendButton", QAccessible::Button, "Send"},
        {"quickAskCopyButton", QAccessible::Button, "Copy"},
        {"quickAskContinueButton", QAccessible::Button, "Continue in Studio"},
        {"quickAskMetricsPill", QAccessible::StaticText, "TTFT 120ms · 30.0 tok/s"},
        {"quickAskAnswerText", QAccessible::StaticText, "An answer"},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child(c.name));
        ASSERT_NE(accessible, nullptr) << c.name;
        EXPECT_EQ(accessible->role(), c.role) << c.name;
        const QString name = accessible->text(QAccessible::Name);
        // An empty expected name stands for any name that is not empty; here that is the model
        // menu.
        if (c.accessibleName.isEmpty())
            EXPECT_FALSE(name.isEmpty()) << c.name;
        else
            EXPECT_EQ(name, c.accessibleName) << c.name;
    }

    // The signal is declared in QML, so there is no C++ member to point to and the spy has to use
    // the string form.
    QSignalSpy dismissed(view_.get(), SIGNAL(dismissRequested()));
    click("quickAskCloseButton");
    EXPECT_EQ(dismissed.count(), 1);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    // The count reaches two because the panel only asks to be dismissed. It does not close itself,
    // so after the button it still receives Escape.
    EXPECT_EQ(dismissed.count(), 2);
    // Dismissal leaves the answer where it is.
    EXPECT_EQ(buffer().quickContent(), "An answer");
}

}  // namespace
