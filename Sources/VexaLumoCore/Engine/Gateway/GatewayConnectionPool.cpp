#include "VexaLumoCore/Engine/Gateway/GatewayConnectionPool.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayPeerOwner.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayRouting.hpp"

namespace {

constexpr std::string_view kJSONType = gateway_routes::kJSONContentType;
constexpr std::size_t kReadChunkBytes = 65'536;
// How long a finished connection waits for the client to close before it is closed anyway.
constexpr std::chrono::milliseconds kLingerLimit{2000};

std::string errnoText(int error) { return std::system_category().message(error); }

VexaFileDescriptor makeEvent() {
    VexaFileDescriptor event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!event.isValid()) {
        throw VexaSystemError(std::error_code(errno, std::system_category()),
                              "eventfd for the gateway");
    }
    return event;
}

void signalEvent(const VexaFileDescriptor& event) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(event.get(), &one, sizeof one);
}

void drainEvent(const VexaFileDescriptor& event) {
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t read = ::read(event.get(), &value, sizeof value);
}

SuiteAIGatewayLimits withAtLeastOneConnection(SuiteAIGatewayLimits limits) {
    limits.maxConnections = std::max<std::size_t>(1, limits.maxConnections);
    return limits;
}

int pollRetrying(pollfd* fds, nfds_t count, int timeoutMs) {
    for (;;) {
        const int ready = ::poll(fds, count, timeoutMs);
        if (ready >= 0 || errno != EINTR) return ready;
    }
}

}  // namespace

struct GatewayConnectionPool::Listener {
    VexaFileDescriptor socket;
    VexaFileDescriptor wake = makeEvent();
    std::thread thread;
};

GatewayConnectionPool::GatewayConnectionPool(SuiteAIGatewayLimits limits, Admit admit,
                                             Handler handler)
    : limits_(withAtLeastOneConnection(limits)),
      admit_(std::move(admit)),
      handler_(std::move(handler)),
      owner_(::geteuid()),
      capacityEvent_(makeEvent()),
      shutdownEvent_(makeEvent()) {}

GatewayConnectionPool::~GatewayConnectionPool() {
    stopListening();
    shutdown_.request_stop();
    signalEvent(shutdownEvent_);
    poolWork_.notify_all();
    // No listener is left to add workers, so the list is stable.
    for (auto& worker : workers_) worker.join();
}

std::uint16_t GatewayConnectionPool::listen(std::uint16_t port) {
    stopListening();
    auto listener = std::make_unique<Listener>();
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
    Listener& running = *listener;
    listener->thread = std::thread([this, &running] { acceptConnections(running); });
    listener_ = std::move(listener);
    return ntohs(address.sin_port);
}

void GatewayConnectionPool::stopListening() {
    if (!listener_) return;
    signalEvent(listener_->wake);
    listener_->thread.join();
    listener_.reset();
}

void GatewayConnectionPool::acceptConnections(Listener& listener) {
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
        const int timeoutMs =
            cutDue && !mayCut
                ? static_cast<int>(
                      std::chrono::ceil<std::chrono::milliseconds>(*cutDue - now).count())
                : -1;
        pollfd fds[3] = {{listener.wake.get(), POLLIN, 0},
                         {capacityEvent_.get(), POLLIN, 0},
                         {room || mayCut ? listener.socket.get() : -1, POLLIN, 0}};
        // Out of memory or descriptors: back off instead of spinning or giving up.
        const auto backOff = [&] {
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

std::optional<GatewayConnectionPool::Clock::time_point> GatewayConnectionPool::nextCutDue() const {
    std::optional<Clock::time_point> oldest;
    for (const auto& [fd, slot] : slots_) {
        if (slot.cut) return std::nullopt;
        if (slot.receiving && (!oldest || slot.acceptedAt < *oldest)) oldest = slot.acceptedAt;
    }
    if (!oldest) return std::nullopt;
    return *oldest + limits_.slowRequestGrace;
}

void GatewayConnectionPool::cutSlowestRequest() {
    const std::lock_guard lock(poolLock_);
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

void GatewayConnectionPool::enqueueConnection(VexaFileDescriptor connection) {
    const auto acceptedAt = Clock::now();
    const std::lock_guard lock(poolLock_);
    ++openConnections_;
    const int fd = connection.get();
    slots_[fd] = Slot{acceptedAt};
    pendingConnections_.push_back({std::move(connection), acceptedAt});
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

void GatewayConnectionPool::runWorker() {
    const std::stop_token stop = shutdown_.get_token();
    const auto readBuffer = std::make_unique_for_overwrite<char[]>(kReadChunkBytes);
    for (;;) {
        PendingConnection pending;
        {
            std::unique_lock lock(poolLock_);
            ++idleWorkers_;
            poolWork_.wait(lock, stop, [this] { return !pendingConnections_.empty(); });
            --idleWorkers_;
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
        if (openConnections_-- == limits_.maxConnections) signalEvent(capacityEvent_);
    }
}

bool GatewayConnectionPool::waitFor(int fd, short events, std::chrono::milliseconds timeout) const {
    pollfd fds[2] = {{fd, events, 0}, {shutdownEvent_.get(), POLLIN, 0}};
    const int ready = pollRetrying(fds, 2, static_cast<int>(timeout.count()));
    return ready > 0 && fds[1].revents == 0;
}

GatewayHeadVerdict GatewayConnectionPool::admitHead(const VexaFileDescriptor& connection,
                                                    const GatewayHTTPRequest& head,
                                                    std::size_t bodyBytes) const {
    // Loopback is open to every account on the machine; one whose owner cannot be found any
    // more is refused as well.
    const auto peer = gateway_peer_owner::peerOwner(connection.get());
    if (!peer || *peer != owner_) {
        return {GatewayHTTPParser::buildResponse(403, "Forbidden", kJSONType,
                                                 gateway_routes::jsonError(otherAccountReason)),
                {}};
    }
    return admit_(head, bodyBytes);
}

void GatewayConnectionPool::serveConnection(const VexaFileDescriptor& connection,
                                            Clock::time_point acceptedAt,
                                            std::span<char> readBuffer) {
    // Declared first so that it is given back last, once the request's memory is freed.
    GatewayAdmission::Ticket ticket;
    const auto reply = [&](int status, std::string_view text, std::string_view message,
                           bool linger) {
        sendAndClose(connection,
                     GatewayHTTPParser::buildResponse(status, text, kJSONType,
                                                      gateway_routes::jsonError(message)),
                     linger);
    };
    const auto deadline = acceptedAt + limits_.requestTimeout;
    GatewayHTTPRequestReader reader(GatewayHTTPParser::maxBodyBytes);
    bool admitted = false;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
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
        const bool finished = count == 0;
        const GatewayHTTPParseOutcome& outcome =
            reader.append({readBuffer.data(), static_cast<std::size_t>(count)});
        switch (outcome.kind()) {
            case GatewayHTTPParseOutcome::Kind::malformed:
                reply(400, "Bad Request", outcome.reason(), !finished);
                return;
            case GatewayHTTPParseOutcome::Kind::payloadTooLarge:
                // One answer for a request too large, whichever of its limits it broke.
                reply(413, "Payload Too Large", "Request body exceeds 4 MB gateway limit.",
                      !finished);
                return;
            case GatewayHTTPParseOutcome::Kind::incomplete:
            case GatewayHTTPParseOutcome::Kind::parsed:
                break;
        }
        // Decided once, as soon as the head is in and before the body is taken in.
        if (!admitted && reader.head() != nullptr) {
            admitted = true;
            GatewayHeadVerdict verdict =
                admitHead(connection, *reader.head(), reader.contentLength());
            if (verdict.refusal) {
                sendAndClose(connection, *verdict.refusal, !finished);
                return;
            }
            ticket = std::move(verdict.ticket);
        }
        if (outcome.kind() == GatewayHTTPParseOutcome::Kind::incomplete) {
            if (finished) {
                reply(400, "Bad Request", "Incomplete HTTP request.", false);
                return;
            }
            continue;
        }
        {
            // From here on the connection is doing real work and never gives its slot up.
            const std::lock_guard lock(poolLock_);
            slots_.at(connection.get()).receiving = false;
        }
        std::string response;
        try {
            response = handler_(*outcome.request());
        } catch (const std::exception& error) {
            // The handler answers every request; one that throws all the same is a fault of the
            // program's, which costs this request alone, never the connection's thread.
            VexaAppLogger::shared("VexaLumo")
                .error(std::string("A gateway request could not be answered: ") + error.what(),
                       "gateway");
            response = GatewayHTTPParser::buildResponse(
                500, "Internal Server Error", kJSONType,
                gateway_routes::jsonError(std::string("The request failed: ") + error.what()));
        }
        // A completion cut short by the server's shutdown is not worth sending.
        if (shutdown_.stop_requested()) return;
        sendAndClose(connection, response, !finished);
        return;
    }
}

void GatewayConnectionPool::sendAndClose(const VexaFileDescriptor& connection,
                                         std::string_view data, bool linger) const {
    const int fd = connection.get();
    while (!data.empty()) {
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
