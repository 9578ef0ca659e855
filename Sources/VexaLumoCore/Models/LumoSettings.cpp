/*
 * Builds, edits and converts the settings record. Both constructors start from one built-in
 * endpoint per provider; the full one also limits the retrieval numbers and lays the passed
 * endpoints on top. Endpoints are normalized when endpoint() reads them and not when they are
 * stored, so the map may hold text that still needs cleaning. The JSON reader assigns the members
 * directly and so bypasses the full constructor's limits.
 */
#include "VexaLumoCore/Models/LumoSettings.hpp"

#include <algorithm>
#include <cmath>

#include "VexaKit/Utilities/VexaRawValue.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// Asks defaultEndpoint for each provider kind and keys the result by the kind's raw value, the
// same key that endpoint() and setEndpoint() use.
std::map<std::string, std::string> builtInEndpoints() {
    std::map<std::string, std::string> endpoints;
    for (const LumoProviderKind kind : allCases<LumoProviderKind>()) {
        endpoints.emplace(toRaw(kind), defaultEndpoint(kind));
    }
    return endpoints;
}

// Replaces only NaN and the infinities; a finite value passes unchanged, however large.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

LumoSettings::LumoSettings() : endpoints(builtInEndpoints()), language(VexaLanguage::current()) {}

// The parameters carry the members' names: inside an initializer's parentheses the name means the
// parameter, and the body needs this-> to reach the member. Out-of-range retrieval numbers move to
// the nearest limit, so a ragTopK of 0 becomes 1 and 40 becomes 15, while maxTokens is taken as
// given.
LumoSettings::LumoSettings(LumoProviderKind selectedProvider,
                           std::optional<std::map<std::string, std::string>> endpoints,
                           std::string selectedModel, double temperature, double topP,
                           int maxTokens, std::string systemPrompt, int ragTopK, int ragChunkChars,
                           int ragChunkOverlap, bool gatewayEnabled, std::uint16_t gatewayPort,
                           bool gatewayInjectActiveRAG, bool startInMenuBarOnly, bool hideDockIcon,
                           VexaLanguage language)
    : selectedProvider(selectedProvider),
      endpoints(builtInEndpoints()),
      selectedModel(std::move(selectedModel)),
      temperature(finiteOr(temperature, defaultTemperature)),
      topP(finiteOr(topP, defaultTopP)),
      maxTokens(maxTokens),
      systemPrompt(std::move(systemPrompt)),
      ragTopK(std::clamp(ragTopK, 1, 15)),
      ragChunkChars(std::clamp(ragChunkChars, 300, 4000)),
      ragChunkOverlap(std::clamp(ragChunkOverlap, 0, 800)),
      gatewayEnabled(gatewayEnabled),
      gatewayPort(gatewayPort),
      gatewayInjectActiveRAG(gatewayInjectActiveRAG),
      startInMenuBarOnly(startInMenuBarOnly),
      hideDockIcon(hideDockIcon),
      language(language) {
    if (endpoints) {
        // insert_or_assign lets a passed endpoint replace the built-in one, where emplace would
        // keep the old value. Providers that are not passed keep their built-in endpoint. Values
        // can be moved out because the parameter is this constructor's own copy.
        for (auto& [key, value] : *endpoints)
            this->endpoints.insert_or_assign(key, std::move(value));
    }
}

std::string LumoSettings::endpoint(LumoProviderKind kind) const {
    const auto found = endpoints.find(std::string(toRaw(kind)));
    // A provider without an entry is handled like one with empty text. The view points into the
    // map's string, so nothing is copied before the cleaning.
    const std::string_view stored = found == endpoints.end() ? std::string_view() : found->second;
    return normalizedEndpoint(kind, vexa_unicode::trimmed(stored));
}

void LumoSettings::setEndpoint(std::string_view typed, LumoProviderKind kind) {
    const std::string_view trimmed = vexa_unicode::trimmed(typed);
    // An owned string is made before the map changes, so the typed text may even be a view of the
    // entry being replaced.
    std::string stored = kind == LumoProviderKind::trelvinCredits
                             ? migrateLegacyTrelvinEndpoint(trimmed)
                             : std::string(trimmed);
    endpoints.insert_or_assign(std::string(toRaw(kind)), std::move(stored));
}

void to_json(Json& json, const LumoSettings& settings) {
    json = Json{
        {"selectedProvider", settings.selectedProvider},
        {"endpoints", settings.endpoints},
        {"selectedModel", settings.selectedModel},
        {"temperature", settings.temperature},
        {"topP", settings.topP},
        {"maxTokens", settings.maxTokens},
        {"systemPrompt", settings.systemPrompt},
        {"ragTopK", settings.ragTopK},
        {"ragChunkChars", settings.ragChunkChars},
        {"ragChunkOverlap", settings.ragChunkOverlap},
        {"gatewayEnabled", settings.gatewayEnabled},
        {"gatewayPort", settings.gatewayPort},
        {"gatewayInjectActiveRAG", settings.gatewayInjectActiveRAG},
        {"startInMenuBarOnly", settings.startInMenuBarOnly},
        {"hideDockIcon", settings.hideDockIcon},
        {"language", settings.language},
    };
}

void from_json(const Json& json, LumoSettings& settings) {
    using vexa_json::required;
    // Rejects anything but an object before the members are looked up.
    vexa_json::requireObject(json, "settings");
    // Decoded into a fresh record first so a failure leaves the target untouched.
    LumoSettings decoded = settings;
    decoded.selectedProvider = required<LumoProviderKind>(json, "selectedProvider");
    // Replaces the whole map without merging in the built-in endpoints; a provider missing from
    // the record then reaches endpoint() as empty text.
    decoded.endpoints = required<std::map<std::string, std::string>>(json, "endpoints");
    decoded.selectedModel = required<std::string>(json, "selectedModel");
    decoded.temperature = required<double>(json, "temperature");
    decoded.topP = required<double>(json, "topP");
    decoded.maxTokens = required<int>(json, "maxTokens");
    decoded.systemPrompt = required<std::string>(json, "systemPrompt");
    // A stored 40 stays 40 here, while the full constructor would make it 15.
    decoded.ragTopK = required<int>(json, "ragTopK");
    decoded.ragChunkChars = required<int>(json, "ragChunkChars");
    decoded.ragChunkOverlap = required<int>(json, "ragChunkOverlap");
    decoded.gatewayEnabled = required<bool>(json, "gatewayEnabled");
    decoded.gatewayPort = required<std::uint16_t>(json, "gatewayPort");
    decoded.gatewayInjectActiveRAG = required<bool>(json, "gatewayInjectActiveRAG");
    decoded.startInMenuBarOnly = required<bool>(json, "startInMenuBarOnly");
    decoded.hideDockIcon = required<bool>(json, "hideDockIcon");
    decoded.language = required<VexaLanguage>(json, "language");
    settings = std::move(decoded);
}
