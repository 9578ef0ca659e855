/*
 * Pins the settings record: its defaults, its JSON form and the handling of provider endpoints.
 * Values enter by two routes with different rules: the full initializer limits the retrieval
 * numbers and fills in built-in endpoints, while decoding checks types and keeps what was stored.
 * Endpoint texts are kept largely as given and are cleaned, migrated or replaced by a default when
 * endpoint() reads them. The credits default depends on TRELVIN_API_URL, so the order of building
 * settings and setting that variable matters in several tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Support/LumoRecordTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"

namespace {

using lumo_record_test::decode;
using lumo_record_test::keysOf;

// Used both as the exact set of written keys and as the list of required ones. A new settings
// field must be added here, or the write test fails.
const std::vector<std::string> kSettingsKeys = {"selectedProvider",
                                                "endpoints",
                                                "selectedModel",
                                                "temperature",
                                                "topP",
                                                "maxTokens",
                                                "systemPrompt",
                                                "ragTopK",
                                                "ragChunkChars",
                                                "ragChunkOverlap",
                                                "gatewayEnabled",
                                                "gatewayPort",
                                                "gatewayInjectActiveRAG",
                                                "startInMenuBarOnly",
                                                "hideDockIcon",
                                                "language"};

// Keyed by the raw provider names, as in the JSON. The credits entry matches freshly built
// defaults only while the environment selects no other gateway.
const std::map<std::string, std::string> kBuiltInEndpoints = {
    {"ollama", "http://127.0.0.1:11434"},
    {"mlxServer", "http://127.0.0.1:8080/v1"},
    {"lmStudio", "http://127.0.0.1:1234/v1"},
    {"openAICompatible", "https://api.openai.com/v1"},
    {"trelvinCredits", "https://api.trelvin.example/v1/ai"},
};

// Apart from the language, which follows the system, every argument differs from its default, so a
// field lost on the way through JSON cannot be hidden by a default that happens to match. The
// retrieval numbers 8, 1200 and 100 lie inside the allowed ranges, so the initializer leaves them
// alone.
LumoSettings fullySet() {
    return LumoSettings(LumoProviderKind::lmStudio,
                        std::map<std::string, std::string>{{"lmStudio", "http://box:1234/v1"}},
                        "llama3.2:3b", 0.25, 0.5, 4096, "Be brief.", 8, 1200, 100, true, 18080,
                        false, true, true, VexaLanguage::tr);
}

TEST(LumoSettings, DefaultsHoldTheBuiltInValues) {
    const LumoSettings settings;
    EXPECT_EQ(settings.selectedProvider, LumoProviderKind::ollama);
    EXPECT_EQ(settings.endpoints, kBuiltInEndpoints);
    EXPECT_EQ(settings.selectedModel, "qwen3:8b");
    EXPECT_EQ(settings.temperature, 0.7);
    EXPECT_EQ(settings.topP, 0.9);
    EXPECT_EQ(settings.maxTokens, 2048);
    EXPECT_EQ(settings.systemPrompt, LumoSettings::defaultSystemPrompt);
    EXPECT_EQ(settings.ragTopK, 5);
    EXPECT_EQ(settings.ragChunkChars, 900);
    EXPECT_EQ(settings.ragChunkOverlap, 160);
    EXPECT_FALSE(settings.gatewayEnabled);
    EXPECT_EQ(settings.gatewayPort, 11439);
    EXPECT_TRUE(settings.gatewayInjectActiveRAG);
    EXPECT_FALSE(settings.startInMenuBarOnly);
    EXPECT_FALSE(settings.hideDockIcon);
    // The default language is not fixed, so it is compared with the current one instead of with a
    // constant.
    EXPECT_EQ(settings.language, VexaLanguage::current());
}

TEST(LumoSettings, DefaultSystemPromptIsTheFixedText) {
    EXPECT_EQ(LumoSettings::defaultSystemPrompt,
              "You are VexaLumo, a private, local-first AI studio on Linux. Provide clear, "
              "structured, accurate answers. When grounded document citations [1], [2] are "
              "supplied, cite them faithfully and avoid fabricating facts.");
    // The length is counted in graphemes, not bytes. Editing the prompt means updating this number
    // together with the text above.
    EXPECT_EQ(vexa_unicode::graphemeCount(LumoSettings::defaultSystemPrompt), 211U);
}

TEST(LumoSettings, DefaultCreditsEndpointIsTheGatewayOfTheMomentTheDefaultsAreBuilt) {
    // The variable has to be set before the settings are built, because the defaults capture the
    // gateway address at construction.
    const vexa_test::ScopedEnvironment gateway("TRELVIN_API_URL", "https://gate.local/");
    EXPECT_EQ(LumoSettings().endpoints.at("trelvinCredits"), "https://gate.local/v1/ai");
}

TEST(LumoSettings, CreditsEndpointStoredByAnEarlierRunReachesTheGatewayConfiguredNow) {
    // Built before the override on purpose, so the stored JSON holds the built-in credits address,
    // as a file from an earlier run would. Decoding under the new gateway leaves that text alone,
    // and the switch to the configured gateway happens when endpoint() reads it.
    const Json stored = LumoSettings();
    const vexa_test::ScopedEnvironment gateway("TRELVIN_API_URL", "https://gate.local/");
    const auto settings = decode<LumoSettings>(stored);
    EXPECT_EQ(settings.endpoints.at("trelvinCredits"), "https://api.trelvin.example/v1/ai");
    EXPECT_EQ(settings.endpoint(LumoProviderKind::trelvinCredits), "https://gate.local/v1/ai");
}

TEST(LumoSettings, WritesExactlyTheSixteenKeysAndReadsBackEqual) {
    const LumoSettings settings = fullySet();
    const Json json = settings;
    EXPECT_EQ(keysOf(json), std::set<std::string>(kSettingsKeys.begin(), kSettingsKeys.end()));
    EXPECT_EQ(json.at("selectedProvider"), "lmStudio");
    EXPECT_EQ(json.at("endpoints").at("lmStudio"), "http://box:1234/v1");
    // fullySet passes a single endpoint, yet five are written, because the initializer lays the
    // passed map over the built-in one.
    EXPECT_EQ(json.at("endpoints").size(), 5U);
    EXPECT_EQ(json.at("gatewayPort"), 18080);
    EXPECT_EQ(json.at("language"), "tr");
    EXPECT_EQ(json.at("temperature"), 0.25);
    EXPECT_EQ(decode<LumoSettings>(json), settings);
    EXPECT_EQ(decode<LumoSettings>(Json::parse(vexa_json::dumpPretty(json))), settings);
}

// The language key is in this list too: an odd language value is tolerated on load, but a missing
// key is not.
TEST(LumoSettings, EveryKeyIsRequired) {
    lumo_record_test::expectEachKeyRequired<LumoSettings>(Json(fullySet()), kSettingsKeys);
}

TEST(LumoSettings, WrongTypesUnknownProvidersAndPortsOutOfRangeFailTheDecode) {
    const Json complete = fullySet();
    // Each entry replaces one value in otherwise complete settings, so the failure can come from
    // nothing else. There is no conversion between types: 1 is not a bool, true is not a number
    // and "5" is not a count. Ports 65536 and -1 must be refused rather than wrapped, since 65536
    // cut to 16 bits would become 0.
    const std::vector<std::pair<std::string, Json>> rejected = {
        {"selectedProvider", "Ollama"},
        {"selectedProvider", "cloud"},
        {"selectedProvider", 0},
        {"endpoints", Json::array()},
        {"endpoints", Json{{"ollama", 5}}},
        {"selectedModel", nullptr},
        {"temperature", "0.7"},
        {"topP", nullptr},
        {"maxTokens", 2048.5},
        {"systemPrompt", 1},
        {"ragTopK", "5"},
        {"ragChunkChars", true},
        {"ragChunkOverlap", 1.5},
        {"gatewayEnabled", 1},
        {"gatewayPort", 65536},
        {"gatewayPort", -1},
        {"gatewayPort", "11439"},
        {"gatewayInjectActiveRAG", "true"},
        {"startInMenuBarOnly", nullptr},
        {"hideDockIcon", 0},
    };
    for (const auto& [key, value] : rejected) {
        lumo_record_test::expectRejected<LumoSettings>(complete, key, value);
    }
    EXPECT_THROW(decode<LumoSettings>(Json::array()), VexaDecodingError);
}

TEST(LumoSettings, UnknownOrOddLanguageValuesStillLoadAsTheSystemLanguage) {
    // The language field never fails the file: the whole settings would otherwise be lost.
    const Json complete = fullySet();
    // Covers an unknown code, the word "system", an empty text, a number and null, so neither a
    // wrong value nor a wrong type stops the load.
    for (const Json& language : {Json("xx"), Json("system"), Json(""), Json(5), Json(nullptr)}) {
        SCOPED_TRACE(language.dump());
        Json changed = complete;
        changed["language"] = language;
        EXPECT_EQ(decode<LumoSettings>(changed).language, VexaLanguage::systemResolved());
    }
    Json regional = complete;
    // The underscore form of a regional code is recognised as well and does not fall back to the
    // system language.
    regional["language"] = "pt_PT";
    EXPECT_EQ(decode<LumoSettings>(regional).language, VexaLanguage::ptPT);
}

// Decoding does not share the limits of the full initializer, which would turn these three numbers
// into 15, 300 and 0. The endpoint map also stays at its two stored entries, blanks included, with
// no built-in ones added. Code that reads decoded settings cannot assume the ranges hold.
TEST(LumoSettings, DecodingKeepsStoredValuesWithoutClampingOrFillingEndpoints) {
    Json json = fullySet();
    json["ragTopK"] = 99;
    json["ragChunkChars"] = 10;
    json["ragChunkOverlap"] = -5;
    json["endpoints"] = Json{{"ollama", " http://h:1/ "}, {"mystery", "x"}};
    json["unknownKey"] = "ignored";
    const LumoSettings settings = decode<LumoSettings>(json);
    EXPECT_EQ(settings.ragTopK, 99);
    EXPECT_EQ(settings.ragChunkChars, 10);
    EXPECT_EQ(settings.ragChunkOverlap, -5);
    const std::map<std::string, std::string> stored = {{"ollama", " http://h:1/ "},
                                                       {"mystery", "x"}};
    EXPECT_EQ(settings.endpoints, stored);
}

TEST(LumoSettings, AFailedDecodeLeavesTheTargetUnchanged) {
    Json broken = fullySet();
    // The broken value sits in one late key while the others are valid and differ from the
    // defaults in the target. A decode that assigned fields one by one before throwing would
    // therefore show up in the comparison.
    broken["hideDockIcon"] = "no";
    LumoSettings target;
    const LumoSettings before = target;
    EXPECT_THROW(from_json(broken, target), VexaDecodingError);
    EXPECT_EQ(target, before);
}

struct ClampCase {
    std::string_view name;
    int ragTopK, ragChunkChars, ragChunkOverlap;
    int wantTopK, wantChunkChars, wantOverlap;
};

// The rows fix the ranges as 1 to 15 results, 300 to 4000 characters per chunk and 0 to 800
// characters of overlap. Values outside move to the nearest bound, so 99 becomes 15 and -5 becomes
// 0, while the bounds themselves pass unchanged.
const ClampCase kClampCases[] = {
    {"below", 0, 100, -5, 1, 300, 0},        {"above", 99, 5000, 1000, 15, 4000, 800},
    {"at the bounds", 1, 300, 0, 1, 300, 0}, {"at the upper bounds", 15, 4000, 800, 15, 4000, 800},
    {"inside", 7, 1500, 200, 7, 1500, 200},
};

TEST(LumoSettings, FullInitializerClampsTheRetrievalNumbers) {
    for (const ClampCase& item : kClampCases) {
        SCOPED_TRACE(item.name);
        const LumoSettings settings(LumoProviderKind::ollama, std::nullopt, "m", 0.7, 0.9, 2048,
                                    "p", item.ragTopK, item.ragChunkChars, item.ragChunkOverlap,
                                    false, 11439, true, false, false, VexaLanguage::en);
        EXPECT_EQ(settings.ragTopK, item.wantTopK);
        EXPECT_EQ(settings.ragChunkChars, item.wantChunkChars);
        EXPECT_EQ(settings.ragChunkOverlap, item.wantOverlap);
    }
}

TEST(LumoSettings, FullInitializerKeepsUnboundedNumbersButReplacesNonFiniteOnes) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Temperature, topP, token limit and port are not limited like the retrieval numbers: 5.0,
    // -1.0, -3 and 0 all stay as passed.
    const LumoSettings wide(LumoProviderKind::ollama, std::nullopt, "m", 5.0, -1.0, -3, "p", 5, 900,
                            160, false, 0, true, false, false, VexaLanguage::en);
    EXPECT_EQ(wide.temperature, 5.0);
    EXPECT_EQ(wide.topP, -1.0);
    EXPECT_EQ(wide.maxTokens, -3);
    EXPECT_EQ(wide.gatewayPort, 0);

    // NaN and infinity are replaced by the defaults 0.7 and 0.9 because JSON has no number for
    // them. Without the replacement the write checked below would throw.
    const LumoSettings broken(LumoProviderKind::ollama, std::nullopt, "m",
                              std::numeric_limits<double>::quiet_NaN(), -kInfinity, 2048, "p", 5,
                              900, 160, false, 11439, true, false, false, VexaLanguage::en);
    EXPECT_EQ(broken.temperature, 0.7);
    EXPECT_EQ(broken.topP, 0.9);
    EXPECT_NO_THROW(vexa_json::dumpPretty(Json(broken)));
}

TEST(LumoSettings, ANonFiniteNumberAssignedLaterCannotBeWritten) {
    LumoSettings settings;
    // Assigning the field directly bypasses the initializer and its replacement of non-finite
    // values. The write is then where the value is caught, with an exception instead of invalid
    // JSON.
    settings.topP = std::numeric_limits<double>::infinity();
    EXPECT_THROW(vexa_json::dumpPretty(Json(settings)), VexaEncodingError);
}

TEST(LumoSettings, FullInitializerLaysPassedEndpointsOverTheBuiltInOnes) {
    const LumoSettings settings(
        LumoProviderKind::ollama,
        std::map<std::string, std::string>{{"ollama", " http://h:1/ "}, {"mystery", "kept"}}, "m",
        0.7, 0.9, 2048, "p", 5, 900, 160, false, 11439, true, false, false, VexaLanguage::en);
    // The expected map is the five built-in entries with one replaced and one unknown name added,
    // six in all. The passed text keeps its blanks and slash in the map, and endpoint() removes
    // them on reading.
    std::map<std::string, std::string> want = kBuiltInEndpoints;
    want["ollama"] = " http://h:1/ ";
    want["mystery"] = "kept";
    EXPECT_EQ(settings.endpoints, want);
    EXPECT_EQ(settings.endpoint(LumoProviderKind::ollama), "http://h:1");
}

// The optional separates a missing key from a stored empty text. Both must lead to the default,
// but through different paths.
struct StoredEndpointCase {
    std::optional<std::string_view> stored;  // none: the key is missing
    std::string_view want;
};

TEST(LumoSettings, EndpointCleansTheStoredTextAndIsNeverEmpty) {
    const StoredEndpointCase cases[] = {
        {" http://h:1/ ", "http://h:1"},     {"/http://h:1", "http://h:1"},
        {"///", "http://127.0.0.1:11434"},   {"", "http://127.0.0.1:11434"},
        {"\n \t", "http://127.0.0.1:11434"}, {std::nullopt, "http://127.0.0.1:11434"},
    };
    for (const StoredEndpointCase& item : cases) {
        SCOPED_TRACE(item.stored ? std::string(*item.stored) : "missing");
        LumoSettings settings;
        if (item.stored) {
            settings.endpoints["ollama"] = std::string(*item.stored);
        } else {
            // The key is really removed, so this row checks that endpoint() copes with a provider
            // that has no entry in the map.
            settings.endpoints.erase("ollama");
        }
        EXPECT_EQ(settings.endpoint(LumoProviderKind::ollama), item.want);
    }
}

TEST(LumoSettings, EndpointMigratesAStoredOlderCreditsAddress) {
    LumoSettings settings;
    // Written straight into the map, past setEndpoint and its migration, as a decoded file would
    // do. The older path must therefore be corrected when the endpoint is read.
    settings.endpoints["trelvinCredits"] = "https://api.trelvin.example/v1/chat/completions";
    EXPECT_EQ(settings.endpoint(LumoProviderKind::trelvinCredits),
              "https://api.trelvin.example/v1/ai");
}

TEST(LumoSettings, SetEndpointTrimsBlanksOnlyAndMigratesCreditsAddresses) {
    const vexa_test::ScopedEnvironment gateway("TRELVIN_API_URL", "https://gate.local");
    LumoSettings settings;
    settings.setEndpoint(" http://h:2/ \n", LumoProviderKind::ollama);
    EXPECT_EQ(settings.endpoints.at("ollama"), "http://h:2/");
    EXPECT_EQ(settings.endpoint(LumoProviderKind::ollama), "http://h:2");

    // For an ordinary provider a blank entry is stored as empty text, and the default appears on
    // reading.
    settings.setEndpoint("   ", LumoProviderKind::lmStudio);
    EXPECT_EQ(settings.endpoints.at("lmStudio"), "");
    EXPECT_EQ(settings.endpoint(LumoProviderKind::lmStudio), "http://127.0.0.1:1234/v1");

    // For credits the same blank input is resolved at once, so the gateway address of this moment
    // is stored instead of an empty text.
    settings.setEndpoint("   ", LumoProviderKind::trelvinCredits);
    EXPECT_EQ(settings.endpoints.at("trelvinCredits"), "https://gate.local/v1/ai");

    // The built-in address gains "/ai" but is not redirected to the configured gateway when
    // stored. That redirection belongs to reading through endpoint().
    settings.setEndpoint("https://api.trelvin.example/v1", LumoProviderKind::trelvinCredits);
    EXPECT_EQ(settings.endpoints.at("trelvinCredits"), "https://api.trelvin.example/v1/ai");
}

TEST(LumoSettings, SettingsDifferingInOneEndpointAreNotEqual) {
    LumoSettings a = fullySet();
    LumoSettings b = fullySet();
    EXPECT_EQ(a, b);
    // fullySet already holds a built-in entry under this key, so the two maps differ in a value
    // and not in their keys.
    b.endpoints["ollama"] = "http://other:11434";
    EXPECT_NE(a, b);
}

}  // namespace
