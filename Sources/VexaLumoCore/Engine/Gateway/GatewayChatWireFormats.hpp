// The JSON documents of the gateway's chat-completion route: the request a client posts, the
// whole completion, the single chunk of the streamed form and the flat 402 refusal. They follow
// the OpenAI chat-completions shape, with the extensions "vexa_rag_collection" and
// "vexa_citations". Decoded or encoded only by the gateway server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

// Read only. Unknown members are ignored at every level; null reads as absent.
struct GatewayChatCompletionRequest {
    struct IncomingMessage {
        std::string role;
        // A plain string only; content parts, numbers and null make the request unreadable.
        std::string content;

        bool operator==(const IncomingMessage&) const = default;
    };

    std::optional<std::string> model;
    std::vector<IncomingMessage> messages;
    std::optional<double> temperature;
    std::optional<double> topP;
    std::optional<std::int64_t> maxTokens;
    std::optional<bool> stream;
    std::optional<std::string> vexaRAGCollection;

    bool operator==(const GatewayChatCompletionRequest&) const = default;

    // Documents nested deeper than this are refused before they are parsed.
    static constexpr std::size_t maxNestingDepth = 64;

    // The body as one JSON object with the keys "model", "messages", "temperature", "top_p",
    // "max_tokens", "stream", "vexa_rag_collection". Throws VexaDecodingError for text that is
    // not JSON, nested too deeply, not an object, or has a required member missing or any
    // member of the wrong JSON type. An empty "messages" list is read; the route refuses it.
    static GatewayChatCompletionRequest decode(std::string_view body);
};

void from_json(const Json& json, GatewayChatCompletionRequest::IncomingMessage& message);
void from_json(const Json& json, GatewayChatCompletionRequest& request);

// Whether `text` opens more than `limit` arrays and objects inside one another, counted outside
// strings; anything else about the text is left to the parser.
bool jsonNestingExceeds(std::string_view text, std::size_t limit);

// Written only.
struct GatewayChatCompletionResponse {
    struct Message {
        std::string role;
        std::string content;
        // Written as "reasoning_content" only when present.
        std::optional<std::string> reasoningContent;
    };
    struct Choice {
        int index = 0;
        Message message;
        std::string finishReason;
    };
    struct Usage {
        std::int64_t promptTokens = 0;
        std::int64_t completionTokens = 0;
        std::int64_t totalTokens = 0;
    };
    struct CitationSummary {
        std::string document;
        std::string location;
        std::string path;
        double score = 0;
    };

    std::string id;
    std::string object;
    std::int64_t created = 0;
    std::string model;
    std::vector<Choice> choices;
    Usage usage;
    // Written as "vexa_citations" only when present.
    std::optional<std::vector<CitationSummary>> vexaCitations;
};

void to_json(Json& json, const GatewayChatCompletionResponse::Message& message);
void to_json(Json& json, const GatewayChatCompletionResponse::Choice& choice);
void to_json(Json& json, const GatewayChatCompletionResponse::Usage& usage);
void to_json(Json& json, const GatewayChatCompletionResponse::CitationSummary& citation);
void to_json(Json& json, const GatewayChatCompletionResponse& response);

// The one event of a streamed answer. Written only.
struct GatewaySSEChunk {
    struct Delta {
        std::string role;
        std::string content;
    };
    struct Choice {
        int index = 0;
        Delta delta;
        // Written only when present.
        std::optional<std::string> finishReason;
    };

    std::string id;
    std::string object;
    std::int64_t created = 0;
    std::string model;
    std::vector<Choice> choices;
};

void to_json(Json& json, const GatewaySSEChunk::Delta& delta);
void to_json(Json& json, const GatewaySSEChunk::Choice& choice);
void to_json(Json& json, const GatewaySSEChunk& chunk);
