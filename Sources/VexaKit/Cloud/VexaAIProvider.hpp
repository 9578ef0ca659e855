// The provider kinds of the kit's own chat client (local Ollama, an OpenAI-compatible API with
// the user's key, the maker's metered cloud gateway) and the coded configuration that the AI
// settings card edits: which provider, the full chat address and the model.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

enum class VexaAIProvider { ollamaLocal, openAI, trelvinCredits };

template <>
struct VexaRawValueTable<VexaAIProvider> {
    static constexpr std::array<std::pair<VexaAIProvider, std::string_view>, 3> entries{{
        {VexaAIProvider::ollamaLocal, "ollamaLocal"},
        {VexaAIProvider::openAI, "openAI"},
        {VexaAIProvider::trelvinCredits, "trelvinCredits"},
    }};
};

std::string displayName(VexaAIProvider provider, VexaLanguage language = VexaLanguage::current());
// The full chat address. For trelvinCredits: the cloud gateway address resolved at this call
// + "/v1/ai/chat/completions".
std::string defaultEndpoint(VexaAIProvider provider);
std::string_view defaultModel(VexaAIProvider provider);

struct VexaAIConfig {
    VexaAIProvider provider = VexaAIProvider::ollamaLocal;
    // The full address that requests go to, not a base.
    std::string endpointURL;
    std::string model;

    // An absent address or model takes the provider's default; an empty one stays empty.
    static VexaAIConfig make(VexaAIProvider provider,
                             std::optional<std::string> endpointURL = std::nullopt,
                             std::optional<std::string> model = std::nullopt);

    bool operator==(const VexaAIConfig&) const = default;
};

// Keys "provider" (raw value), "endpointURL" and "model", all required.
void to_json(Json& json, const VexaAIConfig& config);
void from_json(const Json& json, VexaAIConfig& config);
