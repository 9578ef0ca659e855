/*
 * Finds the uid behind the other end of a TCP connection by asking the kernel twice at most: first
 * over a netlink socket, then by reading the /proc/net tables. Both ways start from endpointsOf
 * and look at the connection from the far side, so the address this process calls peer is the
 * searched socket's own, and local is its remote. Each lookup works from the descriptor alone and
 * shares no state with the other. A failure at any step gives an empty result, not an error code.
 */
#include "VexaLumoCore/Engine/Gateway/GatewayPeerOwner.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

namespace gateway_peer_owner {

namespace {

struct Endpoints {
    sockaddr_storage local{};
    sockaddr_storage peer{};
};

// Reads both addresses from the descriptor. The result is empty if either call fails, as for a
// socket that is not connected, or if the two ends are not both IPv4 or both IPv6, so the code
// below can treat anything but AF_INET as IPv6.
std::optional<Endpoints> endpointsOf(int connection) {
    Endpoints ends;
    socklen_t length = sizeof ends.local;
    if (::getsockname(connection, reinterpret_cast<sockaddr*>(&ends.local), &length) != 0) {
        return std::nullopt;
    }
    // getsockname has overwritten length with the size of the address it stored, so it must be set
    // back to the full buffer before it is passed again.
    length = sizeof ends.peer;
    if (::getpeername(connection, reinterpret_cast<sockaddr*>(&ends.peer), &length) != 0) {
        return std::nullopt;
    }
    const auto family = ends.peer.ss_family;
    if ((family != AF_INET && family != AF_INET6) || ends.local.ss_family != family) {
        return std::nullopt;
    }
    return ends;
}

// The address as the kernel's socket id holds it (network byte order) and the port likewise.
void fillSocketID(const sockaddr_storage& address, __be32 (&words)[4], __be16& port) {
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        // Only the first word is written for IPv4; the other three keep the zeros the request was
        // initialised with.
        words[0] = v4.sin_addr.s_addr;
        port = v4.sin_port;
    } else {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        std::memcpy(words, &v6.sin6_addr, sizeof v6.sin6_addr);
        port = v6.sin6_port;
    }
}

// An address and port as /proc/net/tcp and tcp6 print them: each 32-bit word of the address
// as it lies in memory, in hex, then the port in hex.
std::string procAddress(const std::uint8_t* bytes, std::size_t size, std::uint16_t port) {
    std::string text;
    for (std::size_t at = 0; at < size; at += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes + at, 4);
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", word);
        text += hex;
    }
    char hexPort[6];
    std::snprintf(hexPort, sizeof hexPort, ":%04X", port);
    return text + hexPort;
}

// One table to read and the two address columns a row must show to be the peer's socket.
struct ProcLookup {
    const char* table;
    std::string peerSocketLocal;
    std::string peerSocketRemote;
};

// Where the peer's socket is listed. An IPv4 connection may come from an IPv6 socket on an
// IPv4-mapped address, which tcp6 lists.
std::vector<ProcLookup> procLookups(const Endpoints& ends) {
    if (ends.peer.ss_family == AF_INET6) {
        const auto& peer = reinterpret_cast<const sockaddr_in6&>(ends.peer);
        const auto& local = reinterpret_cast<const sockaddr_in6&>(ends.local);
        return {{"/proc/net/tcp6", procAddress(peer.sin6_addr.s6_addr, 16, ntohs(peer.sin6_port)),
                 procAddress(local.sin6_addr.s6_addr, 16, ntohs(local.sin6_port))}};
    }
    const auto& peer = reinterpret_cast<const sockaddr_in&>(ends.peer);
    const auto& local = reinterpret_cast<const sockaddr_in&>(ends.local);
    const auto v4 = [](const sockaddr_in& address) {
        return procAddress(reinterpret_cast<const std::uint8_t*>(&address.sin_addr), 4,
                           ntohs(address.sin_port));
    };
    const auto mapped = [](const sockaddr_in& address) {
        std::array<std::uint8_t, 16> bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        std::memcpy(bytes.data() + 12, &address.sin_addr, 4);
        return procAddress(bytes.data(), bytes.size(), ntohs(address.sin_port));
    };
    return {{"/proc/net/tcp", v4(peer), v4(local)},
            {"/proc/net/tcp6", mapped(peer), mapped(local)}};
}

}  // namespace

// Sends one request naming the exact pair of addresses and ports, then walks the messages of the
// single datagram that comes back.
std::optional<uid_t> peerOwnerFromSocketDiagnostics(int connection) {
    const auto ends = endpointsOf(connection);
    if (!ends) return std::nullopt;
    const VexaFileDescriptor diagnostics(
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!diagnostics.isValid()) return std::nullopt;
    // The kernel answers at once; the bound only guards against a wedged reply.
    const timeval limit{1, 0};
    ::setsockopt(diagnostics.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without a dump flag the request asks for the one socket named by its id, not for a listing.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = static_cast<std::uint8_t>(ends->peer.ss_family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    // All state bits are set, so the request rules out no TCP state.
    message.request.idiag_states = ~0U;
    // Named from the peer socket's side: its own address is the source.
    inet_diag_sockid& id = message.request.id;
    fillSocketID(ends->peer, id.idiag_src, id.idiag_sport);
    fillSocketID(ends->local, id.idiag_dst, id.idiag_dport);
    // No cookie is known for the peer's socket, so it is identified by addresses and ports alone.
    id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    // The port id stays 0, which addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diagnostics.get(), &message, sizeof message, 0,
                 reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
        return std::nullopt;
    }
    alignas(nlmsghdr) std::uint8_t reply[8192];
    const ssize_t received = ::recv(diagnostics.get(), reply, sizeof reply, 0);
    // A timeout or error makes received -1. The cast keeps the comparison signed; against an
    // unsigned size, -1 would turn into a huge number and pass.
    if (received < static_cast<ssize_t>(sizeof(nlmsghdr))) return std::nullopt;
    const auto size = static_cast<std::size_t>(received);
    for (std::size_t at = 0; at + sizeof(nlmsghdr) <= size;) {
        nlmsghdr header;
        std::memcpy(&header, reply + at, sizeof header);
        // A message must hold at least its header and end within the received bytes. The lower
        // bound also guarantees progress, since a length of 0 would leave the position where it
        // is.
        if (header.nlmsg_len < sizeof header || at + header.nlmsg_len > size) break;
        // An error answer (ENOENT) means the kernel knows no such socket.
        if (header.nlmsg_type == NLMSG_ERROR || header.nlmsg_type == NLMSG_DONE) break;
        // The length must cover a whole inet_diag_msg before one is copied out of the buffer.
        if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY &&
            header.nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            inet_diag_msg found;
            std::memcpy(&found, reply + at + NLMSG_HDRLEN, sizeof found);
            // A socket no process holds (closed, waiting out its time) reports uid 0; it has
            // no owner to answer.
            if (found.idiag_inode == 0) return std::nullopt;
            return static_cast<uid_t>(found.idiag_uid);
        }
        // Netlink messages start on 4-byte boundaries, so one of 90 bytes puts the next 92 further
        // on.
        at += NLMSG_ALIGN(header.nlmsg_len);
    }
    return std::nullopt;
}

std::optional<uid_t> peerOwnerFromProcTables(int connection) {
    const auto ends = endpointsOf(connection);
    if (!ends) return std::nullopt;
    for (const ProcLookup& lookup : procLookups(*ends)) {
        // A table that cannot be opened makes every getline fail, so its loop is skipped and the
        // next lookup is tried.
        std::ifstream table(lookup.table);
        std::string line;
        std::getline(table, line);  // the column titles
        while (std::getline(table, line)) {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits;
            unsigned long uid = 0;
            long timeout = 0;
            unsigned long inode = 0;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            // A row too short to fill all ten fields, or with a number that does not parse, is
            // passed over like one for another connection.
            if (!fields || local != lookup.peerSocketLocal || remote != lookup.peerSocketRemote) {
                continue;
            }
            // The matching row settles the answer even when no process holds the socket; no later
            // table is read.
            if (inode == 0) return std::nullopt;
            return static_cast<uid_t>(uid);
        }
    }
    return std::nullopt;
}

// An empty first result does not say why it is empty, so the tables are read both when netlink is
// unavailable and when it found no owner.
std::optional<uid_t> peerOwner(int connection) {
    if (const auto owner = peerOwnerFromSocketDiagnostics(connection)) return owner;
    return peerOwnerFromProcTables(connection);
}

}  // namespace gateway_peer_owner
