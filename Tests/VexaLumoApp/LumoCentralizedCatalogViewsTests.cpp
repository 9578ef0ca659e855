// The providers tab's model catalog card with the real view model on a temporary data folder,
// offscreen, over a catalog store that syncs from the scripted catalog server: the sync toast,
// search and filters, a click that makes a row active, and rows that would move the stored key.
#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "Support/LumoStudioTestAccess.hpp"
#include "Support/VexaCatalogTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/UI/VexaAIUnifiedSettingsItems.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioModels.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"
#include "VexaLumoApp/Views/Settings/LumoCentralizedCatalog.hpp"

namespace {

using namespace vexa_catalog_test;
using vexa_test::kGuiWaitMs;

Json catalogModel(const std::string& id, const std::string& providerId,
                  const std::string& deployment = "cloud") {
    Json model = modelJSON(id, providerId);
    model["deployment"] = deployment;
    model["displayName"] = "Model " + id;
    return model;
}

Json provider(const std::string& id, const std::string& base) {
    Json spec = providerJSON(id);
    spec["defaultBaseUrl"] = base;
    return spec;
}

std::string body(const std::vector<Json>& models, const std::string& version) {
    return documentJSON({provider("plain", "http://api.plain.test/v1"),
                         provider("other", "https://api.other.test/v1")},
                        models, version)
        .dump();
}

class LumoCentralizedCatalogViewTest : public vexa_test::QmlTest {
protected:
    void TearDown() override {
        if (studio_ && savesKey_)
            LumoStudioTestAccess::store(*studio_).secrets().deleteAPIKey(
                LumoProviderKind::openAICompatible);
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        engine_.reset();
        store_.reset();
        studio_.reset();
    }

    // The card over a catalog server playing `answers`; returns once the card's first refresh
    // (not forced, with discovery) has ended.
    void show(const Json& answers) {
        server_ = catalogServer(answers);
        registry_ =
            std::make_unique<ScriptedDiscoveryRegistry>(cache_.path(), catalogURL(*server_));
        store_ = std::make_unique<VexaAIModelCatalogStore>(*registry_);
        VexaQmlSingleton<VexaAIModelCatalogStore>::provide(store_.get());
        studio_ = std::make_unique<LumoStudioViewModel>(LumoStudioViewModel::Environment{
            .dataFolder = data_.path() / "VexaLumo", .telemetryBus = bus_, .logger = &logger_});
        ASSERT_TRUE(QTest::qWaitFor([&] { return LumoStudioTestAccess::isDataLoaded(*studio_); },
                                    kGuiWaitMs));
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());

        root_ = load<QQuickItem>("import VexaLumo\nLumoCentralizedCatalogCard { width: 760 }");
        ASSERT_NE(root_, nullptr);
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(760, 900);
        root_->setParentItem(window_->contentItem());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        catalog_ = root_->findChild<LumoCentralizedCatalog*>();
        ASSERT_NE(catalog_, nullptr);
        VEXA_TRY_COMPARE(registry_->discoveries.load(), 1, kGuiWaitMs);
        VEXA_TRY_VERIFY(!store_->isSyncing(), kGuiWaitMs);
    }

    QQuickItem* child(const QString& name) const {
        QQuickItem* found = vexa_test::findItem(window_->contentItem(), name);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }
    QString text(const QString& name) const { return child(name)->property("text").toString(); }
    QString toast() const { return studio_->toastMessageValue().toString(); }
    void click(const QString& name) {
        QQuickItem* item = child(name);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << name.toStdString();
        vexa_test::clickCentre(window_.get(), item);
    }
    void clickRow(const QString& id) {
        int index = -1;
        for (int row = 0; row < catalog_->rows()->count(); ++row) {
            if (catalog_->rows()->get(row).value<VexaAIModelRowViewItem>().id == id) index = row;
        }
        ASSERT_GE(index, 0) << id.toStdString();
        vexa_test::scrollListTo(child("catalogCardList"), index);
        click("catalogRow-" + id);
    }
    void type(const QString& text) {
        click("searchFieldText");
        VEXA_TRY_VERIFY(child("searchFieldText")->hasActiveFocus(), kGuiWaitMs);
        // A Quick window takes the keys one by one.
        for (const QChar c : text) QTest::keyClick(window_.get(), c.toLatin1());
    }

    vexa_test::TemporaryDirectory data_;
    vexa_test::TemporaryDirectory cache_;
    VexaSuiteTelemetryBus bus_{data_.path() / "SuiteTelemetry"};
    VexaAppLogger logger_{"VexaLumo", data_.path() / "logs", 1 << 20, 1, nullptr};
    std::unique_ptr<vexa_test::FakePeer> server_;
    std::unique_ptr<ScriptedDiscoveryRegistry> registry_;
    std::unique_ptr<VexaAIModelCatalogStore> store_;
    std::unique_ptr<LumoStudioViewModel> studio_;
    bool savesKey_ = false;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
    LumoCentralizedCatalog* catalog_ = nullptr;
};

TEST_F(LumoCentralizedCatalogViewTest, SyncShowsTheCountOnlyWhenTheCatalogAddressAnswered) {
    show(Json::array(
        {{{"body", body({catalogModel("a", "acme"), catalogModel("b", "acme")}, "first")},
          {"etag", "\"1\""}},
         {{"body",
           body({catalogModel("a", "acme"), catalogModel("b", "acme"), catalogModel("c", "acme")},
                "second")},
          {"etag", "\"2\""}},
         {{"status", 500}, {"body", "down"}}}));
    if (HasFatalFailure()) return;
    EXPECT_EQ(text("catalogSubtitle"), "first · 5 models · 0 local installed");
    EXPECT_EQ(toast(), "");

    click("catalogSyncButton");
    VEXA_TRY_COMPARE(toast(), QString("Synced centralized AI model catalog (3 models)"),
                     kGuiWaitMs);
    EXPECT_FALSE(studio_->toastIsError());
    EXPECT_EQ(catalog_->rows()->count(), 6);
    EXPECT_EQ(text("catalogSubtitle"), "second · 6 models · 0 local installed");

    // The address fails: the catalog shown stays, and saying it was synced would be untrue.
    VEXA_TRY_VERIFY(child("catalogSyncButton")->isEnabled(), kGuiWaitMs);
    click("catalogSyncButton");
    VEXA_TRY_VERIFY(studio_->toastIsError(), kGuiWaitMs);
    EXPECT_EQ(toast(), "Could not reach the AI model catalog; the catalog shown was kept.");
    EXPECT_EQ(catalog_->rows()->count(), 6);
    EXPECT_EQ(server_->requests().size(), 3u);
    // Logged too, with the address tried; the syncs that answered are not.
    std::vector<std::string> logged;
    for (const VexaLogEntry& entry : logger_.recentEntries(50, VexaLogLevel::debug)) {
        if (entry.category == "models")
            logged.push_back(std::string(label(entry.level)) + " " + entry.message);
    }
    EXPECT_EQ(logged, std::vector<std::string>{"ERROR Could not reach the AI model catalog at " +
                                               catalogURL(*server_) +
                                               " (HTTP 500); the catalog shown was kept"});
}

TEST_F(LumoCentralizedCatalogViewTest, SearchWithoutAMatchShowsTheEmptyTextAndFiltersNarrow) {
    show(Json::array(
        {{{"body",
           body({catalogModel("a", "acme"), catalogModel("o", "ollama", "local")}, "v1")}}}));
    if (HasFatalFailure()) return;
    ASSERT_EQ(catalog_->rows()->count(), 5);

    type("zzzz");
    VEXA_TRY_VERIFY(child("catalogCardEmpty")->isVisible(), kGuiWaitMs);
    EXPECT_EQ(text("catalogCardEmpty"), "No catalog models match this filter.");
    EXPECT_FALSE(child("catalogCardList")->isVisible());
    EXPECT_EQ(text("catalogSubtitle"), "v1 · 5 models · 0 local installed");

    click("searchFieldClear");
    VEXA_TRY_COMPARE(catalog_->rows()->count(), 5, kGuiWaitMs);
    click("filterChip-local");
    VEXA_TRY_COMPARE(catalog_->rows()->count(), 1, kGuiWaitMs);
    click("filterChip-cloud");
    VEXA_TRY_COMPARE(catalog_->rows()->count(), 4, kGuiWaitMs);
}

TEST_F(LumoCentralizedCatalogViewTest, AClickMakesTheRowsProviderAndModelActive) {
    Json local = catalogModel("ollama/qwen", "ollama", "local");
    local["localSpecs"] = {{"ollamaTag", "qwen3:8b"}};
    show(Json::array({{{"body", body({local}, "v1")}}}));
    if (HasFatalFailure()) return;

    clickRow("trelvin/trelvin-agent-pro");
    VEXA_TRY_COMPARE(studio_->settingsRecord().selectedModel, std::string("trelvin-agent-pro"),
                     kGuiWaitMs);
    EXPECT_EQ(studio_->settingsRecord().selectedProvider, LumoProviderKind::trelvinCredits);
    EXPECT_EQ(toast().toStdString(),
              "Active: " + std::string(shortName(LumoProviderKind::trelvinCredits)) +
                  " · trelvin-agent-pro");
    VEXA_TRY_VERIFY(catalog_->rows()->get(1).value<VexaAIModelRowViewItem>().isSelected,
                    kGuiWaitMs);

    clickRow("ollama/qwen");
    VEXA_TRY_COMPARE(studio_->settingsRecord().selectedModel, std::string("qwen3:8b"), kGuiWaitMs);
    EXPECT_EQ(studio_->settingsRecord().selectedProvider, LumoProviderKind::ollama);
    EXPECT_FALSE(catalog_->rows()->get(1).value<VexaAIModelRowViewItem>().isSelected);
}

TEST_F(LumoCentralizedCatalogViewTest, TheStoredKeyNeverGoesInTheClearAndANewOriginIsAskedFirst) {
    show(Json::array(
        {{{"body",
           body({catalogModel("plain/m", "plain"), catalogModel("other/m", "other")}, "v1")}}}));
    if (HasFatalFailure()) return;
    savesKey_ = true;
    LumoStudioTestAccess::store(*studio_).secrets().saveAPIKey("sk-catalog-test",
                                                               LumoProviderKind::openAICompatible);
    const LumoSettings before = studio_->settingsRecord();

    clickRow("plain/m");
    VEXA_TRY_VERIFY(studio_->toastIsError(), kGuiWaitMs);
    EXPECT_TRUE(toast().startsWith("Not switched: api.plain.test")) << toast().toStdString();
    EXPECT_EQ(studio_->settingsRecord().selectedProvider, before.selectedProvider);
    EXPECT_EQ(studio_->settingsRecord().endpoint(LumoProviderKind::openAICompatible),
              before.endpoint(LumoProviderKind::openAICompatible));

    clickRow("other/m");
    VEXA_TRY_VERIFY(child("aiEndpointPromptConfirm")->isVisible(), kGuiWaitMs);
    EXPECT_EQ(text("aiEndpointPromptText"),
              "Your saved API key will be sent to api.other.test. Switch to this model?");
    EXPECT_EQ(studio_->settingsRecord().selectedModel, before.selectedModel);
    click("aiEndpointPromptCancel");
    VEXA_TRY_VERIFY(!child("aiEndpointPrompt")->isVisible(), kGuiWaitMs);
    EXPECT_EQ(studio_->settingsRecord().selectedModel, before.selectedModel);

    clickRow("other/m");
    VEXA_TRY_VERIFY(child("aiEndpointPromptConfirm")->isVisible(), kGuiWaitMs);
    click("aiEndpointPromptConfirm");
    VEXA_TRY_COMPARE(studio_->settingsRecord().selectedModel, std::string("other/m-api"),
                     kGuiWaitMs);
    EXPECT_EQ(studio_->settingsRecord().selectedProvider, LumoProviderKind::openAICompatible);
    EXPECT_EQ(studio_->settingsRecord().endpoint(LumoProviderKind::openAICompatible),
              "https://api.other.test/v1");
}

}  // namespace
