// gateway_bench: a bounded load loop against the loopback gateway's GET /health.
//
//   gateway_bench [--seconds N] [--clients N] [--port N]
//
// Without --port it starts a gateway in this process on a free port; with --port it loads a
// gateway that already runs (the gateway-harness, for instance). Each client thread opens a
// connection per request, as the gateway serves one request per connection, and checks that
// every answer is a well-formed 200 with a matching Content-Length and a health document.
// Prints requests per second and the number of failed or malformed answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/SuiteAIGatewayServer.hpp"

namespace {

struct Tally {
    std::atomic<std::int64_t> answered{0};
    std::atomic<std::int64_t> failed{0};
};

// One GET /health; true when the answer is whole and well-formed.
bool healthRoundTrip(std::uint16_t port) {
    VexaFileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    constexpr std::string_view request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        return false;
    }
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (count < 0) return false;
        if (count == 0) break;
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    const std::size_t headEnd = answer.find("\r\n\r\n");
    if (headEnd == std::string::npos || !answer.starts_with("HTTP/1.1 200 OK\r\n")) return false;
    const std::string_view head = std::string_view(answer).substr(0, headEnd);
    const std::string body = answer.substr(headEnd + 4);
    if (head.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") ==
            std::string_view::npos ||
        head.find("\r\nConnection: close\r\n") == std::string_view::npos ||
        !head.ends_with("\r\nX-VexaLumo-Gateway: loopback-only")) {
        return false;
    }
    const Json json = Json::parse(body, nullptr, false);
    return json.is_object() && json.value("status", "") == "ok";
}

std::optional<long> readNumber(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0) return std::nullopt;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    long seconds = 10;
    long clients = 16;
    long port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        const auto value = readNumber(argv[i + 1]);
        if (!value) {
            std::fprintf(stderr, "gateway_bench: %s is not a number\n", argv[i + 1]);
            return 2;
        }
        if (flag == "--seconds") {
            seconds = *value;
        } else if (flag == "--clients") {
            clients = *value;
        } else if (flag == "--port") {
            port = *value;
        } else {
            std::fprintf(stderr, "usage: gateway_bench [--seconds N] [--clients N] [--port N]\n");
            return 2;
        }
    }
    if (clients < 1 || port > 65535) return 2;

    std::unique_ptr<SuiteAIGatewayServer> server;
    if (port == 0) {
        server = std::make_unique<SuiteAIGatewayServer>();
        port = server->start(0);
    }
    const auto target = static_cast<std::uint16_t>(port);

    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(seconds);
    {
        std::vector<std::jthread> threads;
        for (long c = 0; c < clients; ++c) {
            threads.emplace_back([&] {
                while (std::chrono::steady_clock::now() < deadline) {
                    (healthRoundTrip(target) ? tally.answered : tally.failed)++;
                }
            });
        }
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "gateway_bench: %ld clients, %.1f s, %lld well-formed answers, %lld failed or "
        "malformed, %.0f requests per second\n",
        clients, elapsed, static_cast<long long>(tally.answered.load()),
        static_cast<long long>(tally.failed.load()),
        static_cast<double>(tally.answered.load()) / elapsed);
    if (server) {
        std::printf("gateway_bench: the gateway counted %lld requests\n",
                    static_cast<long long>(server->totalRequests()));
    }
    return tally.failed.load() == 0 ? 0 : 1;
}
