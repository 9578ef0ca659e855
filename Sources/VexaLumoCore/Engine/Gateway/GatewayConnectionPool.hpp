// The gateway's sockets, private to SuiteAIGatewayServer: the loopback listener, the accepted
// connections and the worker threads that read one request from each, hand it to the server's
// handler and send the answer back. Holds the limits on what misbehaving clients may take, and
// answers no other account than the one it runs as.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayAdmission.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayHTTPParser.hpp"
#include "VexaLumoCore/Engine/Gateway/SuiteAIGatewayServer.hpp"

// What becomes of a request whose head has arrived, decided before its body is read.
struct GatewayHeadVerdict {
    // The complete answer that refuses it; absent when it goes on.
    std::optional<std::string> refusal;
    // What it holds of the server until its answer has been sent.
    GatewayAdmission::Ticket ticket;
};

class GatewayConnectionPool {
public:
    // Called on a worker thread once a request's head has arrived, with its declared body length.
    using Admit =
        std::function<GatewayHeadVerdict(const GatewayHTTPRequest& head, std::size_t bodyBytes)>;
    // The complete answer to one request that arrived whole; called on a worker thread.
    using Handler = std::function<std::string(const GatewayHTTPRequest&)>;

    // The reason given to a client that another account runs.
    static constexpr std::string_view otherAccountReason =
        "The gateway only answers the user account that runs it.";

    // Nothing listens until listen(). Throws VexaSystemError when its wake-up events cannot be
    // made.
    GatewayConnectionPool(SuiteAIGatewayLimits limits, Admit admit, Handler handler);
    // Stops listening, fires the shutdown token and waits for every connection to close.
    ~GatewayConnectionPool();
    GatewayConnectionPool(const GatewayConnectionPool&) = delete;
    GatewayConnectionPool& operator=(const GatewayConnectionPool&) = delete;

    // Stops any listener, then listens on 127.0.0.1 at `port` (0: a free port) and returns the
    // bound port. Throws SuiteGatewayError::listenerFailed when the socket cannot be bound.
    // listen() and stopListening() are not to overlap: the owner serialises them.
    std::uint16_t listen(std::uint16_t port);
    // Stops accepting; connections already accepted are still answered. Idle: nothing happens.
    void stopListening();

    // Fires once the pool is being destroyed; work for a request may stop early then, since its
    // answer is no longer sent.
    std::stop_token shutdownToken() const { return shutdown_.get_token(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Listener;

    void acceptConnections(Listener& listener);
    void enqueueConnection(VexaFileDescriptor connection);
    // When a slot is to be freed for a waiting client (under poolLock_): absent while a cut is
    // under way or no connection is still sending its request.
    std::optional<Clock::time_point> nextCutDue() const;
    // Ends the receiving of the connection that has been sending its request the longest, if
    // its grace is over. The client gets the answer for an incomplete request.
    void cutSlowestRequest();
    void runWorker();
    void serveConnection(const VexaFileDescriptor& connection, Clock::time_point acceptedAt,
                         std::span<char> readBuffer);
    // Sends everything with MSG_NOSIGNAL. With `linger`, then closes the sending side and drains
    // what the client still sends for a short while, so that closing does not reset the answer
    // away.
    void sendAndClose(const VexaFileDescriptor& connection, std::string_view data,
                      bool linger) const;
    // Waits for `events` on the connection; false on time-out or shutdown.
    bool waitFor(int fd, short events, std::chrono::milliseconds timeout) const;

    // Refused when its peer's socket belongs to another account, else asks admit_.
    GatewayHeadVerdict admitHead(const VexaFileDescriptor& connection,
                                 const GatewayHTTPRequest& head, std::size_t bodyBytes) const;

    const SuiteAIGatewayLimits limits_;
    const Admit admit_;
    const Handler handler_;
    // The account served.
    const uid_t owner_;

    std::unique_ptr<Listener> listener_;

    // Accepted connections and the threads that serve them; outlive any one listener.
    struct PendingConnection {
        VexaFileDescriptor connection;
        Clock::time_point acceptedAt;
    };
    // An open connection, by descriptor; removed before the descriptor is closed.
    struct Slot {
        Clock::time_point acceptedAt;
        bool receiving = true;
        bool cut = false;
    };
    mutable std::mutex poolLock_;
    std::condition_variable_any poolWork_;
    std::deque<PendingConnection> pendingConnections_;
    std::map<int, Slot> slots_;
    std::size_t openConnections_ = 0;
    std::size_t idleWorkers_ = 0;
    std::vector<std::thread> workers_;
    // Readable whenever a connection slot may have freed up.
    VexaFileDescriptor capacityEvent_;
    // Readable once the pool is being destroyed.
    VexaFileDescriptor shutdownEvent_;
    std::stop_source shutdown_;
};
