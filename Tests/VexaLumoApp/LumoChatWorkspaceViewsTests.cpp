// The chat workspace with the real view model and the scripted runtime, offscreen: sending from
// the composer with its keys, stopping a stream, attaching folders through our own picker, the
// control strip's menus, the live row and the frame's widths.
#include <QAbstractItemModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <fstream>
#include <vector>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoRAGStoreTestAccess.hpp"
#include "VexaKit/System/VexaHeap.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKit/Utilities/VexaAddressSanitizer.hpp"
#include "VexaLumoApp/Views/Chat/LumoChatWorkspace.hpp"
#include "VexaLumoApp/Views/Chat/LumoChatWorkspaceRules.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

namespace {

using namespace lumo_studio_test;

// Ollama's answer with a reasoning part before the visible text.
Json thinkingStream(const std::vector<std::string>& pieces, int intervalMs = 0) {
    Json events = Json::array();
    events.push_back({{"message", {{"content", ""}, {"thinking", "Weighing it."}}}});
    for (const std::string& piece : pieces) events.push_back({{"message", {{"content", piece}}}});
    events.push_back({{"done", true}, {"eval_count", 3}});
    Json answer{{"kind", "ndjson"}, {"events", events}};
    if (intervalMs > 0) answer["interval_ms"] = intervalMs;
    return answer;
}

class LumoChatWorkspaceViewTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        if (IsSkipped()) return;
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    void TearDown() override {
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        engine_.reset();
        studio_.reset();
    }

    // The studio, made after the test saved its settings, and `type` shown in a window.
    QQuickItem* show(const QString& type = "LumoChatWorkspaceView", QSize size = {1100, 720}) {
        if (!studio_) studio_ = makeStudio();
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());
        // As in the app, what loads in the background is made between the window's frames.
        window_ = std::make_unique<QQuickWindow>();
        engine_->setIncubationController(window_->incubationController());
        QQmlComponent component(engine_.get());
        component.setData(("import QtQuick\nimport VexaLumo\n" + type + " {}").toUtf8(), QUrl());
        root_.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_NE(root_, nullptr) << component.errorString().toStdString();
        if (!root_) return nullptr;
        window_->resize(size);
        root_->setParentItem(window_->contentItem());
        root_->setSize(size);
        window_->show();
        window_->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        EXPECT_TRUE(vexa_test::waitForFirstWorkspace(window_->contentItem()));
        return root_.get();
    }

    QQuickItem* child(const QString& name) const {
        QQuickItem* found = find(name);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }
    QQuickItem* find(const QString& name) const {
        return vexa_test::findItem(window_->contentItem(), name);
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
        vexa_test::clickCentre(window_.get(), target);
    }
    void typeInComposer(const QString& text) {
        QQuickItem* field = child("composerField");
        if (!field->hasActiveFocus()) click(field);
        EXPECT_TRUE(field->hasActiveFocus());
        typeText(text);
    }
    // QTest types into widgets only; a window gets its characters one by one.
    void typeText(const QString& text) {
        for (const QChar character : text) QTest::keyClick(window_.get(), character.toLatin1());
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window_.get(), key, modifiers);
    }

    // A click once the item stopped moving: a menu lays out its items while it opens.
    void clickSettled(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(waitUntilSettled(target));
        click(target);
    }

    bool enabled(const QString& name) const { return child(name)->isEnabled(); }
    QString composer() const { return QString::fromStdString(studio_->chat()->composerText()); }
    const LumoConversation& shown() const {
        return *studio_->conversations()->selectedConversation();
    }
    void waitForAnswer() {
        VEXA_TRY_VERIFY(!studio_->chat()->hasActiveTask(), vexa_test::kGuiWaitMs);
    }

    // The labels of a dropdown's menu after opening it.
    QStringList menuLabels(const QString& button) {
        click(child(button));
        QObject* menu = child(button)->property("popupMenu").value<QObject*>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
        return dropdownMenuLabels(child(button));
    }

    // The list's bottom anchor ends at the view's bottom edge: the last row shows whole, with
    // the list's spacing under it.
    bool listShowsItsEnd() const {
        const QQuickItem* list = find("chatMessageList");
        constexpr std::string_view kAnchor = lumo_chat_workspace::kBottomAnchorID;
        const QQuickItem* anchor = find(QString::fromUtf8(kAnchor.data(), kAnchor.size()));
        if (list == nullptr || anchor == nullptr) return false;
        const double anchorEnd = anchor->y() + anchor->height();
        return std::abs(anchorEnd - list->property("contentY").toDouble() - list->height()) < 1.0;
    }
    // The first row (named `firstRow`) under the list's top margin at the view's top edge.
    bool listShowsItsTop(const QString& firstRow) const {
        const QQuickItem* list = find("chatMessageList");
        const QQuickItem* row = find(firstRow);
        if (list == nullptr || row == nullptr) return false;
        const double top = row->y() - list->property("topMargin").toDouble();
        return std::abs(list->property("contentY").toDouble() - top) < 1.0;
    }
    std::string where() const {
        const QQuickItem* list = find("chatMessageList");
        constexpr std::string_view kAnchor = lumo_chat_workspace::kBottomAnchorID;
        const QQuickItem* anchor = find(QString::fromUtf8(kAnchor.data(), kAnchor.size()));
        return "contentY " + std::to_string(list->property("contentY").toDouble()) + " originY " +
               std::to_string(list->property("originY").toDouble()) + " height " +
               std::to_string(list->height()) + " contentHeight " +
               std::to_string(list->property("contentHeight").toDouble()) + " anchor end " +
               (anchor ? std::to_string(anchor->y() + anchor->height()) : std::string("none"));
    }
    // Holds once the list has kept its place over several frames.
    bool listComesToRest() {
        const QQuickItem* list = find("chatMessageList");
        if (list == nullptr) return false;
        double last = std::nan("");
        int still = 0;
        QSignalSpy frames(window_.get(), &QQuickWindow::frameSwapped);
        return QTest::qWaitFor(
            [&] {
                if (frames.isEmpty()) return false;
                frames.clear();
                window_->update();
                const double now = list->property("contentY").toDouble();
                still = now == last ? still + 1 : 0;
                last = now;
                return still >= 10;
            },
            vexa_test::kGuiWaitMs);
    }

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<LumoStudioViewModel> studio_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(LumoChatWorkspaceViewTest, ReturnSendsTrimmedTextWhileBlanksSendNothing) {
    startRuntime(routes({{"POST /api/chat", thinkingStream({"Hel", "lo"})}}));
    ASSERT_NE(show(), nullptr);
    EXPECT_FALSE(enabled("composerSend"));
    EXPECT_TRUE(child("chatWelcomeSlot")->property("active").toBool());

    typeInComposer(" \t ");
    EXPECT_FALSE(enabled("composerSend"));
    press(Qt::Key_Return);
    EXPECT_EQ(composer(), " \t ");  // refused: the blanks stay, no line break was added
    EXPECT_TRUE(shown().messages.empty());

    press(Qt::Key_A, Qt::ControlModifier);
    typeInComposer("  hello  ");
    EXPECT_TRUE(enabled("composerSend"));
    press(Qt::Key_Return);
    EXPECT_EQ(composer(), "");
    ASSERT_FALSE(shown().messages.empty());
    EXPECT_EQ(shown().messages.front().content, "hello");
    EXPECT_FALSE(enabled("composerSend"));
    waitForAnswer();

    // The list replaced the welcome screen; the answer shows with its reasoning apart.
    ASSERT_EQ(shown().messages.size(), 2u);
    const QString answer = "messageRow-" + QString::fromStdString(shown().messages[1].id);
    VEXA_TRY_VERIFY(find(answer) != nullptr, vexa_test::kGuiWaitMs);
    QQuickItem* row = child(answer);
    EXPECT_EQ(row->property("content").toString(), "Hello");
    EXPECT_EQ(row->property("reasoningContent").toString(), "Weighing it.");
    EXPECT_TRUE(row->property("canRegenerate").toBool());
    EXPECT_FALSE(child("messageRow-" + QString::fromStdString(shown().messages[0].id))
                     ->property("canRegenerate")
                     .toBool());
}

TEST_F(LumoChatWorkspaceViewTest, WhileStreamingReturnWaitsAndStopKeepsThePartialAnswer) {
    std::vector<std::string> pieces(40, "word ");
    pieces.front() = "Par";
    startRuntime(
        routes({{"POST /api/chat", {thinkingStream(pieces, 250), thinkingStream({"ok"})}}}));
    ASSERT_NE(show(), nullptr);
    typeInComposer("first");
    press(Qt::Key_Return);
    VEXA_TRY_VERIFY(studio_->streamBuffer()->isStreaming(), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(child("composerStop")->isVisible());
    EXPECT_FALSE(child("composerSend")->isVisible());
    EXPECT_FALSE(child("composerKeyHint")->isVisible());

    // The field stays editable; Return and Ctrl+Return neither send nor add a line.
    typeInComposer("next");
    press(Qt::Key_Return);
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(composer(), "next");
    EXPECT_EQ(shown().messages.size(), 2u);

    // The live row shows the buffer's text while the stored message is still empty.
    const std::string answerID = shown().messages[1].id;
    const QString rowName = "messageRow-" + QString::fromStdString(answerID);
    VEXA_TRY_VERIFY(find(rowName) != nullptr, vexa_test::kGuiWaitMs);
    const auto shownText = [&] {
        const QQuickItem* block = vexa_test::findItem(child(rowName), "proseBlock0");
        return block != nullptr ? block->property("plainText").toString() : QString();
    };
    VEXA_TRY_VERIFY(shownText().startsWith("Par"), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(child(rowName)->property("isStreaming").toBool());
    EXPECT_FALSE(child(rowName)->property("canRegenerate").toBool());
    EXPECT_TRUE(shown().messages[1].content.empty());

    click(child("composerStop"));
    EXPECT_FALSE(studio_->streamBuffer()->isStreaming());
    const std::string kept = shown().messages[1].content;
    EXPECT_TRUE(kept.starts_with("Par")) << kept;
    VEXA_TRY_VERIFY(child("composerSend")->isVisible(), vexa_test::kGuiWaitMs);
    EXPECT_EQ(child(rowName)->property("content").toString().toStdString(), kept);
    EXPECT_FALSE(child(rowName)->property("isStreaming").toBool());

    // Once the stream is over, Return sends what was prepared.
    waitForAnswer();
    press(Qt::Key_Return);
    EXPECT_EQ(composer(), "");
    ASSERT_GE(shown().messages.size(), 3u);
    EXPECT_EQ(shown().messages[2].content, "next");
    waitForAnswer();
}

TEST_F(LumoChatWorkspaceViewTest, AltReturnAddsALineAndCtrlReturnSends) {
    startRuntime(routes({{"POST /api/chat", thinkingStream({"ok"})}}));
    ASSERT_NE(show(), nullptr);
    typeInComposer("one");
    press(Qt::Key_Return, Qt::AltModifier);
    typeInComposer("two");
    EXPECT_EQ(composer(), "one\ntwo");
    EXPECT_TRUE(shown().messages.empty());

    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(composer(), "");
    ASSERT_FALSE(shown().messages.empty());
    EXPECT_EQ(shown().messages.front().content, "one\ntwo");
    waitForAnswer();

    // The Send button is the same as Ctrl+Return.
    typeInComposer("three");
    click(child("composerSend"));
    ASSERT_EQ(shown().messages.size(), 4u);  // the question and its answer to come
    EXPECT_EQ(shown().messages[2].content, "three");
    waitForAnswer();
}

TEST_F(LumoChatWorkspaceViewTest, PickingThreeFoldersIndexesThemIntoOneAttachedCollection) {
    saveSettings();
    const std::filesystem::path root = data_.path() / "picked";
    for (const char* folder : {"Docs", "a", "b"}) {
        std::filesystem::create_directories(root / folder);
        std::ofstream(root / folder / "notes.txt") << "Notes about " << folder << " and more.\n";
    }
    ASSERT_NE(show("MainLumoStudioView", {1260, 800}), nullptr);
    QQuickItem* picker = nullptr;
    click(child("composerAttach"));
    VEXA_TRY_VERIFY((picker = find("pickerEntries")) != nullptr && picker->isVisible(),
                    vexa_test::kGuiWaitMs);
    EXPECT_EQ(child("pickerTitle")->property("text").toString(),
              "Attach Files, PDFs, or Folders to Ground This Chat");
    EXPECT_FALSE(enabled("pickerAccept"));
    // Escape closes it before anything inside was clicked; the button opens it again.
    press(Qt::Key_Escape);
    VEXA_TRY_VERIFY(!picker->isVisible(), vexa_test::kGuiWaitMs);
    click(child("composerAttach"));
    VEXA_TRY_VERIFY(picker->isVisible(), vexa_test::kGuiWaitMs);

    // A typed path opens that folder; the ticks keep their order.
    QQuickItem* path = child("pickerPath");
    click(path);
    QTest::keyClick(window_.get(), Qt::Key_A, Qt::ControlModifier);
    typeText(QString::fromStdString(root.string()));
    press(Qt::Key_Return);
    for (const char* name : {"Docs", "a", "b"}) {
        VEXA_TRY_VERIFY(find(QString("pickerEntry-") + name) != nullptr, vexa_test::kGuiWaitMs);
        click(child(QString("pickerEntry-") + name));
    }
    EXPECT_EQ(child("pickerCount")->property("text").toString(), "3 selected");
    // The run may be far along, or done, by the time a click returns: what the composer shows
    // is recorded as it changes.
    QSignalSpy progress(child("indexingText"), SIGNAL(textChanged(QString)));
    std::vector<bool> attachEnabled;
    QQuickItem* attach = child("composerAttach");
    // The chip's spinner, shown while the run lasts, is drawn in the composer's accent.
    EXPECT_EQ(spinnerDotColor(child("indexingSpinner")),
              child("chatComposer")->property("accent").value<QColor>());
    const QObject recording;
    QObject::connect(attach, &QQuickItem::enabledChanged, &recording,
                     [&] { attachEnabled.push_back(attach->isEnabled()); });
    click(child("pickerAccept"));

    VEXA_TRY_VERIFY(!studio_->vault()->isIndexingRAG(), vexa_test::kGuiWaitMs);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.front().front().toString(), "Indexing 0/3");
    ASSERT_FALSE(attachEnabled.empty());
    EXPECT_FALSE(attachEnabled.front()) << "attaching is off while the run lasts";
    VEXA_TRY_VERIFY(find("attachedChip-0") != nullptr, vexa_test::kGuiWaitMs);
    EXPECT_FALSE(find("indexingChip")->isVisible());
    QQuickItem* chipName = vexa_test::findItem(child("attachedChip-0"), "attachedChipName");
    ASSERT_NE(chipName, nullptr);
    EXPECT_EQ(chipName->property("text").toString(), "Docs +2");
    EXPECT_TRUE(enabled("composerAttach"));
    VEXA_TRY_VERIFY(studio_->vault()->chunksAreCurrent(), vexa_test::kGuiWaitMs);
    const std::string report = "Indexed 'Docs +2': 3 updated, 0 unchanged, " +
                               std::to_string(studio_->vault()->chunkCount()) + " chunks";
    EXPECT_EQ(studio_->toastMessageValue().toString().toStdString(), report);

    // Detaching leaves the collection in the vault; its strip chip switches it on again.
    click(child("detachChip-0"));
    VEXA_TRY_VERIFY(find("attachedChip-0") == nullptr, vexa_test::kGuiWaitMs);
    EXPECT_EQ(studio_->vault()->ragCollections().size(), 1u);
    EXPECT_FALSE(child("composerChipRow")->isVisible());
    click(child("collectionChip-0"));
    VEXA_TRY_VERIFY(find("attachedChip-0") != nullptr, vexa_test::kGuiWaitMs);
}

TEST_F(LumoChatWorkspaceViewTest, ControlStripMenusListSectionsInOrderAndSelectByTagOrName) {
    // One served name looks like markup.
    startRuntime(routes({{"GET /api/tags", Json{{"body",
                                                 {{"models",
                                                   {{{"name", "llama3"}, {"size", 1}},
                                                    {{"name", "<b>mistral</b>"}, {"size", 1}}}}}}}},
                         {"GET /api/ps", Json{{"body", {{"models", {{{"name", "llama3"}}}}}}}}}),
                 [](LumoSettings& settings) { settings.selectedModel = "llama3"; });
    ASSERT_NE(show(), nullptr);
    VEXA_TRY_VERIFY(studio_->models()->endpointReachable(), vexa_test::kGuiWaitMs);
    EXPECT_EQ(child("providerMenuButton")->property("title").toString(), "Ollama");

    const QStringList labels = menuLabels("modelMenuButton");
    ASSERT_EQ(labels.size(), 1 + 2 + 1 + 10);
    EXPECT_EQ(labels[0], "Installed Models");
    EXPECT_EQ(labels[1], "● llama3 \u2713");
    EXPECT_EQ(labels[2], "<b>mistral</b>");
    // Its row draws the name's characters, never markup.
    expectDrawnAsPlainText(child("modelMenuItem-2"), "<b>mistral</b>");
    EXPECT_EQ(labels[3], "Curated Presets");
    EXPECT_EQ(labels[4], "qwen3:8b (8B)");
    clickSettled(child("modelMenuItem-4"));
    EXPECT_EQ(studio_->settingsRecord().selectedModel, "qwen3:8b");

    // The credits provider: the managed models first, in their fixed order.
    studio_->models()->selectProvider(LumoProviderKind::trelvinCredits);
    EXPECT_EQ(child("providerMenuButton")->property("title").toString(), "VexaCredits");
    const QStringList managed = menuLabels("modelMenuButton");
    ASSERT_GE(managed.size(), 4);
    EXPECT_EQ(managed.mid(0, 4), (QStringList{"Trelvin Managed", "trelvin-auto \u2713",
                                              "trelvin-agent-pro", "trelvin-doc-fast"}));
    press(Qt::Key_Escape);

    studio_->settings()->setLanguage("tr");
    EXPECT_EQ(child("templatesButton")->property("text").toString(), "Şablonlar");
    EXPECT_EQ(menuLabels("modelMenuButton").front(), "Trelvin Yönetilen");
    press(Qt::Key_Escape);
    const QStringList providers = menuLabels("providerMenuButton");
    EXPECT_EQ(providers,
              (QStringList{"Ollama (Local)", "MLX Server (Apple Silicon)", "LM Studio (Local)",
                           "OpenAI-Compatible API", "Trelvin Credits"}));
    clickSettled(child("providerMenuItem-lmStudio"));
    EXPECT_EQ(studio_->settingsRecord().selectedProvider, LumoProviderKind::lmStudio);
}

TEST_F(LumoChatWorkspaceViewTest, MenusKeepTheRowsInOrderWhenTheStudioBuildsTheTabInTheBackground) {
    saveSettings();
    // The studio window builds its first tab between frames; the menus' rows come as they are
    // made, in no set order.
    ASSERT_NE(show("MainLumoStudioView", {1260, 800}), nullptr);
    VEXA_TRY_VERIFY(find("modelMenuButton") != nullptr, vexa_test::kGuiWaitMs);
    const auto* workspace = root_->findChild<LumoChatWorkspace*>();
    ASSERT_NE(workspace, nullptr);
    for (const auto& [button, rows] :
         {std::pair{"providerMenuButton", workspace->providerMenuRows()},
          std::pair{"modelMenuButton", workspace->modelMenuRows()}}) {
        QStringList expected;
        for (const LumoChatMenuRowItem& row : rows) expected << row.label;
        ASSERT_GT(expected.size(), 2);
        VEXA_TRY_VERIFY(dropdownMenuLabels(child(button)).size() == expected.size(),
                        vexa_test::kGuiWaitMs);
        EXPECT_EQ(dropdownMenuLabels(child(button)).join(" | ").toStdString(),
                  expected.join(" | ").toStdString());
    }
}

TEST_F(LumoChatWorkspaceViewTest, WelcomeCardsLieApartWhenTheStudioBuildsTheTabInTheBackground) {
    saveSettings();
    // A first start with no runtime: the stored data comes in, the first chat is made and the
    // offline banner goes up while the studio builds the tab between frames, the welcome
    // screen's cards one by one.
    studio_ = makeStudioWhileLoading();
    ASSERT_NE(show("MainLumoStudioView", {1260, 800}), nullptr);
    VEXA_TRY_VERIFY(find("offlineBannerSlot") != nullptr &&
                        find("offlineBannerSlot")->property("active").toBool(),
                    vexa_test::kGuiWaitMs);
    const std::vector<LumoPromptTemplate>& starters = LumoPromptTemplate::starterTemplates();
    const auto cardsApart = [&] {
        std::vector<QRectF> cards;
        for (const LumoPromptTemplate& promptTemplate : starters) {
            const QQuickItem* card =
                find(QString::fromStdString("templateCard-" + promptTemplate.id));
            if (card == nullptr || !card->isVisible()) return false;
            cards.push_back(card->mapRectToScene(card->boundingRect()));
        }
        for (std::size_t i = 0; i < cards.size(); ++i) {
            for (std::size_t j = i + 1; j < cards.size(); ++j) {
                if (cards[i].intersects(cards[j])) return false;
            }
        }
        return true;
    };
    VEXA_TRY_VERIFY(cardsApart(), vexa_test::kGuiWaitMs);
}

TEST_F(LumoChatWorkspaceViewTest,
       CollectionChipsStandInLineWhenTheStudioBuildsTheTabInTheBackground) {
    saveSettings();
    std::vector<LumoRAGCollection> collections;
    for (const char* name : {"Project Notes", "Research PDFs", "Manuals"}) {
        LumoRAGCollection collection;
        collection.id = vexa_json::makeUUID();
        collection.name = name;
        collections.push_back(collection);
    }
    LumoRAGStoreTestAccess::saveRAGCollections(LumoPersistenceStore(dataFolder()).rag(),
                                               collections);
    // The chips come in with the stored data, while the studio builds the tab between frames.
    studio_ = makeStudioWhileLoading();
    ASSERT_NE(show("MainLumoStudioView", {1400, 800}), nullptr);
    const auto centreY = [](const QQuickItem* item) {
        return item->mapToScene({0, item->height() / 2}).y();
    };
    // Each chip whole inside its scroller, which stands level with the strip's buttons.
    const auto chipsInLine = [&] {
        const QQuickItem* scroller = find("collectionChipScroller");
        const QQuickItem* templates = find("templatesButton");
        if (scroller == nullptr || templates == nullptr || !scroller->isVisible()) return false;
        const QRectF shown(0, 0, scroller->width(), scroller->height());
        for (std::size_t index = 0; index < collections.size(); ++index) {
            const QQuickItem* chip = find("collectionChip-" + QString::number(index));
            if (chip == nullptr || chip->height() < 16 ||
                !shown.contains(chip->mapRectToItem(scroller, chip->boundingRect())))
                return false;
        }
        return std::abs(centreY(scroller) - centreY(templates)) <= 1.5;
    };
    VEXA_TRY_VERIFY(chipsInLine(), vexa_test::kGuiWaitMs);
}

TEST_F(LumoChatWorkspaceViewTest, ListStartsAtTheTopAndScrollsToTheEndWhenMessagesCome) {
    startRuntime(routes({{"POST /api/chat", thinkingStream({"answer"})}}));
    studio_ = makeStudio();
    const std::string id = studio_->conversations()->selectedConversationID().value();
    studio_->conversations()->update(id, [](LumoConversation& conversation) {
        for (int turn = 0; turn < 30; ++turn) {
            conversation.messages.push_back(
                {.id = "m" + std::to_string(turn),
                 .role = turn % 2 == 0 ? LumoMessageRole::user : LumoMessageRole::assistant,
                 .content = "Message number " + std::to_string(turn)});
        }
    });
    ASSERT_NE(show(), nullptr);
    QQuickItem* list = child("chatMessageList");
    QTest::qWait(300);
    const double top =
        list->property("originY").toDouble() - list->property("topMargin").toDouble();
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), top);
    EXPECT_FALSE(child("chatWelcomeSlot")->property("active").toBool());
    // Only the last assistant message offers regeneration.
    EXPECT_TRUE(child("messageRow-m1")->property("canRegenerate").toBool() == false);

    typeInComposer("more");
    press(Qt::Key_Return);
    // The list follows to its bottom anchor (after the last row), whose end meets the view's
    // bottom edge; the list's bottom margin stays below it, out of view.
    constexpr std::string_view kAnchor = lumo_chat_workspace::kBottomAnchorID;
    const auto atEnd = [&] {
        const QQuickItem* anchor = find(QString::fromUtf8(kAnchor.data(), kAnchor.size()));
        if (anchor == nullptr) return false;
        const double anchorEnd = anchor->y() + anchor->height();
        return std::abs(anchorEnd - list->property("contentY").toDouble() - list->height()) < 1.0;
    };
    VEXA_TRY_VERIFY(atEnd(), vexa_test::kGuiWaitMs);
    waitForAnswer();
    VEXA_TRY_VERIFY(atEnd(), vexa_test::kGuiWaitMs);
}

// Messages of varied height, as a long chat has them: short questions, answers of one to three
// paragraphs, every seventh with a code block.
void addLongChat(LumoConversation& conversation, int count) {
    for (int index = 0; index < count; ++index) {
        const std::string number = std::to_string(index + 1);
        std::string text = index % 2 == 0 ? "Question " + number + ": how does it work?"
                                          : "Answer " + number + " reads the **notes**.";
        if (index % 2 == 1 && index % 3 == 0) text += "\n\nIt keeps the order of the lines.";
        if (index % 2 == 1 && index % 7 == 0) text += "\n```python\nprint(1)\n```\nDone.";
        conversation.messages.push_back(
            {.id = "m" + number,
             .role = index % 2 == 0 ? LumoMessageRole::user : LumoMessageRole::assistant,
             .content = text});
    }
}

TEST_F(LumoChatWorkspaceViewTest, EndShowsTheLastRowWholeInALongChat) {
    saveSettings();
    studio_ = makeStudio();
    const std::string id = studio_->conversations()->selectedConversationID().value();
    studio_->conversations()->update(
        id, [](LumoConversation& conversation) { addLongChat(conversation, 4000); });
    ASSERT_NE(show(), nullptr);
    QQuickItem* list = child("chatMessageList");
    VEXA_TRY_VERIFY(listShowsItsTop("messageRow-m1"), vexa_test::kGuiWaitMs);
    list->forceActiveFocus();

    press(Qt::Key_End);
    VEXA_TRY_VERIFY(find("messageRow-m4000") != nullptr, vexa_test::kGuiWaitMs);
    ASSERT_TRUE(listComesToRest());
    EXPECT_TRUE(listShowsItsEnd()) << where();
    press(Qt::Key_Home);
    ASSERT_TRUE(listComesToRest());
    EXPECT_TRUE(listShowsItsTop("messageRow-m1")) << where();
    press(Qt::Key_End, Qt::ControlModifier);
    VEXA_TRY_VERIFY(find("messageRow-m4000") != nullptr, vexa_test::kGuiWaitMs);
    ASSERT_TRUE(listComesToRest());
    EXPECT_TRUE(listShowsItsEnd()) << where();
}

// Drawn paragraph views of `row`: what the renderer walks at every frame.
int drawnParagraphs(QQuickItem* item) {
    int drawn = item->objectName().startsWith("proseBlock") && item->isVisible() ? 1 : 0;
    for (QQuickItem* child : item->childItems()) drawn += drawnParagraphs(child);
    return drawn;
}

// A long answer streaming into the list: the parts drawn are those near the view, so each frame
// costs what the screen shows, not what the answer holds; the list follows the answer's end.
TEST_F(LumoChatWorkspaceViewTest, AGrowingAnswerDrawsOnlyWhatLiesNearTheView) {
    saveSettings();
    studio_ = makeStudio();
    const std::string id = studio_->conversations()->selectedConversationID().value();
    studio_->conversations()->update(id, [](LumoConversation& conversation) {
        conversation.messages.push_back(
            {.id = "question", .role = LumoMessageRole::user, .content = "Write a lot."});
        conversation.messages.push_back({.id = "answer", .role = LumoMessageRole::assistant});
    });
    ASSERT_NE(show(), nullptr);
    LumoStreamBuffer& buffer = *studio_->streamBuffer();
    buffer.beginChatStream(id, "answer", "llama3", {});
    int paragraphs = 0;
    const auto streamParagraphs = [&](int count) {
        for (int index = 0; index < count; ++index) {
            buffer.appendChatChunk(
                "Paragraph " + std::to_string(++paragraphs) + " with **bold** words.\n\n", "");
        }
        const std::string& flushed = buffer.content();
        const std::string lastOne = "Paragraph " + std::to_string(paragraphs) + " ";
        VEXA_TRY_VERIFY(flushed.find(lastOne) != std::string::npos, vexa_test::kGuiWaitMs);
        VEXA_TRY_VERIFY(find("messageRow-answer") != nullptr, vexa_test::kGuiWaitMs);
        // The stream goes on, a blank at a time, until the list has followed to its end.
        VEXA_TRY_VERIFY((buffer.appendChatChunk(" ", ""), listShowsItsEnd()),
                        vexa_test::kGuiWaitMs);
        ASSERT_TRUE(listComesToRest());
        QQuickItem* last = nullptr;
        VEXA_TRY_VERIFY(
            (last = vexa_test::findItem(child("messageRow-answer"),
                                        "proseBlock" + QString::number(paragraphs - 1))) &&
                last->isVisible(),
            vexa_test::kGuiWaitMs);
    };
    streamParagraphs(150);
    const int drawnAt150 = drawnParagraphs(child("messageRow-answer"));
    EXPECT_LT(drawnAt150, 150);
    streamParagraphs(1350);
    const int drawnAt1500 = drawnParagraphs(child("messageRow-answer"));
    EXPECT_LE(drawnAt1500, drawnAt150 + 2) << drawnAt150 << " paragraphs drawn of 150";
    buffer.finishChatStream();
}

// From the welcome screen of an empty chat, a chat with a long answer opens at its top; from a
// chat of another length it scrolls to its end, where the answer's last paragraph shows whole.
TEST_F(LumoChatWorkspaceViewTest, AChatWithALongAnswerOpensAtItsTopOrFollowsToItsEnd) {
    saveSettings();
    studio_ = makeStudio();
    const std::string fresh = studio_->conversations()->selectedConversationID().value();
    const std::string shortChat =
        studio_->conversations()->createNewConversation(std::nullopt, std::nullopt).id;
    studio_->conversations()->update(
        shortChat, [](LumoConversation& conversation) { addLongChat(conversation, 3); });
    const std::string id =
        studio_->conversations()->createNewConversation(std::nullopt, std::nullopt).id;
    // About 200 KB in 697 paragraphs.
    std::string answer;
    for (int paragraph = 1; paragraph <= 697; ++paragraph) {
        if (paragraph > 1) answer += "\n\n";
        answer += "Paragraph " + std::to_string(paragraph) +
                  " of the **long** answer: " + std::string(250, 'x') + " end.";
    }
    studio_->conversations()->update(id, [&](LumoConversation& conversation) {
        conversation.messages.push_back(
            {.id = "question", .role = LumoMessageRole::user, .content = "Tell me everything."});
        conversation.messages.push_back(
            {.id = "answer", .role = LumoMessageRole::assistant, .content = answer});
    });
    // The empty chat shows first; the long one is opened as from the sidebar.
    studio_->conversations()->selectConversation(fresh);
    ASSERT_NE(show(), nullptr);
    VEXA_TRY_VERIFY(child("chatWelcomeSlot")->property("active").toBool(), vexa_test::kGuiWaitMs);
    studio_->conversations()->selectConversation(id);
    VEXA_TRY_VERIFY(find("messageRow-question") != nullptr, vexa_test::kGuiWaitMs);
    ASSERT_TRUE(listComesToRest());
    EXPECT_TRUE(listShowsItsTop("messageRow-question")) << where();

    studio_->conversations()->selectConversation(shortChat);
    VEXA_TRY_VERIFY(find("messageRow-m1") != nullptr, vexa_test::kGuiWaitMs);
    ASSERT_TRUE(listComesToRest());
    studio_->conversations()->selectConversation(id);
    ASSERT_TRUE(listComesToRest());
    EXPECT_TRUE(listShowsItsEnd()) << where();
}

TEST_F(LumoChatWorkspaceViewTest, TemplatesButtonTogglesThePopoverAndAChoiceFocusesTheComposer) {
    saveSettings();
    ASSERT_NE(show(), nullptr);
    EXPECT_FALSE(child("composerField")->hasActiveFocus());
    click(child("templatesButton"));
    EXPECT_TRUE(studio_->isTemplatePickerFocused());
    EXPECT_TRUE(child("templatesButton")->property("isActive").toBool());
    click(child("templatesButton"));
    EXPECT_FALSE(studio_->isTemplatePickerFocused());

    click(child("templatesButton"));
    const QString id = studio_->conversations()->promptTemplates().front().id();
    QQuickItem* row = nullptr;
    VEXA_TRY_VERIFY((row = find("templateRow-" + id)) != nullptr && row->isVisible(),
                    vexa_test::kGuiWaitMs);
    clickSettled(row);
    EXPECT_FALSE(studio_->isTemplatePickerFocused());
    EXPECT_FALSE(composer().isEmpty());
    VEXA_TRY_VERIFY(child("composerField")->hasActiveFocus(), vexa_test::kGuiWaitMs);
}

// The studio starts and opens the templates popover, first by its button and then by the flag
// that Ctrl+K sets, without a single warning from a QML file; the popover shows each time.
TEST_F(LumoChatWorkspaceViewTest, StudioStartsAndOpensTheTemplatesWithoutQmlWarnings) {
    saveSettings();
    QStringList warnings;
    QObject::connect(engine_.get(), &QQmlEngine::warnings, [&](const QList<QQmlError>& errors) {
        // The one warning without a file says that this test's studio has no credits store.
        for (const QQmlError& error : errors)
            if (!error.url().isEmpty()) warnings << error.toString();
    });
    ASSERT_NE(show("MainLumoStudioView", {1260, 800}), nullptr);
    QQuickItem* templates = nullptr;
    VEXA_TRY_VERIFY((templates = find("templatesButton")) != nullptr && templates->isVisible(),
                    vexa_test::kGuiWaitMs);
    const QString row = "templateRow-" + studio_->conversations()->promptTemplates().front().id();
    const auto popoverShown = [&] { return find(row) != nullptr && find(row)->isVisible(); };

    click(templates);
    VEXA_TRY_VERIFY(popoverShown(), vexa_test::kGuiWaitMs);
    press(Qt::Key_Escape);
    VEXA_TRY_VERIFY(!popoverShown(), vexa_test::kGuiWaitMs);
    EXPECT_FALSE(studio_->isTemplatePickerFocused());
    studio_->setTemplatePickerFocused(true);
    VEXA_TRY_VERIFY(popoverShown(), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(templates->property("isActive").toBool());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Both ways to choose a template leave the caret after the composer's text, so what the user
// types next goes after the template's request line (and after a draft it was put in front of).
TEST_F(LumoChatWorkspaceViewTest, ChosenTemplateLeavesTheCaretAfterTheComposerText) {
    saveSettings();
    ASSERT_NE(show(), nullptr);
    const auto typeAfterChoosing = [&](QQuickItem* choice) {
        clickSettled(choice);
        QQuickItem* field = child("composerField");
        VEXA_TRY_VERIFY(field->hasActiveFocus(), vexa_test::kGuiWaitMs);
        const std::string filled = composer().toStdString();
        EXPECT_EQ(field->property("cursorPosition").toInt(), composer().size());
        typeText("x");
        EXPECT_EQ(composer().toStdString(), filled + "x");
    };

    const std::vector<LumoPromptTemplate>& starters = LumoPromptTemplate::starterTemplates();
    QQuickItem* card = nullptr;
    VEXA_TRY_VERIFY(
        (card = find(QString::fromStdString("templateCard-" + starters[0].id))) != nullptr,
        vexa_test::kGuiWaitMs);
    typeAfterChoosing(card);
    EXPECT_EQ(composer().toStdString(), starters[0].userPromptPrefixEN + "x");

    const std::string draft = composer().toStdString();
    click(child("templatesButton"));
    QQuickItem* row = nullptr;
    VEXA_TRY_VERIFY(
        (row = find(QString::fromStdString("templateRow-" + starters[1].id))) != nullptr &&
            row->isVisible(),
        vexa_test::kGuiWaitMs);
    typeAfterChoosing(row);
    EXPECT_EQ(composer().toStdString(), starters[1].userPromptPrefixEN + draft + "x");
}

TEST_F(LumoChatWorkspaceViewTest, FrameKeepsItsMinimumWidthsAndShowsTheBannerSlotOnlyOffline) {
    saveSettings();
    ASSERT_NE(show("LumoChatWorkspaceView", {860, 640}), nullptr);
    EXPECT_GE(child("chatSidebarPane")->width(), 220);
    EXPECT_LE(child("chatSidebarPane")->width(), 310);
    EXPECT_GE(child("chatMainColumn")->width(), 640);
    EXPECT_TRUE(child("offlineBannerDivider")->isVisible());

    studio_->models()->setEndpointReachable(true);
    EXPECT_FALSE(child("offlineBannerDivider")->isVisible());
    EXPECT_FALSE(child("offlineBannerSlot")->property("active").toBool());
}

// The program's resident size in MiB, as the system counts it.
double residentMiB() { return static_cast<double>(vexa_heap::residentBytes()) / (1 << 20); }

// A megabyte pasted into the composer, then cleared, or sent and its chat left: the studio gives
// back what the paste took. glibc keeps freed memory resident unless asked.
TEST_F(LumoChatWorkspaceViewTest, APastedMegabyteGivesItsMemoryBackOnceTheComposerIsEmpty) {
    if (kVexaAddressSanitizer || kVexaThreadSanitizer)
        GTEST_SKIP() << "the sanitizer's allocator holds freed memory back on purpose";
    startRuntime(routes({{"POST /api/chat", thinkingStream({"Noted."})}}));
    ASSERT_NE(show(), nullptr);
    QQuickItem* field = child("composerField");
    const auto paste = [&](qsizetype size) {
        QString text;
        for (int line = 1; text.size() < size; ++line)
            text +=
                QString("Line %1 of the pasted notes, a few words to wrap and shape.\n").arg(line);
        QGuiApplication::clipboard()->setText(text);
        if (!field->hasActiveFocus()) click(field);
        press(Qt::Key_V, Qt::ControlModifier);
        VEXA_TRY_VERIFY(composer().size() >= size, vexa_test::kGuiWaitMs);
        // The clipboard is another program's in use; here it is this one's.
        QGuiApplication::clipboard()->clear();
    };
    const auto clear = [&] {
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        VEXA_TRY_VERIFY(composer().isEmpty(), vexa_test::kGuiWaitMs);
    };
    // "Before" is the studio at rest once its composer was used: a short paste cleared, and
    // what the start freed given back.
    VEXA_TRY_VERIFY(child("chatWelcomeSlot")->property("active").toBool(), vexa_test::kGuiWaitMs);
    paste(1 << 10);
    clear();
    vexa_heap::giveBackFreed();
    const double before = residentMiB();
    double grown = 0;
    // Qt keeps some of it (the composer's document keeps its undo steps and the room it grew
    // to): at most a third of what the paste added stays.
    const auto givenBack = [&](const char* after) {
        double now = 0;
        const bool back = QTest::qWaitFor(
            [&] { return (now = residentMiB()) <= before + grown / 3; }, vexa_test::kGuiWaitMs);
        EXPECT_TRUE(back) << after << ": " << now << " MiB, " << before << " MiB before, "
                          << before + grown << " MiB pasted";
    };

    paste(1 << 20);
    grown = residentMiB() - before;
    ASSERT_GT(grown, 32);
    clear();
    givenBack("cleared");

    paste(1 << 20);
    press(Qt::Key_Return);
    VEXA_TRY_VERIFY(composer().isEmpty(), vexa_test::kGuiWaitMs);
    waitForAnswer();
    // The message sent shows in the list until another chat is shown.
    studio_->conversations()->createNewConversation();
    VEXA_TRY_VERIFY(child("chatWelcomeSlot")->property("active").toBool(), vexa_test::kGuiWaitMs);
    givenBack("sent");
}

}  // namespace
