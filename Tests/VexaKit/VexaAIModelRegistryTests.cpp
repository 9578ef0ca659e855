/*
 * Exercises the model registry from outside, using a temporary cache folder, process-wide settings
 * and fake HTTP peers on loopback. Tests usually seed models.json and sync-meta.json, build a
 * registry on that folder and an address, call loadCurrent, syncIfNeeded or discoverLocalModels,
 * and then compare the returned value, the files on disk and the requests the peer recorded. Those
 * three views have to agree, because the stored entity tag and check time decide what the next
 * sync asks. The environment variable and the user defaults outlive a single call, so tests that
 * touch them set and clear them around each case.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Support/VexaCatalogTestSupport.hpp"
#include "Support/VexaFakePeer.hpp"
#include "Support/VexaLoopbackTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaAIModelRegistry.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

namespace {

using namespace std::chrono_literals;
using namespace vexa_catalog_test;
using vexa_test::closedPort;
using vexa_test::FakePeer;
using vexa_test::readFile;
using vexa_test::ScopedEnvironment;
using vexa_test::TemporaryDirectory;
using vexa_test::writeFile;

// Read by the registry when no usable override is given. The fallback test sets it as well, to
// show that the fallback document still names the built-in address as its source.
constexpr const char* kEnvironmentVariable = "TRELVIN_AI_MODELS_URL";

// Returns bare names, so a comparison checks the exact contents of the folder and a leftover
// temporary file fails it. The folder must already exist, since directory_iterator throws
// otherwise.
std::set<std::string> folderEntries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The complete contents expected after a successful store: the document and its sync record, with
// nothing beside them.
const std::set<std::string> kBothCacheFiles{"models.json", "sync-meta.json"};

// A cache folder ("AI" inside a fresh temporary folder, not created until written).
class CacheFolder {
public:
    std::filesystem::path path() const { return root_.path() / "AI"; }
    std::filesystem::path models() const { return path() / "models.json"; }
    std::filesystem::path meta() const { return path() / "sync-meta.json"; }

    void writeModels(const std::string& body) const { writeFile(models(), body); }
    // Indents by two spaces. A test that compares the record byte for byte writes the text itself,
    // so that it holds the exact string.
    void writeMeta(const Json& record) const { writeFile(meta(), record.dump(2)); }

private:
    // Tests declare the CacheFolder before the registry, so the registry is destroyed first and
    // this root outlives it.
    TemporaryDirectory root_;
};

// Builds a record whose source address and sync time differ from anything a test server would
// produce, so an unexpected rewrite of either shows up. Passing nullopt leaves the lastCheckedAt
// key out altogether instead of storing null.
Json storedMeta(std::optional<std::string> lastCheckedAt, std::string etag = "\"v1\"",
                std::string catalogVersion = "v1") {
    Json meta{{"etag", etag},
              {"lastSyncedAt", "2025-01-01T00:00:00Z"},
              {"sourceUrl", "https://old.test/models.json"},
              {"catalogVersion", catalogVersion},
              {"origin", "localCache"}};
    if (lastCheckedAt) meta["lastCheckedAt"] = *lastCheckedAt;
    return meta;
}

// Negative offsets give times in the past. The text is fixed when this is called, so a stored time
// keeps ageing while the test runs.
std::string isoSecondsFromNow(std::chrono::seconds offset) {
    return vexa_json::formatISO8601(vexa_json::nowSeconds() + offset);
}

// Counts everything the peer has recorded since it started. A test that shares one peer between
// cases must therefore compare two readings.
std::size_t requestCount(const FakePeer& peer) { return peer.requests().size(); }

// --- Source address and fallback ---------------------------------------------------------------

TEST(VexaAIModelRegistrySource, ResolvesOverrideThenEnvironmentThenUserDefaultThenBuiltIn) {
    struct Case {
        std::string_view name;
        // In these three fields nullopt means the source is absent, while an empty or blank string
        // means it is present but should be passed over.
        std::optional<std::string> override;
        std::optional<std::string> environment;
        std::optional<std::string> stored;
        std::string want;
    };
    const Case cases[] = {
        {"override trimmed", "  https://o.test/m.json\n", "https://env.test", "https://d.test",
         "https://o.test/m.json"},
        {"blank override falls through", " \t\n", "https://env.test", std::nullopt,
         "https://env.test"},
        {"empty environment lets the user default win", std::nullopt, "", " https://d.test/ ",
         "https://d.test/"},
        {"environment wins over the user default", std::nullopt, "https://env.test",
         "https://d.test", "https://env.test"},
        {"nothing set", std::nullopt, std::nullopt, std::nullopt,
         std::string(VexaAIModelRegistry::defaultCatalogURL)},
        {"an override that is no URL is kept", " not a url ", std::nullopt, std::nullopt,
         "not a url"},
    };
    const std::string key(VexaAIModelRegistry::catalogURLDefaultsKey);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ScopedEnvironment environment(kEnvironmentVariable, item.environment);
        if (item.stored) {
            VexaUserDefaults::standard().set(key, *item.stored);
        } else {
            // The standard defaults are shared by the whole process, so without this the value
            // stored by the previous case would decide this one.
            VexaUserDefaults::standard().remove(key);
        }
        EXPECT_EQ(VexaAIModelRegistry::resolvedCatalogURL(item.override), item.want);
    }
    // Leaves no stored address behind for later tests. The expectation in the loop is non-fatal,
    // so this line is reached even when a case mismatches.
    VexaUserDefaults::standard().remove(key);
}

TEST(VexaAIModelRegistryFallback, WithoutTheResourceBuildsTheEmptyFallbackDocument) {
    ScopedEnvironment environment(kEnvironmentVariable, "https://env.test/models.json");
    TemporaryDirectory folder;
    // A path to a file that does not exist and no path at all must end in the same built-in
    // document.
    for (const auto& resource : {std::optional<std::filesystem::path>(folder.path() / "none.json"),
                                 std::optional<std::filesystem::path>()}) {
        // The creation time is bracketed by two readings because the clock may move to the next
        // second during the call, which would break a comparison with a single reading.
        const auto before = vexa_json::nowSeconds();
        const VexaAIModelCatalogDocument document = VexaAIModelRegistry::loadFallback(resource);
        const auto after = vexa_json::nowSeconds();

        EXPECT_EQ(document.schemaVersion, 1);
        EXPECT_EQ(document.catalogVersion, "fallback");
        EXPECT_EQ(document.ttlSeconds, 21600);
        EXPECT_EQ(document.source, VexaAIModelRegistry::defaultCatalogURL);
        EXPECT_TRUE(document.providers.empty());
        EXPECT_TRUE(document.models.empty());
        const auto updated = vexa_json::parseISO8601(document.updatedAt);
        // Fatal, because the next two lines dereference the parsed time.
        ASSERT_TRUE(updated.has_value()) << document.updatedAt;
        EXPECT_GE(*updated, before);
        EXPECT_LE(*updated, after);
    }
}

TEST(VexaAIModelRegistryFallback, UndecodableResourceGivesTheFallbackButAnEmptyOneIsKept) {
    TemporaryDirectory folder;
    const auto resource = folder.path() / "ai-models-default.json";

    // The three bad inputs fail at different depths: a missing top-level key, a missing key inside
    // one model, and text that is not complete JSON.
    Json withoutTTL = documentJSON({}, {modelJSON("m")});
    withoutTTL.erase("ttlSeconds");
    Json badModel = documentJSON({}, {modelJSON("m")});
    // One incomplete model makes the whole document undecodable; it is not dropped while the rest
    // is kept.
    badModel["models"][0].erase("tier");
    for (const std::string& contents : {withoutTTL.dump(), badModel.dump(), std::string("{")}) {
        writeFile(resource, contents);
        EXPECT_EQ(VexaAIModelRegistry::loadFallback(resource).catalogVersion, "fallback");
    }

    // A document that decodes but lists no models is accepted here, unlike in the cache, where
    // such a document is ignored.
    const Json empty = documentJSON({}, {}, "empty-1");
    writeFile(resource, empty.dump());
    EXPECT_EQ(VexaAIModelRegistry::loadFallback(resource), empty.get<VexaAIModelCatalogDocument>());
}

TEST(VexaAIModelRegistryFallback, ShippedDefaultCatalogDecodesWithModelsOfKnownProviders) {
    const VexaAIModelCatalogDocument document = VexaAIModelRegistry::loadBundledFallback();

    // Loading falls back silently when the resource is missing or undecodable, so the version is
    // what proves that the shipped file was really read.
    EXPECT_NE(document.catalogVersion, "fallback");
    // Fatal, because with an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(document.models.empty());
    std::set<std::string> ids;
    for (const auto& model : document.models) {
        SCOPED_TRACE(model.id);
        EXPECT_TRUE(document.provider(model.providerId).has_value());
        // insert reports false for an id already seen, so this catches duplicates. A duplicate
        // would make lookup by id ambiguous.
        EXPECT_TRUE(ids.insert(model.id).second);
        EXPECT_EQ(document.model(model.id)->id, model.id);
    }
}

// --- Loading the cache -------------------------------------------------------------------------

TEST(VexaAIModelRegistryCache, EmptyCacheFolderGivesTheDefaultCopyAndWritesNothing) {
    const CacheFolder cache;
    VexaAIModelRegistry registry(cache.path(), "https://override.test/models.json");

    const auto current = registry.loadCurrent();

    EXPECT_EQ(current.document, VexaAIModelRegistry::loadBundledFallback());
    // The whole record is compared, so the fields left untouched here must also be at their
    // defaults. An entity tag or check time appearing from nowhere would fail the test.
    VexaAIModelSyncMeta want;
    want.sourceUrl = "https://override.test/models.json";
    want.catalogVersion = current.document.catalogVersion;
    want.origin = VexaAICatalogOrigin::bundled;
    EXPECT_EQ(current.meta, want);
    // Reading must not create the folder; it comes into being when something is stored.
    EXPECT_FALSE(std::filesystem::exists(cache.path()));
}

TEST(VexaAIModelRegistryCache, CacheWithoutSyncRecordCountsAsLocalCacheAndIsDueForACheck) {
    // The answer is a failure on purpose: the test needs to see that a request arrives, not what
    // it brings.
    const auto server = catalogServer(Json::array({{{"status", 500}}}));
    const CacheFolder cache;
    cache.writeModels(catalogBody("cached-1"));
    VexaAIModelRegistry registry(cache.path(), catalogURL(*server));

    const auto current = registry.loadCurrent();
    EXPECT_EQ(current.document.catalogVersion, "cached-1");
    EXPECT_EQ(current.meta.origin, VexaAICatalogOrigin::localCache);
    EXPECT_EQ(current.meta.catalogVersion, "cached-1");
    EXPECT_EQ(current.meta.sourceUrl, catalogURL(*server));
    // With no check time there is nothing to measure the interval from, which is why the unforced
    // sync below sends a request.
    EXPECT_EQ(current.meta.lastCheckedAt, std::nullopt);

    registry.syncIfNeeded(false);
    EXPECT_EQ(requestCount(*server), 1u);
}

TEST(VexaAIModelRegistryCache, CacheWithoutModelsIsIgnoredWithItsSyncRecord) {
    const CacheFolder cache;
    // Valid JSON with a provider but no models, so it is the empty model list that disqualifies
    // the file, not a decoding error.
    cache.writeModels(documentJSON({providerJSON("acme")}, {}, "no-models").dump());
    // The record looks fresh and carries an entity tag. If it were used without its document, the
    // registry could skip a needed check or ask conditionally for content it does not hold, so the
    // tag must be gone below.
    cache.writeMeta(storedMeta(isoSecondsFromNow(-10s)));
    VexaAIModelRegistry registry(cache.path(), "https://override.test/models.json");

    const auto current = registry.loadCurrent();

    EXPECT_EQ(current.document, VexaAIModelRegistry::loadBundledFallback());
    EXPECT_EQ(current.meta.origin, VexaAICatalogOrigin::bundled);
    EXPECT_EQ(current.meta.etag, std::nullopt);
}

// --- Syncing -----------------------------------------------------------------------------------

TEST(VexaAIModelRegistrySync, FirstSyncStoresTheServedBytesAndARemoteRecord) {
    const std::string body = catalogBody("v1");
    // The quotes are part of the entity tag's value and are stored and sent back with it.
    const auto server = catalogServer(Json::array({{{"body", body}, {"etag", "\"v1\""}}}));
    const CacheFolder cache;
    VexaAIModelRegistry registry(cache.path(), catalogURL(*server));

    const auto result = registry.syncIfNeeded(false);

    EXPECT_TRUE(result.updated);
    EXPECT_TRUE(result.checked);
    EXPECT_EQ(result.document.catalogVersion, "v1");
    // The cache holds the body exactly as served, not a re-encoded copy of the decoded document.
    EXPECT_EQ(readFile(cache.models()), body);
    EXPECT_EQ(result.meta.origin, VexaAICatalogOrigin::remote);
    EXPECT_EQ(result.meta.etag, "\"v1\"");
    EXPECT_EQ(result.meta.sourceUrl, catalogURL(*server));
    EXPECT_EQ(result.meta.catalogVersion, "v1");
    ASSERT_TRUE(result.meta.lastCheckedAt.has_value());
    EXPECT_TRUE(vexa_json::parseISO8601(*result.meta.lastCheckedAt).has_value());
    // A download counts as both a check and a sync, so the two times are equal. They part later,
    // when a check finds nothing new.
    EXPECT_EQ(result.meta.lastSyncedAt, result.meta.lastCheckedAt);
    EXPECT_EQ(Json::parse(readFile(cache.meta())).get<VexaAIModelSyncMeta>(), result.meta);
    EXPECT_EQ(folderEntries(cache.path()), kBothCacheFiles);

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    // Nothing was stored before, so there is no tag to make the request conditional with.
    EXPECT_TRUE(requests[0]["if_none_match"].is_null());
    EXPECT_EQ(FakePeer::header(requests[0], "Accept"), "application/json");
    EXPECT_EQ(FakePeer::header(requests[0], "User-Agent"), "VexaKit-AICatalog/1.0");
    const auto current = registry.loadCurrent();
    EXPECT_EQ(current.document, result.document);
    EXPECT_EQ(current.meta, result.meta);
}

TEST(VexaAIModelRegistrySync, ChecksOncePerTimeToLiveAndAForcedSyncSendsNoEntityTag) {
    const auto server =
        catalogServer(Json::array({{{"body", catalogBody("v1")}, {"etag", "\"v1\""}}}));
    const CacheFolder cache;
    VexaAIModelRegistry registry(cache.path(), catalogURL(*server));

    EXPECT_TRUE(registry.syncIfNeeded(false).updated);
    // The first sync set the check time moments ago, so the interval has not passed and the cached
    // document is returned without a request.
    const auto second = registry.syncIfNeeded(false);
    EXPECT_FALSE(second.updated);
    // Not due: the address was not asked, so the catalog is not known to be current.
    EXPECT_FALSE(second.checked);
    EXPECT_EQ(requestCount(*server), 1u);

    // Forcing skips the interval and also withholds the stored tag, so the server must send the
    // full body. The result counts as updated even though the version is still v1.
    const auto forced = registry.syncIfNeeded(true);
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1]["if_none_match"].is_null());
    EXPECT_TRUE(forced.updated);
}

TEST(VexaAIModelRegistrySync, NotModifiedMovesOnlyTheLastCheck) {
    const std::string body = catalogBody("v1");
    // The served tag equals the stored one, so the conditional request is answered as not modified
    // and no body is stored.
    const auto server = catalogServer(Json::array({{{"body", body}, {"etag", "\"v1\""}}}));
    const CacheFolder cache;
    cache.writeModels(body);
    cache.writeMeta(storedMeta("2025-01-01T00:00:00Z"));
    VexaAIModelRegistry registry(cache.path(), catalogURL(*server));
    const auto before = registry.loadCurrent();
    const auto startedAt = vexa_json::nowSeconds();

    const auto result = registry.syncIfNeeded(false);

    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["if_none_match"], "\"v1\"");
    EXPECT_FALSE(result.updated);
    EXPECT_TRUE(result.checked);
    EXPECT_EQ(result.document, before.document);
    // Starts from the earlier record and changes just two fields, so every other field, including
    // the old sync time and tag, must have survived. The source moves from the old address to the
    // one actually asked.
    VexaAIModelSyncMeta want = before.meta;
    want.sourceUrl = catalogURL(*server);
    // Copied from the result because the exact second cannot be predicted; the lower bound is
    // checked separately below.
    want.lastCheckedAt = result.meta.lastCheckedAt;
    EXPECT_EQ(result.meta, want);
    // Nothing was downloaded, so the document still counts as coming from the local cache.
    EXPECT_EQ(result.meta.origin, VexaAICatalogOrigin::localCache);
    EXPECT_GE(vexa_json::parseISO8601(result.meta.lastCheckedAt.value()).value(), startedAt);
    EXPECT_EQ(readFile(cache.models()), body);
    EXPECT_EQ(Json::parse(readFile(cache.meta())).get<VexaAIModelSyncMeta>(), result.meta);
    EXPECT_EQ(folderEntries(cache.path()), kBothCacheFiles);
}

TEST(VexaAIModelRegistrySync, AsksOnlyWhenTheLastCheckIsOlderThanItsIntervalOrUnreadable) {
    struct Case {
        std::string_view name;
        std::int64_t ttlSeconds;
        std::optional<std::string> lastCheckedAt;
        bool wantRequest;
    };
    // The interval is the document's TTL, but at least 300 s. With a TTL of 60, a check 100 s ago
    // is recent enough and one 301 s ago is not. With 21600 s, 5 hours (18000 s) is recent and 7
    // hours (25200 s) is due. A check time slightly ahead is tolerated as clock difference, while
    // one a day ahead is not, since it would otherwise block checks until then.
    const Case cases[] = {
        {"100 s ago, the floor is 300 s", 60, isoSecondsFromNow(-100s), false},
        {"301 s ago", 60, isoSecondsFromNow(-301s), true},
        {"7 hours ago with a 6-hour TTL", 21600, isoSecondsFromNow(-7h), true},
        {"5 hours ago with a 6-hour TTL", 21600, isoSecondsFromNow(-5h), false},
        {"fractional seconds", 21600, "2099-01-01T00:00:00.5Z", true},
        {"unreadable", 21600, "yesterday", true},
        {"absent", 21600, std::nullopt, true},
        {"slightly in the future", 21600, isoSecondsFromNow(200s), false},
        {"far in the future", 21600, isoSecondsFromNow(24h), true},
    };
    const auto server =
        catalogServer(Json::array({{{"body", catalogBody("v1")}, {"etag", "\"v1\""}}}));
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const CacheFolder cache;
        cache.writeModels(catalogBody("v1", item.ttlSeconds));
        cache.writeMeta(storedMeta(item.lastCheckedAt));
        // A new registry and folder for each case, so no check time carries over from the previous
        // one.
        VexaAIModelRegistry registry(cache.path(), catalogURL(*server));
        // The server is shared by all cases and its count keeps growing, so the difference is what
        // belongs to this case.
        const std::size_t before = requestCount(*server);

        registry.syncIfNeeded(false);

        EXPECT_EQ(requestCount(*server) - before, item.wantRequest ? 1u : 0u);
    }
}

// A failed check leaves the check time alone too. If it moved, one bad answer would silence
// further checks for a whole interval.
TEST(VexaAIModelRegistrySync, FailedChecksChangeNothingAndAreAskedAgainNextTime) {
    Json missingKey = documentJSON({}, {modelJSON("m")});
    missingKey["models"][0].erase("vendor");
    struct Case {
        std::string_view name;
        Json answer;
    };
    const Case cases[] = {
        {"server error", {{"status", 500}, {"body", "{\"error\":\"down\"}"}}},
        {"document without models",
         {{"body", documentJSON({providerJSON("acme")}, {}, "v2").dump()}, {"etag", "\"v2\""}}},
        {"not JSON", {{"body", "<html>maintenance</html>"}}},
        {"a model without a required key", {{"body", missingKey.dump()}}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A server per case lets the final count be absolute: two syncs, two requests.
        const auto server = catalogServer(Json::array({item.answer}));
        const CacheFolder cache;
        const std::string body = catalogBody("v1");
        // Kept as text so that the file can be compared byte for byte, which would reveal a
        // rewrite with equal content. The old date makes the check due.
        const std::string metaText = storedMeta("2025-01-01T00:00:00Z").dump(2);
        cache.writeModels(body);
        writeFile(cache.meta(), metaText);
        VexaAIModelRegistry registry(cache.path(), catalogURL(*server));
        const auto before = registry.loadCurrent();

        const auto result = registry.syncIfNeeded(false);

        EXPECT_FALSE(result.updated);
        EXPECT_FALSE(result.checked);
        EXPECT_EQ(result.document, before.document);
        EXPECT_EQ(result.meta, before.meta);
        EXPECT_EQ(readFile(cache.models()), body);
        EXPECT_EQ(readFile(cache.meta()), metaText);
        EXPECT_EQ(folderEntries(cache.path()), kBothCacheFiles);
        // Unforced, so it sends a request only because the stored check time is still the old one.
        registry.syncIfNeeded(false);
        EXPECT_EQ(requestCount(*server), 2u);
    }
}

TEST(VexaAIModelRegistrySync, UnreachableOrInvalidAddressChangesNothing) {
    for (const std::string& address :
         {"http://127.0.0.1:" + std::to_string(closedPort()) + "/models.json",
          std::string("not a url"), std::string("ftp://127.0.0.1/models.json")}) {
        SCOPED_TRACE(address);
        const CacheFolder cache;
        // No sync record is written, so the folder listing below also shows that a failed sync
        // does not create one.
        cache.writeModels(catalogBody("v1"));
        VexaAIModelRegistry registry(cache.path(), address);
        const auto before = registry.loadCurrent();

        // Forced, so that nothing changing is due to the address and not to the interval.
        const auto result = registry.syncIfNeeded(true);

        EXPECT_FALSE(result.updated);
        EXPECT_FALSE(result.checked);
        EXPECT_EQ(result.document, before.document);
        EXPECT_EQ(result.meta, before.meta);
        EXPECT_EQ(folderEntries(cache.path()), std::set<std::string>{"models.json"});
    }
}

TEST(VexaAIModelRegistrySync, DocumentWithoutEntityTagKeepsTheStoredOne) {
    // This answer has no entity tag, while its body differs from the cached document.
    const auto server = catalogServer(Json::array({{{"body", catalogBody("v2")}}}));
    const CacheFolder cache;
    cache.writeModels(catalogBody("v1"));
    cache.writeMeta(storedMeta("2025-01-01T00:00:00Z", "\"old\""));
    VexaAIModelRegistry registry(cache.path(), catalogURL(*server));

    const auto result = registry.syncIfNeeded(false);

    EXPECT_EQ(server->requests().at(0)["if_none_match"], "\"old\"");
    EXPECT_TRUE(result.updated);
    // A missing tag in the answer does not clear the stored one, although the version and origin
    // do move to the new document.
    EXPECT_EQ(result.meta.etag, "\"old\"");
    EXPECT_EQ(result.meta.catalogVersion, "v2");
    EXPECT_EQ(result.meta.origin, VexaAICatalogOrigin::remote);
}

TEST(VexaAIModelRegistrySync, SyncRecordIsNeverWrittenBesideAnOlderDocument) {
    const auto server =
        catalogServer(Json::array({{{"body", catalogBody("v2")}, {"etag", "\"v2\""}}}));
    const CacheFolder cache;
    // The document cannot be replaced: its name is taken by a folder.
    std::filesystem::create_directories(cache.models());
    VexaAIModelRegistry registry(cache.path(), catalogURL(*server));

    const auto result = registry.syncIfNeeded(true);

    // The downloaded document is still returned to the caller even though it could not be stored.
    EXPECT_EQ(result.meta.catalogVersion, "v2");
    EXPECT_TRUE(std::filesystem::is_directory(cache.models()));
    // A record tagged v2 next to an older document would do lasting harm: the next conditional
    // request would be answered as not modified, and the older document would stay in use. The
    // document therefore has to be in place before its record.
    EXPECT_FALSE(std::filesystem::exists(cache.meta()));
    EXPECT_EQ(folderEntries(cache.path()), std::set<std::string>{"models.json"});
}

TEST(VexaAIModelRegistrySync, AnOlderSyncFinishingLastDoesNotOverwriteTheNewerResult) {
    const std::string newer = catalogBody("v2");
    const auto server = catalogServer(
        Json::array({{{"body", catalogBody("v1")}, {"etag", "\"v1\""}, {"delay_ms", 1500}},
                     {{"body", newer}, {"etag", "\"v2\""}}}));
    const CacheFolder cache;
    VexaAIModelRegistry registry(cache.path(), catalogURL(*server));

    // Written by the thread and read after join, which both waits for the result and makes it
    // visible here.
    std::optional<VexaAIModelRegistry::SyncResult> slow;
    std::thread first([&] { slow = registry.syncIfNeeded(true); });
    // The slow answer is taken once its request is in; the next request gets the fast one.
    while (requestCount(*server) < 1) std::this_thread::sleep_for(10ms);
    // Gives the server time to take the slow answer for the first request. Of its 1500 ms delay
    // about 1200 ms remain, enough for the second sync to finish first.
    std::this_thread::sleep_for(300ms);
    const auto fast = registry.syncIfNeeded(true);
    first.join();

    EXPECT_TRUE(fast.updated);
    ASSERT_TRUE(slow.has_value());
    // The late result is discarded: the slow call reports no update and hands back the newer
    // document, so its caller does not continue with v1.
    EXPECT_FALSE(slow->updated);
    EXPECT_EQ(slow->document.catalogVersion, "v2");
    EXPECT_EQ(registry.loadCurrent().meta.etag, "\"v2\"");
    EXPECT_EQ(readFile(cache.models()), newer);
    EXPECT_EQ(Json::parse(readFile(cache.meta())).get<VexaAIModelSyncMeta>().etag, "\"v2\"");
}

// --- Local discovery ---------------------------------------------------------------------------

Json discoveryCatalog() {
    Json llama = modelJSON("llama");
    llama["displayName"] = "Llama 3.2";
    llama["aliases"] = {"ollama/llama3.2:latest"};
    Json qwen = modelJSON("qwen");
    qwen["displayName"] = "Qwen";
    Json gemma = modelJSON("gemma");
    gemma["displayName"] = "Gemma 3";
    gemma["aliases"] = {"lmstudio/google/gemma-3-12b"};
    return documentJSON({providerJSON("acme")}, {llama, qwen, gemma});
}

// One peer plays both runtimes, told apart by path, so a single request log shows the order in
// which they were asked.
Json runtimeRoutes(Json ollamaAnswer, Json lmStudioAnswer) {
    return Json{{"routes",
                 {{"GET /api/tags", Json::array({std::move(ollamaAnswer)})},
                  {"GET /v1/models", Json::array({std::move(lmStudioAnswer)})}}}};
}

// Keeps the order of discovery, so comparing the result checks the sequence as well as the
// contents.
std::vector<std::string> ids(const std::vector<VexaAIDiscoveredLocalModel>& models) {
    std::vector<std::string> found;
    for (const auto& model : models) found.push_back(model.id);
    return found;
}

TEST(VexaAIModelRegistryDiscovery, ListsOllamaThenLMStudioModelsMatchedAgainstTheCatalog) {
    // Of the five Ollama entries, the one with an empty name and the one without a name are
    // skipped. Of the three LM Studio entries, the one whose id is a number is skipped. That
    // leaves 3 + 2 = 5 models. Sizes may be absent or written as a floating-point number: 1.5e9
    // becomes 1500000000.
    const auto runtime = FakePeer::runtime(runtimeRoutes(
        {{"body",
          {{"models",
            {{{"name", "llama3.2:latest"}, {"size", 2019393189}},
             {{"name", "qwen-api"}},
             {{"name", ""}},
             {{"size", 5}},
             {{"name", "mystery:1b"}, {"size", 1.5e9}}}}}}},
        {{"body",
          {{"data", {{{"id", "google/gemma-3-12b"}}, {{"id", "other-model"}}, {{"id", 5}}}}}}}));
    const CacheFolder cache;
    cache.writeModels(discoveryCatalog().dump());
    VexaAIModelRegistry registry(cache.path(), "https://override.test/models.json");

    // Trailing slashes make no difference to the addresses asked.
    const auto found =
        registry.discoverLocalModels(runtime->baseURL() + "//", runtime->baseURL() + "/v1/");

    // Fatal, because the checks below index the list up to found[4].
    ASSERT_EQ(ids(found), (std::vector<std::string>{
                              "ollama/llama3.2:latest", "ollama/qwen-api", "ollama/mystery:1b",
                              "lmstudio/google/gemma-3-12b", "lmstudio/other-model"}));
    EXPECT_EQ(found[0].providerId, "ollama");
    EXPECT_EQ(found[0].apiModelId, "llama3.2:latest");
    EXPECT_EQ(found[0].displayName, "Llama 3.2");
    EXPECT_EQ(found[0].sizeBytes, 2019393189);
    EXPECT_EQ(found[0].catalogMatch->id, "llama");
    EXPECT_EQ(found[1].displayName, "Qwen");
    EXPECT_EQ(found[1].sizeBytes, std::nullopt);
    // Without a catalog match the name is the runtime's own model name followed by the runtime in
    // parentheses.
    EXPECT_EQ(found[2].displayName, "mystery:1b (Ollama)");
    EXPECT_EQ(found[2].sizeBytes, 1500000000);
    EXPECT_EQ(found[2].catalogMatch, std::nullopt);
    EXPECT_EQ(found[3].providerId, "lmstudio");
    EXPECT_EQ(found[3].displayName, "Gemma 3");
    EXPECT_EQ(found[3].sizeBytes, std::nullopt);
    EXPECT_EQ(found[4].displayName, "other-model (LM Studio)");

    std::vector<std::string> paths;
    for (const auto& request : runtime->requests()) paths.push_back(request["path"]);
    // One request per runtime, with the base addresses joined to the paths without doubled slashes
    // or a repeated /v1.
    EXPECT_EQ(paths, (std::vector<std::string>{"/api/tags", "/v1/models"}));
}

TEST(VexaAIModelRegistryDiscovery, ARuntimeThatFailsLeavesTheOtherOnesModels) {
    // Every peer below serves this same working answer, so one expected list fits all cases.
    const Json lmStudio = {{"body", {{"data", {{{"id", "solo"}}}}}}};
    const auto broken = FakePeer::runtime(runtimeRoutes({{"status", 500}}, lmStudio));
    // The delay is meant to exceed the time discovery waits for a runtime, so "late" must not show
    // up in the result.
    const auto slow = FakePeer::runtime(runtimeRoutes(
        {{"delay_ms", 3000}, {"body", {{"models", {{{"name", "late"}}}}}}}, lmStudio));
    // The list holds a string and a number where objects are expected, so the answer is valid JSON
    // with nothing usable in it.
    const auto notObjects =
        FakePeer::runtime(runtimeRoutes({{"body", {{"models", {"late", 1}}}}}, lmStudio));
    struct Case {
        std::string_view name;
        std::string ollama;
        // Borrowed from the peers above, which are declared before the cases and so outlive them.
        const FakePeer* lmStudio;
    };
    // The first two cases use the broken peer just for its LM Studio route, since their Ollama
    // address points elsewhere.
    const Case cases[] = {
        {"Ollama not running", "http://127.0.0.1:" + std::to_string(closedPort()), broken.get()},
        {"invalid Ollama address", "not an address", broken.get()},
        {"Ollama answers 500", broken->baseURL(), broken.get()},
        {"Ollama does not answer in time", slow->baseURL(), slow.get()},
        {"Ollama lists no objects", notObjects->baseURL(), notObjects.get()},
    };
    const CacheFolder cache;
    VexaAIModelRegistry registry(cache.path(), "https://override.test/models.json");
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const auto found =
            registry.discoverLocalModels(item.ollama, item.lmStudio->baseURL() + "/v1");
        // Exactly one model: the failure neither ends discovery early nor adds a placeholder entry
        // for the runtime that failed.
        EXPECT_EQ(ids(found), std::vector<std::string>{"lmstudio/solo"});
    }
}

}  // namespace
