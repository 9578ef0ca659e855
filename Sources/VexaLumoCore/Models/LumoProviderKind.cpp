/*
 * Answers what the app needs to know about a provider and turns a typed endpoint into a usable
 * one. Labels and the local flag come from one row per provider, while built-in endpoints have
 * their own switch, so a new provider needs an entry in both. A typed endpoint is trimmed first;
 * for trelvinCredits it is then migrated and compared with the configured gateway. That gateway is
 * looked up on each use, so the same text can give another result after a configuration change.
 */
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

struct ProviderTraits {
    std::string_view displayName;
    std::string_view shortName;
    std::string_view symbolName;
    bool isLocal;
};

// The rows are static, so the returned reference and the views in it stay valid. The last return
// serves trelvinCredits and also any value outside the enum.
const ProviderTraits& traits(LumoProviderKind kind) {
    static constexpr ProviderTraits kOllama{"Ollama (Local)", "Ollama", "desktopcomputer", true};
    static constexpr ProviderTraits kMLX{"MLX Server (Apple Silicon)", "MLX", "cpu.fill", true};
    static constexpr ProviderTraits kLMStudio{"LM Studio (Local)", "LM Studio",
                                              "cube.transparent.fill", true};
    static constexpr ProviderTraits kOpenAI{"OpenAI-Compatible API", "OpenAI API", "cloud.fill",
                                            false};
    static constexpr ProviderTraits kCredits{"Trelvin Credits", "VexaCredits", "sparkles", false};
    switch (kind) {
        case LumoProviderKind::ollama:
            return kOllama;
        case LumoProviderKind::mlxServer:
            return kMLX;
        case LumoProviderKind::lmStudio:
            return kLMStudio;
        case LumoProviderKind::openAICompatible:
            return kOpenAI;
        case LumoProviderKind::trelvinCredits:
            break;
    }
    return kCredits;
}

constexpr std::string_view kCloudAIPath = "/v1/ai";

// Blanks and line breaks first, then every "/" at both ends.
std::string_view trimmedEndpoint(std::string_view text) {
    return vexa_ascii::trimmedOfSlashes(vexa_unicode::trimmed(text));
}

}  // namespace

std::string_view displayName(LumoProviderKind kind) { return traits(kind).displayName; }

std::string_view shortName(LumoProviderKind kind) { return traits(kind).shortName; }

std::string_view symbolName(LumoProviderKind kind) { return traits(kind).symbolName; }

bool isLocal(LumoProviderKind kind) { return traits(kind).isLocal; }

// Derived from the local flag, so the two answers can't disagree.
bool requiresAPIKey(LumoProviderKind kind) { return !isLocal(kind); }

std::string defaultEndpoint(LumoProviderKind kind) {
    switch (kind) {
        case LumoProviderKind::ollama:
            return "http://127.0.0.1:11434";
        case LumoProviderKind::mlxServer:
            return "http://127.0.0.1:8080/v1";
        case LumoProviderKind::lmStudio:
            return "http://127.0.0.1:1234/v1";
        case LumoProviderKind::openAICompatible:
            return "https://api.openai.com/v1";
        case LumoProviderKind::trelvinCredits:
            break;
    }
    return VexaCreditsAccountManager::resolvedGatewayURL() + std::string(kCloudAIPath);
}

// Uses the raw value, not a label, so renaming a provider on screen doesn't lose its key. Changing
// a raw value would point to another account.
std::string keychainAccount(LumoProviderKind kind) {
    return "provider.apikey." + std::string(toRaw(kind));
}

std::string normalizedEndpoint(LumoProviderKind kind, std::string_view typed) {
    const std::string_view trimmed = trimmedEndpoint(typed);
    if (trimmed.empty()) return defaultEndpoint(kind);
    // The other providers keep whatever path was typed, even one ending in "/models".
    if (kind != LumoProviderKind::trelvinCredits) return std::string(trimmed);
    // Migrating first lets the bare and "/v1" forms of the built-in gateway match the comparison
    // below as well.
    std::string migrated = migrateLegacyTrelvinEndpoint(trimmed);
    // A first run stores the built-in gateway as the default; while another gateway is
    // configured that entry stands for it, so chats reach the gateway the account signs in to.
    const std::string builtIn =
        vexa_unicode::lowercased(VexaCreditsAccountManager::defaultGatewayURL);
    const std::string resolved =
        vexa_unicode::lowercased(VexaCreditsAccountManager::resolvedGatewayURL());
    if (resolved != builtIn &&
        vexa_unicode::lowercased(migrated) == builtIn + std::string(kCloudAIPath))
        return defaultEndpoint(kind);
    return migrated;
}

std::string migrateLegacyTrelvinEndpoint(std::string_view typed) {
    // Trimmed here too, since callers can pass raw text directly; text already trimmed is
    // unaffected.
    const std::string_view trimmed = trimmedEndpoint(typed);
    const std::string gateway = VexaCreditsAccountManager::resolvedGatewayURL();
    if (trimmed.empty()) return gateway + std::string(kCloudAIPath);

    // Only one suffix goes; the suffixes are ASCII, so the matching tail is byte for byte.
    std::string_view base = trimmed;
    constexpr std::string_view kChatSuffix = "/chat/completions";
    constexpr std::string_view kModelsSuffix = "/models";
    if (vexa_ascii::endsWithIgnoringCase(base, kChatSuffix)) {
        base.remove_suffix(kChatSuffix.size());
    } else if (vexa_ascii::endsWithIgnoringCase(base, kModelsSuffix)) {
        base.remove_suffix(kModelsSuffix.size());
    }

    // Lower case serves only the comparisons; the results are built from `base` and keep the typed
    // case.
    const std::string lowerBase = vexa_unicode::lowercased(base);
    const std::string resolved = vexa_unicode::lowercased(vexa_ascii::trimmedOfSlashes(gateway));
    const std::string builtIn =
        vexa_unicode::lowercased(VexaCreditsAccountManager::defaultGatewayURL);
    constexpr std::string_view kHTTPS = "https";
    // Swaps the first five characters for "http", which relies on the built-in address starting
    // with "https".
    const std::string builtInHTTP = "http" + builtIn.substr(kHTTPS.size());

    // Whole addresses are compared, not prefixes, so an unlisted path gets nothing appended. The
    // "/v1" forms are tried for all addresses before the bare ones: if the configured gateway is
    // itself the built-in address + "/v1", that text gets "/ai" and not a second "/v1".
    for (const std::string& address : {builtIn, builtInHTTP, resolved}) {
        if (lowerBase == address + "/v1") return std::string(base) + "/ai";
    }
    for (const std::string& address : {builtIn, builtInHTTP, resolved}) {
        if (lowerBase == address) return std::string(base) + std::string(kCloudAIPath);
    }
    return std::string(base);
}
