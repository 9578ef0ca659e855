/*
 * Checks a store that keeps folder bookmarks as one JSON dictionary under a single defaults key,
 * mapping the standardized path that was saved to the canonical path it led to. The fixture builds
 * the store on defaults kept in a temporary folder, and stored() reads the raw dictionary back, so
 * a test can compare what resolves with what is written. Standardizing works on the text of a
 * path, while saving needs the location to exist. Scoped access is tested through static calls,
 * without a store.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/System/VexaSecurityBookmarks.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kKey = "com.trelvin.test.bookmarks";

class VexaSecurityBookmarkStoreTest : public testing::Test {
protected:
    fs::path makeFolder(const std::string& name) {
        const fs::path path = folder_.path() / name;
        fs::create_directories(path);
        return path;
    }

    // A key that was never written reads as JSON null, which differs from the empty dictionary
    // that a removal writes back.
    Json stored() const { return defaults_.value(kKey).value_or(Json()); }

    // Declaration order matters: defaults_ is built from the path of folder_ and store_ from
    // defaults_, and they are destroyed in reverse.
    vexa_test::TemporaryDirectory folder_;
    VexaUserDefaults defaults_{"com.trelvin.test", folder_.path() / "defaults"};
    VexaSecurityBookmarkStore store_{std::string(kKey), defaults_};
};

}  // namespace

TEST(VexaSecurityBookmarkPaths, StandardizingRemovesDotComponentsLexically) {
    struct Case {
        std::string_view path;
        std::string_view want;
    };
    constexpr Case kCases[] = {
        {"/tmp/a/../b", "/tmp/b"},
        {"/tmp/./b/", "/tmp/b"},
        {"/tmp//b", "/tmp/b"},
        {"/../tmp/b", "/tmp/b"},
        {"/", "/"},
    };
    for (const auto& c : kCases) EXPECT_EQ(standardizedFilePath(c.path), c.want) << c.path;
    // A relative path is anchored at the current folder first, and no folder named "relative" has
    // to exist.
    EXPECT_EQ(standardizedFilePath("relative/../x"), (fs::current_path() / "x").string());
}

TEST_F(VexaSecurityBookmarkStoreTest, StoresOneEntryPerStandardizedPath) {
    const fs::path b = makeFolder("b");
    makeFolder("a");
    // The spellings a/../b, b and b/ standardize to the same key, so the later saves overwrite the
    // entry instead of adding to it.
    store_.saveBookmark(folder_.path() / "a" / ".." / "b");
    store_.saveBookmark(b);
    store_.saveBookmark(b.string() + "/");

    const Json expected = {{b.string(), fs::canonical(b).string()}};
    EXPECT_EQ(stored(), expected);
}

TEST_F(VexaSecurityBookmarkStoreTest, BookmarkingAMissingLocationFailsAndStoresNothing) {
    EXPECT_THROW(store_.saveBookmark(folder_.path() / "missing"), VexaSystemError);
    EXPECT_FALSE(defaults_.value(kKey).has_value());
}

TEST_F(VexaSecurityBookmarkStoreTest, ResolvesInPathOrderWhateverTheSaveOrder) {
    const fs::path zeta = makeFolder("zeta");
    const fs::path alpha = makeFolder("alpha");
    const fs::path middle = makeFolder("middle");
    store_.saveBookmark(zeta);
    store_.saveBookmark(alpha);
    store_.saveBookmark(middle);
    EXPECT_EQ(
        store_.resolveAllBookmarks(),
        (std::vector<fs::path>{fs::canonical(alpha), fs::canonical(middle), fs::canonical(zeta)}));
}

TEST_F(VexaSecurityBookmarkStoreTest, ResolvesSymbolicLinksToTheTargetsTheyHadWhenSaved) {
    const fs::path target = makeFolder("target");
    const fs::path link = folder_.path() / "link";
    fs::create_directory_symlink(target, link);
    store_.saveBookmark(link);
    EXPECT_EQ(store_.resolveAllBookmarks(), (std::vector<fs::path>{fs::canonical(target)}));
    // The key stays the link's own path, because standardizing does not follow links; the target
    // is in the value.
    EXPECT_TRUE(stored().contains(link.string()));
}

TEST_F(VexaSecurityBookmarkStoreTest, DeletedTargetIsSkippedButStaysStoredUntilRemoved) {
    const fs::path kept = makeFolder("kept");
    const fs::path gone = makeFolder("gone");
    store_.saveBookmark(kept);
    store_.saveBookmark(gone);
    fs::remove(gone);

    EXPECT_EQ(store_.resolveAllBookmarks(), (std::vector<fs::path>{fs::canonical(kept)}));
    EXPECT_TRUE(stored().contains(gone.string()));

    store_.removeBookmark(gone.string() + "/");  // not standardized: removes nothing
    EXPECT_TRUE(stored().contains(gone.string()));
    store_.removeBookmark(gone.string());
    EXPECT_FALSE(stored().contains(gone.string()));
    EXPECT_TRUE(stored().contains(kept.string()));
}

TEST_F(VexaSecurityBookmarkStoreTest, IllShapedStoredDataCountsAsNoneAndIsReplaced) {
    const fs::path kept = makeFolder("kept");
    // Text, an array, and a dictionary holding a number where a path belongs are treated alike.
    for (const Json& bad : {Json("text"), Json::array({1, 2}), Json{{kept.string(), 5}}}) {
        defaults_.set(kKey, bad);
        EXPECT_TRUE(store_.resolveAllBookmarks().empty()) << bad.dump();
    }
    store_.removeBookmark("anything");  // writes back the empty dictionary
    EXPECT_EQ(stored(), Json::object());
    // One bad value discards the whole dictionary, so "other" does not survive beside the new
    // entry.
    defaults_.set(kKey, Json{{"other", 5}});
    store_.saveBookmark(kept);
    EXPECT_EQ(stored(), (Json{{kept.string(), fs::canonical(kept).string()}}));
}

TEST(VexaSecurityBookmarkScopedAccess, RunsTheBodyOnceAndPassesValueAndErrorOn) {
    int runs = 0;
    const int value = VexaSecurityBookmarkStore::withScopedAccess("/tmp", [&] {
        ++runs;
        return 42;
    });
    EXPECT_EQ(value, 42);
    EXPECT_EQ(runs, 1);
    // Access is not granted here, yet the body above ran, so a false result does not hold the body
    // back.
    EXPECT_FALSE(VexaSecurityBookmarkStore::startAccessingSecurityScopedResource("/tmp"));
    EXPECT_THROW(VexaSecurityBookmarkStore::withScopedAccess(
                     "/tmp", []() -> int { throw std::runtime_error("body failed"); }),
                 std::runtime_error);
}
