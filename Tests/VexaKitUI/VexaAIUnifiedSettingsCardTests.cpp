// The unified AI settings card offscreen, in a host that keeps the configuration and the key:
// the model list over the catalog store, search and chips, pressing a row or a tile, the key
// field that holds only a mask, and rows that would move a saved key to another address.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "Support/VexaCatalogTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaDesignTestSupport.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/UI/VexaAIUnifiedSettingsUIState.hpp"
#include "VexaKit/UI/VexaKeyFieldMask.hpp"

namespace {

using namespace vexa_catalog_test;
using vexa_test::kGuiWaitMs;

// The host of the card: it keeps what the card hands it and hands it back in.
constexpr const char* kHost = R"(
Item {
    id: host
    width: 760
    height: 1500
    property string provider: "ollamaLocal"
    property string endpoint: "http://127.0.0.1:11434/api/chat"
    property string model: "llama3.2"
    property bool hasKey: false
    property string language: "en"
    property var savedKeys: []
    VexaAIUnifiedSettingsCard {
        objectName: "card"
        width: parent.width
        provider: host.provider
        endpointURL: host.endpoint
        model: host.model
        hasSavedAPIKey: host.hasKey
        offersClearAPIKey: true
        language: host.language
        creditsStore: testCreditsStore
        catalogStore: testCatalogStore
        onConfigEdited: (provider, endpointURL, model) => {
            host.provider = provider
            host.endpoint = endpointURL
            host.model = model
        }
        onSaveAPIKey: (key) => host.savedKeys = host.savedKeys.concat([key])
    }
}
)";

// Two providers with one model each, so a full list is the three pinned rows plus two. One base
// address is plain http and the other is https, which is what the saved-key test turns on. The
// https base also ends in a slash, to show that joining the chat path doesn't double it.
VexaAIModelCatalogDocument fixtureDocument() {
    Json plain = providerJSON("plain");
    plain["defaultBaseUrl"] = "http://api.plain.test/v1";
    Json other = providerJSON("other");
    other["defaultBaseUrl"] = "https://api.other.test/v1/";
    Json plainModel = modelJSON("plain/chat", "plain");
    plainModel["displayName"] = "Plain Chat";
    Json otherModel = modelJSON("other/chat", "other");
    otherModel["displayName"] = "Other Chat";
    return documentJSON({plain, other}, {plainModel, otherModel}, "fixture")
        .get<VexaAIModelCatalogDocument>();
}

// Tests act on the card through a real window and then look at two ends: the host's properties,
// which hold what the card reported, and the card's own state object, which holds rows, chips and
// the key input.
class VexaAIUnifiedSettingsCardTest : public vexa_test::QmlTest {
protected:
    // The order matters: the registry gets its scripted answer before the store is built over it,
    // and both stores are context properties before the QML loads, because the host's bindings
    // look them up by name. A failed ASSERT leaves only this function, so each test checks
    // HasFatalFailure() afterwards.
    void show(VexaAIModelCatalogDocument document) {
        registry_.scripted = VexaAIModelRegistry::Current{std::move(document), {}};
        store_ = std::make_unique<VexaAIModelCatalogStore>(registry_);
        engine_->rootContext()->setContextProperty("testCatalogStore", store_.get());
        engine_->rootContext()->setContextProperty("testCreditsStore", &credits_);
        root_ = load<QQuickItem>(kHost);
        ASSERT_NE(root_, nullptr);
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(760, 1500);
        // This sets the visual parent only; root_ still owns the item, which is why TearDown
        // unparents it before the window goes.
        root_->setParentItem(window_->contentItem());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        state_ = child("card")->property("uiState").value<VexaAIUnifiedSettingsUIState*>();
        ASSERT_NE(state_, nullptr);
        // The card's appearance reloads a stale account, then refreshes the catalog once, with
        // discovery.
        VEXA_TRY_COMPARE(registry_.discoveries.load(), 1, kGuiWaitMs);
        // The discovery count can reach 1 while the refresh is still running, so rows and counts
        // are read only once the sync has ended.
        VEXA_TRY_VERIFY(!store_->isSyncing(), kGuiWaitMs);
    }

    // Takes things down from the user to the used: the item leaves the window, then window, item
    // and engine go, and the catalog store last, since QML bindings refer to it until then. The
    // null check covers a load that failed.
    void TearDown() override {
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        engine_.reset();
        store_.reset();
    }

    // Reports a missing item by name but still returns null, since EXPECT doesn't leave the
    // function; click() therefore asserts on the result.
    QQuickItem* child(const QString& name) const {
        QQuickItem* found = vexa_test::findItem(window_->contentItem(), name);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }
    QString host(const char* name) const { return root_->property(name).toString(); }
    void click(const QString& name) {
        QQuickItem* item = child(name);
        ASSERT_NE(item, nullptr);
        // Finding an item doesn't mean it is shown: hidden items stay in the tree, and a press
        // aimed at one would prove nothing.
        ASSERT_TRUE(item->isVisible()) << name.toStdString();
        vexa_test::clickCentre(window_.get(), item);
    }
    // Scrolls the list to the row first, as a user would, then presses it.
    void clickRow(const QString& id) {
        // Looks the id up among the rows that pass the current search and chip, so a row that is
        // filtered out fails here with its id rather than later as a missing item.
        int index = -1;
        for (int row = 0; row < state_->rows()->count(); ++row) {
            if (state_->rows()->get(row).value<VexaAIModelRowViewItem>().id == id) index = row;
        }
        ASSERT_GE(index, 0) << id.toStdString();
        QQuickItem* list = child("aiCatalogList");
        vexa_test::scrollListTo(list, index);
        // A list view creates items only for rows in or near its visible part, so the row's item
        // may appear some time after the scroll.
        VEXA_TRY_VERIFY(vexa_test::findItem(list, "modelRow-" + id) != nullptr, kGuiWaitMs);
        click("modelRow-" + id);
    }
    // Key events go to the item with focus, so the field is pressed and its focus awaited before
    // the first key. Text has to be Latin-1: toLatin1() turns other characters into 0.
    void type(const QString& field, const QString& text) {
        click(field);
        VEXA_TRY_VERIFY(child(field)->hasActiveFocus(), kGuiWaitMs);
        // A Quick window takes the keys one by one.
        for (const QChar c : text) QTest::keyClick(window_.get(), c.toLatin1());
    }

    // Members are built from top to bottom and destroyed in reverse, so each directory exists
    // before the object that is given its path and outlives it. The same holds for the account
    // manager and the store over it.
    vexa_test::TemporaryDirectory cache_;
    // Nobody signed in, and no gateway to reach.
    vexa_test::TemporaryDirectory account_;
    VexaCreditsAccountManager accountManager_{account_.path(), std::nullopt, "http://127.0.0.1:9"};
    VexaCreditsAccountStore credits_{accountManager_};
    ScriptedDiscoveryRegistry registry_{cache_.path(), "http://127.0.0.1:9/none.json"};
    // Built in show() rather than here, because each test first chooses the document and the
    // installed models the registry will answer with.
    std::unique_ptr<VexaAIModelCatalogStore> store_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
    // Not owned: it is read from the card's uiState property, so it must not be used once TearDown
    // has run.
    VexaAIUnifiedSettingsUIState* state_ = nullptr;
};

TEST_F(VexaAIUnifiedSettingsCardTest, AnEmptyCatalogListsThePinnedRowsAndAPressConfiguresTheHost) {
    // The document names no provider and no model, so the three rows counted below can't have come
    // from it.
    VexaAIModelCatalogDocument empty;
    empty.catalogVersion = "empty";
    show(empty);
    if (HasFatalFailure()) return;

    EXPECT_EQ(state_->rows()->count(), 3);
    EXPECT_EQ(child("aiCatalogSubtitle")->property("text").toString(),
              "empty · 3 models · 0 local installed");
    EXPECT_FALSE(child("aiCatalogEmpty")->isVisible());

    // The row's id carries a provider prefix, while the host must receive the bare model name:
    // trelvin/trelvin-agent-pro arrives as trelvin-agent-pro.
    clickRow("trelvin/trelvin-agent-pro");
    VEXA_TRY_COMPARE(host("provider"), QString("trelvinCredits"), kGuiWaitMs);
    EXPECT_EQ(host("model"), "trelvin-agent-pro");
    // The expected address is built from the gateway the manager resolves at run time, so the test
    // doesn't depend on which one that is.
    EXPECT_EQ(host("endpoint").toStdString(),
              VexaCreditsAccountManager::resolvedGatewayURL() + "/v1/ai/chat/completions");
    // Handed back in, the configuration marks the row and the tile.
    VEXA_TRY_VERIFY(state_->rows()->get(1).value<VexaAIModelRowViewItem>().isSelected, kGuiWaitMs);
    EXPECT_TRUE(state_->providerTiles()->get(2).value<VexaAIProviderTileItem>().isSelected);
    EXPECT_EQ(child("aiManualModel")->property("text").toString(), "trelvin-agent-pro");
}

TEST_F(VexaAIUnifiedSettingsCardTest, SearchAndChipsNarrowTheListAndTheClearButtonRestoresIt) {
    show(fixtureDocument());
    if (HasFatalFailure()) return;
    ASSERT_EQ(state_->rows()->count(), 5);

    // No row contains this text, so the list gives way to the empty message.
    type("aiCatalogSearch", "zzzz");
    VEXA_TRY_VERIFY(child("aiCatalogEmpty")->isVisible(), kGuiWaitMs);
    EXPECT_EQ(child("aiCatalogEmpty")->property("text").toString(), "No models match this filter.");
    EXPECT_FALSE(child("aiCatalogList")->isVisible());
    // The counts stay those of every row.
    EXPECT_EQ(child("aiCatalogSubtitle")->property("text").toString(),
              "fixture · 5 models · 0 local installed");

    click("aiCatalogSearchClear");
    VEXA_TRY_COMPARE(state_->rows()->count(), 5, kGuiWaitMs);
    EXPECT_EQ(state_->searchQuery(), "");
    EXPECT_FALSE(child("aiCatalogSearchClear")->isVisible());

    // The scripted registry reports no installed models here, so this chip leaves nothing to list.
    click("filterChip-installed");
    VEXA_TRY_VERIFY(child("aiCatalogEmpty")->isVisible(), kGuiWaitMs);
    // Choosing a chip replaces the one before. If both applied together the list would stay empty,
    // as no row is installed; instead the three pinned rows show.
    click("filterChip-trelvin");
    VEXA_TRY_COMPARE(state_->rows()->count(), 3, kGuiWaitMs);
}

TEST_F(VexaAIUnifiedSettingsCardTest, TheKeyGoesToTheHostTrimmedAndTheFieldOnlyHoldsItsMask) {
    show(fixtureDocument());
    if (HasFatalFailure()) return;

    click("aiProviderTile-openAI");
    VEXA_TRY_COMPARE(host("provider"), QString("openAI"), kGuiWaitMs);
    EXPECT_EQ(host("endpoint"), "https://api.openai.com/v1/chat/completions");
    EXPECT_EQ(host("model"), "gpt-4o-mini");
    EXPECT_EQ(state_->selectedCategory(), "cloud");

    // Blanks on both sides separate the two steps: the input keeps the text as typed, and only
    // saving trims it.
    const QString typed = "  sk-test  ";
    type("aiKeyField", typed);
    VEXA_TRY_COMPARE(state_->apiKeyInput(), typed, kGuiWaitMs);
    // Assistive tools read the field through this interface, so the value given here has to be the
    // mask too, not the typed key.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(child("aiKeyField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(QAccessible::Value), keyFieldMask(typed));

    click("aiSaveKey");
    // The host appends every key it is handed to a list that starts empty, so comparing the whole
    // list also shows that one press saves exactly once.
    VEXA_TRY_COMPARE(root_->property("savedKeys").toStringList(), QStringList{"sk-test"},
                     kGuiWaitMs);
    EXPECT_EQ(state_->apiKeyInput(), "");
    EXPECT_EQ(child("aiKeyFeedback")->property("text").toString(), "API key saved.");

    // A tile press, even of the provider in use, removes the feedback line.
    click("aiProviderTile-openAI");
    VEXA_TRY_VERIFY(!child("aiKeyFeedback")->isVisible(), kGuiWaitMs);
}

// Covers the three outcomes of pressing a row: refused when a saved key would travel over plain
// http, held back for a question when it would go to a new https host, and applied at once when no
// key is saved.
TEST_F(VexaAIUnifiedSettingsCardTest, ARowNeverSendsTheSavedKeyInTheClearAndAsksBeforeANewOrigin) {
    show(fixtureDocument());
    if (HasFatalFailure()) return;
    root_->setProperty("hasKey", true);
    // The tile moves the endpoint from the local address to OpenAI without a question although a
    // key is saved; the prompts below come from rows.
    click("aiProviderTile-openAI");
    VEXA_TRY_COMPARE(host("provider"), QString("openAI"), kGuiWaitMs);

    clickRow("plain/chat");
    VEXA_TRY_VERIFY(child("aiEndpointPrompt")->isVisible(), kGuiWaitMs);
    EXPECT_TRUE(state_->endpointNotice().startsWith("Not switched: api.plain.test"));
    // A refusal offers no confirm button, so the user can't agree to send the key over http. The
    // host's endpoint stays as it was.
    EXPECT_FALSE(child("aiEndpointPromptConfirm")->isVisible());
    EXPECT_EQ(host("endpoint"), "https://api.openai.com/v1/chat/completions");

    // Pressed while the refusal is still showing: the same prompt now turns into a question that
    // can be confirmed.
    clickRow("other/chat");
    VEXA_TRY_VERIFY(child("aiEndpointPromptConfirm")->isVisible(), kGuiWaitMs);
    EXPECT_EQ(state_->pendingQuestion(),
              "Your saved API key will be sent to api.other.test. Switch to this model?");
    // Until the question is confirmed the host has received nothing, so the old model is still
    // set.
    EXPECT_EQ(host("model"), "gpt-4o-mini");
    click("aiEndpointPromptConfirm");
    VEXA_TRY_COMPARE(host("endpoint"), QString("https://api.other.test/v1/chat/completions"),
                     kGuiWaitMs);
    EXPECT_EQ(host("model"), "other/chat-api");
    EXPECT_FALSE(child("aiEndpointPrompt")->isVisible());

    // Without a saved key nothing is at stake: the row applies at once.
    root_->setProperty("hasKey", false);
    clickRow("plain/chat");
    VEXA_TRY_COMPARE(host("endpoint"), QString("http://api.plain.test/v1/chat/completions"),
                     kGuiWaitMs);
}

TEST_F(VexaAIUnifiedSettingsCardTest, AFixedLanguageWordsTheWholeCardAndAReRenderKeepsItsState) {
    show(fixtureDocument());
    if (HasFatalFailure()) return;
    // Matches the two fixture models, Plain Chat and Other Chat, and none of the pinned rows, so 5
    // rows become 2.
    type("aiCatalogSearch", "chat");
    VEXA_TRY_COMPARE(state_->rows()->count(), 2, kGuiWaitMs);

    // Changes the language on a card that is already showing, so titles, chips and tiles all have
    // to be worded again without a reload.
    root_->setProperty("language", "tr");
    VEXA_TRY_COMPARE(child("aiCatalogTitle")->property("text").toString(),
                     QString("Trelvin AI Model Kataloğu"), kGuiWaitMs);
    EXPECT_EQ(state_->filterChips()->get(0).value<VexaAIFilterChipItem>().title, "Tümü");
    EXPECT_EQ(state_->providerTiles()->get(0).value<VexaAIProviderTileItem>().title,
              "Yerel Ollama");
    // The host hands in another configuration: search and chip stay.
    root_->setProperty("model", "other/chat-api");
    VEXA_TRY_VERIFY(state_->rows()->get(0).value<VexaAIModelRowViewItem>().isSelected, kGuiWaitMs);
    EXPECT_EQ(state_->searchQuery(), "chat");
    EXPECT_EQ(state_->rows()->count(), 2);
}

TEST_F(VexaAIUnifiedSettingsCardTest, TheOllamaTilePointsAtInstalledModelsOnceAnyWereFound) {
    // Set before show(), as discovery runs while the card appears. One model belongs to each local
    // provider, which brings the total to 5 + 2 = 7.
    registry_.installed = {{"ollama/qwen3:8b", "ollama", "qwen3:8b", "qwen3:8b", 5, std::nullopt},
                           {"lmstudio/phi", "lmstudio", "phi", "phi", std::nullopt, std::nullopt}};
    show(fixtureDocument());
    if (HasFatalFailure()) return;
    EXPECT_EQ(child("aiCatalogSubtitle")->property("text").toString(),
              "fixture · 7 models · 2 local installed");

    click("aiProviderTile-openAI");
    VEXA_TRY_COMPARE(state_->selectedCategory(), QString("cloud"), kGuiWaitMs);
    click("aiProviderTile-ollamaLocal");
    // With installed models found, the tile leads to the installed chip. The host still gets the
    // default llama3.2, which is not one of the two found.
    VEXA_TRY_COMPARE(state_->selectedCategory(), QString("installed"), kGuiWaitMs);
    EXPECT_EQ(host("model"), "llama3.2");
    EXPECT_EQ(state_->rows()->count(), 2);

    // Clearing asks the host and drops a half-typed key; a blank key is never saved.
    QSignalSpy clears(state_, &VexaAIUnifiedSettingsUIState::clearAPIKeyRequested);
    QSignalSpy saves(state_, &VexaAIUnifiedSettingsUIState::saveAPIKeyRequested);
    // Blanks and a line break only: trimming leaves nothing, so no save is requested, but the text
    // stays in the input for clearAPIKey() to drop.
    state_->setAPIKeyInput(" \n ");
    state_->saveAPIKey();
    EXPECT_EQ(saves.count(), 0);
    state_->clearAPIKey();
    EXPECT_EQ(clears.count(), 1);
    EXPECT_EQ(state_->apiKeyInput(), "");
    EXPECT_EQ(state_->apiKeyFeedback(), "API key removed.");
}

}  // namespace
