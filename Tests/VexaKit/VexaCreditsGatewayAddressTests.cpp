/*
 * Checks where the manager gets its gateway address, its app header and its portal links. The
 * address comes from the first source that is not blank: the argument, the environment variable,
 * the user default, then the built-in one. Two of those sources are state of the whole process, so
 * GatewaySources sets them for a case and clears them afterwards. Tests that use it must therefore
 * not run side by side in one process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Utilities/VexaBuildInfo.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

namespace {

constexpr const char* kEnvironmentVariable = "TRELVIN_API_URL";
// Written out rather than taken from the manager, so a changed key is noticed; a test below holds
// the manager's constant to the same text.
constexpr std::string_view kDefaultsKey = "com.trelvin.creditsGatewayURL";

// Sets the environment variable and the user default for one test and clears both afterwards.
class GatewaySources {
public:
    // An absent value is removed, not left alone, so what the shell or an earlier test set cannot
    // leak into the case.
    GatewaySources(std::optional<std::string> environment, std::optional<Json> userDefault) {
        if (environment) {
            setenv(kEnvironmentVariable, environment->c_str(), 1);
        } else {
            unsetenv(kEnvironmentVariable);
        }
        if (userDefault) {
            VexaUserDefaults::standard().set(kDefaultsKey, *userDefault);
        } else {
            VexaUserDefaults::standard().remove(kDefaultsKey);
        }
    }
    ~GatewaySources() {
        unsetenv(kEnvironmentVariable);
        VexaUserDefaults::standard().remove(kDefaultsKey);
    }
    // The destructor of a copy would clear both sources while the first object is still in use.
    GatewaySources(const GatewaySources&) = delete;
    GatewaySources& operator=(const GatewaySources&) = delete;
};

struct AddressCase {
    std::string_view name;
    std::optional<std::string_view> override;
    std::optional<std::string> environment;
    // Json rather than text, so that a case can store a value of the wrong type, such as 42.
    std::optional<Json> userDefault;
    std::string_view want;
};

// Blankness is judged before slashes are trimmed. An override of spaces, tab and newline passes to
// the next source, but one of slashes counts as given and ends as the empty address instead of
// reaching the environment. Trimming works on both ends; port, path and letter case stay as they
// were.
const AddressCase kAddressCases[] = {
    {"nothing set", std::nullopt, std::nullopt, std::nullopt, "https://api.trelvin.example"},
    {"override wins", " https://override.example/ ", "https://env.example",
     Json("https://defaults.example"), "https://override.example"},
    {"blank override passes to environment", " \n\t ", " https://env.example/ ",
     Json("https://defaults.example"), "https://env.example"},
    {"environment before user default", std::nullopt, "https://env.example:8443",
     Json("https://defaults.example"), "https://env.example:8443"},
    {"blank environment passes to user default", std::nullopt, "   ",
     Json("https://defaults.example///"), "https://defaults.example"},
    {"user default trimmed of blanks and slashes", std::nullopt, std::nullopt,
     Json("\n https://defaults.example/api/ \n"), "https://defaults.example/api"},
    {"blank user default gives the built-in address", std::nullopt, std::nullopt, Json("   "),
     "https://api.trelvin.example"},
    {"user default that is no text is absent", std::nullopt, std::nullopt, Json(42),
     "https://api.trelvin.example"},
    {"leading slashes go too", "//https://override.example", std::nullopt, std::nullopt,
     "https://override.example"},
    {"slashes only give the empty address", " /// ", "https://env.example", std::nullopt, ""},
    {"case is kept", "HTTPS://Gate.Example", std::nullopt, std::nullopt, "HTTPS://Gate.Example"},
};

TEST(VexaCreditsGatewayAddress, ResolvesOverrideThenEnvironmentThenUserDefaultThenBuiltIn) {
    for (const AddressCase& item : kAddressCases) {
        SCOPED_TRACE(item.name);
        // It needs a name: an unnamed temporary would be destroyed, and the sources cleared,
        // before the next line runs.
        const GatewaySources sources(item.environment, item.userDefault);
        EXPECT_EQ(VexaCreditsAccountManager::resolvedGatewayURL(item.override), item.want);
    }
}

TEST(VexaCreditsGatewayAddress, ReadsTheSourcesAnewOnEveryCall) {
    const GatewaySources sources(std::nullopt, std::nullopt);
    EXPECT_EQ(VexaCreditsAccountManager::resolvedGatewayURL(), "https://api.trelvin.example");
    // From here each new source outranks the one before it, and clearing both brings the built-in
    // address back. A result remembered from the first call would fail the next check.
    VexaUserDefaults::standard().set(kDefaultsKey, "https://first.example");
    EXPECT_EQ(VexaCreditsAccountManager::resolvedGatewayURL(), "https://first.example");
    setenv(kEnvironmentVariable, "https://second.example/", 1);
    EXPECT_EQ(VexaCreditsAccountManager::resolvedGatewayURL(), "https://second.example");
    unsetenv(kEnvironmentVariable);
    VexaUserDefaults::standard().remove(kDefaultsKey);
    EXPECT_EQ(VexaCreditsAccountManager::resolvedGatewayURL(), "https://api.trelvin.example");
}

TEST(VexaCreditsGatewayAddress, BuiltInAddressesHaveNoPathAndNoTrailingSlash) {
    EXPECT_EQ(VexaCreditsAccountManager::defaultGatewayURL, "https://api.trelvin.example");
    EXPECT_EQ(VexaCreditsAccountManager::defaultPortalURL, "https://trelvin.example");
    EXPECT_EQ(VexaCreditsAccountManager::gatewayURLDefaultsKey, "com.trelvin.creditsGatewayURL");
}

// The expected name is that of the test program, so renaming the program changes the header and
// fails this test.
TEST(VexaCreditsGatewayAddress, AppHeaderNamesTheProgramItsVersionAndTheRealSystem) {
    // The test program has no bundle, so its own name stands in, as for the command-line client.
    EXPECT_EQ(VexaCreditsAccountManager::currentAppHeader(),
              std::string("VexaKitTests/") + vexa_build_info::kVersion + " Linux");
}

}  // namespace

TEST(VexaCreditsGatewayAddress, PortalPagesFollowTheLanguage) {
    using Manager = VexaCreditsAccountManager;
    struct Case {
        std::string_view base;
        VexaLanguage language;
        std::optional<std::string> topUp;
        std::optional<std::string> budgets;
    };
    // Turkish has its own page names. English gets the pages under /en, and so does German, which
    // has none of its own here. Slashes are trimmed from both ends of the base before the page is
    // added, and a base that is refused gives no link for either page.
    const Case cases[] = {
        {"https://portal.example/", VexaLanguage::tr, "https://portal.example/kredi",
         "https://portal.example/kullanim"},
        {"//https://portal.example//", VexaLanguage::en, "https://portal.example/en/credits",
         "https://portal.example/en/usage"},
        {"https://portal.example", VexaLanguage::de, "https://portal.example/en/credits",
         "https://portal.example/en/usage"},
        // White space is not trimmed, and a query would swallow the page's path.
        {" https://portal.example", VexaLanguage::en, std::nullopt, std::nullopt},
        {"https://portal.example/?a=1", VexaLanguage::en, std::nullopt, std::nullopt},
        {"", VexaLanguage::en, std::nullopt, std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.base);
        EXPECT_EQ(Manager::topUpURL(item.base, item.language), item.topUp);
        EXPECT_EQ(Manager::budgetsURL(item.base, item.language), item.budgets);
    }
}
