/*
 * Opens real loopback TCP connections and checks that the lookups can tell which account holds the
 * client end, given the accepted descriptor. Listener supplies both ends of a connection, and each
 * test runs the accepted end through the table of lookups, so the two single sources and the
 * combined one must agree. The cases are a client of this process, a client that has already
 * closed, and a client run under another account. A lookup that finds nobody must answer with an
 * empty optional, not with a default uid.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "SuiteAIGatewayTestSupport.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayPeerOwner.hpp"

namespace {

using gateway_test::OtherAccountClient;

struct Source {
    std::string_view name;
    std::function<std::optional<uid_t>(int)> lookup;
};

// SCOPED_TRACE prints the name, so a failure shows which lookup disagreed.
const Source kSources[] = {
    {"socket diagnostics", gateway_peer_owner::peerOwnerFromSocketDiagnostics},
    {"/proc/net tables", gateway_peer_owner::peerOwnerFromProcTables},
    {"either", gateway_peer_owner::peerOwner},
};

// An IPv4 loopback listener, as the gateway's.
class Listener {
public:
    Listener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is left at zero, so bind takes a free one and parallel runs cannot collide.
        // getsockname then overwrites address with the port that was chosen.
        if (::bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(socket_.get(), 8) != 0 ||
            ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen");
        }
        port_ = ntohs(address.sin_port);
    }

    std::uint16_t port() const { return port_; }
    VexaFileDescriptor accept() const {
        return VexaFileDescriptor(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    }

    // A client socket of this process connected to it: over IPv4, or from an IPv6 socket on the
    // IPv4-mapped loopback address (absent where the system has no IPv6).
    std::optional<VexaFileDescriptor> connect(bool fromIPv6) const {
        VexaFileDescriptor client(
            ::socket(fromIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // Just a system without IPv6 gives an empty result. With another socket error the code
        // goes on, and the failed connect is reported as a test failure.
        if (fromIPv6 && !client.isValid() && errno == EAFNOSUPPORT) return std::nullopt;
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        v4.sin_port = htons(port_);
        sockaddr_in6 mapped{};
        mapped.sin6_family = AF_INET6;
        mapped.sin6_port = htons(port_);
        mapped.sin6_addr.s6_addr[10] = 0xFF;
        mapped.sin6_addr.s6_addr[11] = 0xFF;
        std::memcpy(&mapped.sin6_addr.s6_addr[12], &v4.sin_addr, 4);
        const int connected =
            fromIPv6
                ? ::connect(client.get(), reinterpret_cast<const sockaddr*>(&mapped), sizeof mapped)
                : ::connect(client.get(), reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
        if (connected != 0) ADD_FAILURE() << "cannot connect: " << errno;
        return client;
    }

private:
    VexaFileDescriptor socket_;
    std::uint16_t port_ = 0;
};

TEST(SuiteGatewayPeerOwner, FindsThisProcessAsTheOwnerOfItsOwnConnections) {
    const Listener listener;
    for (const bool fromIPv6 : {false, true}) {
        SCOPED_TRACE(fromIPv6 ? "IPv6 socket on a mapped address" : "IPv4 socket");
        const auto client = listener.connect(fromIPv6);
        if (!client) continue;
        const VexaFileDescriptor accepted = listener.accept();
        for (const Source& source : kSources) {
            SCOPED_TRACE(source.name);
            EXPECT_EQ(source.lookup(accepted.get()), ::geteuid());
        }
    }
}

TEST(SuiteGatewayPeerOwner, FindsNoOwnerOnceThePeerHasClosedItsSocket) {
    const Listener listener;
    auto client = listener.connect(false);
    const VexaFileDescriptor accepted = listener.accept();
    // The connection is accepted before the client closes, so accepted stays a valid descriptor
    // and just its peer is gone.
    client->reset();
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.name);
        EXPECT_EQ(source.lookup(accepted.get()), std::nullopt);
    }
    // Nor for something that is not a connected socket.
    EXPECT_EQ(gateway_peer_owner::peerOwner(-1), std::nullopt);
}

TEST(SuiteGatewayPeerOwner, FindsAnotherAccountAsTheOwnerOfItsConnection) {
    // Skips, with the reason as its message, where a client under a second account cannot be had.
    if (const auto why = OtherAccountClient::whyNoOtherAccount()) GTEST_SKIP() << *why;
    const Listener listener;
    OtherAccountClient other(listener.port(), "");
    VexaFileDescriptor accepted = listener.accept();
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.name);
        EXPECT_EQ(source.lookup(accepted.get()), OtherAccountClient::kNobody);
    }
    accepted.reset();  // lets the client finish
    EXPECT_EQ(other.received(), "");
}

}  // namespace
