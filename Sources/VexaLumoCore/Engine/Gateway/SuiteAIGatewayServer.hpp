// The loopback AI gateway: an OpenAI-compatible HTTP/1.1 server on 127.0.0.1 through which the
// user's other local programs use the app's active model, optionally grounded in retrieval
// collections. The app creates one, hands it a context provider and a log callback, and starts
// and stops it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Localization/VexaLocalizedError.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayAdmission.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayHTTPParser.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayRouting.hpp"
#include "VexaLumoCore/Engine/Gateway/LumoGatewayRuntimeContext.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Models/LumoGatewayRequestLog.hpp"

// Why the gateway could not listen. English only.
class SuiteGatewayError : public VexaLocalizedError {
public:
    enum class Kind { invalidPort, listenerFailed };

    static SuiteGatewayError invalidPort(std::uint16_t port);
    static SuiteGatewayError listenerFailed(std::string reason);

    Kind kind() const { return kind_; }
    std::uint16_t port() const { return port_; }
    const std::string& reason() const { return reason_; }

    std::string localizedDescription(VexaLanguage language) const override;

private:
    SuiteGatewayError(Kind kind, std::uint16_t port, std::string reason);

    Kind kind_;
    std::uint16_t port_ = 0;
    std::string reason_;
};

// What misbehaving clients may hold of the gateway.
struct SuiteAIGatewayLimits {
    // Connections accepted and not yet answered (at least 1); further clients wait in the
    // kernel's backlog.
    std::size_t maxConnections = 64;
    // A read that receives nothing for this long ends the request with "Incomplete HTTP
    // request.", and a client that takes no part of the answer for this long is dropped.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(30)};
    // The whole request must have arrived this long after its connection was accepted, however
    // steadily it trickles in; otherwise it ends as incomplete.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(10)};
    // While every slot is taken and another client waits, the connection that has been sending
    // its request the longest gives its slot up once it has had this long.
    std::chrono::milliseconds slowRequestGrace{std::chrono::seconds(2)};
    // Chat completions in flight at once, kept below maxConnections so that the other routes
    // always find a slot; further ones are answered 503 with Retry-After.
    std::size_t maxCompletions = 32;
    // Memory that requests in flight are expected to hold together (GatewayAdmission); a request
    // that would pass it is answered 503 with Retry-After.
    std::size_t requestMemoryBudget = std::size_t{384} << 20;
};

class GatewayConnectionPool;
struct GatewayHeadVerdict;

class SuiteAIGatewayServer {
public:
    // What requests are served from. Never changed in place: the owner hands over a new one.
    using ContextSnapshot = std::shared_ptr<const LumoGatewayRuntimeContext>;
    // Told of every recorded request with the running count, from any connection's thread,
    // one call at a time and in count order; no gateway lock is held meanwhile.
    using LogCallback = std::function<void(const LumoGatewayRequestLog&, std::int64_t)>;

    using Limits = SuiteAIGatewayLimits;

    static constexpr std::size_t maxRecentLogs = 50;

    // The context a server uses until its owner installs one: Ollama at its built-in endpoint,
    // "qwen3:8b", the default system prompt and sampling, injection on, no retrieval data.
    static LumoGatewayRuntimeContext defaultContext();

    // Nothing listens until start(). A null context stands for defaultContext().
    explicit SuiteAIGatewayServer(
        StreamingInferenceEngine inferenceEngine = StreamingInferenceEngine(),
        OfflineRAGEngine ragEngine = {}, ContextSnapshot context = nullptr,
        LogCallback onLogRecorded = {}, Limits limits = {});
    // Stops listening, cancels completions in flight and waits for every connection to close.
    ~SuiteAIGatewayServer();
    SuiteAIGatewayServer(const SuiteAIGatewayServer&) = delete;
    SuiteAIGatewayServer& operator=(const SuiteAIGatewayServer&) = delete;

    // Requests routed afterwards are served from `context` (null: defaultContext()); requests
    // in progress keep the one they started with.
    void updateContext(ContextSnapshot context);
    ContextSnapshot context() const;
    // An empty callback clears it.
    void setLogCallback(LogCallback callback);
    // What a grounded request calls when its context's search index cannot be read (see
    // GatewayRouteServices::readSearchIndexAnew); empty clears it.
    void setSearchIndexRecovery(GatewayRouteServices::ReadSearchIndexAnew recovery);

    bool isRunning() const;
    std::optional<std::uint16_t> currentPort() const;
    std::int64_t totalRequests() const;
    // Newest first, at most maxRecentLogs.
    std::vector<LumoGatewayRequestLog> logs() const;

    // Stops any listener, then listens on 127.0.0.1 at `port` (0: a free port) and returns the
    // bound port. Throws SuiteGatewayError::listenerFailed when the socket cannot be bound.
    std::uint16_t start(std::uint16_t port);
    // Stops accepting; connections already accepted are still answered. Idle: nothing happens.
    void stop();

    // The complete response bytes for one parsed request; counts and records it (OPTIONS
    // excepted). Blocks for the length of a chat completion; never throws for a request.
    std::string route(const GatewayHTTPRequest& request);

    // {"error": {"message": message, "type": "vexalumo_gateway_error"}}, compact.
    static std::string jsonError(std::string_view message);
    // Why a request must be refused with 403: a Host header that is not a loopback name
    // (127.0.0.1, localhost or [::1], with any port), or an Origin that is not a loopback origin.
    // Absent when the request may pass. Such requests never reach routing.
    static std::optional<std::string> loopbackRefusal(const GatewayHTTPRequest& request);

    // The texts of the 503 answers to requests beyond the limits.
    static constexpr std::string_view busyWithCompletionsReason =
        "The gateway is busy with other chat completions; try again shortly.";
    static constexpr std::string_view busyWithLargeRequestsReason =
        "The gateway is busy with other large requests; try again shortly.";

private:
    using Clock = std::chrono::steady_clock;

    // What becomes of a request once its head is in: 403 for one from outside this machine,
    // 503 for one beyond the admission limits.
    GatewayHeadVerdict admitRequest(const GatewayHTTPRequest& head, std::size_t bodyBytes);
    // Counts and records one request under `lock` (which must hold lock_) and queues it for the
    // log callback (see pendingDeliveries_); returns with `lock` released.
    void recordRequest(std::unique_lock<std::mutex>& lock, const GatewayHTTPRequest& request,
                       std::string model, int statusCode, bool usedRAG, Clock::time_point start);
    void stopListening();

    // The actor's state. Never held across a completion, a callback or socket I/O.
    mutable std::mutex lock_;
    ContextSnapshot context_;
    std::shared_ptr<const LogCallback> onLogRecorded_;
    GatewayRouteServices::ReadSearchIndexAnew searchIndexRecovery_;
    std::int64_t requestCount_ = 0;
    std::deque<LumoGatewayRequestLog> recentLogs_;
    std::optional<std::uint16_t> boundPort_;

    // Records waiting for the log callback, in count order (guarded by lock_). Whichever
    // recording thread finds nobody delivering drains them, so callbacks run one at a time and
    // in order without any thread waiting for its turn.
    struct PendingDelivery {
        std::shared_ptr<const LogCallback> callback;
        LumoGatewayRequestLog record;
        std::int64_t count = 0;
    };
    std::deque<PendingDelivery> pendingDeliveries_;
    bool delivering_ = false;

    // Serialises start() and stop().
    std::mutex lifecycleLock_;
    // What requests in flight hold; outlives the connections, which give it back.
    GatewayAdmission admission_;
    // The listener and the connections. Taken down first on destruction: its workers route.
    std::unique_ptr<GatewayConnectionPool> connections_;
    // The runtime, retrieval, and the pool's shutdown token to end completions in flight.
    const GatewayRouteServices routeServices_;
};
