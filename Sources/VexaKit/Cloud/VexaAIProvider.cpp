/*
 * Looks up the label, chat address and model of a provider kind, and uses the last two to fill
 * gaps when a configuration is built. In each lookup the two other kinds return from inside the
 * switch, while trelvinCredits breaks out to the statement after it, so that statement also
 * answers for a value outside the enumeration.
 */
#include "VexaKit/Cloud/VexaAIProvider.hpp"

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"

std::string displayName(VexaAIProvider provider, VexaLanguage language) {
    switch (provider) {
        case VexaAIProvider::ollamaLocal:
            return vexaText("Local Ollama (100% Offline)", "Yerel Ollama (%100 Çevrimdışı)",
                            language);
        case VexaAIProvider::openAI:
            return vexaText("OpenAI-Compatible (BYO Key)", "OpenAI Uyumlu (Kendi Anahtarın)",
                            language);
        case VexaAIProvider::trelvinCredits:
            break;
    }
    const std::string host(VexaCreditsAccountManager::defaultPortalHost);
    return vexaText("Trelvin Credits (" + host + ")", "Trelvin Kredisi (" + host + ")", language);
}

std::string defaultEndpoint(VexaAIProvider provider) {
    switch (provider) {
        case VexaAIProvider::ollamaLocal:
            return "http://127.0.0.1:11434/api/chat";
        case VexaAIProvider::openAI:
            return "https://api.openai.com/v1/chat/completions";
        case VexaAIProvider::trelvinCredits:
            break;
    }
    // The path brings its own leading slash, which fits because a configured gateway address comes
    // back with its slashes stripped.
    return VexaCreditsAccountManager::resolvedGatewayURL() + "/v1/ai/chat/completions";
}

std::string_view defaultModel(VexaAIProvider provider) {
    switch (provider) {
        case VexaAIProvider::ollamaLocal:
            return "llama3.2";
        case VexaAIProvider::openAI:
            return "gpt-4o-mini";
        case VexaAIProvider::trelvinCredits:
            break;
    }
    return "trelvin-auto";
}

// The address is stored as finished text: a gateway address changed later does not reach a
// configuration made earlier.
VexaAIConfig VexaAIConfig::make(VexaAIProvider provider, std::optional<std::string> endpointURL,
                                std::optional<std::string> model) {
    return VexaAIConfig{provider, endpointURL ? std::move(*endpointURL) : defaultEndpoint(provider),
                        model ? std::move(*model) : std::string(defaultModel(provider))};
}

void to_json(Json& json, const VexaAIConfig& config) {
    json = Json{{"provider", config.provider},
                {"endpointURL", config.endpointURL},
                {"model", config.model}};
}

// Unlike make(), reading fills in no defaults, so a stored configuration without a model is
// refused instead of silently changing model.
void from_json(const Json& json, VexaAIConfig& config) {
    vexa_json::requireObject(json, "AI configuration");
    config.provider = vexa_json::required<VexaAIProvider>(json, "provider");
    config.endpointURL = vexa_json::required<std::string>(json, "endpointURL");
    config.model = vexa_json::required<std::string>(json, "model");
}
