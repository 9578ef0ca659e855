/*
 * Maps the Ollama records to and from JSON by field name. The JSON library finds these overloads
 * by argument type, so an outer record converts its nested ones by naming their type, and an
 * exception from a nested record ends the outer read too. Fields read with required must be there;
 * those read with optional may be missing.
 */
#include "VexaLumoCore/Engine/Inference/LumoOllamaAPI.hpp"

using vexa_json::optional;
using vexa_json::required;
using vexa_json::requireObject;

void to_json(Json& json, const OllamaChatOptions& options) {
    // Each inner pair starts with a string, which makes the list an object; an element of another
    // form would turn it into an array.
    json = Json{{"temperature", options.temperature},
                {"top_p", options.topP},
                {"num_predict", options.numPredict}};
}

void to_json(Json& json, const OllamaChatPayload& payload) {
    // The sampling values go into a nested "options" object, written by the overload above.
    json = Json{{"model", payload.model}, {"stream", payload.stream}, {"options", payload.options}};
}

void from_json(const Json& json, OllamaChatStreamChunk::Message& message) {
    requireObject(json, "message");
    message.role = optional<std::string>(json, "role");
    message.content = optional<std::string>(json, "content");
    message.thinking = optional<std::string>(json, "thinking");
}

// Nearly every field can be missing from a given line, so none is required. A "done" holding text
// instead of a boolean still fails the whole line, its message included.
void from_json(const Json& json, OllamaChatStreamChunk& chunk) {
    requireObject(json, "chat line");
    chunk.message = optional<OllamaChatStreamChunk::Message>(json, "message");
    chunk.done = optional<bool>(json, "done");
    chunk.error = optional<std::string>(json, "error");
    chunk.evalCount = optional<std::int64_t>(json, "eval_count");
    chunk.promptEvalCount = optional<std::int64_t>(json, "prompt_eval_count");
    chunk.evalDuration = optional<std::int64_t>(json, "eval_duration");
}

void from_json(const Json& json, OllamaModelDetails& details) {
    requireObject(json, "details");
    details.family = optional<std::string>(json, "family");
    details.parameterSize = optional<std::string>(json, "parameter_size");
    details.quantizationLevel = optional<std::string>(json, "quantization_level");
}

void from_json(const Json& json, OllamaTagItem& item) {
    requireObject(json, "model");
    // One entry without a name fails the whole list, not just that entry.
    item.name = required<std::string>(json, "name");
    item.size = optional<std::int64_t>(json, "size");
    item.details = optional<OllamaModelDetails>(json, "details");
    item.modifiedAt = optional<std::string>(json, "modified_at");
}

void from_json(const Json& json, OllamaTagsResponse& response) {
    requireObject(json, "model list");
    // An empty array is a valid list; a missing "models" key is a failure.
    response.models = required<std::vector<OllamaTagItem>>(json, "models");
}

void from_json(const Json& json, OllamaPSItem& item) {
    requireObject(json, "loaded model");
    // Other keys of the entry are ignored.
    item.name = required<std::string>(json, "name");
}

void from_json(const Json& json, OllamaPSResponse& response) {
    requireObject(json, "loaded model list");
    response.models = required<std::vector<OllamaPSItem>>(json, "models");
}

// Progress, status and error are independent, so a line with just one of them still decodes.
void from_json(const Json& json, OllamaPullChunk& chunk) {
    requireObject(json, "pull line");
    chunk.status = optional<std::string>(json, "status");
    chunk.completed = optional<std::int64_t>(json, "completed");
    chunk.total = optional<std::int64_t>(json, "total");
    chunk.error = optional<std::string>(json, "error");
}
