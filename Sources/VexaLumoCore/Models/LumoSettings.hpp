// Every user setting in one record, kept by the persistence store in "settings.json". The view
// model holds and saves it after each change, the command-line client and the gateway read it;
// provider endpoints are read only through endpoint(kind).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

struct LumoSettings {
    static constexpr std::string_view defaultSystemPrompt =
        vexaPlatformTextRow(VexaPlatformText::defaultSystemPrompt).en;
    static constexpr std::string_view defaultModel = "qwen3:8b";
    static constexpr double defaultTemperature = 0.7;
    static constexpr double defaultTopP = 0.9;
    static constexpr std::uint16_t defaultGatewayPort = 11439;

    LumoProviderKind selectedProvider = LumoProviderKind::ollama;
    // Keyed by provider raw value; other keys are kept but never read.
    std::map<std::string, std::string> endpoints;
    std::string selectedModel{defaultModel};
    double temperature = defaultTemperature;
    double topP = defaultTopP;
    int maxTokens = 2048;
    std::string systemPrompt{defaultSystemPrompt};
    int ragTopK = 5;
    int ragChunkChars = 900;
    int ragChunkOverlap = 160;
    bool gatewayEnabled = false;
    std::uint16_t gatewayPort = defaultGatewayPort;
    bool gatewayInjectActiveRAG = true;
    bool startInMenuBarOnly = false;
    bool hideDockIcon = false;
    VexaLanguage language = VexaLanguage::en;

    // The defaults: one built-in endpoint per provider and the language in effect now.
    LumoSettings();

    // The full initializer: the passed endpoints are laid over the built-in ones; ragTopK is
    // clamped to 1...15, ragChunkChars to 300...4000, ragChunkOverlap to 0...800. A non-finite
    // temperature or topP becomes its default, since such a record could never be saved.
    LumoSettings(LumoProviderKind selectedProvider,
                 std::optional<std::map<std::string, std::string>> endpoints,
                 std::string selectedModel, double temperature, double topP, int maxTokens,
                 std::string systemPrompt, int ragTopK, int ragChunkChars, int ragChunkOverlap,
                 bool gatewayEnabled, std::uint16_t gatewayPort, bool gatewayInjectActiveRAG,
                 bool startInMenuBarOnly, bool hideDockIcon, VexaLanguage language);

    // The stored endpoint cleaned by normalizedEndpoint; never empty.
    std::string endpoint(LumoProviderKind kind) const;
    // Stores the typed text trimmed (migrated for trelvinCredits), replacing any earlier entry.
    void setEndpoint(std::string_view typed, LumoProviderKind kind);

    bool operator==(const LumoSettings&) const = default;
};

// Keys are the field names, all required. Decoding keeps every value as stored (no clamping, no
// endpoint cleaning); an unknown language tag reads as the system language.
void to_json(Json& json, const LumoSettings& settings);
void from_json(const Json& json, LumoSettings& settings);
