#include "VexaLumoCore/Engine/SuiteAIGatewayServer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/GatewayChatWireFormats.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"

namespace {

constexpr std::string_view kJSONType = "application/json; charset=utf-8";
// Each worker allocates one buffer of this size and reuses it for all its connections; a larger
// request simply takes several reads.
constexpr std::size_t kReadChunkBytes = 65'536;
// How long a finished connection waits for the client to close before it is closed anyway.
constexpr std::chrono::milliseconds kLingerLimit{2000};

std::string errnoText(int error) { return std::system_category().message(error); }

// An eventfd holds a counter and polls as readable while that is above zero, so a signal sent
// before anyone polls is not lost. Non-blocking, because drainEvent would otherwise hang on a
// counter that is already zero.
VexaFileDescriptor makeEvent() {
    VexaFileDescriptor event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!event.isValid()) {
        throw std::system_error(errno, std::system_category(), "eventfd for the gateway");
    }
    return event;
}

// Adds one to the counter; several signals before a drain merge into one wake-up. The result can
// be ignored: a write refused because the counter is full leaves the event readable, which is all
// a waiter needs.
void signalEvent(const VexaFileDescriptor& event) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(event.get(), &one, sizeof one);
}

// One read resets the whole counter to zero, however many signals it gathered. Only the capacity
// event is drained; the wake and shutdown events stay readable once signalled, so every later poll
// on them returns at once.
void drainEvent(const VexaFileDescriptor& event) {
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t read = ::read(event.get(), &value, sizeof value);
}

// Positive when a descriptor is ready, zero on timeout, and negative only for errors other than an
// interrupting signal, so callers need not look at EINTR.
int pollRetrying(pollfd* fds, nfds_t count, int timeoutMs) {
    for (;;) {
        const int ready = ::poll(fds, count, timeoutMs);
        if (ready >= 0 || errno != EINTR) return ready;
    }
}

// "127.0.0.1", "localhost" or "[::1]", optionally followed by ":" and a port of 1 to 5 digits.
bool isLoopbackAuthority(std::string_view authority) {
    const std::string lowered = vexa_ascii::lowercased(authority);
    for (const std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
        if (!std::string_view(lowered).starts_with(host)) continue;
        // What follows the host decides. "localhost:8080" leaves ":8080", which passes;
        // "localhost.example" leaves ".example", which fails on its first character, so a longer
        // name that merely begins with a loopback host is refused. A bare trailing ":" fails as
        // well, because the port is empty.
        const std::string_view rest = std::string_view(lowered).substr(host.size());
        if (rest.empty()) return true;
        const std::string_view port = rest.substr(1);
        return rest.front() == ':' && !port.empty() && port.size() <= 5 &&
               std::all_of(port.begin(), port.end(), vexa_ascii::isDigit);
    }
    return false;
}

bool isLoopbackOrigin(std::string_view origin) {
    const std::string lowered = vexa_ascii::lowercased(origin);
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (std::string_view(lowered).starts_with(scheme)) {
            // Lower-casing ASCII keeps the length, so the scheme's size measured on the lowered
            // copy also cuts the original correctly. Whatever follows the scheme must be a bare
            // authority: an origin with a path is refused, and so is the literal "null", which has
            // no scheme.
            return isLoopbackAuthority(origin.substr(scheme.size()));
        }
    }
    return false;
}

// Lets a body that cannot be serialized degrade to a fixed text instead of throwing into the
// worker. The fallback is sent as it stands, so it has to be valid JSON itself.
std::string serializedOr(const Json& document, std::string_view fallback) {
    try {
        return vexa_json::dumpCompact(document);
    } catch (const VexaEncodingError&) {
        return std::string(fallback);
    } catch (const Json::exception&) {
        return std::string(fallback);
    }
}

// Takes the request count as an argument because route() calls this with lock_ already held;
// calling totalRequests() from here would lock the same mutex twice.
std::string healthBody(const LumoGatewayRuntimeContext& ctx, std::int64_t requests) {
    const Json document{{"status", "ok"},
                        {"service", "VexaLumo Suite AI Gateway"},
                        {"provider", toRaw(ctx.provider)},
                        {"model", ctx.defaultModel},
                        {"requests", requests},
                        {"loopback_only", true},
                        {"rag_chunks", ctx.chunks.size()}};
    return serializedOr(document, R"({"status":"ok"})");
}

std::string modelsBody(const LumoGatewayRuntimeContext& ctx) {
    // The time of this call, shared by all entries; it says nothing about when a model was made.
    const std::int64_t created = vexa_json::nowSeconds().time_since_epoch().count();
    const std::string ownedBy = "vexalumo-" + std::string(toRaw(ctx.provider));
    // With no names known, the default model is listed alone, so clients that pick from this list
    // still find one entry.
    const std::vector<std::string> names = ctx.availableModelNames.empty()
                                               ? std::vector<std::string>{ctx.defaultModel}
                                               : ctx.availableModelNames;
    Json data = Json::array();
    for (const auto& name : names) {
        data.push_back(
            Json{{"id", name}, {"object", "model"}, {"created", created}, {"owned_by", ownedBy}});
    }
    return serializedOr(Json{{"object", "list"}, {"data", std::move(data)}},
                        R"({"object":"list","data":[]})");
}

std::string answer(int statusCode, std::string_view statusText, std::string_view body,
                   std::string_view contentType = kJSONType) {
    return GatewayHTTPParser::buildResponse(statusCode, statusText, contentType, body);
}

// The text a client sees for a failure that is not an inference error.
std::string describeFailure(const std::exception& error) {
    // Localized errors are rendered in the language current at the time of the failure; others
    // have only their what() text.
    if (const auto* localized = dynamic_cast<const VexaLocalizedError*>(&error)) {
        return localized->localizedDescription(VexaLanguage::current());
    }
    return error.what();
}

}  // namespace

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

// The same text in every language: the message composed in the constructor.
std::string SuiteGatewayError::localizedDescription(VexaLanguage) const { return what(); }

// --- Listener ---

struct SuiteAIGatewayServer::Listener {
    VexaFileDescriptor socket;
    // Each listener has its own event, signalled once by stopListening() and left undrained. A
    // restarted gateway therefore begins with a fresh one and does not stop at once on an old
    // signal.
    VexaFileDescriptor wake = makeEvent();
    // Has to be joined before the Listener is destroyed: destroying a joinable std::thread
    // terminates the process, and the thread polls both descriptors above.
    std::thread thread;
};

// --- Lifecycle ---

LumoGatewayRuntimeContext SuiteAIGatewayServer::defaultContext() {
    // What the gateway serves from until a context is supplied, and again whenever a null one is
    // passed. Fields not set here keep their own defaults.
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

// At least one connection is allowed, since a limit of zero would leave acceptConnections()
// without room forever. An empty callback is stored as a null pointer, which is what
// recordRequest() tests before queueing a delivery. No thread starts here; creating either event
// may throw.
SuiteAIGatewayServer::SuiteAIGatewayServer(StreamingInferenceEngine inferenceEngine,
                                           OfflineRAGEngine ragEngine, ContextSnapshot context,
                                           LogCallback onLogRecorded, Limits limits)
    : inferenceEngine_(std::move(inferenceEngine)),
      ragEngine_(ragEngine),
      limits_{std::max<std::size_t>(1, limits.maxConnections), limits.idleTimeout,
              limits.requestTimeout, limits.slowRequestGrace},
      context_(context ? std::move(context)
                       : std::make_shared<const LumoGatewayRuntimeContext>(defaultContext())),
      onLogRecorded_(onLogRecorded ? std::make_shared<const LogCallback>(std::move(onLogRecorded))
                                   : nullptr),
      capacityEvent_(makeEvent()),
      shutdownEvent_(makeEvent()) {}

SuiteAIGatewayServer::~SuiteAIGatewayServer() {
    // The order matters. With the accept thread joined, no new connection can arrive. The stop is
    // requested before the event is signalled, so a worker woken out of waitFor() already sees it
    // and leaves quietly instead of answering that the request was incomplete. Connections still
    // queued are closed unanswered.
    stop();
    shutdown_.request_stop();
    signalEvent(shutdownEvent_);
    poolWork_.notify_all();
    // No listener is left to add workers, so the list is stable.
    for (auto& worker : workers_) worker.join();
}

void SuiteAIGatewayServer::updateContext(ContextSnapshot context) {
    if (!context) context = std::make_shared<const LumoGatewayRuntimeContext>(defaultContext());
    // Declared ahead of the guard because locals are destroyed in reverse order: the guard unlocks
    // first, and only then does this release the old snapshot.
    ContextSnapshot replaced;
    const std::lock_guard lock(lock_);
    // The old snapshot may be the last reference to a large index: freed after the lock.
    replaced = std::exchange(context_, std::move(context));
}

SuiteAIGatewayServer::ContextSnapshot SuiteAIGatewayServer::context() const {
    const std::lock_guard lock(lock_);
    return context_;
}

// Affects records made from now on. A delivery already queued shares ownership of the callback
// that was set when it was recorded, so replacing or clearing the callback neither redirects nor
// invalidates it.
void SuiteAIGatewayServer::setLogCallback(LogCallback callback) {
    auto shared = callback ? std::make_shared<const LogCallback>(std::move(callback)) : nullptr;
    const std::lock_guard lock(lock_);
    onLogRecorded_ = std::move(shared);
}

bool SuiteAIGatewayServer::isRunning() const {
    const std::lock_guard lock(lock_);
    // The bound port doubles as the running flag. Reading it needs only lock_, whereas listener_
    // belongs to lifecycleLock_, which start() and stop() hold while they wait for the accept
    // thread.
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
    // Newest first, as recordRequest() pushes at the front; the caller gets a copy.
    return {recentLogs_.begin(), recentLogs_.end()};
}

// Returns the port really bound: with port 0 the kernel picks a free one and getsockname() reports
// it. A running listener is stopped first, so the same port can be bound again; if a later step
// throws, the gateway is therefore left stopped, not on its former port.
std::uint16_t SuiteAIGatewayServer::start(std::uint16_t port) {
    const std::lock_guard lifecycle(lifecycleLock_);
    stopListening();

    auto listener = std::make_unique<Listener>();
    // Non-blocking, because a client may vanish between poll and accept4; a blocking accept would
    // then hold the thread where the wake event cannot reach it.
    listener->socket.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener->socket.isValid()) {
        throw SuiteGatewayError::listenerFailed(errnoText(errno));
    }
    const int reuse = 1;
    ::setsockopt(listener->socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(listener->socket.get(), reinterpret_cast<const sockaddr*>(&address),
               sizeof address) != 0 ||
        ::listen(listener->socket.get(), SOMAXCONN) != 0) {
        throw SuiteGatewayError::listenerFailed(errnoText(errno));
    }
    socklen_t length = sizeof address;
    if (::getsockname(listener->socket.get(), reinterpret_cast<sockaddr*>(&address), &length) !=
        0) {
        throw SuiteGatewayError::listenerFailed(errnoText(errno));
    }
    const std::uint16_t bound = ntohs(address.sin_port);

    // The thread keeps a reference to the heap object, which stays in place when the owning
    // pointer is moved into listener_ below.
    Listener& running = *listener;
    listener->thread = std::thread([this, &running] { acceptConnections(running); });
    listener_ = std::move(listener);
    const std::lock_guard lock(lock_);
    boundPort_ = bound;
    return bound;
}

void SuiteAIGatewayServer::stop() {
    const std::lock_guard lifecycle(lifecycleLock_);
    stopListening();
}

// Expects lifecycleLock_ to be held, which is why start() calls this and not stop(). The accept
// thread never takes that lock, so joining under it cannot deadlock. Does nothing harmful without
// a listener. Connections already accepted are still served, as the worker pool outlives any one
// listener.
void SuiteAIGatewayServer::stopListening() {
    if (listener_) {
        signalEvent(listener_->wake);
        listener_->thread.join();
        listener_.reset();
    }
    const std::lock_guard lock(lock_);
    boundPort_.reset();
}

// --- Connections ---

void SuiteAIGatewayServer::acceptConnections(Listener& listener) {
    // Each round looks at the pool afresh and then polls. The lock is released in between, but a
    // slot freed in that gap leaves the capacity event readable, so the poll returns immediately
    // and the next round sees the room.
    for (;;) {
        bool room = false;
        std::optional<Clock::time_point> cutDue;
        {
            const std::lock_guard lock(poolLock_);
            room = openConnections_ < limits_.maxConnections;
            if (!room) cutDue = nextCutDue();
        }
        // At the limit the socket is only watched once a slow request may give way to a waiting
        // client; until then new clients wait in the kernel's backlog until a slot frees up and
        // the capacity event fires.
        const auto now = Clock::now();
        const bool mayCut = cutDue && *cutDue <= now;
        // Rounded up so the poll does not end before the cut is due: 0.4 ms left gives 1, where
        // truncation would give 0 and spin. With room, with a cut already due or with nothing to
        // cut, the wait has no time limit and ends by an event.
        const int timeoutMs =
            cutDue && !mayCut
                ? static_cast<int>(
                      std::chrono::ceil<std::chrono::milliseconds>(*cutDue - now).count())
                : -1;
        // poll ignores a negative descriptor and reports no events for it, so -1 switches the
        // listening socket off. Watching it while full would make poll return at once for every
        // waiting client that cannot be taken yet.
        pollfd fds[3] = {{listener.wake.get(), POLLIN, 0},
                         {capacityEvent_.get(), POLLIN, 0},
                         {room || mayCut ? listener.socket.get() : -1, POLLIN, 0}};
        // Out of memory or descriptors: back off instead of spinning or giving up.
        const auto backOff = [&] {
            // True when 100 ms pass undisturbed and the loop should go on; false when the listener
            // is being stopped meanwhile or the poll itself fails, which ends the thread.
            pollfd wake{listener.wake.get(), POLLIN, 0};
            return pollRetrying(&wake, 1, 100) == 0;
        };
        if (pollRetrying(fds, 3, timeoutMs) < 0) {
            if (!backOff()) return;
            continue;
        }
        if (fds[0].revents != 0) return;
        if (fds[1].revents != 0) drainEvent(capacityEvent_);
        if (fds[2].revents == 0) continue;
        // The waiting client is not accepted here. Cutting a request only hastens the release of
        // its slot; the client is taken in a later round, once the capacity event shows that there
        // is room.
        if (!room) {
            cutSlowestRequest();
            continue;
        }

        VexaFileDescriptor connection(
            ::accept4(listener.socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection.isValid()) {
            enqueueConnection(std::move(connection));
        } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            if (!backOff()) return;
        }
    }
}

// Needs poolLock_ held. Gives the moment the oldest connection still receiving has used up its
// grace: accepted at 10 s with a grace of 5 s, it is due at 15 s. Gives nothing when no connection
// is receiving, or when one has been cut and not yet released, so slots are cut one at a time.
std::optional<SuiteAIGatewayServer::Clock::time_point> SuiteAIGatewayServer::nextCutDue() const {
    std::optional<Clock::time_point> oldest;
    for (const auto& [fd, slot] : slots_) {
        if (slot.cut) return std::nullopt;
        if (slot.receiving && (!oldest || slot.acceptedAt < *oldest)) oldest = slot.acceptedAt;
    }
    if (!oldest) return std::nullopt;
    return *oldest + limits_.slowRequestGrace;
}

void SuiteAIGatewayServer::cutSlowestRequest() {
    const std::lock_guard lock(poolLock_);
    // Asked again because the lock was released since acceptConnections() looked: the slow request
    // may have completed or left. A value here also proves that at least one slot is receiving, so
    // min_element finds a real candidate and not the end.
    const auto due = nextCutDue();
    if (!due || *due > Clock::now()) return;
    const auto slowest = std::min_element(slots_.begin(), slots_.end(), [](auto& a, auto& b) {
        // Connections no longer receiving sort last.
        if (a.second.receiving != b.second.receiving) return a.second.receiving;
        return a.second.acceptedAt < b.second.acceptedAt;
    });
    // Its worker then reads the end of the stream and answers as for any incomplete request.
    ::shutdown(slowest->first, SHUT_RD);
    slowest->second.cut = true;
}

// Registers the connection under the lock in the slot table, the queue and the open count
// together. The count covers queued connections as well as those being served, so the limit holds
// for both.
void SuiteAIGatewayServer::enqueueConnection(VexaFileDescriptor connection) {
    const auto acceptedAt = Clock::now();
    const std::lock_guard lock(poolLock_);
    ++openConnections_;
    const int fd = connection.get();
    slots_[fd] = Slot{acceptedAt};
    pendingConnections_.push_back({std::move(connection), acceptedAt});
    // Compares with the queue length and not just with zero idle workers, since a notified worker
    // counts as idle until it wakes. With one idle worker, a first connection gives 1 > 1, false,
    // and is left to it; a second arriving before it wakes gives 2 > 1 and starts a thread. A new
    // worker checks the queue before it waits, so it needs no notification.
    if (pendingConnections_.size() > idleWorkers_ && workers_.size() < limits_.maxConnections) {
        try {
            workers_.emplace_back([this] { runWorker(); });
            return;
        } catch (const std::system_error&) {
            // No thread to be had: the workers there are take the connection in turn; with
            // none at all it is closed unanswered rather than left waiting forever.
            if (workers_.empty()) {
                slots_.erase(fd);
                pendingConnections_.pop_back();
                --openConnections_;
                return;
            }
        }
    }
    poolWork_.notify_one();
}

// A worker lives until the server is destroyed and serves one connection at a time. poolLock_ is
// held only around the bookkeeping, not while a request is read, answered or closed.
void SuiteAIGatewayServer::runWorker() {
    const std::stop_token stop = shutdown_.get_token();
    const auto readBuffer = std::make_unique_for_overwrite<char[]>(kReadChunkBytes);
    for (;;) {
        PendingConnection pending;
        {
            std::unique_lock lock(poolLock_);
            ++idleWorkers_;
            poolWork_.wait(lock, stop, [this] { return !pendingConnections_.empty(); });
            --idleWorkers_;
            // The wait also returns on a stop request, possibly with an empty queue, so this test
            // has to come before front().
            if (stop.stop_requested()) return;
            pending = std::move(pendingConnections_.front());
            pendingConnections_.pop_front();
        }
        serveConnection(pending.connection, pending.acceptedAt,
                        {readBuffer.get(), kReadChunkBytes});
        {
            // Forgotten before the descriptor closes, so that its number is never cut once reused.
            const std::lock_guard lock(poolLock_);
            slots_.erase(pending.connection.get());
        }
        pending.connection.reset();
        const std::lock_guard lock(poolLock_);
        // Compares the count before the decrement, so the accept thread is signalled only on
        // leaving the full state: with a limit of 4, going from 4 to 3 signals and from 3 to 2
        // does not. Counted after the close, so that the descriptor is free again by the time
        // another client is accepted.
        if (openConnections_-- == limits_.maxConnections) signalEvent(capacityEvent_);
    }
}

// True when the descriptor should be tried, which includes a hang-up or error that the following
// recv or send will report. False on timeout, on a failed poll or on shutdown; callers that treat
// these differently check the stop token.
bool SuiteAIGatewayServer::waitFor(int fd, short events, std::chrono::milliseconds timeout) const {
    pollfd fds[2] = {{fd, events, 0}, {shutdownEvent_.get(), POLLIN, 0}};
    const int ready = pollRetrying(fds, 2, static_cast<int>(timeout.count()));
    return ready > 0 && fds[1].revents == 0;
}

void SuiteAIGatewayServer::serveConnection(const VexaFileDescriptor& connection,
                                           Clock::time_point acceptedAt,
                                           std::span<char> readBuffer) {
    const auto reply = [&](int status, std::string_view text, std::string_view message,
                           bool linger) {
        sendAndClose(connection, answer(status, text, jsonError(message)), linger);
    };
    // Counted from acceptance, so time spent queueing for a worker uses it up too. The idle limit
    // restarts with each read, while this one does not, which bounds a client that keeps sending a
    // few bytes at a time.
    const auto deadline = acceptedAt + limits_.requestTimeout;
    GatewayHTTPRequestReader reader(GatewayHTTPParser::maxBodyBytes);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        // Notes which limit the coming wait will hit. With 10 s to the deadline and an idle limit
        // of 30 s the wait lasts 10 s, and running out means the client used its whole allowance,
        // so the error is sent without lingering.
        const bool deadlineFirst = left <= limits_.idleTimeout;
        if (left.count() <= 0 ||
            !waitFor(connection.get(), POLLIN, std::min(left, limits_.idleTimeout))) {
            if (shutdown_.stop_requested()) return;
            // A client still trickling its request in would hold the slot while it lingers.
            reply(400, "Bad Request", "Incomplete HTTP request.", !deadlineFirst);
            return;
        }
        const ssize_t count = ::recv(connection.get(), readBuffer.data(), readBuffer.size(), 0);
        if (count < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return;  // a receive error: closed without an answer
        }
        // A zero count means the client has ended its side. The empty piece still goes through the
        // reader, whose outcome tells a complete request from a truncated one. It also makes
        // lingering pointless, hence the !finished passed with the answers below.
        const bool finished = count == 0;
        const GatewayHTTPParseOutcome& outcome =
            reader.append({readBuffer.data(), static_cast<std::size_t>(count)});
        switch (outcome.kind()) {
            case GatewayHTTPParseOutcome::Kind::malformed:
                reply(400, "Bad Request", outcome.reason(), !finished);
                return;
            case GatewayHTTPParseOutcome::Kind::payloadTooLarge:
                if (outcome.limit() == GatewayHTTPParseOutcome::Limit::head) {
                    reply(431, "Request Header Fields Too Large",
                          "Request head exceeds 64 KB gateway limit.", !finished);
                } else {
                    reply(413, "Payload Too Large", "Request body exceeds 4 MB gateway limit.",
                          !finished);
                }
                return;
            case GatewayHTTPParseOutcome::Kind::incomplete:
                if (finished) {
                    reply(400, "Bad Request", "Incomplete HTTP request.", false);
                    return;
                }
                // Continues the outer loop with another read; the break below leaves only the
                // switch and goes on to the access check.
                continue;
            case GatewayHTTPParseOutcome::Kind::parsed:
                break;
        }
        {
            // From here on the connection is doing real work and never gives its slot up.
            const std::lock_guard lock(poolLock_);
            slots_.at(connection.get()).receiving = false;
        }
        const GatewayHTTPRequest& request = *outcome.request();
        if (const auto refusal = loopbackRefusal(request)) {
            reply(403, "Forbidden", *refusal, !finished);
            return;
        }
        const std::string response = route(request);
        // A completion cut short by the server's shutdown is not worth sending.
        if (shutdown_.stop_requested()) return;
        sendAndClose(connection, response, !finished);
        return;
    }
}

// Sends everything and, if asked, waits for the client to finish; the descriptor itself is closed
// by runWorker(). A full send buffer is waited on for up to the idle limit, and that wait starts
// anew after each bit of progress.
void SuiteAIGatewayServer::sendAndClose(const VexaFileDescriptor& connection, std::string_view data,
                                        bool linger) const {
    const int fd = connection.get();
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a client that has gone away into an ordinary error; without it the
        // write could raise SIGPIPE, which by default ends the process.
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, limits_.idleTimeout)) return;
        } else {
            return;  // a failed send is ignored; the connection is closed all the same
        }
    }
    // Closing a TCP socket with unread input can send a reset that discards the answer before the
    // client has read it. So only the sending side is ended here, and further input is read and
    // thrown away until the client closes or the deadline passes.
    if (!linger) return;
    ::shutdown(fd, SHUT_WR);
    const auto deadline = Clock::now() + std::min(kLingerLimit, limits_.idleTimeout);
    char discard[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !waitFor(fd, POLLIN, left)) return;
        const ssize_t count = ::recv(fd, discard, sizeof discard, 0);
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) return;
    }
}

// --- Access policy ---

std::optional<std::string> SuiteAIGatewayServer::loopbackRefusal(
    const GatewayHTTPRequest& request) {
    if (const auto host = request.headers.find("host");
        host != request.headers.end() && !isLoopbackAuthority(host->second)) {
        return "The gateway only answers requests addressed to 127.0.0.1, localhost or [::1].";
    }
    if (const auto origin = request.headers.find("origin");
        origin != request.headers.end() && !isLoopbackOrigin(origin->second)) {
        return "The gateway does not answer requests from web pages outside this machine.";
    }
    return std::nullopt;
}

// --- Routes ---

std::string SuiteAIGatewayServer::jsonError(std::string_view message) {
    const Json document{
        {"error", {{"message", std::string(message)}, {"type", "vexalumo_gateway_error"}}}};
    return serializedOr(document, R"({"error":{"message":"Error"}})");
}

std::string SuiteAIGatewayServer::route(const GatewayHTTPRequest& request) {
    const auto start = Clock::now();
    // Held for the whole request, so an update meanwhile does not change what it is served from.
    const ContextSnapshot snapshot = context();
    const LumoGatewayRuntimeContext& ctx = *snapshot;
    const std::string_view method = request.method;
    const std::string_view path = request.path;

    // Answered before anything is recorded, so preflight requests appear neither in the count nor
    // in the logs. The same goes for requests that serveConnection() turns away before routing.
    if (method == "OPTIONS") return answer(204, "No Content", "");
    if (method == "GET" && path == "/health") {
        std::unique_lock lock(lock_);
        // Built under the same lock as the record, so "requests" is this request's count.
        const std::string body = healthBody(ctx, requestCount_ + 1);
        recordRequest(lock, request, ctx.defaultModel, 200, false, start);
        return answer(200, "OK", body);
    }
    if (method == "GET" && (path == "/v1/models" || path == "/models")) {
        const std::string body = modelsBody(ctx);
        recordRequest(request, ctx.defaultModel, 200, false, start);
        return answer(200, "OK", body);
    }
    if (method == "POST" && (path == "/v1/chat/completions" || path == "/chat/completions")) {
        return handleChatCompletions(request, ctx, start);
    }
    const std::string body = jsonError("Route not found: " + request.method + " " + request.path);
    recordRequest(request, "-", 404, false, start);
    return answer(404, "Not Found", body);
}

void SuiteAIGatewayServer::recordRequest(const GatewayHTTPRequest& request, std::string model,
                                         int statusCode, bool usedRAG, Clock::time_point start) {
    std::unique_lock lock(lock_);
    recordRequest(lock, request, std::move(model), statusCode, usedRAG, start);
}

// Enters with lock_ held and returns with it released. One thread at a time delivers: if A is in
// the callback with record 7 while B records 8, B queues it and returns, and A finds it on its
// next turn. Callbacks thus run one after another in count order, and without the lock, so they
// may call the server's accessors.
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
    // Copied here because the original is moved into the delivery queue below.
    recentLogs_.push_front(record);
    while (recentLogs_.size() > maxRecentLogs) recentLogs_.pop_back();
    if (onLogRecorded_) pendingDeliveries_.push_back({onLogRecorded_, std::move(record), count});
    if (delivering_) {
        lock.unlock();  // the thread delivering now takes this record too
        return;
    }
    delivering_ = true;
    for (;;) {
        if (pendingDeliveries_.empty()) {
            delivering_ = false;
            lock.unlock();
            return;
        }
        const PendingDelivery delivery = std::move(pendingDeliveries_.front());
        pendingDeliveries_.pop_front();
        lock.unlock();
        (*delivery.callback)(delivery.record, delivery.count);
        lock.lock();
    }
}

// --- Chat completions ---

std::set<std::string> SuiteAIGatewayServer::resolveRAGCollections(
    const std::optional<std::string>& requested, const LumoGatewayRuntimeContext& ctx) {
    // A selector of blanks counts as absent and falls back to the active collections, if the
    // context allows it. An unknown name does not fall back: the result stays empty and the chat
    // goes on without retrieval.
    const std::string_view selector =
        requested ? vexa_unicode::trimmed(*requested) : std::string_view();
    if (selector.empty()) {
        return ctx.injectActiveRAG ? ctx.activeCollectionIDs : std::set<std::string>{};
    }
    std::set<std::string> ids;
    if (vexa_unicode::lowercased(selector) == "all") {
        for (const auto& collection : ctx.collections) ids.insert(collection.id);
    } else if (const auto uuid = vexa_json::canonicalUUID(selector)) {
        ids.insert(*uuid);
    } else {
        const auto named = std::find_if(
            ctx.collections.begin(), ctx.collections.end(), [&](const LumoRAGCollection& c) {
                return vexa_unicode::equalsIgnoringCase(c.name, selector);
            });
        if (named != ctx.collections.end()) ids.insert(named->id);
    }
    return ids;
}

std::string SuiteAIGatewayServer::handleChatCompletions(const GatewayHTTPRequest& request,
                                                        const LumoGatewayRuntimeContext& ctx,
                                                        Clock::time_point start) {
    std::optional<GatewayChatCompletionRequest> decoded;
    try {
        // A payload that cannot be decoded leaves this empty, so it shares the 400 answer with one
        // that has no messages.
        decoded = GatewayChatCompletionRequest::decode(request.body);
    } catch (const VexaDecodingError&) {
    }
    if (!decoded || decoded->messages.empty()) {
        const std::string body =
            jsonError("Invalid chat completion JSON payload or empty messages array.");
        recordRequest(request, ctx.defaultModel, 400, false, start);
        return answer(400, "Bad Request", body);
    }

    // Trimming only decides whether a name was given; the client's spelling is passed on
    // unchanged.
    const std::string model = decoded->model && !vexa_unicode::trimmed(*decoded->model).empty()
                                  ? *decoded->model
                                  : ctx.defaultModel;
    std::vector<LumoChatTurn> turns;
    // The extra place is for a leading system turn. At most one is added: grounded context counts
    // as a system turn, so the app's prompt is then left out.
    turns.reserve(decoded->messages.size() + 1);
    for (const auto& message : decoded->messages) turns.push_back({message.role, message.content});

    // Retrieval: the last "user" turn over the chosen collections.
    const std::set<std::string> collectionIDs =
        resolveRAGCollections(decoded->vexaRAGCollection, ctx);
    std::vector<LumoCitation> citations;
    bool usedRAG = false;
    const auto lastUser = std::find_if(
        turns.rbegin(), turns.rend(), [](const LumoChatTurn& turn) { return turn.role == "user"; });
    if (!collectionIDs.empty() && lastUser != turns.rend() && !ctx.chunks.empty()) {
        // The search has to precede the insertion below, which shifts the turns and invalidates
        // lastUser.
        citations = ragEngine_.search(lastUser->content, ctx.chunks, collectionIDs, ctx.ragTopK);
        if (!citations.empty()) {
            turns.insert(turns.begin(),
                         LumoChatTurn{"system", OfflineRAGEngine::buildGroundedContext(citations)});
            usedRAG = true;
        }
    }
    // The app's prompt only where no system turn exists, grounded context included.
    const bool hasSystemTurn = std::any_of(
        turns.begin(), turns.end(), [](const LumoChatTurn& t) { return t.role == "system"; });
    if (!hasSystemTurn && !vexa_unicode::trimmed(ctx.systemPrompt).empty()) {
        turns.insert(turns.begin(), LumoChatTurn{"system", ctx.systemPrompt});
    }

    LumoChatRequest runtimeRequest;
    runtimeRequest.provider = ctx.provider;
    runtimeRequest.endpoint = ctx.endpoint;
    runtimeRequest.apiKey = ctx.apiKey;
    runtimeRequest.model = model;
    runtimeRequest.messages = std::move(turns);
    runtimeRequest.temperature = decoded->temperature.value_or(ctx.temperature);
    runtimeRequest.topP = decoded->topP.value_or(ctx.topP);
    runtimeRequest.maxTokens = decoded->maxTokens.value_or(ctx.maxTokens);

    // Reads usedRAG by reference, so the log shows whether retrieval took part even when the
    // completion failed.
    const auto fail = [&](int status, std::string_view text, std::string body) {
        recordRequest(request, model, status, usedRAG, start);
        return answer(status, text, body);
    };
    try {
        const std::stop_token stop = shutdown_.get_token();
        const LumoChatCompletion completion = inferenceEngine_.completeChat(runtimeRequest, stop);
        // The engine ends a stopped stream quietly; a cut answer must not pass as whole.
        if (stop.stop_requested()) throw VexaHTTPError(VexaHTTPError::Kind::cancelled, "");

        const std::int64_t created = vexa_json::nowSeconds().time_since_epoch().count();
        const std::string id = "vexalumo-" + vexa_json::makeUUID().substr(0, 12);
        std::string body;
        std::string_view contentType = kJSONType;
        if (decoded->stream.value_or(false)) {
            // The engine has finished by now, so a streaming client receives the whole answer as
            // one event, already marked "stop", followed by the end marker. Reasoning, usage and
            // citations go only into the non-streaming form.
            GatewaySSEChunk chunk{id, "chat.completion.chunk", created, model, {}};
            chunk.choices.push_back({0, {"assistant", completion.content}, "stop"});
            body = "data: " + serializedOr(Json(chunk), "{}") + "\n\ndata: [DONE]\n\n";
            contentType = "text/event-stream; charset=utf-8";
        } else {
            GatewayChatCompletionResponse response;
            response.id = id;
            response.object = "chat.completion";
            response.created = created;
            response.model = model;
            GatewayChatCompletionResponse::Message message{"assistant", completion.content,
                                                           std::nullopt};
            if (!completion.reasoning.empty()) message.reasoningContent = completion.reasoning;
            response.choices = {{0, std::move(message), "stop"}};
            const std::int64_t promptTokens = completion.metrics.promptTokens;
            const std::int64_t completionTokens = completion.metrics.completionTokens;
            std::int64_t totalTokens = 0;
            // An overflowing sum is held at the limit instead of wrapping.
            if (__builtin_add_overflow(promptTokens, completionTokens, &totalTokens)) {
                // Two numbers of opposite sign cannot overflow, so the sign of the first tells the
                // direction: the largest value plus 1 is held at the largest, the smallest minus 1
                // at the smallest.
                totalTokens = promptTokens > 0 ? std::numeric_limits<std::int64_t>::max()
                                               : std::numeric_limits<std::int64_t>::min();
            }
            response.usage = {promptTokens, completionTokens, totalTokens};
            if (!citations.empty()) {
                std::vector<GatewayChatCompletionResponse::CitationSummary> summaries;
                for (const auto& citation : citations) {
                    summaries.push_back({citation.documentTitle, citation.lineOrPage,
                                         citation.filePath, citation.score});
                }
                response.vexaCitations = std::move(summaries);
            }
            // Serialized without a fallback, and before the request is recorded: a completion that
            // cannot be encoded goes to the handlers below instead of being logged and sent as a
            // 200 with a substitute body.
            body = vexa_json::dumpCompact(Json(response));
        }
        recordRequest(request, model, 200, usedRAG, start);
        return answer(200, "OK", body, contentType);
    } catch (const LumoInferenceError& error) {
        const std::string message = error.errorDescription();
        const auto kind = error.kind();
        if (kind != LumoInferenceError::Kind::insufficientCredits &&
            kind != LumoInferenceError::Kind::appBudgetExceeded) {
            return fail(502, "Bad Gateway", jsonError(message));
        }
        // Here "error" is a plain code that a client can compare, unlike the nested object
        // jsonError() builds. That object serves only as the fallback if this one cannot be
        // serialized.
        Json refusal{{"error", kind == LumoInferenceError::Kind::insufficientCredits
                                   ? "insufficient_credits"
                                   : "app_budget_exceeded"},
                     {"message", message}};
        if (kind == LumoInferenceError::Kind::appBudgetExceeded && error.app() &&
            !error.app()->empty()) {
            refusal["app"] = *error.app();
        }
        return fail(402, "Payment Required", serializedOr(refusal, jsonError(message)));
    } catch (const std::exception& error) {
        return fail(502, "Bad Gateway", jsonError(describeFailure(error)));
    }
}
