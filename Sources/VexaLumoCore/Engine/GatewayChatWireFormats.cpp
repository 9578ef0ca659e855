/*
 * Turns the body of a chat-completion request into a struct, and the answer structs into JSON.
 * decode checks the nesting depth, parses the text and converts the result, which runs from_json
 * for the request and through it for each message. The to_json functions nest in the same way, a
 * response converting its choices and each choice its message or delta. Optional output fields
 * without a value are left out rather than written as null.
 */
#include "VexaLumoCore/Engine/GatewayChatWireFormats.hpp"

#include <fmt/format.h>

using vexa_json::optional;
using vexa_json::required;

void from_json(const Json& json, GatewayChatCompletionRequest::IncomingMessage& message) {
    vexa_json::requireObject(json, "messages");
    message.role = required<std::string>(json, "role");
    message.content = required<std::string>(json, "content");
}

void from_json(const Json& json, GatewayChatCompletionRequest& request) {
    vexa_json::requireObject(json, "request");
    request.model = optional<std::string>(json, "model");
    // The one request field read through required; the array's elements are converted by the
    // from_json for messages above.
    request.messages =
        required<std::vector<GatewayChatCompletionRequest::IncomingMessage>>(json, "messages");
    request.temperature = optional<double>(json, "temperature");
    request.topP = optional<double>(json, "top_p");
    request.maxTokens = optional<std::int64_t>(json, "max_tokens");
    request.stream = optional<bool>(json, "stream");
    request.vexaRAGCollection = optional<std::string>(json, "vexa_rag_collection");
}

GatewayChatCompletionRequest GatewayChatCompletionRequest::decode(std::string_view body) {
    // Checked first so that no parser walks an arbitrarily deep document.
    if (jsonNestingExceeds(body, maxNestingDepth)) {
        throw VexaDecodingError(
            fmt::format("The request is nested deeper than {} levels", maxNestingDepth));
    }
    // With exceptions switched off, broken text gives a discarded value instead of a parser
    // exception. It has to be caught before get converts it, so that the caller sees a
    // VexaDecodingError.
    const Json json = Json::parse(body, nullptr, false);
    if (json.is_discarded()) throw VexaDecodingError("The request is not JSON");
    return json.get<GatewayChatCompletionRequest>();
}

// Counts open brackets in a single pass without recursion, so deep input costs no stack here. With
// a limit of 2, [[1]] reaches depth 2 and passes, while [[[ returns true at the third bracket and
// reads no further. Whether the kinds of brackets match is left to the parser.
bool jsonNestingExceeds(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that an escaped quote does not end the string
            // and the brackets after it stay uncounted.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > limit) return true;
                break;
            case ']':
            case '}':
                // depth is unsigned, so a stray closing bracket at depth 0 would wrap it round and
                // spoil the count.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

void to_json(Json& json, const GatewayChatCompletionResponse::Message& message) {
    json = Json{{"role", message.role}, {"content", message.content}};
    if (message.reasoningContent) json["reasoning_content"] = *message.reasoningContent;
}

void to_json(Json& json, const GatewayChatCompletionResponse::Choice& choice) {
    json = Json{{"index", choice.index},
                {"message", choice.message},
                {"finish_reason", choice.finishReason}};
}

void to_json(Json& json, const GatewayChatCompletionResponse::Usage& usage) {
    json = Json{{"prompt_tokens", usage.promptTokens},
                {"completion_tokens", usage.completionTokens},
                {"total_tokens", usage.totalTokens}};
}

void to_json(Json& json, const GatewayChatCompletionResponse::CitationSummary& citation) {
    json = Json{{"document", citation.document},
                {"location", citation.location},
                {"path", citation.path},
                {"score", citation.score}};
}

void to_json(Json& json, const GatewayChatCompletionResponse& response) {
    json = Json{{"id", response.id},           {"object", response.object},
                {"created", response.created}, {"model", response.model},
                {"choices", response.choices}, {"usage", response.usage}};
    if (response.vexaCitations) json["vexa_citations"] = *response.vexaCitations;
}

void to_json(Json& json, const GatewaySSEChunk::Delta& delta) {
    json = Json{{"role", delta.role}, {"content", delta.content}};
}

void to_json(Json& json, const GatewaySSEChunk::Choice& choice) {
    json = Json{{"index", choice.index}, {"delta", choice.delta}};
    // Unlike the choice of a whole response, which always carries finish_reason, a chunk's choice
    // has the key only when a reason is set.
    if (choice.finishReason) json["finish_reason"] = *choice.finishReason;
}

void to_json(Json& json, const GatewaySSEChunk& chunk) {
    json = Json{{"id", chunk.id},
                {"object", chunk.object},
                {"created", chunk.created},
                {"model", chunk.model},
                {"choices", chunk.choices}};
}
