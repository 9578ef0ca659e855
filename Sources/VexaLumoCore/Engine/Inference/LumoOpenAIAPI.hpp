// The JSON documents of the OpenAI-compatible API as the inference engine writes and reads them:
// the streamed chat-completion request body, the JSON of each server-sent event and the model
// list. Spoken by MLX servers, LM Studio, any OpenAI-compatible service and the cloud gateway.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Models/LumoChatRequest.hpp"

// The chat request body but its messages, which encodeWithMessages writes into it.
struct OpenAIChatPayload {
    std::string model;
    double temperature = 0;
    bool stream = true;
    double topP = 0;
    std::int64_t maxTokens = 0;
};

struct OpenAIStreamEvent {
    struct Choice {
        struct Delta {
            std::optional<std::string> content;
            std::optional<std::string> reasoning;
            std::optional<std::string> reasoningContent;
        };
        std::optional<Delta> delta;
    };
    struct Usage {
        std::optional<std::int64_t> promptTokens;
        std::optional<std::int64_t> completionTokens;
    };

    std::optional<std::vector<Choice>> choices;
    std::optional<Usage> usage;
};

struct OpenAIModelsResponse {
    struct ModelItem {
        std::string id;
        std::optional<std::string> ownedBy;
    };
    std::vector<ModelItem> data;
};

// A sampling value that is not a finite number is refused when the body is written out
// (vexa_json::dumpCompact throws VexaEncodingError), so it never reaches the wire.
void to_json(Json& json, const OpenAIChatPayload& payload);

// Reading fails with VexaDecodingError.
void from_json(const Json& json, OpenAIStreamEvent::Choice::Delta& delta);
void from_json(const Json& json, OpenAIStreamEvent::Choice& choice);
void from_json(const Json& json, OpenAIStreamEvent::Usage& usage);
void from_json(const Json& json, OpenAIStreamEvent& event);
void from_json(const Json& json, OpenAIModelsResponse::ModelItem& item);
void from_json(const Json& json, OpenAIModelsResponse& response);
