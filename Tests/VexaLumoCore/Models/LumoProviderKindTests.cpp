/*
 * Checks the provider enumeration of the Lumo core against fixed tables: raw strings, labels,
 * flags, default endpoints and the clean-up of typed addresses. The table-driven tests loop over
 * rows of input and expected result, and SCOPED_TRACE names the row that fails. The credits
 * endpoint is worked out from the environment variable TRELVIN_API_URL at the moment of the call,
 * so tests that need another gateway hold a ScopedEnvironment while they call. Rows that expect
 * the built-in credits address from an empty input hold only while that variable selects no other
 * gateway.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

namespace {

// The row has no API key flag, because the test derives that expectation as the opposite of
// isLocal. A provider that is remote but needs no key would need a field of its own here.
struct KindCase {
    LumoProviderKind kind;
    std::string_view raw;
    std::string_view displayName;
    std::string_view shortName;
    std::string_view symbolName;
    bool isLocal;
    std::string_view defaultEndpoint;
};

// Row order is part of the expectation: row i is compared with entry i of allCases. A new provider
// must therefore be added here at the same position as in the enumeration.
const KindCase kKinds[] = {
    {LumoProviderKind::ollama, "ollama", "Ollama (Local)", "Ollama", "desktopcomputer", true,
     "http://127.0.0.1:11434"},
    {LumoProviderKind::mlxServer, "mlxServer", "MLX Server (Apple Silicon)", "MLX", "cpu.fill",
     true, "http://127.0.0.1:8080/v1"},
    {LumoProviderKind::lmStudio, "lmStudio", "LM Studio (Local)", "LM Studio",
     "cube.transparent.fill", true, "http://127.0.0.1:1234/v1"},
    {LumoProviderKind::openAICompatible, "openAICompatible", "OpenAI-Compatible API", "OpenAI API",
     "cloud.fill", false, "https://api.openai.com/v1"},
    {LumoProviderKind::trelvinCredits, "trelvinCredits", "Trelvin Credits", "VexaCredits",
     "sparkles", false, "https://api.trelvin.example/v1/ai"},
};

TEST(LumoProviderKind, CasesCarryTheirRawValuesLabelsFlagsAndEndpointsInOrder) {
    const auto cases = allCases<LumoProviderKind>();
    // An assertion rather than an expectation, because the loop runs to cases.size() while
    // indexing kKinds. With more cases than rows it would read past the end of the array.
    ASSERT_EQ(cases.size(), std::size(kKinds));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const KindCase& want = kKinds[i];
        SCOPED_TRACE(want.raw);
        EXPECT_EQ(cases[i], want.kind);
        EXPECT_EQ(toRaw(want.kind), want.raw);
        // fromRaw returns an optional, so an unrecognised text compares unequal here and fails the
        // row without being dereferenced.
        EXPECT_EQ(fromRaw<LumoProviderKind>(want.raw), want.kind);
        EXPECT_EQ(displayName(want.kind), want.displayName);
        EXPECT_EQ(shortName(want.kind), want.shortName);
        EXPECT_EQ(symbolName(want.kind), want.symbolName);
        EXPECT_EQ(isLocal(want.kind), want.isLocal);
        EXPECT_EQ(requiresAPIKey(want.kind), !want.isLocal);
        EXPECT_EQ(defaultEndpoint(want.kind), want.defaultEndpoint);
        // The account name is built from the raw value, for example "provider.apikey.ollama".
        // Changing a raw value therefore changes this name as well as the JSON text checked below.
        EXPECT_EQ(keychainAccount(want.kind), "provider.apikey." + std::string(want.raw));
        EXPECT_EQ(Json(want.kind), Json(want.raw));
    }
}

TEST(LumoProviderKind, RawValuesMatchExactlyInTextAndJSON) {
    // These are near misses of real raw values: other capitals, a leading blank, an empty text.
    // They show that matching neither trims nor folds case, unlike the endpoint functions, which
    // trim what was typed.
    for (const std::string_view text : {"Ollama", "OLLAMA", " ollama", "lmstudio", "", "local"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(fromRaw<LumoProviderKind>(text).has_value());
        EXPECT_THROW(vexa_json::decodeValue<LumoProviderKind>(Json(text), "provider"),
                     VexaDecodingError);
    }
    // A number is refused as well, so the position of a case in the enumeration cannot replace its
    // name in JSON.
    EXPECT_THROW(vexa_json::decodeValue<LumoProviderKind>(Json(0), "provider"), VexaDecodingError);
    EXPECT_EQ(vexa_json::decodeValue<LumoProviderKind>(Json("lmStudio"), "provider"),
              LumoProviderKind::lmStudio);
}

TEST(LumoProviderKind, CreditsDefaultEndpointFollowsTheGatewayAddressAtEachUse) {
    {
        const vexa_test::ScopedEnvironment gateway("TRELVIN_API_URL", " https://Gate.Local:8443/ ");
        EXPECT_EQ(defaultEndpoint(LumoProviderKind::trelvinCredits),
                  "https://Gate.Local:8443/v1/ai");
    }
    // The override has ended here, so the built-in address must return. A default computed once
    // and cached would fail one of the two expectations.
    EXPECT_EQ(defaultEndpoint(LumoProviderKind::trelvinCredits),
              "https://api.trelvin.example/v1/ai");
}

struct NormalizeCase {
    LumoProviderKind kind;
    std::string_view typed;
    std::string_view want;
};

const NormalizeCase kNormalizeCases[] = {
    {LumoProviderKind::ollama, " http://h:1/ ", "http://h:1"},
    {LumoProviderKind::ollama, "\n\thttp://h:1///\n", "http://h:1"},
    {LumoProviderKind::ollama, "/http://h:1", "http://h:1"},
    {LumoProviderKind::ollama, "", "http://127.0.0.1:11434"},
    {LumoProviderKind::ollama, "  \n ", "http://127.0.0.1:11434"},
    {LumoProviderKind::ollama, "///", "http://127.0.0.1:11434"},
    {LumoProviderKind::mlxServer, " ", "http://127.0.0.1:8080/v1"},
    {LumoProviderKind::lmStudio, "HTTP://Box:1234/V1/", "HTTP://Box:1234/V1"},
    {LumoProviderKind::lmStudio, "", "http://127.0.0.1:1234/v1"},
    // Only the credits provider migrates; a full address elsewhere stays as typed.
    {LumoProviderKind::openAICompatible, "https://api.example/v1/chat/completions",
     "https://api.example/v1/chat/completions"},
    {LumoProviderKind::openAICompatible, "", "https://api.openai.com/v1"},
    {LumoProviderKind::trelvinCredits, "", "https://api.trelvin.example/v1/ai"},
    {LumoProviderKind::trelvinCredits, " https://api.trelvin.example/v1/chat/completions/ ",
     "https://api.trelvin.example/v1/ai"},
    {LumoProviderKind::trelvinCredits, "https://other.example/v1/models",
     "https://other.example/v1"},
};

TEST(LumoProviderKind, NormalizedEndpointTrimsBlanksAndSlashesAndFallsBackToTheDefault) {
    for (const NormalizeCase& item : kNormalizeCases) {
        // The brackets make blank and empty inputs visible in a failure message.
        SCOPED_TRACE(std::string(toRaw(item.kind)) + " <" + std::string(item.typed) + ">");
        EXPECT_EQ(normalizedEndpoint(item.kind, item.typed), item.want);
    }
}

struct MigrationCase {
    std::string_view typed;
    std::string_view want;
};

// For the gateway itself, the bare host, "/v1" and the longer paths all end at "/v1/ai", and the
// typed scheme is kept, so http does not become https. For other servers a single known suffix is
// removed: "/models/chat/completions" leaves "/models". The host must match as a whole, which is
// why a longer host that merely begins with the gateway's name gets no "/ai".
const MigrationCase kBuiltInMigrations[] = {
    {"https://api.trelvin.example/v1/chat/completions", "https://api.trelvin.example/v1/ai"},
    {"https://api.trelvin.example/v1", "https://api.trelvin.example/v1/ai"},
    {"https://api.trelvin.example", "https://api.trelvin.example/v1/ai"},
    {"https://api.trelvin.example/v1/models", "https://api.trelvin.example/v1/ai"},
    {"https://api.trelvin.example/v1/ai/models", "https://api.trelvin.example/v1/ai"},
    {"https://api.trelvin.example/v1/ai/chat/completions", "https://api.trelvin.example/v1/ai"},
    {"https://api.trelvin.example/v1/ai", "https://api.trelvin.example/v1/ai"},
    {"http://api.trelvin.example/v1/chat/completions", "http://api.trelvin.example/v1/ai"},
    {"http://api.trelvin.example/v1/", "http://api.trelvin.example/v1/ai"},
    {"http://api.trelvin.example", "http://api.trelvin.example/v1/ai"},
    // Compared without case, returned with the typed case.
    {"HTTPS://API.Trelvin.Example/V1", "HTTPS://API.Trelvin.Example/V1/ai"},
    {"HTTPS://API.TRELVIN.EXAMPLE/V1/CHAT/COMPLETIONS", "HTTPS://API.TRELVIN.EXAMPLE/V1/ai"},
    {" /https://api.trelvin.example/ \n", "https://api.trelvin.example/v1/ai"},
    // Other servers: trimmed, one suffix removed, otherwise unchanged.
    {"https://other.example/v1/chat/completions", "https://other.example/v1"},
    {"https://other.example/Models", "https://other.example"},
    {"https://other.example/models/chat/completions", "https://other.example/models"},
    {"https://Other.Example/v1", "https://Other.Example/v1"},
    {"https://api.trelvin.example.evil/v1", "https://api.trelvin.example.evil/v1"},
    {"", "https://api.trelvin.example/v1/ai"},
    {" / ", "https://api.trelvin.example/v1/ai"},
};

TEST(LumoProviderKind, MigratesOlderCreditsEndpointsOfTheBuiltInGateway) {
    for (const MigrationCase& item : kBuiltInMigrations) {
        SCOPED_TRACE(item.typed);
        EXPECT_EQ(migrateLegacyTrelvinEndpoint(item.typed), item.want);
    }
}

// These rows expect the gateway variable to be set to Gate.Local on port 8443. A typed address
// keeps its own capitals, while the empty input takes the spelling from the variable.
const MigrationCase kOverriddenMigrations[] = {
    {"https://gate.local:8443", "https://gate.local:8443/v1/ai"},
    {"HTTPS://GATE.LOCAL:8443/v1", "HTTPS://GATE.LOCAL:8443/v1/ai"},
    {"https://Gate.Local:8443/v1/chat/completions", "https://Gate.Local:8443/v1/ai"},
    // The built-in address still migrates while another gateway is configured.
    {"https://api.trelvin.example/v1", "https://api.trelvin.example/v1/ai"},
    {"https://other.example/v1", "https://other.example/v1"},
    {"", "https://Gate.Local:8443/v1/ai"},
};

// What a credits endpoint stored by an earlier run means while another gateway is configured.
const MigrationCase kStoredUnderAnotherGateway[] = {
    // The built-in default a first run stored, in any of its forms, follows the configuration.
    {"https://api.trelvin.example/v1/ai", "https://Gate.Local:8443/v1/ai"},
    {"HTTPS://API.TRELVIN.EXAMPLE/V1/AI/", "https://Gate.Local:8443/v1/ai"},
    {"https://api.trelvin.example/v1/chat/completions", "https://Gate.Local:8443/v1/ai"},
    {"https://api.trelvin.example", "https://Gate.Local:8443/v1/ai"},
    // Any other address was typed on purpose and stays.
    {"http://api.trelvin.example/v1/ai", "http://api.trelvin.example/v1/ai"},
    {"https://api.trelvin.example/v2", "https://api.trelvin.example/v2"},
    {"https://other.example/v1", "https://other.example/v1"},
    {"https://gate.local:8443/v1", "https://gate.local:8443/v1/ai"},
};

// This goes through normalizedEndpoint, which does more than migrateLegacyTrelvinEndpoint in the
// next test. The migration alone turns the built-in "/v1" address into the built-in "/v1/ai",
// whereas normalizing moves a built-in default on to the configured gateway.
TEST(LumoProviderKind, AStoredBuiltInCreditsEndpointFollowsTheConfiguredGateway) {
    const vexa_test::ScopedEnvironment gateway("TRELVIN_API_URL", " https://Gate.Local:8443/ ");
    for (const MigrationCase& item : kStoredUnderAnotherGateway) {
        SCOPED_TRACE(item.typed);
        EXPECT_EQ(normalizedEndpoint(LumoProviderKind::trelvinCredits, item.typed), item.want);
    }
}

TEST(LumoProviderKind, MigratesTheConfiguredGatewayLikeTheBuiltInOne) {
    // The override must outlive the loop, since the configured gateway is looked up during the
    // calls.
    const vexa_test::ScopedEnvironment gateway("TRELVIN_API_URL", " https://Gate.Local:8443/ ");
    for (const MigrationCase& item : kOverriddenMigrations) {
        SCOPED_TRACE(item.typed);
        EXPECT_EQ(migrateLegacyTrelvinEndpoint(item.typed), item.want);
    }
}

}  // namespace
