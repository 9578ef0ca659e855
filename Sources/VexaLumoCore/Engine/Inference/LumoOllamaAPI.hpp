// The JSON documents of Ollama's native API as the inference engine writes and reads them: the
// chat request body, each line of the streamed chat reply, the installed and loaded model lists
// and each line of a model download. Strict: a value of the wrong type fails the whole document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Models/LumoChatRequest.hpp"

struct OllamaChatOptions {
    double temperature = 0;
    double topP = 0;
    std::int64_t numPredict = 0;
};

// The chat request body but its messages, which encodeWithMessages writes into it.
struct OllamaChatPayload {
    std::string model;
    bool stream = true;
    OllamaChatOptions options;
};

struct OllamaChatStreamChunk {
    struct Message {
        std::optional<std::string> role;
        std::optional<std::string> content;
        std::optional<std::string> thinking;
    };

    std::optional<Message> message;
    std::optional<bool> done;
    std::optional<std::string> error;
    std::optional<std::int64_t> evalCount;
    std::optional<std::int64_t> promptEvalCount;
    // Nanoseconds.
    std::optional<std::int64_t> evalDuration;
};

struct OllamaModelDetails {
    std::optional<std::string> family;
    std::optional<std::string> parameterSize;
    std::optional<std::string> quantizationLevel;
};

struct OllamaTagItem {
    std::string name;
    std::optional<std::int64_t> size;
    std::optional<OllamaModelDetails> details;
    // Kept as text; the model listing parses it.
    std::optional<std::string> modifiedAt;
};

struct OllamaTagsResponse {
    std::vector<OllamaTagItem> models;
};

struct OllamaPSItem {
    std::string name;
};

struct OllamaPSResponse {
    std::vector<OllamaPSItem> models;
};

struct OllamaPullChunk {
    std::optional<std::string> status;
    std::optional<std::int64_t> completed;
    std::optional<std::int64_t> total;
    std::optional<std::string> error;
};

// A sampling value that is not a finite number is refused when the body is written out
// (vexa_json::dumpCompact throws VexaEncodingError), so it never reaches the wire.
void to_json(Json& json, const OllamaChatOptions& options);
void to_json(Json& json, const OllamaChatPayload& payload);

// Reading fails with VexaDecodingError.
void from_json(const Json& json, OllamaChatStreamChunk::Message& message);
void from_json(const Json& json, OllamaChatStreamChunk& chunk);
void from_json(const Json& json, OllamaModelDetails& details);
void from_json(const Json& json, OllamaTagItem& item);
void from_json(const Json& json, OllamaTagsResponse& response);
void from_json(const Json& json, OllamaPSItem& item);
void from_json(const Json& json, OllamaPSResponse& response);
void from_json(const Json& json, OllamaPullChunk& chunk);
