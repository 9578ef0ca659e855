// The gateway's routes as one function of a parsed request, the context snapshot it is served
// from and the services it may call: the answer, and what the request log keeps of it. Counting,
// the log and the sockets stay with SuiteAIGatewayServer, so the routes are tested without them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "VexaLumoCore/Engine/Gateway/GatewayHTTPParser.hpp"
#include "VexaLumoCore/Engine/Gateway/LumoGatewayRuntimeContext.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Models/LumoChatRequest.hpp"

// What the routes may call on: the runtime for a whole chat answer, and retrieval.
struct GatewayRouteServices {
    // Blocks for the whole answer; throws like StreamingInferenceEngine::completeChat.
    using CompleteChat = std::function<LumoChatCompletion(const LumoChatRequest&, std::stop_token)>;

    CompleteChat completeChat;
    OfflineRAGEngine ragEngine;
    // Fires when the server shuts down. A runtime ends a stopped answer quietly, so an answer
    // that comes back after it fired counts as cancelled rather than whole.
    std::stop_token stop;
    // The knowledge base read anew when the files of the context's search index let a search down
    // (its holder told), for the search to be answered from; absent, or null, when it cannot be.
    using ReadSearchIndexAnew = OfflineRAGEngine::ReadAnew;
    ReadSearchIndexAnew readSearchIndexAnew;
};

// One answer, whole: the chat route's stream form too is sent in one piece once the runtime has
// finished.
struct GatewayRouteResponse {
    // What the request log keeps of a counted answer besides its status.
    struct Record {
        std::string model;
        bool usedRAG = false;

        bool operator==(const Record&) const = default;
    };

    int statusCode = 0;
    std::string statusText;
    std::string contentType;
    std::string body;
    // Set for an answer that reports the count it is recorded with (the health check): its body
    // is countedBody(that count), and `body` stays empty until then.
    std::function<std::string(std::int64_t requestCount)> countedBody;
    // Absent for an answer that is neither counted nor recorded (OPTIONS).
    std::optional<Record> record;

    // Status line, headers and body.
    std::string bytes() const;
};

namespace gateway_routes {

inline constexpr std::string_view kJSONContentType = "application/json; charset=utf-8";
inline constexpr std::string_view kEventStreamContentType = "text/event-stream; charset=utf-8";

// Answers one request. Never throws for a request; blocks for the length of a chat completion.
GatewayRouteResponse route(const GatewayHTTPRequest& request,
                           const LumoGatewayRuntimeContext& context,
                           const GatewayRouteServices& services);

// Whether the request goes to the chat-completion route, the one that waits on the runtime.
bool isChatCompletion(const GatewayHTTPRequest& request);

// {"error": {"message": message, "type": "vexalumo_gateway_error"}}, compact.
std::string jsonError(std::string_view message);

// The collections a chat request is grounded in: "all", one UUID, one collection name (ignoring
// case), or with no selector the active ones when injection is on.
std::set<std::string> resolveRAGCollections(const std::optional<std::string>& requested,
                                            const LumoGatewayRuntimeContext& context);

// Why a request must be refused with 403: a Host header that is not a loopback name
// (127.0.0.1, localhost or [::1], with any port), or an Origin that is not a loopback origin.
// Absent when the request may pass.
std::optional<std::string> loopbackRefusal(const GatewayHTTPRequest& request);

}  // namespace gateway_routes
