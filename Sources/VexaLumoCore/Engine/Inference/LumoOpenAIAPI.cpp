/*
 * Maps the OpenAI-compatible records to and from JSON. An event is read from the outside in, from
 * event to choices to delta, with each level optional, while the model list insists on its array
 * and on an id per entry.
 */
#include "VexaLumoCore/Engine/Inference/LumoOpenAIAPI.hpp"

using vexa_json::optional;
using vexa_json::required;
using vexa_json::requireObject;

void to_json(Json& json, const OpenAIChatPayload& payload) {
    // The sampling values sit at the top level beside the model, not in a nested object.
    json = Json{{"model", payload.model},
                {"temperature", payload.temperature},
                {"stream", payload.stream},
                {"top_p", payload.topP},
                {"max_tokens", payload.maxTokens}};
}

void from_json(const Json& json, OpenAIStreamEvent::Choice::Delta& delta) {
    requireObject(json, "delta");
    delta.content = optional<std::string>(json, "content");
    // Two key names can carry reasoning text; both are kept here, and the stream decoder picks
    // one.
    delta.reasoning = optional<std::string>(json, "reasoning");
    delta.reasoningContent = optional<std::string>(json, "reasoning_content");
}

void from_json(const Json& json, OpenAIStreamEvent::Choice& choice) {
    requireObject(json, "choice");
    choice.delta = optional<OpenAIStreamEvent::Choice::Delta>(json, "delta");
}

void from_json(const Json& json, OpenAIStreamEvent::Usage& usage) {
    requireObject(json, "usage");
    usage.promptTokens = optional<std::int64_t>(json, "prompt_tokens");
    usage.completionTokens = optional<std::int64_t>(json, "completion_tokens");
}

// An event with usage and no choices decodes, and so does one with neither, which leaves both
// fields empty.
void from_json(const Json& json, OpenAIStreamEvent& event) {
    requireObject(json, "event");
    event.choices = optional<std::vector<OpenAIStreamEvent::Choice>>(json, "choices");
    event.usage = optional<OpenAIStreamEvent::Usage>(json, "usage");
}

void from_json(const Json& json, OpenAIModelsResponse::ModelItem& item) {
    requireObject(json, "model");
    // A single entry without an id makes the whole model list fail.
    item.id = required<std::string>(json, "id");
    item.ownedBy = optional<std::string>(json, "owned_by");
}

void from_json(const Json& json, OpenAIModelsResponse& response) {
    requireObject(json, "model list");
    response.data = required<std::vector<OpenAIModelsResponse::ModelItem>>(json, "data");
}
