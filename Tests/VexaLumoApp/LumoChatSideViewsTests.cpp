// The chat sidebar, its rows, the welcome screen, the template popover and the offline banner
// with the real view model on a temporary data folder, offscreen, and the scripted runtime where
// a refresh must succeed.
#include <QAccessible>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "LumoStudioTestSupport.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"

namespace {

using namespace lumo_studio_test;
using std::chrono::days;

class LumoChatSideViewsTest : public StudioTest {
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

    // Makes the studio on what is stored, then shows `body` (QML importing VexaLumo) alone in
    // a window of `size`.
    QQuickItem* show(const QString& body, QSize size) {
        if (!studio_) studio_ = makeStudio();
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());
        QQmlComponent component(engine_.get());
        component.setData(("import QtQuick\nimport VexaLumo\n" + body).toUtf8(), QUrl());
        root_.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_NE(root_, nullptr) << component.errorString().toStdString();
        if (!root_) return nullptr;
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(size);
        root_->setParentItem(window_->contentItem());
        root_->setSize(size);
        window_->show();
        window_->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return root_.get();
    }

    QQuickItem* child(const QString& name) const {
        QQuickItem* found = find(name);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }

    // The first shown item with that name; null when none is, without failing. Menus keep
    // their items while closed, hidden.
    QQuickItem* find(const QString& name) const { return findShown(window_->contentItem(), name); }

    static QQuickItem* findShown(QQuickItem* item, const QString& name) {
        if (!item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = findShown(child, name)) return found;
        }
        return nullptr;
    }

    void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible());
        const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
        QTest::mouseClick(window_.get(), button, {}, centre.toPoint());
    }

    // Types ASCII text into the item with the keyboard focus.
    void type(const std::string& text) {
        for (const char key : text) QTest::keyClick(window_.get(), key);
    }

    QString text(const QString& name) const {
        const QQuickItem* item = child(name);
        return item != nullptr ? item->property("text").toString() : QString();
    }

    static LumoConversation stored(std::string title, std::string model, days age) {
        LumoConversation conversation;
        conversation.id = vexa_json::makeUUID();
        conversation.title = std::move(title);
        conversation.modelName = std::move(model);
        conversation.createdAt = vexa_json::nowSeconds() - age;
        conversation.updatedAt = conversation.createdAt;
        return conversation;
    }

    void storeConversations(const std::vector<LumoConversation>& list) {
        store().conversations().saveConversations(list);
    }

    // The titles of the rows shown, top to bottom.
    QStringList rowTitles() const {
        QStringList titles;
        for (int row = 0;; ++row) {
            QQuickItem* item = find("conversationRow-" + QString::number(row));
            if (item == nullptr) return titles;
            titles << item->property("title").toString();
        }
    }

    std::string toast() const { return studio_->toastMessage().value_or(""); }

    // The Markdown export's slot alone in a window, over one stored conversation.
    QObject* showExportSlot() {
        saveSettings();
        storeConversations({stored("Trip plans", "llama3", days(1))});
        if (show("Item { LumoMarkdownExportSlot { objectName: \"exportSlot\"; host: parent; "
                 "title: \"Export\" } }",
                 {900, 640}) == nullptr)
            return nullptr;
        return root_->findChild<QObject*>(QStringLiteral("exportSlot"));
    }

    // The window's top item: popups and Qt's own dialogs are drawn in the overlay above the
    // content item.
    QQuickItem* scene() const {
        return window_->contentItem()->parentItem() != nullptr
                   ? window_->contentItem()->parentItem()
                   : window_->contentItem();
    }

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<LumoStudioViewModel> studio_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

const QString kSidebar = "LumoChatSidebarView {}";

TEST_F(LumoChatSideViewsTest, SearchFindsAModelNameWhateverItsCaseAndSaysWhenNothingMatches) {
    saveSettings();
    storeConversations(
        {stored("Trip plans", "llama3", days(1)), stored("Recipes", "qwen3:8b", days(2))});
    ASSERT_NE(show(kSidebar, {260, 600}), nullptr);
    VEXA_TRY_COMPARE(rowTitles(), (QStringList{"Trip plans", "Recipes"}), vexa_test::kGuiWaitMs);
    EXPECT_EQ(find("noMatchingChats"), nullptr);

    click(child("searchFieldText"));
    type("LLAMA");
    EXPECT_EQ(studio_->conversations()->sidebarSearchQuery(), "LLAMA");
    VEXA_TRY_COMPARE(rowTitles(), (QStringList{"Trip plans"}), vexa_test::kGuiWaitMs);

    type("-none");
    VEXA_TRY_COMPARE(rowTitles(), QStringList(), vexa_test::kGuiWaitMs);
    VEXA_TRY_VERIFY(find("noMatchingChats") != nullptr, vexa_test::kGuiWaitMs);
    EXPECT_EQ(text("noMatchingChats"), "No matching chats");
    // New Chat, the search field and the footer stay.
    EXPECT_NE(find("newChatButton"), nullptr);
    EXPECT_NE(find("connectionFooter"), nullptr);
    studio_->settings()->setLanguage("tr");
    EXPECT_EQ(text("noMatchingChats"), "Eşleşen sohbet yok");
    EXPECT_EQ(text("newChatButton"), "Yeni Sohbet");

    // Whoever changes the query, the field follows; a blank one lists everything.
    studio_->conversations()->setSidebarSearchQuery("   ");
    EXPECT_EQ(text("searchFieldText"), "   ");
    VEXA_TRY_COMPARE(rowTitles(), (QStringList{"Trip plans", "Recipes"}), vexa_test::kGuiWaitMs);
}

TEST_F(LumoChatSideViewsTest, RenameFromTheRowMenuSavesTheTrimmedTitle) {
    saveSettings();
    const LumoConversation chat = stored("Old title", "llama3", days(1));
    storeConversations({chat});
    ASSERT_NE(show(kSidebar, {260, 600}), nullptr);
    VEXA_TRY_VERIFY(find("conversationRow-0") != nullptr, vexa_test::kGuiWaitMs);

    click(child("conversationMenuButton"));
    VEXA_TRY_VERIFY(find("renameItem") != nullptr, vexa_test::kGuiWaitMs);
    click(child("renameItem"));
    VEXA_TRY_VERIFY(find("renameField") != nullptr, vexa_test::kGuiWaitMs);
    QQuickItem* field = child("renameField");
    EXPECT_EQ(field->property("text").toString(), "Old title");
    VEXA_TRY_VERIFY(field->hasActiveFocus(), vexa_test::kGuiWaitMs);

    // A blank draft cannot be saved: Save is disabled and Return keeps the popup open.
    QTest::keyClick(window_.get(), Qt::Key_A, Qt::ControlModifier);
    type("   ");
    EXPECT_FALSE(child("renameSaveButton")->isEnabled());
    QTest::keyClick(window_.get(), Qt::Key_Return);
    EXPECT_NE(find("renameField"), nullptr);
    EXPECT_EQ(studio_->conversations()->find(chat.id)->title, "Old title");

    QTest::keyClick(window_.get(), Qt::Key_A, Qt::ControlModifier);
    type("  T  ");
    QTest::keyClick(window_.get(), Qt::Key_Return);
    EXPECT_EQ(studio_->conversations()->find(chat.id)->title, "T");
    EXPECT_EQ(store().conversations().loadConversations().front().title, "T");
    EXPECT_EQ(toast(), "Renamed conversation");
    VEXA_TRY_VERIFY(find("renameField") == nullptr, vexa_test::kGuiWaitMs);
    EXPECT_FALSE(child("conversationRow-0")->property("isRenaming").toBool());

    // Cancel after editing, then Rename… again: the current title, not the cancelled text.
    click(child("conversationMenuButton"));
    VEXA_TRY_VERIFY(find("renameItem") != nullptr, vexa_test::kGuiWaitMs);
    click(child("renameItem"));
    VEXA_TRY_VERIFY(find("renameField") != nullptr, vexa_test::kGuiWaitMs);
    type("draft");
    click(child("renameCancelButton"));
    VEXA_TRY_VERIFY(find("renameField") == nullptr, vexa_test::kGuiWaitMs);
    EXPECT_EQ(studio_->conversations()->find(chat.id)->title, "T");
    click(child("conversationMenuButton"));
    VEXA_TRY_VERIFY(find("renameItem") != nullptr, vexa_test::kGuiWaitMs);
    click(child("renameItem"));
    VEXA_TRY_VERIFY(find("renameField") != nullptr, vexa_test::kGuiWaitMs);
    EXPECT_EQ(child("renameField")->property("text").toString(), "T");
}

TEST_F(LumoChatSideViewsTest, PinFromTheContextMenuMovesTheRowUpAndKeepsItsUpdateTime) {
    saveSettings();
    const LumoConversation older = stored("Older", "llama3", days(30));
    storeConversations({stored("Newer", "llama3", days(0)), older});
    ASSERT_NE(show(kSidebar, {260, 600}), nullptr);
    VEXA_TRY_COMPARE(rowTitles(), (QStringList{"Newer", "Older"}), vexa_test::kGuiWaitMs);
    QQuickItem* olderRow = child("conversationRow-1");

    click(olderRow, Qt::RightButton);
    VEXA_TRY_VERIFY(find("pinItem") != nullptr, vexa_test::kGuiWaitMs);
    EXPECT_EQ(text("pinItem"), "Pin");
    click(child("pinItem"));
    VEXA_TRY_COMPARE(rowTitles(), (QStringList{"Older", "Newer"}), vexa_test::kGuiWaitMs);
    const LumoConversation saved = store().conversations().loadConversations().back();
    EXPECT_TRUE(saved.isPinned);
    EXPECT_EQ(saved.updatedAt, older.updatedAt);
    // The same row moved: its delegate was not made anew.
    EXPECT_EQ(child("conversationRow-0"), olderRow);
    EXPECT_TRUE(find("conversationPinMark") != nullptr);

    click(olderRow, Qt::RightButton);
    VEXA_TRY_VERIFY(find("pinItem") != nullptr, vexa_test::kGuiWaitMs);
    EXPECT_EQ(text("pinItem"), "Unpin");
}

TEST_F(LumoChatSideViewsTest, RowStateStaysWithItsConversationWhenTheListReSorts) {
    saveSettings();
    const LumoConversation first = stored("First", "llama3", days(1));
    const LumoConversation second = stored("Second", "llama3", days(2));
    storeConversations({first, second});
    ASSERT_NE(show(kSidebar, {260, 600}), nullptr);
    VEXA_TRY_COMPARE(rowTitles(), (QStringList{"First", "Second"}), vexa_test::kGuiWaitMs);
    QQuickItem* secondRow = child("conversationRow-1");
    secondRow->setProperty("renameDraft", "half typed");
    secondRow->setProperty("isHovered", true);

    // Another conversation changes: "Second" goes up, with its state.
    studio_->conversations()->togglePinConversation(QString::fromStdString(second.id));
    VEXA_TRY_COMPARE(rowTitles(), (QStringList{"Second", "First"}), vexa_test::kGuiWaitMs);
    EXPECT_EQ(child("conversationRow-0"), secondRow);
    EXPECT_EQ(secondRow->property("renameDraft").toString(), "half typed");
    EXPECT_TRUE(secondRow->property("isHovered").toBool());
}

TEST_F(LumoChatSideViewsTest, RowsShowBadgeCountAndAgeAndMarkTheSelection) {
    saveSettings();
    LumoConversation withCollections = stored("Grounded", "llama3", days(0));
    // Stored collection ids are UUIDs: others make the whole file unreadable.
    withCollections.activeCollectionIDs = {vexa_json::makeUUID(), vexa_json::makeUUID(),
                                           vexa_json::makeUUID()};
    LumoMessage message;
    message.id = vexa_json::makeUUID();
    message.content = "hello";
    withCollections.messages = {message, message};
    storeConversations({withCollections, stored("Plain", "", days(3))});
    ASSERT_NE(show(kSidebar, {260, 600}), nullptr);
    VEXA_TRY_COMPARE(rowTitles(), (QStringList{"Grounded", "Plain"}), vexa_test::kGuiWaitMs);

    QQuickItem* grounded = child("conversationRow-0");
    QQuickItem* plain = child("conversationRow-1");
    EXPECT_NE(findShown(grounded, "conversationRAGBadge"), nullptr);
    EXPECT_EQ(findShown(plain, "conversationRAGBadge"), nullptr);
    EXPECT_EQ(findShown(grounded, "conversationRAGBadge")->childItems().front()->property("text"),
              "RAG 3");
    EXPECT_EQ(vexa_test::findItem(grounded, "conversationCountAndAge")->property("text"),
              "2 · now");
    EXPECT_EQ(vexa_test::findItem(plain, "conversationCountAndAge")->property("text"), "0 · 3d");
    EXPECT_TRUE(grounded->property("isSelected").toBool());
    EXPECT_FALSE(plain->property("isSelected").toBool());

    click(vexa_test::findItem(plain, "conversationSelectButton"));
    EXPECT_EQ(studio_->conversations()->selectedConversationID(),
              store().conversations().loadConversations().back().id);
    EXPECT_TRUE(plain->property("isSelected").toBool());
    EXPECT_FALSE(grounded->property("isSelected").toBool());

    studio_->settings()->setLanguage("tr");
    EXPECT_EQ(vexa_test::findItem(grounded, "conversationCountAndAge")->property("text"),
              "2 · şimdi");
}

TEST_F(LumoChatSideViewsTest, DeletingTheOnlyChatLeavesOneNewChatSelected) {
    saveSettings();
    storeConversations({stored("Only", "llama3", days(1))});
    ASSERT_NE(show(kSidebar, {260, 600}), nullptr);
    VEXA_TRY_COMPARE(rowTitles(), (QStringList{"Only"}), vexa_test::kGuiWaitMs);

    click(child("conversationMenuButton"));
    VEXA_TRY_VERIFY(find("deleteItem") != nullptr, vexa_test::kGuiWaitMs);
    click(child("deleteItem"));
    VEXA_TRY_COMPARE(rowTitles(), (QStringList{"New Chat"}), vexa_test::kGuiWaitMs);
    const std::vector<LumoConversation> saved = store().conversations().loadConversations();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().title, "New Chat");
    EXPECT_EQ(studio_->conversations()->selectedConversationID(), saved.front().id);
    EXPECT_TRUE(child("conversationRow-0")->property("isSelected").toBool());

    click(child("newChatButton"));
    VEXA_TRY_COMPARE(rowTitles(), (QStringList{"New Chat", "New Chat"}), vexa_test::kGuiWaitMs);
    EXPECT_EQ(store().conversations().loadConversations().size(), 2u);
}

TEST_F(LumoChatSideViewsTest, FooterShowsProviderStatusAndModelAndRefreshes) {
    startRuntime(routes({{"GET /api/tags",
                          Json::array({Json{{"status", 500}},
                                       Json{{"delay_ms", 400},
                                            {"body", {{"models", {{{"name", "llama3"}}}}}}}})}}),
                 [](LumoSettings& settings) { settings.selectedModel = "llama3"; });
    ASSERT_NE(show(kSidebar, {260, 600}), nullptr);
    VEXA_TRY_VERIFY(requestsTo("/api/tags").size() == 1 && !studio_->models()->isRefreshingModels(),
                    vexa_test::kGuiWaitMs);
    EXPECT_EQ(text("footerProvider"), "Ollama");
    EXPECT_EQ(text("footerStatus"), "Offline");
    EXPECT_EQ(text("footerModel"), "llama3");
    studio_->settings()->setLanguage("tr");
    EXPECT_EQ(text("footerStatus"), "Çevrimdışı");
    EXPECT_EQ(text("footerProvider"), "Ollama");
    studio_->settings()->setLanguage("en");

    QQuickItem* refresh = child("refreshModelsButton");
    click(refresh);
    // While the listing runs the button shows the spinner and cannot be pressed again.
    VEXA_TRY_VERIFY(studio_->models()->isRefreshingModels(), vexa_test::kGuiWaitMs);
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_EQ(spinnerDotColor(child("refreshSpinner")), root_->property("accent").value<QColor>());
    click(refresh);
    VEXA_TRY_VERIFY(!studio_->models()->isRefreshingModels(), vexa_test::kGuiWaitMs);
    EXPECT_EQ(requestsTo("/api/tags").size(), 2u);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(text("footerStatus"), "Online");
    EXPECT_EQ(toast(), "Found 1 model(s) on Ollama");
}

const QString kWelcome = "LumoChatWelcomeView {}";

TEST_F(LumoChatSideViewsTest, CodeReviewCardFillsAnEmptyComposerOnceAndToasts) {
    saveSettings();
    ASSERT_NE(show(kWelcome, {800, 600}), nullptr);
    QSignalSpy applied(root_.get(), SIGNAL(templateApplied()));
    const LumoPromptTemplate& codeReview = LumoPromptTemplate::starterTemplates().front();
    ASSERT_EQ(codeReview.id, "code-review");
    const QString card = "templateCard-code-review";
    VEXA_TRY_VERIFY(find(card) != nullptr, vexa_test::kGuiWaitMs);
    EXPECT_EQ(child(card)->property("text").toString(), "Code Review");

    click(child(card));
    EXPECT_EQ(studio_->chat()->composerText(),
              "Review the following code for bugs, security risks, and clean architecture "
              "improvements:\n\n");
    EXPECT_EQ(toast(), "Applied template: Code Review");
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(studio_->conversations()->selectedConversation()->systemPrompt,
              codeReview.systemPrompt);

    click(child(card));
    EXPECT_EQ(studio_->chat()->composerText(), codeReview.userPromptPrefixEN);
    EXPECT_EQ(applied.count(), 2);
}

TEST_F(LumoChatSideViewsTest, WelcomeGridHasTwoColumnsBelow640AndThreeFrom640) {
    saveSettings();
    ASSERT_NE(show(kWelcome, {639, 700}), nullptr);
    VEXA_TRY_VERIFY(find("templateCard-email-polish") != nullptr, vexa_test::kGuiWaitMs);
    const auto rowsOfCards = [&] {
        QList<qreal> tops;
        for (const LumoPromptTemplate& promptTemplate : LumoPromptTemplate::starterTemplates()) {
            const qreal top = child(QString::fromStdString("templateCard-" + promptTemplate.id))
                                  ->mapToScene({0, 0})
                                  .y();
            if (!tops.contains(top)) tops << top;
        }
        return tops.size();
    };
    EXPECT_EQ(child("templateGrid")->property("columns").toInt(), 2);
    VEXA_TRY_COMPARE(rowsOfCards(), 3, vexa_test::kGuiWaitMs);

    root_->setWidth(640);
    EXPECT_EQ(child("templateGrid")->property("columns").toInt(), 3);
    VEXA_TRY_COMPARE(rowsOfCards(), 2, vexa_test::kGuiWaitMs);
    // Every card keeps its height, whatever the language.
    studio_->settings()->setLanguage("tr");
    VEXA_TRY_COMPARE(child("templateCard-code-review")->property("text").toString(),
                     "Kod İncelemesi", vexa_test::kGuiWaitMs);
    EXPECT_EQ(child("templateCard-code-review")->height(), 88);
    EXPECT_EQ(text("welcomeTitle"), "Özel Yerel Yapay Zekâ Stüdyosu");
}

TEST_F(LumoChatSideViewsTest, TemplatePopoverFollowsTheFlagBothWaysAndAppliesAChoice) {
    saveSettings();
    ASSERT_NE(show("Item { property alias popover: popover\n"
                   "LumoPromptTemplatesPopover { id: popover } }",
                   {600, 500}),
              nullptr);
    QObject* popover = root_->property("popover").value<QObject*>();
    ASSERT_NE(popover, nullptr);
    QSignalSpy applied(popover, SIGNAL(templateApplied()));
    EXPECT_FALSE(popover->property("visible").toBool());

    studio_->setTemplatePickerFocused(true);
    VEXA_TRY_VERIFY(popover->property("opened").toBool(), vexa_test::kGuiWaitMs);
    // Escape closes it and writes the flag back.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    VEXA_TRY_VERIFY(!popover->property("visible").toBool(), vexa_test::kGuiWaitMs);
    EXPECT_FALSE(studio_->isTemplatePickerFocused());

    studio_->setTemplatePickerFocused(true);
    VEXA_TRY_VERIFY(popover->property("opened").toBool(), vexa_test::kGuiWaitMs);
    studio_->chat()->setComposerText(std::string("hello"));
    click(child("templateRow-deep-summary"));
    const LumoPromptTemplate& summary = LumoPromptTemplate::starterTemplates()[1];
    EXPECT_EQ(studio_->chat()->composerText(), summary.userPromptPrefixEN + "hello");
    EXPECT_EQ(toast(), "Applied template: " + summary.titleEN);
    EXPECT_FALSE(studio_->isTemplatePickerFocused());
    EXPECT_EQ(applied.count(), 1);
    VEXA_TRY_VERIFY(!popover->property("visible").toBool(), vexa_test::kGuiWaitMs);
}

const QString kBanner = "LumoOfflineEndpointBanner {}";

TEST_F(LumoChatSideViewsTest, BannerNamesTheEndpointWithoutCredentialsInBothLanguages) {
    saveSettings([](LumoSettings& settings) {
        settings.selectedProvider = LumoProviderKind::openAICompatible;
        settings.setEndpoint("https://me:sk-secret@127.0.0.1:9/v1?api_key=sk-2",
                             LumoProviderKind::openAICompatible);
    });
    ASSERT_NE(show(kBanner, {900, 40}), nullptr);
    EXPECT_TRUE(root_->isVisible());
    EXPECT_EQ(text("offlinePill"), "Offline");
    EXPECT_EQ(text("offlineMessage"),
              "OpenAI API is not reachable at https://127.0.0.1:9/v1. Start your local server "
              "or pick another provider.");
    studio_->settings()->setLanguage("tr");
    EXPECT_EQ(text("offlinePill"), "Çevrimdışı");
    EXPECT_EQ(text("offlineMessage"),
              "OpenAI API (https://127.0.0.1:9/v1) erişilemiyor. Yerel sunucuyu başlatın veya "
              "model seçin.");
    EXPECT_EQ(text("offlineRetryButton"), "Dene");
    EXPECT_EQ(text("offlineModelsButton"), "Modeller");

    click(child("offlineModelsButton"));
    EXPECT_EQ(studio_->selectedTab(), LumoStudioTab::modelsAndMemory);
}

TEST_F(LumoChatSideViewsTest, RetryHidesTheBannerOnceTheRuntimeAnswers) {
    startRuntime(routes({{"GET /api/tags",
                          Json::array({Json{{"status", 500}},
                                       Json{{"body", {{"models", {{{"name", "llama3"}}}}}}}})}}),
                 [](LumoSettings& settings) { settings.selectedModel = "llama3"; });
    ASSERT_NE(show(kBanner, {900, 40}), nullptr);
    VEXA_TRY_VERIFY(requestsTo("/api/tags").size() == 1 && !studio_->models()->isRefreshingModels(),
                    vexa_test::kGuiWaitMs);
    EXPECT_TRUE(root_->isVisible());
    EXPECT_EQ(text("offlineMessage").left(38), "Ollama is not reachable at http://127.");

    click(child("offlineRetryButton"));
    VEXA_TRY_VERIFY(!root_->isVisible(), vexa_test::kGuiWaitMs);
    EXPECT_EQ(root_->implicitHeight(), 0);
    EXPECT_EQ(toast(), "Found 1 model(s) on Ollama");
}

// Where no desktop dialog serves, the export opens Qt's own save dialog in the window: it says
// Save, not Open, is drawn on the app's dark ground, and its icon-only up button has a name, in
// the language of the moment.
TEST_F(LumoChatSideViewsTest, ExportSaveDialogSaysSaveOnTheDarkGroundWithANamedUpButton) {
    struct Case {
        const char* language;
        QString accept;
        QString up;
    };
    const Case cases[] = {{"en", "Save", "Parent Folder"}, {"tr", "Kaydet", "Üst Klasör"}};
    QObject* slot = showExportSlot();
    ASSERT_NE(slot, nullptr);
    QQuickItem* scene = this->scene();
    for (const Case& want : cases) {
        SCOPED_TRACE(want.language);
        studio_->settings()->setLanguage(want.language);
        ASSERT_TRUE(QMetaObject::invokeMethod(slot, "start"));

        QQuickItem* popup = nullptr;
        VEXA_TRY_VERIFY((popup = findShown(scene, "fileDialogListView")) != nullptr,
                        vexa_test::kGuiWaitMs);
        while (popup->parentItem() != nullptr && !popup->parentItem()->inherits("QQuickOverlay"))
            popup = popup->parentItem();
        std::vector<QQuickItem*> items{popup};
        QStringList buttonTexts;
        QQuickItem* upButton = nullptr;
        for (std::size_t i = 0; i < items.size(); ++i) {
            QQuickItem* item = items[i];
            for (QQuickItem* child : item->childItems()) items.push_back(child);
            if (item->inherits("QQuickAbstractButton") && item->isVisible())
                buttonTexts << item->property("text").toString();
            if (const QVariant up = item->property("upButton"); up.isValid())
                upButton = up.value<QQuickItem*>();
        }
        EXPECT_TRUE(buttonTexts.contains(want.accept)) << buttonTexts.join("|").toStdString();
        EXPECT_FALSE(buttonTexts.contains("Open")) << buttonTexts.join("|").toStdString();

        const auto* palette = popup->property("palette").value<QObject*>();
        ASSERT_NE(palette, nullptr);
        EXPECT_LT(palette->property("window").value<QColor>().lightnessF(), 0.3);
        EXPECT_GT(palette->property("windowText").value<QColor>().lightnessF(), 0.8);
        EXPECT_LT(palette->property("base").value<QColor>().lightnessF(), 0.4);

        // A button is announced by its text; the end-to-end export reads it over AT-SPI.
        ASSERT_NE(upButton, nullptr);
        EXPECT_EQ(upButton->property("text").toString(), want.up);

        auto* dialog = slot->property("dialog").value<QObject*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "reject"));
        VEXA_TRY_VERIFY(findShown(scene, "fileDialogListView") == nullptr, vexa_test::kGuiWaitMs);
    }
}

// The save dialog's file name field is named by its label, and its Cancel and Save are the
// app's glass and primary buttons, which work from the keyboard: Tab from the field reaches
// them, Space on Cancel closes the dialog without a file and Space on Save writes it.
TEST_F(LumoChatSideViewsTest, ExportSaveDialogNamesItsFieldAndTakesTheAppsButtonsFromTheKeyboard) {
#if defined(__SANITIZE_ADDRESS__)
    // Qt 6.4's icon images (QQuickIconImage) leave the texture of an icon recoloured for a new
    // palette behind, which LeakSanitizer reports at exit; the end-to-end export test runs the
    // same dialog in the sanitized app.
    GTEST_SKIP() << "the dialog's icons leak inside Qt Quick under LeakSanitizer";
#endif
    struct Case {
        const char* language;
        QString field;
        QString cancel;
        QString save;
    };
    const Case cases[] = {{"en", "File name", "Cancel", "Save"},
                          {"tr", "Dosya adı", "İptal", "Kaydet"}};
    // Controls name themselves from their text once a screen reader is there.
    QAccessible::setActive(true);
    QObject* slot = showExportSlot();
    ASSERT_NE(slot, nullptr);
    QQuickItem* scene = this->scene();
    const auto accessible = [](QQuickItem* item) {
        return QAccessible::queryAccessibleInterface(item);
    };
    // Tab from the file name field until `target` has the keyboard; false when it never does.
    const auto tabTo = [&](QQuickItem* target) {
        QQuickItem* field = findShown(scene, "fileNameTextField");
        if (field == nullptr || !waitUntilSettled(field)) return false;
        click(field);
        for (int presses = 0; presses < 12 && !target->hasActiveFocus(); ++presses)
            QTest::keyClick(window_.get(), Qt::Key_Tab);
        return target->hasActiveFocus();
    };
    const auto openDialog = [&] {
        EXPECT_TRUE(QMetaObject::invokeMethod(slot, "start"));
        return QTest::qWaitFor([&] { return findShown(scene, "exportDialogSave") != nullptr; },
                               vexa_test::kGuiWaitMs);
    };
    const auto closed = [&] {
        return QTest::qWaitFor([&] { return findShown(scene, "fileDialogListView") == nullptr; },
                               vexa_test::kGuiWaitMs);
    };
    for (const Case& want : cases) {
        SCOPED_TRACE(want.language);
        studio_->settings()->setLanguage(want.language);
        ASSERT_TRUE(openDialog());
        QQuickItem* field = findShown(scene, "fileNameTextField");
        ASSERT_NE(field, nullptr);
        ASSERT_NE(accessible(field), nullptr);
        EXPECT_EQ(accessible(field)->role(), QAccessible::EditableText);
        EXPECT_EQ(accessible(field)->text(QAccessible::Name), want.field);

        QQuickItem* cancel = findShown(scene, "exportDialogCancel");
        QQuickItem* save = findShown(scene, "exportDialogSave");
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(QString(cancel->metaObject()->className()).startsWith("VexaGlassButton"))
            << cancel->metaObject()->className();
        EXPECT_TRUE(QString(save->metaObject()->className()).startsWith("VexaPrimaryButton"))
            << save->metaObject()->className();
        for (const auto& [button, name] : {std::pair{cancel, want.cancel}, {save, want.save}}) {
            ASSERT_NE(accessible(button), nullptr);
            EXPECT_EQ(accessible(button)->role(), QAccessible::Button);
            EXPECT_EQ(accessible(button)->text(QAccessible::Name), name);
        }
        // Only the app's buttons are drawn: Qt's own plain ones are gone.
        int drawnSaves = 0;
        std::vector<QQuickItem*> items{scene};
        for (std::size_t i = 0; i < items.size(); ++i) {
            for (QQuickItem* child : items[i]->childItems())
                if (child->isVisible()) items.push_back(child);
            if (items[i]->inherits("QQuickAbstractButton") &&
                items[i]->property("text").toString() == want.save)
                ++drawnSaves;
        }
        EXPECT_EQ(drawnSaves, 1);

        // Cancel from the keyboard: no file.
        const QString path = slot->property("dialog")
                                 .value<QObject*>()
                                 ->property("selectedFile")
                                 .toUrl()
                                 .toLocalFile();
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(tabTo(cancel));
        QTest::keyClick(window_.get(), Qt::Key_Space);
        ASSERT_TRUE(closed());
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();

        // Save from the keyboard: the conversation in the proposed file.
        ASSERT_TRUE(openDialog());
        save = findShown(scene, "exportDialogSave");
        ASSERT_TRUE(save->isEnabled());
        ASSERT_TRUE(tabTo(save));
        QTest::keyClick(window_.get(), Qt::Key_Space);
        ASSERT_TRUE(closed());
        VEXA_TRY_VERIFY(QFileInfo::exists(path), vexa_test::kGuiWaitMs);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith("# Trip plans\n"));
        ASSERT_TRUE(QFile::remove(path));
    }
}

}  // namespace
