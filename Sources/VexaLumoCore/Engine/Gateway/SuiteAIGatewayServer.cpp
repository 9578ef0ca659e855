/*
 * Keeps the gateway's shared state around the routes: the pool's callbacks pass a request's head
 * to admitRequest and the parsed request to route, which answers from one context snapshot, then
 * counts and logs the request and delivers the record. lock_ guards the snapshot, the callbacks,
 * the counter, the log queues and the bound port, and is let go before the routes or the log
 * callback run. lifecycleLock_ keeps start and stop apart and is taken before lock_, never after
 * it.
 */
#include "VexaLumoCore/Engine/Gateway/SuiteAIGatewayServer.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayConnectionPool.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"

// --- SuiteGatewayError ---

SuiteGatewayError::SuiteGatewayError(Kind kind, std::uint16_t port, std::string reason)
    : VexaLocalizedError(kind == Kind::invalidPort
                             ? "Invalid loopback port: " + std::to_string(port)
                             : "Loopback AI Gateway failed to bind 127.0.0.1: " + reason),
      kind_(kind),
      port_(port),
      reason_(std::move(reason)) {}

SuiteGatewayError SuiteGatewayError::invalidPort(std::uint16_t port) {
    return {Kind::invalidPort, port, {}};
}

SuiteGatewayError SuiteGatewayError::listenerFailed(std::string reason) {
    return {Kind::listenerFailed, 0, std::move(reason)};
}

std::string SuiteGatewayError::localizedDescription(VexaLanguage) const { return what(); }

// --- Lifecycle ---

LumoGatewayRuntimeContext SuiteAIGatewayServer::defaultContext() {
    LumoGatewayRuntimeContext context;
    context.provider = LumoProviderKind::ollama;
    context.endpoint = defaultEndpoint(LumoProviderKind::ollama);
    context.defaultModel = std::string(LumoSettings::defaultModel);
    context.availableModelNames = {std::string(LumoSettings::defaultModel)};
    context.systemPrompt = std::string(LumoSettings::defaultSystemPrompt);
    context.temperature = LumoSettings::defaultTemperature;
    context.topP = LumoSettings::defaultTopP;
    context.maxTokens = 2048;
    context.injectActiveRAG = true;
    context.ragTopK = 5;
    return context;
}

// The member order in the class matters here: routeServices_ takes its shutdown token from
// connections_, which must exist by then. The completion limit is clamped against the connection
// limit: 32 completions stay 32 with 64 connections, become 7 with 8 connections, and 1 with a
// single one.
SuiteAIGatewayServer::SuiteAIGatewayServer(StreamingInferenceEngine inferenceEngine,
                                           OfflineRAGEngine ragEngine, ContextSnapshot context,
                                           LogCallback onLogRecorded, Limits limits)
    : context_(context ? std::move(context)
                       : std::make_shared<const LumoGatewayRuntimeContext>(defaultContext())),
      onLogRecorded_(onLogRecorded ? std::make_shared<const LogCallback>(std::move(onLogRecorded))
                                   : nullptr),
      admission_(GatewayAdmission::Limits{
          limits.requestMemoryBudget,
          // Below the connection limit, so that a slot is always left for the other routes.
          std::clamp<std::size_t>(limits.maxCompletions, 1,
                                  std::max<std::size_t>(1, limits.maxConnections - 1))}),
      connections_(std::make_unique<GatewayConnectionPool>(
          limits,
          [this](const GatewayHTTPRequest& head, std::size_t bodyBytes) {
              return admitRequest(head, bodyBytes);
          },
          [this](const GatewayHTTPRequest& request) { return route(request); })),
      routeServices_{[engine = std::move(inferenceEngine)](const LumoChatRequest& request,
                                                           std::stop_token stop) {
                         return engine.completeChat(request, stop);
                     },
                     ragEngine, connections_->shutdownToken()} {}

// The pool is ended here by hand because its workers call route, which reads routeServices_. That
// member is declared after connections_, so the implicit destruction would remove it first, while
// workers could still be using it.
SuiteAIGatewayServer::~SuiteAIGatewayServer() {
    stop();
    connections_.reset();
}

void SuiteAIGatewayServer::updateContext(ContextSnapshot context) {
    if (!context) context = std::make_shared<const LumoGatewayRuntimeContext>(defaultContext());
    // Declared before the guard because locals are destroyed in reverse order: the lock is
    // released first, then the old snapshot.
    ContextSnapshot replaced;
    const std::lock_guard lock(lock_);
    // The old snapshot may be the last reference to a large index: freed after the lock.
    replaced = std::exchange(context_, std::move(context));
}

SuiteAIGatewayServer::ContextSnapshot SuiteAIGatewayServer::context() const {
    const std::lock_guard lock(lock_);
    return context_;
}

void SuiteAIGatewayServer::setSearchIndexRecovery(
    GatewayRouteServices::ReadSearchIndexAnew recovery) {
    const std::lock_guard lock(lock_);
    searchIndexRecovery_ = std::move(recovery);
}

// Records already queued hold their own reference to the callback they were recorded with, so the
// previous callback can still be called for them after this returns, even when it was cleared.
void SuiteAIGatewayServer::setLogCallback(LogCallback callback) {
    auto shared = callback ? std::make_shared<const LogCallback>(std::move(callback)) : nullptr;
    const std::lock_guard lock(lock_);
    onLogRecorded_ = std::move(shared);
}

bool SuiteAIGatewayServer::isRunning() const {
    const std::lock_guard lock(lock_);
    return boundPort_.has_value();
}

std::optional<std::uint16_t> SuiteAIGatewayServer::currentPort() const {
    const std::lock_guard lock(lock_);
    return boundPort_;
}

std::int64_t SuiteAIGatewayServer::totalRequests() const {
    const std::lock_guard lock(lock_);
    return requestCount_;
}

std::vector<LumoGatewayRequestLog> SuiteAIGatewayServer::logs() const {
    const std::lock_guard lock(lock_);
    return {recentLogs_.begin(), recentLogs_.end()};
}

// The listener is opened without lock_, so state queries do not wait for it. If listen throws,
// stopListening has already cleared the port and isRunning reports false. With port 0, the port
// stored is the one actually bound.
std::uint16_t SuiteAIGatewayServer::start(std::uint16_t port) {
    const std::lock_guard lifecycle(lifecycleLock_);
    stopListening();
    const std::uint16_t bound = connections_->listen(port);
    const std::lock_guard lock(lock_);
    boundPort_ = bound;
    return bound;
}

void SuiteAIGatewayServer::stop() {
    const std::lock_guard lifecycle(lifecycleLock_);
    stopListening();
}

// The caller holds lifecycleLock_. start calls this rather than stop, which would lock the same
// non-recursive mutex a second time.
void SuiteAIGatewayServer::stopListening() {
    connections_->stopListening();
    const std::lock_guard lock(lock_);
    boundPort_.reset();
}

// --- Requests ---

std::optional<std::string> SuiteAIGatewayServer::loopbackRefusal(
    const GatewayHTTPRequest& request) {
    return gateway_routes::loopbackRefusal(request);
}

std::string SuiteAIGatewayServer::jsonError(std::string_view message) {
    return gateway_routes::jsonError(message);
}

GatewayHeadVerdict SuiteAIGatewayServer::admitRequest(const GatewayHTTPRequest& head,
                                                      std::size_t bodyBytes) {
    // Checked before admission, so a refused request takes no ticket from the budget.
    if (const auto refusal = loopbackRefusal(head)) {
        return {GatewayHTTPParser::buildResponse(403, "Forbidden", gateway_routes::kJSONContentType,
                                                 jsonError(*refusal)),
                {}};
    }
    auto admitted = admission_.admit(bodyBytes, gateway_routes::isChatCompletion(head));
    if (auto* ticket = std::get_if<GatewayAdmission::Ticket>(&admitted)) {
        // No response means that the request may go on; the ticket moves into the verdict, so its
        // share stays taken for as long as the verdict's holder keeps it.
        return {std::nullopt, std::move(*ticket)};
    }
    // Completions end in seconds to minutes, a burst of large bodies sooner.
    const bool completions =
        std::get<GatewayAdmission::Refusal>(admitted) == GatewayAdmission::Refusal::completions;
    return {GatewayHTTPParser::buildResponse(
                503, "Service Unavailable", gateway_routes::kJSONContentType,
                jsonError(completions ? busyWithCompletionsReason : busyWithLargeRequestsReason),
                {{"Retry-After", completions ? "5" : "1"}}),
            {}};
}

std::string SuiteAIGatewayServer::route(const GatewayHTTPRequest& request) {
    const auto start = Clock::now();
    // Held for the whole request, so an update meanwhile does not change what it is served from.
    const ContextSnapshot snapshot = context();
    // Copied for each request because the shared member is const and read by several threads,
    // while the recovery function can be replaced at any time.
    GatewayRouteServices services = routeServices_;
    {
        const std::lock_guard lock(lock_);
        services.readSearchIndexAnew = searchIndexRecovery_;
    }
    GatewayRouteResponse response = gateway_routes::route(request, *snapshot, services);
    if (response.record) {
        // With 41 requests counted so far, countedBody receives 42, and recordRequest then raises
        // the counter to the same 42. countedBody runs with lock_ held, so it must not call back
        // into this server.
        std::unique_lock lock(lock_);
        // Under the same lock as the record, so a reported count is this request's own.
        if (response.countedBody) response.body = response.countedBody(requestCount_ + 1);
        // Log callbacks may run inside this call, before the answer is returned, so a slow
        // callback delays the response of the thread that delivers.
        recordRequest(lock, request, std::move(response.record->model), response.statusCode,
                      response.record->usedRAG, start);
    }
    return response.bytes();
}

void SuiteAIGatewayServer::recordRequest(std::unique_lock<std::mutex>& lock,
                                         const GatewayHTTPRequest& request, std::string model,
                                         int statusCode, bool usedRAG, Clock::time_point start) {
    const std::int64_t count = ++requestCount_;
    const double latencyMs =
        std::max(0.0, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    LumoGatewayRequestLog record{vexa_json::makeUUID(),
                                 vexa_json::nowSeconds(),
                                 request.method,
                                 request.path,
                                 std::move(model),
                                 statusCode,
                                 latencyMs,
                                 usedRAG};
    recentLogs_.push_front(record);
    while (recentLogs_.size() > maxRecentLogs) recentLogs_.pop_back();
    // The callback is fixed at the time of recording, and without one nothing is queued.
    if (onLogRecorded_) pendingDeliveries_.push_back({onLogRecorded_, std::move(record), count});
    // If thread A is delivering record 7 when thread B queues record 8, B leaves here and A finds
    // 8 on its next turn of the loop.
    if (delivering_) {
        lock.unlock();  // the thread delivering now takes this record too
        return;
    }
    delivering_ = true;
    for (;;) {
        // The empty check and the reset of delivering_ happen under one hold of the lock. With a
        // gap between them, another thread could queue a record, see delivering_ still set and
        // leave it with nobody to deliver it.
        if (pendingDeliveries_.empty()) {
            delivering_ = false;
            lock.unlock();
            return;
        }
        // Taken out of the queue before unlocking, since other threads may add to the deque while
        // the callback runs.
        const PendingDelivery delivery = std::move(pendingDeliveries_.front());
        pendingDeliveries_.pop_front();
        lock.unlock();
        (*delivery.callback)(delivery.record, delivery.count);
        lock.lock();
    }
}
