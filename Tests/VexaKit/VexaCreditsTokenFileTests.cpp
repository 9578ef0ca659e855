/*
 * Checks how VexaCreditsAccountManager finds, writes, reads and clears the gateway token kept in
 * account.json. The folders come from constructor arguments, environment variables or the default
 * data home, and the tests compare the files on disk with what savedToken reports. A token is one
 * member of a JSON object whose key holds the gateway address, so several gateways and unrelated
 * members can share a file. Tests that depend on the variables create an AccountEnvironment before
 * the manager.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace {

namespace fs = std::filesystem;
using vexa_test::readFile;
using vexa_test::TemporaryDirectory;
using vexa_test::writeFile;

// The member expected when no gateway address is passed to the manager: a fixed word, a space,
// then the address without a trailing slash.
constexpr std::string_view kDefaultKey = "account-token https://api.trelvin.example";

// Sets or clears the account-folder variables for one test and clears them afterwards.
class AccountEnvironment {
public:
    // An absent value unsets the variable, while a blank string sets it; the manager treats the
    // two differently. The address variable is cleared as well, so a value inherited from the
    // shell cannot reach the test.
    AccountEnvironment(std::optional<std::string> primary, std::optional<std::string> legacy) {
        apply("TRELVIN_ACCOUNT_DIR", primary);
        apply("TRELVINSEO_ACCOUNT_DIR", legacy);
        unsetenv("TRELVIN_API_URL");
    }
    ~AccountEnvironment() {
        unsetenv("TRELVIN_ACCOUNT_DIR");
        unsetenv("TRELVINSEO_ACCOUNT_DIR");
        unsetenv("TRELVIN_API_URL");
    }
    // A copy's destructor would clear the variables while the first object still needs them.
    AccountEnvironment(const AccountEnvironment&) = delete;
    AccountEnvironment& operator=(const AccountEnvironment&) = delete;

private:
    static void apply(const char* name, const std::optional<std::string>& value) {
        if (value) {
            // The last argument lets the call replace a value that is already set.
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
};

Json readJSON(const fs::path& path) { return Json::parse(readFile(path)); }

unsigned permissions(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The mask drops the file type bits, so the result compares directly with modes such as 0600.
    return info.st_mode & 0777;
}

TEST(VexaCreditsTokenFile, LocatesTheFilesFromArgumentsEnvironmentOrDataHome) {
    const TemporaryDirectory folder;
    {
        const AccountEnvironment environment(folder.path().string(), std::nullopt);
        // Arguments win even though the first variable is set.
        const VexaCreditsAccountManager given(folder.path() / "own", folder.path() / "old");
        EXPECT_EQ(given.primaryAccountFile(), folder.path() / "own" / "account.json");
        EXPECT_EQ(given.legacySeoAccountFile(), folder.path() / "old" / "account.json");
        const VexaCreditsAccountManager fromVariable;
        EXPECT_EQ(fromVariable.primaryAccountFile(), folder.path() / "account.json");
        // A folder named by the variable stands alone: there is no second file to write or fall
        // back to.
        EXPECT_EQ(fromVariable.legacySeoAccountFile(), std::nullopt);
    }
    {
        // With the first variable unset, the second one names the primary folder.
        const AccountEnvironment environment(std::nullopt, (folder.path() / "seo").string());
        EXPECT_EQ(VexaCreditsAccountManager().primaryAccountFile(),
                  folder.path() / "seo" / "account.json");
    }
    {
        // A set but blank first variable selects the defaults, not the second variable.
        const AccountEnvironment environment(" ", (folder.path() / "seo").string());
        const VexaCreditsAccountManager defaults;
        EXPECT_EQ(defaults.primaryAccountFile(),
                  vexa_paths::dataHome() / "Trelvin" / "account.json");
        EXPECT_EQ(defaults.legacySeoAccountFile(),
                  vexa_paths::dataHome() / "com.trelvinSEO.trelvinSEO" / "account.json");
    }
}

TEST(VexaCreditsTokenFile, SavesIntoBothDefaultFilesWithPrivateModesAndKeepsOtherMembers) {
    const AccountEnvironment environment(std::nullopt, std::nullopt);
    VexaCreditsAccountManager manager;
    // The folder exists before the save because of this write, which is why its mode is expected
    // to stay as it was.
    writeFile(manager.primaryAccountFile(), R"({"other-app": "kept"})");

    manager.saveToken("  secret-token \n");

    EXPECT_EQ(readJSON(manager.primaryAccountFile()),
              (Json{{"other-app", "kept"}, {std::string(kDefaultKey), "secret-token"}}));
    EXPECT_EQ(readJSON(*manager.legacySeoAccountFile()),
              (Json{{std::string(kDefaultKey), "secret-token"}}));
    EXPECT_EQ(permissions(manager.primaryAccountFile()), 0600u);
    // Only a folder made by the save is narrowed; the one that existed keeps its mode.
    EXPECT_EQ(permissions(manager.legacySeoAccountFile()->parent_path()), 0700u);
    EXPECT_EQ(permissions(manager.primaryAccountFile().parent_path()), 0755u);
    EXPECT_EQ(manager.savedToken(), "secret-token");
    // A new manager has to read the disk, so this shows that the token does not live in the first
    // manager's memory alone.
    EXPECT_EQ(VexaCreditsAccountManager().savedToken(), "secret-token");

    manager.clearLocalToken();
    EXPECT_EQ(readJSON(manager.primaryAccountFile()), (Json{{"other-app", "kept"}}));
    // Clearing removes the member and leaves an empty object; the file itself stays.
    EXPECT_EQ(readJSON(*manager.legacySeoAccountFile()), Json::object());
    // These files lie in the data home that other tests use too, not in a temporary folder, so
    // they are removed by hand.
    fs::remove(manager.primaryAccountFile());
    fs::remove(*manager.legacySeoAccountFile());
}

TEST(VexaCreditsTokenFile, ReadsTheTrimmedTokenAndFallsThroughToTheLegacyFile) {
    const TemporaryDirectory folder;
    const VexaCreditsAccountManager manager(folder.path() / "primary", folder.path() / "legacy");
    // Neither file exists yet, which counts as no token and not as an error.
    EXPECT_EQ(manager.savedToken(), std::nullopt);

    writeFile(*manager.legacySeoAccountFile(),
              Json{{std::string(kDefaultKey), " legacy-token\n"}}.dump());
    struct Case {
        std::string_view name;
        std::string primary;
    };
    // None of these contents gives a usable token under the default key, so the read goes on to
    // the legacy file. In the number case the string under "n" must not be taken in its place.
    const Case cases[] = {
        {"blank member", Json{{std::string(kDefaultKey), "  "}}.dump()},
        {"member missing", Json{{"account-token https://other.example", "x"}}.dump()},
        {"a number as the token", Json{{std::string(kDefaultKey), 3}, {"n", "t"}}.dump()},
        {"not JSON", "{"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        writeFile(manager.primaryAccountFile(), item.primary);
        EXPECT_EQ(manager.savedToken(), "legacy-token");
    }
}

TEST(VexaCreditsTokenFile, EachGatewayAddressHasItsOwnMember) {
    const TemporaryDirectory folder;
    VexaCreditsAccountManager first(folder.path(), std::nullopt, "https://one.example/");
    VexaCreditsAccountManager second(folder.path(), std::nullopt, "https://two.example");
    first.saveToken("token-one");
    // The second save has to merge into the file the first one wrote, or token-one would be lost.
    second.saveToken("token-two");
    EXPECT_EQ(first.savedToken(), "token-one");
    EXPECT_EQ(second.savedToken(), "token-two");
    EXPECT_EQ(readJSON(folder.path() / "account.json"),
              (Json{{"account-token https://one.example", "token-one"},
                    {"account-token https://two.example", "token-two"}}));

    second.clearLocalToken();
    EXPECT_EQ(second.savedToken(), std::nullopt);
    EXPECT_EQ(first.savedToken(), "token-one");
}

TEST(VexaCreditsTokenFile, KeepsMembersOfOtherValuesAndRefusesBadTokens) {
    const TemporaryDirectory folder;
    VexaCreditsAccountManager manager(folder.path(), std::nullopt);
    const auto file = folder.path() / "account.json";
    writeFile(file, R"({"count": 3})");

    // Blank text, an inner line break and control bytes are refused. The first hex escape also
    // takes in the letter e, so the third string holds the byte 0x1E followed by "n".
    for (const char* refused : {" \n\t ", "to\nken", "tok\x01en", "tok\x7f"}) {
        EXPECT_FALSE(manager.saveToken(refused)) << refused;
        EXPECT_EQ(readFile(file), R"({"count": 3})");
    }

    EXPECT_TRUE(manager.saveToken("fresh"));
    EXPECT_EQ(readJSON(file), (Json{{std::string(kDefaultKey), "fresh"}, {"count", 3}}));
}

TEST(VexaCreditsTokenFile, NeverOverwritesAFileItCannotRead) {
    const TemporaryDirectory folder;
    VexaCreditsAccountManager manager(folder.path(), std::nullopt);
    const auto file = folder.path() / "account.json";
    // The first text is broken JSON; the other two parse, but are not objects and so cannot hold a
    // member. Saving and clearing must both leave the bytes alone.
    for (const char* contents : {"{", "[1, 2]", "\"text\""}) {
        writeFile(file, contents);
        EXPECT_FALSE(manager.saveToken("fresh")) << contents;
        EXPECT_EQ(readFile(file), contents);
        manager.clearLocalToken();
        EXPECT_EQ(readFile(file), contents);
    }
    // A folder in place of the file cannot be replaced: the save reports it and leaves no
    // temporary file behind.
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_FALSE(manager.saveToken("fresh"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
    // The one entry is the folder named account.json; a leftover temporary file would make it two.
    EXPECT_EQ(entries, 1u);
}

TEST(VexaCreditsTokenFile, ClearingAnAbsentTokenLeavesTheFilesUntouched) {
    const TemporaryDirectory folder;
    VexaCreditsAccountManager manager(folder.path() / "primary", folder.path() / "legacy");
    const std::string contents = R"({"account-token https://elsewhere.example": "x"})";
    writeFile(manager.primaryAccountFile(), contents);
    // Comparing times as well as contents catches a rewrite that puts back the same bytes.
    const auto before = fs::last_write_time(manager.primaryAccountFile());

    manager.clearLocalToken();

    EXPECT_EQ(readFile(manager.primaryAccountFile()), contents);
    EXPECT_EQ(fs::last_write_time(manager.primaryAccountFile()), before);
    EXPECT_FALSE(fs::exists(*manager.legacySeoAccountFile()));
}

TEST(VexaCreditsTokenFile, SavingIntoANamedMissingFolderCreatesItPrivately) {
    const TemporaryDirectory folder;
    const auto named = folder.path() / "new" / "accounts";
    const AccountEnvironment environment(named.string(), std::nullopt);
    const auto legacyFolder = vexa_paths::dataHome() / "com.trelvinSEO.trelvinSEO";
    // An earlier test may have left this folder behind; removing it means the later check sees
    // just what this save creates.
    fs::remove_all(legacyFolder);
    VexaCreditsAccountManager manager;

    manager.saveToken("tok");

    EXPECT_EQ(permissions(named), 0700u);
    EXPECT_EQ(permissions(named / "account.json"), 0600u);
    EXPECT_FALSE(fs::exists(legacyFolder));
    EXPECT_EQ(manager.savedToken(), "tok");
}

}  // namespace
