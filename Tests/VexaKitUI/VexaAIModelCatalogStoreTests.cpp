/*
 * These tests drive a Qt store that shows a catalog of AI models and refreshes it in the
 * background. The store asks a registry for the cached and the served catalog, and on request for
 * locally installed models, then publishes the results through signals and row models. A refresh
 * returns at once, so each test has to run the event loop before it looks at the outcome. Local
 * scripted servers supply the replies in order, and a registry with scripted discovery counts how
 * often it is asked.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Support/VexaCatalogTestSupport.hpp"
#include "Support/VexaQtTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/Cloud/VexaAIModelRegistry.hpp"

namespace {

using namespace vexa_catalog_test;
using vexa_test::TemporaryDirectory;

// Derives the identifiers from one name: "llama3.2" becomes "ollama/llama3.2" with the display
// name "llama3.2 (Ollama)".
VexaAIDiscoveredLocalModel installedModel(const std::string& name) {
    return {"ollama/" + name, "ollama", name, name + " (Ollama)", 42, std::nullopt};
}

class VexaAIModelCatalogStoreTest : public testing::Test {
protected:
    // The event loop and queued signals need an application object, so it has to exist before the
    // first store is used.
    static void SetUpTestSuite() { vexa_test::ensureCoreApplication(); }

    // Runs the event loop until the refresh in progress has published its last step.
    static void waitForRefresh(const VexaAIModelCatalogStore& store) {
        // A failed assertion here leaves only this helper; the calling test goes on and reports
        // its own mismatches as well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !store.isSyncing(); }, 15000));
    }

    // Belongs to the fixture and so outlives the registry and store that each test creates as
    // locals. In the tests the registry is declared first, which makes the store go away before
    // the registry it was given.
    TemporaryDirectory cache_;
};

TEST_F(VexaAIModelCatalogStoreTest, NewStoreShowsTheDefaultCatalogBeforeAnyRefresh) {
    VexaAIModelRegistry registry(cache_.path(), "http://127.0.0.1:9/none.json");
    VexaAIModelCatalogStore store(registry);

    EXPECT_EQ(store.document(), VexaAIModelRegistry::loadBundledFallback());
    VexaAIModelSyncMeta want;
    // Before any refresh the record names the default address, even though the registry was given
    // another one.
    want.sourceUrl = std::string(VexaAIModelRegistry::defaultCatalogURL);
    want.origin = VexaAICatalogOrigin::bundled;
    EXPECT_EQ(store.meta().record(), want);
    EXPECT_TRUE(store.discoveredLocalModels().empty());
    EXPECT_FALSE(store.isSyncing());
    // Showing the default catalog must not write a cache file.
    EXPECT_FALSE(std::filesystem::exists(cache_.path() / "models.json"));
    // QML reads the same records.
    EXPECT_EQ(store.meta().origin(), "bundled");
    EXPECT_EQ(store.documentItem().catalogVersion().toStdString(), store.document().catalogVersion);
    // Asserted rather than expected, because the next check reads row 0.
    ASSERT_EQ(store.modelRows()->count(), static_cast<int>(store.document().models.size()));
    EXPECT_EQ(store.modelRows()->get(0).value<VexaCatalogModelItem>().record(),
              store.document().models.front());
    EXPECT_EQ(store.providerRows()->count(), static_cast<int>(store.document().providers.size()));
}

TEST_F(VexaAIModelCatalogStoreTest,
       RefreshWithoutCacheOrNetworkKeepsTheDefaultUnderTheResolvedAddress) {
    const std::string unreachable = "http://127.0.0.1:9/models.json";
    VexaAIModelRegistry registry(cache_.path(), unreachable);
    VexaAIModelCatalogStore store(registry);
    QSignalSpy syncing(&store, &VexaAIModelCatalogStore::isSyncingChanged);

    store.refresh();
    // The flag is already set when refresh returns, so a caller can show progress without waiting
    // for the event loop.
    EXPECT_TRUE(store.isSyncing());
    waitForRefresh(store);

    EXPECT_EQ(store.document(), VexaAIModelRegistry::loadBundledFallback());
    // A failed refresh still records the address it tried, while the origin stays bundled because
    // the content didn't change.
    EXPECT_EQ(store.meta().record().sourceUrl, unreachable);
    EXPECT_EQ(store.meta().record().origin, VexaAICatalogOrigin::bundled);
    // One change to true and one back to false; intermediate steps must not make the flag flicker.
    EXPECT_EQ(syncing.count(), 2);
}

TEST_F(VexaAIModelCatalogStoreTest, RefreshDuringASyncIsDroppedAndSyncingEndsFalse) {
    const std::string body = catalogBody("served-1");
    // The delay of one second keeps the first refresh running while the second is asked for.
    const auto server =
        catalogServer(Json::array({{{"body", body}, {"etag", "\"s1\""}, {"delay_ms", 1000}}}));
    ScriptedDiscoveryRegistry registry(cache_.path(), catalogURL(*server));
    registry.installed = {installedModel("llama3.2")};
    VexaAIModelCatalogStore store(registry);

    store.refresh(false, false);
    ASSERT_TRUE(store.isSyncing());
    // Asks for more than the running refresh does; still dropped, not queued.
    store.refresh(true, true);
    waitForRefresh(store);
    // A refresh that had been queued by mistake would start after the first one ended, so the loop
    // runs a little longer before requests are counted.
    QTest::qWait(200);

    EXPECT_FALSE(store.isSyncing());
    EXPECT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(registry.discoveries.load(), 0);
    EXPECT_TRUE(store.discoveredLocalModels().empty());
    EXPECT_EQ(store.document().catalogVersion, "served-1");
    EXPECT_EQ(store.meta().record().origin, VexaAICatalogOrigin::remote);
}

TEST_F(VexaAIModelCatalogStoreTest, ForcedRefreshWithoutDiscoveryKeepsTheInstalledModels) {
    const auto server =
        catalogServer(Json::array({{{"body", catalogBody("first")}, {"etag", "\"a\""}},
                                   {{"body", catalogBody("second")}, {"etag", "\"b\""}}}));
    ScriptedDiscoveryRegistry registry(cache_.path(), catalogURL(*server));
    registry.installed = {installedModel("llama3.2"), installedModel("qwen3:8b")};
    VexaAIModelCatalogStore store(registry);

    store.refresh(false, true);
    waitForRefresh(store);
    EXPECT_EQ(store.document().catalogVersion, "first");
    EXPECT_EQ(store.discoveredLocalModels(),
              vexa_qt::items<VexaDiscoveredModelItem>(registry.installed));
    EXPECT_EQ(store.discoveredLocalModels().at(1).displayName(), "qwen3:8b (Ollama)");

    // The list is emptied before a refresh without discovery. If the store asked again, its two
    // models would vanish, so their survival shows that the earlier result is kept.
    registry.installed.clear();
    store.refresh(true, false);
    waitForRefresh(store);
    EXPECT_EQ(store.document().catalogVersion, "second");
    EXPECT_EQ(store.discoveredLocalModels().size(), 2);
    EXPECT_EQ(registry.discoveries.load(), 1);
    EXPECT_EQ(registry.lastOllamaURL, "http://127.0.0.1:11434");
    EXPECT_EQ(registry.lastLMStudioURL, "http://127.0.0.1:1234/v1");

    // With nothing installed any more, a refresh with discovery replaces the earlier list.
    store.refresh(false, true);
    waitForRefresh(store);
    EXPECT_TRUE(store.discoveredLocalModels().empty());
    EXPECT_EQ(server->requests().size(), 2u);
}

TEST_F(VexaAIModelCatalogStoreTest, OneRefreshPublishesTheCachedThenTheSyncedCatalog) {
    const auto server =
        catalogServer(Json::array({{{"body", catalogBody("synced")}, {"etag", "\"n\""}}}));
    // The cache is filled before the refresh, which lets the store show something while the server
    // is still being asked.
    vexa_test::writeFile(cache_.path() / "models.json", catalogBody("cached"));
    VexaAIModelRegistry registry(cache_.path(), catalogURL(*server));
    VexaAIModelCatalogStore store(registry);
    std::vector<std::string> shown;
    QObject::connect(&store, &VexaAIModelCatalogStore::documentChanged,
                     [&] { shown.push_back(store.document().catalogVersion); });

    store.refresh();
    waitForRefresh(store);

    // Comparing the whole list also rules out an extra change signal or a reversed order.
    EXPECT_EQ(shown, (std::vector<std::string>{"cached", "synced"}));
    EXPECT_EQ(store.meta().record().catalogVersion, "synced");
}

TEST_F(VexaAIModelCatalogStoreTest, EachRefreshEndsSayingWhetherTheCatalogAddressAnswered) {
    // Three replies serve four steps, because the step that isn't due sends no request. Each later
    // step thus meets its intended reply: the error for the first forced one, the second catalog
    // for the last.
    const auto server = catalogServer(
        Json::array({{{"body", catalogBody("first")}, {"etag", "\"a\""}},
                     {{"status", 500}, {"body", "down"}},
                     {{"body", documentJSON({providerJSON("acme")},
                                            {modelJSON("m1"), modelJSON("m2")}, "second")
                                   .dump()},
                      {"etag", "\"b\""}}}));
    VexaAIModelRegistry registry(cache_.path(), catalogURL(*server));
    VexaAIModelCatalogStore store(registry);
    QSignalSpy finished(&store, &VexaAIModelCatalogStore::refreshFinished);
    // Attached before the first refresh, so it watches every change of the rows from the default
    // catalog onwards.
    QSignalSpy resets(store.modelRows(), &QAbstractItemModel::modelReset);

    struct Step {
        std::string_view name;
        bool force;
        bool wantChecked;
    };
    const Step steps[] = {
        {"first sync", false, true},
        {"not due yet", false, false},
        {"server error", true, false},
        {"forced sync", true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = finished.count();
        store.refresh(step.force, false);
        // Waiting for one more signal than before ties the result to this step, even when a
        // refresh ends without changing the catalog.
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == before + 1; }, 15000));
        // False covers two situations: the server wasn't asked, or it answered with an error.
        EXPECT_EQ(finished.last().at(0).toBool(), step.wantChecked);
        EXPECT_FALSE(store.isSyncing());
    }
    EXPECT_EQ(store.document().catalogVersion, "second");
    // The rows follow the new document model by model, without a reset.
    ASSERT_EQ(store.modelRows()->count(), 2);
    EXPECT_EQ(store.modelRows()->get(1).value<VexaCatalogModelItem>().id(), "m2");
    EXPECT_EQ(resets.count(), 0);
}

}  // namespace
