// Plain loopback sockets and process ids for tests of servers, clients and live records: a port
// nothing listens on, a port another socket holds, one whole request-and-answer exchange, and a process id that is no longer
// in use.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

namespace vexa_test {

// A loopback port that nothing listens on.
inline int closedPort() {
    VexaFileDescriptor socket(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A socket listening on a free loopback port, and that port: a port some other program holds.
struct BusyLoopbackPort {
    VexaFileDescriptor socket;
    int port = 0;
};
inline BusyLoopbackPort busyLoopbackPort() {
    BusyLoopbackPort busy{VexaFileDescriptor(::socket(AF_INET, SOCK_STREAM, 0))};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(busy.socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(busy.socket.get(), 1) != 0)
        return busy;
    socklen_t length = sizeof address;
    ::getsockname(busy.socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
    busy.port = ntohs(address.sin_port);
    return busy;
}

// Connects to 127.0.0.1:`port`, sends `request` (nothing when empty) and returns all that comes
// back until the server closes; "<no connection>" when nothing listens.
inline std::string exchangeWithLoopback(int port, const std::string& request) {
    const VexaFileDescriptor socket(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return "<no connection>";
    }
    if (!request.empty()) ::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::recv(socket.get(), buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    return answer;
}

inline std::int32_t ownPID() { return static_cast<std::int32_t>(::getpid()); }

// The id of a process that has ended and been reaped.
inline std::int32_t deadPID() {
    const auto child = VexaChildProcess::launch("/bin/true", {});
    child->waitForExit();
    return child->pid();
}

}  // namespace vexa_test
