// gateway_bench: a bounded load loop against the loopback gateway's GET /health.
//
//   gateway_bench [--seconds N] [--clients N] [--port N] [--chunks N] [--compare 0|1]
//                 [--trickled-body 0|1] [--grounded 0|1] [--large-bodies 0|1]
//                 [--message-bytes N]
//
// Without --port it starts a gateway in this process on a free port, serving a context with
// --chunks synthetic retrieval chunks (default none); with --port it loads a gateway that already
// runs (the gateway-harness, for instance). Each client thread opens a connection per request,
// as the gateway serves one request per connection, and checks that every answer is a
// well-formed 200 with a matching Content-Length and a health document. Prints requests per
// second and the number of failed or malformed answers.
//
// --compare 1 loads an in-process gateway twice, with no chunks and then with --chunks (default
// 20,000), and prints the second rate as a share of the first with the resident memory around
// each run: /health should not care how large the index is.
// --trickled-body 1 times the request reader over a 4 MiB body arriving three bytes at a time.
// --grounded 1 times grounded chat completions over --chunks chunks (default 20,000) against a
// runtime that answers at once: the gateway's own share of each answer (decoding, retrieval,
// grounded context, the answer's encoding), p50 and p99, with the chunks prepared once as the
// app hands them over and, for comparison, the same retrieval searching the chunk records.
// --large-bodies 1 sends --clients (default 64) chat requests of 4 MiB at once to an in-process
// gateway whose runtime, also in this process, answers at once, and prints the peak resident
// memory above the idle gateway's and what is left above it once every answer is in. Each
// request carries messages of --message-bytes of content (default 32: many small messages, the
// costliest shape to hold); the clients stream their bodies from one shared block, so the
// figures are the gateway's own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Support/GatewayTestAccess.hpp"
#include "Support/LumoRAGRecordSearch.hpp"
#include "Support/LumoRAGSearchIndexOf.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayHTTPParser.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayRouting.hpp"
#include "VexaLumoCore/Engine/Gateway/SuiteAIGatewayServer.hpp"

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

// Resident memory of this process in MiB, from /proc/self/status; 0 when unreadable.
double residentMiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kilobytes) == 1) break;
    }
    std::fclose(status);
    return static_cast<double>(kilobytes) / 1024.0;
}

// Chunks shaped like indexed text: a paragraph of content and its term counts.
std::vector<LumoRAGChunk> chunksLikeIndexedText(long count) {
    std::vector<LumoRAGChunk> chunks;
    chunks.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        LumoRAGChunk chunk;
        chunk.id = vexa_json::makeUUID();
        chunk.collectionID = "A1A1A1A1-1111-4111-8111-11111111111F";
        chunk.documentID = vexa_json::makeUUID();
        chunk.fileName = "notes-" + std::to_string(i / 20) + ".md";
        chunk.filePath = "/home/user/notes/" + chunk.fileName;
        chunk.lineOrPage = "L" + std::to_string(i % 20 * 12 + 1);
        for (int word = 0; word < 120; ++word) {
            const std::string term = "term" + std::to_string((i * 31 + word * 7) % 5000);
            chunk.content += term + ' ';
            ++chunk.termFrequencies[term];
        }
        chunk.tokenCount = 120;
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

SuiteAIGatewayServer::ContextSnapshot contextWithChunks(long count) {
    LumoGatewayRuntimeContext context = SuiteAIGatewayServer::defaultContext();
    context.searchIndex = lumo_rag_test::searchIndexOf(chunksLikeIndexedText(count));
    return std::make_shared<const LumoGatewayRuntimeContext>(std::move(context));
}

struct LoadResult {
    std::int64_t answered = 0;
    std::int64_t failed = 0;
    double seconds = 0;

    double rate() const { return static_cast<double>(answered) / seconds; }
};

LoadResult load(std::uint16_t port, long clients, long seconds) {
    Tally tally;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(seconds);
    {
        std::vector<std::jthread> threads;
        for (long c = 0; c < clients; ++c) {
            threads.emplace_back([&] {
                while (std::chrono::steady_clock::now() < deadline) {
                    (healthRoundTrip(port) ? tally.answered : tally.failed)++;
                }
            });
        }
    }
    return {tally.answered.load(), tally.failed.load(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

void report(const char* what, long clients, const LoadResult& result) {
    std::printf(
        "gateway_bench: %s: %ld clients, %.1f s, %lld well-formed answers, %lld failed or "
        "malformed, %.0f requests per second\n",
        what, clients, result.seconds, static_cast<long long>(result.answered),
        static_cast<long long>(result.failed), result.rate());
}

// /health with no chunks, then with `chunks`; true when nothing failed.
bool compareIndexSizes(long chunks, long clients, long seconds) {
    const double startMiB = residentMiB();
    SuiteAIGatewayServer server;
    const std::uint16_t port = server.start(0);
    const LoadResult empty = load(port, clients, seconds);
    report("no chunks", clients, empty);

    server.updateContext(contextWithChunks(chunks));
    const double loadedMiB = residentMiB();
    const LoadResult large = load(port, clients, seconds);
    const double afterMiB = residentMiB();
    const std::string label = std::to_string(chunks) + " chunks";
    report(label.c_str(), clients, large);
    std::printf(
        "gateway_bench: /health at %ld chunks runs at %.0f %% of its rate with none (want >= 80 "
        "%%)\n",
        chunks, 100.0 * large.rate() / empty.rate());
    std::printf(
        "gateway_bench: resident memory %.0f MiB at start, %.0f MiB with the chunks loaded, "
        "%.0f MiB after the load (want flat)\n",
        startMiB, loadedMiB, afterMiB);
    return empty.failed == 0 && large.failed == 0;
}

// A 4 MiB body three bytes per read: the reader's time and how many bytes it looked at.
void timeTrickledBody() {
    const std::size_t bodySize = GatewayHTTPParser::maxBodyBytes;
    const std::string request =
        "POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
        std::to_string(bodySize) + "\r\n\r\n" + std::string(bodySize, 'x');
    const auto start = std::chrono::steady_clock::now();
    GatewayHTTPRequestReader reader(GatewayHTTPParser::maxBodyBytes);
    for (std::size_t at = 0; at < request.size(); at += 3) {
        reader.append(std::string_view(request).substr(at, 3));
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "gateway_bench: a 4 MiB body in 3-byte reads: %s after %.3f s, %zu bytes looked at for "
        "%zu received\n",
        reader.outcome().kind() == GatewayHTTPParseOutcome::Kind::parsed ? "parsed" : "NOT parsed",
        elapsed, GatewayTestAccess::scannedBytes(reader), request.size());
}

// The questions of a timing run: they vary so no answer repeats the last one's work.
std::string question(int round) {
    return "How do term" + std::to_string(round * 37 % 5000) + " and term" +
           std::to_string(round * 91 % 5000) + " relate?";
}

// The time of `answer` per question, in milliseconds at p50 and p99, over `rounds` questions;
// {-1, -1} once an answer is not grounded.
std::pair<double, double> timeAnswers(const std::function<bool(const std::string&)>& answer,
                                      int rounds) {
    std::vector<double> millis;
    for (int round = 0; round < rounds; ++round) {
        const std::string asked = question(round);
        const auto start = std::chrono::steady_clock::now();
        const bool grounded = answer(asked);
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!grounded) return {-1, -1};
    }
    std::sort(millis.begin(), millis.end());
    const auto at = [&](double share) {
        return millis[std::min(millis.size() - 1, static_cast<std::size_t>(share * millis.size()))];
    };
    return {at(0.5), at(0.99)};
}

bool benchGroundedAnswers(long chunks) {
    const std::vector<LumoRAGChunk> records = chunksLikeIndexedText(chunks);
    LumoGatewayRuntimeContext context = SuiteAIGatewayServer::defaultContext();
    context.collections = {LumoRAGCollection{"A1A1A1A1-1111-4111-8111-11111111111F",
                                             "Notes",
                                             {},
                                             {},
                                             vexa_json::nowSeconds(),
                                             vexa_json::nowSeconds()}};
    const auto prepareStart = std::chrono::steady_clock::now();
    context.searchIndex = lumo_rag_test::searchIndexOf(records);
    const double prepareMillis =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - prepareStart)
            .count();
    const GatewayRouteServices services{[](const LumoChatRequest&, std::stop_token) {
                                            return LumoChatCompletion{"An answer.", "", {}};
                                        },
                                        OfflineRAGEngine(),
                                        {}};
    const auto [p50, p99] = timeAnswers(
        [&](const std::string& asked) {
            const Json body{{"model", "qwen3:8b"},
                            {"messages", {{{"role", "user"}, {"content", asked}}}},
                            {"vexa_rag_collection", "all"}};
            const GatewayHTTPRequest request{"POST", "/v1/chat/completions", {}, body.dump()};
            const GatewayRouteResponse response = gateway_routes::route(request, context, services);
            const std::string bytes = response.bytes();
            if (response.statusCode == 200 && response.record && response.record->usedRAG) {
                return true;
            }
            std::fprintf(stderr, "gateway_bench: a grounded answer was not grounded (%d)\n",
                         response.statusCode);
            return false;
        },
        200);
    // The retrieval a gateway without the index would run per request, over the records.
    const std::set<std::string> everyCollection{context.collections.front().id};
    const auto [recordsP50, recordsP99] = timeAnswers(
        [&](const std::string& asked) {
            return !lumoRAGRecordSearch(asked, records, everyCollection, context.ragTopK).empty();
        },
        20);
    std::printf(
        "gateway_bench: grounded answer at %ld chunks, all but the runtime: p50 %.3f ms, p99 "
        "%.3f ms (goal: p50 at most 5 ms: %s)\n",
        chunks, p50, p99, p50 >= 0 && p50 <= 5.0 ? "met" : "NOT met");
    std::printf(
        "gateway_bench: the same search over the chunk records per request: p50 %.3f ms, p99 "
        "%.3f ms; preparing the chunks once: %.1f ms\n",
        recordsP50, recordsP99, prepareMillis);
    return p50 >= 0 && recordsP50 >= 0;
}

// A model runtime in this process that takes any request whole and answers it at once in
// Ollama's form, so the gateway's memory is measured without a runtime's own.
class InstantRuntime {
public:
    InstantRuntime() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
            ::listen(socket_.get(), SOMAXCONN) != 0 ||
            ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the instant runtime cannot listen");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::jthread([this] { acceptAll(); });
    }
    ~InstantRuntime() {
        ::shutdown(socket_.get(), SHUT_RDWR);
        acceptor_.join();
    }

    std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void acceptAll() {
        std::vector<std::jthread> connections;
        for (;;) {
            const int fd = ::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            connections.emplace_back([fd] { answer(VexaFileDescriptor(fd)); });
        }
    }

    static void answer(const VexaFileDescriptor& connection) {
        std::string head;
        char buffer[65536];
        std::size_t bodyLeft = 0;
        for (;;) {
            const ssize_t count = ::recv(connection.get(), buffer, sizeof buffer, 0);
            if (count <= 0) return;
            head.append(buffer, static_cast<std::size_t>(count));
            const std::size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            const std::size_t at = head.find("Content-Length: ");
            const std::size_t length = at < end ? std::stoul(head.substr(at + 16)) : 0;
            const std::size_t received = head.size() - end - 4;
            bodyLeft = length > received ? length - received : 0;
            break;
        }
        while (bodyLeft > 0) {
            const ssize_t count = ::recv(connection.get(), buffer, sizeof buffer, 0);
            if (count <= 0) return;
            bodyLeft -= std::min(bodyLeft, static_cast<std::size_t>(count));
        }
        constexpr std::string_view body =
            R"({"message":{"role":"assistant","content":"Noted."},"done":true,)"
            R"("eval_count":2,"prompt_eval_count":9})"
            "\n";
        const std::string response =
            "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
        [[maybe_unused]] const ssize_t sent =
            ::send(connection.get(), response.data(), response.size(), MSG_NOSIGNAL);
    }

    VexaFileDescriptor socket_;
    std::uint16_t port_ = 0;
    std::jthread acceptor_;
};

// A chat request of at most the gateway's body limit, made of messages with `messageBytes` of
// content each, sent from one shared block so that the sender holds next to nothing.
class LargeChatRequest {
public:
    explicit LargeChatRequest(std::size_t messageBytes) {
        const std::string message =
            R"({"role":"user","content":")" + std::string(messageBytes, 'w') + R"("},)";
        constexpr std::string_view prefix = R"({"model":"qwen3:8b","messages":[)";
        constexpr std::string_view last = R"({"role":"user","content":"Summarize."}]})";
        const std::size_t room = GatewayHTTPParser::maxBodyBytes - prefix.size() - last.size();
        const std::size_t perBlock = std::max<std::size_t>(1, 65536 / message.size());
        for (std::size_t i = 0; i < perBlock; ++i) block_ += message;
        const std::size_t messages = room / message.size();
        blocks_ = messages / perBlock;
        for (std::size_t i = 0; i < messages % perBlock; ++i) tail_ += message;
        tail_ += last;
        const std::size_t bodySize = prefix.size() + blocks_ * block_.size() + tail_.size();
        head_ =
            "POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
            "application/json\r\nContent-Length: " +
            std::to_string(bodySize) + "\r\n\r\n" + std::string(prefix);
    }

    // The answer's status code; 0 when the exchange failed.
    int send(std::uint16_t port) const {
        VexaFileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0) {
            return 0;
        }
        const auto sendAll = [&](std::string_view data) {
            while (!data.empty()) {
                const ssize_t sent = ::send(socket.get(), data.data(), data.size(), MSG_NOSIGNAL);
                if (sent <= 0) return false;
                data.remove_prefix(static_cast<std::size_t>(sent));
            }
            return true;
        };
        // A refusal may come before the whole body is sent; its status is read all the same.
        if (sendAll(head_)) {
            bool sending = true;
            for (std::size_t i = 0; sending && i < blocks_; ++i) sending = sendAll(block_);
            if (sending) sendAll(tail_);
        }
        std::string answer;
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::recv(socket.get(), buffer, sizeof buffer, 0);
            if (count <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(count));
        }
        if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12) return 0;
        return std::atoi(answer.substr(9, 3).c_str());
    }

private:
    std::string head_;
    std::string block_;
    std::size_t blocks_ = 0;
    std::string tail_;
};

// The highest resident memory seen while it runs, sampled every millisecond.
class PeakSampler {
public:
    PeakSampler()
        : thread_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  const double now = residentMiB();
                  double seen = peak_.load();
                  while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}

    double peak() const { return peak_.load(); }

private:
    std::atomic<double> peak_{residentMiB()};
    std::jthread thread_;
};

// Resident memory once the last request's memory has gone back to the system, which its
// connection's thread does after sending the answer: the lowest figure over two seconds.
double settledResidentMiB() {
    double lowest = residentMiB();
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lowest = std::min(lowest, residentMiB());
    }
    return lowest;
}

bool benchLargeBodies(long clients, std::size_t messageBytes) {
    InstantRuntime runtime;
    LumoGatewayRuntimeContext context = SuiteAIGatewayServer::defaultContext();
    context.endpoint = runtime.endpoint();
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                std::make_shared<const LumoGatewayRuntimeContext>(context));
    const std::uint16_t port = server.start(0);
    const LargeChatRequest request(messageBytes);
    // One request first, so that what a first request sets up once counts as idle.
    const int warmUp = request.send(port);
    const double idleMiB = settledResidentMiB();

    std::map<int, long> statuses;
    std::mutex statusLock;
    double peakMiB = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        const PeakSampler sampler;
        {
            std::vector<std::jthread> threads;
            for (long c = 0; c < clients; ++c) {
                threads.emplace_back([&] {
                    const int status = request.send(port);
                    const std::lock_guard lock(statusLock);
                    ++statuses[status];
                });
            }
        }
        peakMiB = sampler.peak();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double afterMiB = settledResidentMiB();

    std::string tally;
    for (const auto& [status, count] : statuses) {
        tally += (tally.empty() ? "" : ", ") + std::to_string(count) + " x " +
                 (status == 0 ? std::string("failed") : std::to_string(status));
    }
    std::printf(
        "gateway_bench: %ld concurrent 4 MiB chat requests (messages of %zu bytes) in %.1f s: "
        "%s\n",
        clients, messageBytes, seconds, tally.c_str());
    std::printf(
        "gateway_bench: resident memory idle %.0f MiB; peak %.0f MiB above idle (goal: under "
        "1024: %s); %.0f MiB above idle afterwards\n",
        idleMiB, peakMiB - idleMiB, peakMiB - idleMiB < 1024 ? "met" : "NOT met",
        afterMiB - idleMiB);
    const bool failures = statuses.contains(0) || warmUp != 200;
    return !failures;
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
    long port = 0;
    std::optional<long> chunks;
    bool compare = false;
    bool trickledBody = false;
    bool grounded = false;
    bool largeBodies = false;
    std::optional<long> clientCount;
    long messageBytes = 32;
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
            clientCount = *value;
        } else if (flag == "--port") {
            port = *value;
        } else if (flag == "--chunks") {
            chunks = *value;
        } else if (flag == "--compare") {
            compare = *value != 0;
        } else if (flag == "--trickled-body") {
            trickledBody = *value != 0;
        } else if (flag == "--grounded") {
            grounded = *value != 0;
        } else if (flag == "--large-bodies") {
            largeBodies = *value != 0;
        } else if (flag == "--message-bytes") {
            messageBytes = *value;
        } else {
            std::fprintf(stderr,
                         "usage: gateway_bench [--seconds N] [--clients N] [--port N] "
                         "[--chunks N] [--compare 0|1] [--trickled-body 0|1] [--grounded 0|1] "
                         "[--large-bodies 0|1] [--message-bytes N]\n");
            return 2;
        }
    }
    const long clients = clientCount.value_or(largeBodies ? 64 : 16);
    if (clients < 1 || port > 65535) return 2;

    if (trickledBody) {
        timeTrickledBody();
        return 0;
    }
    if (largeBodies) {
        return benchLargeBodies(clients, static_cast<std::size_t>(messageBytes)) ? 0 : 1;
    }
    if (grounded) return benchGroundedAnswers(chunks.value_or(20'000)) ? 0 : 1;
    if (compare) return compareIndexSizes(chunks.value_or(20'000), clients, seconds) ? 0 : 1;

    std::unique_ptr<SuiteAIGatewayServer> server;
    if (port == 0) {
        server = std::make_unique<SuiteAIGatewayServer>(
            StreamingInferenceEngine(), OfflineRAGEngine(), contextWithChunks(chunks.value_or(0)));
        port = server->start(0);
    }
    const LoadResult result = load(static_cast<std::uint16_t>(port), clients, seconds);
    report("/health", clients, result);
    if (server) {
        std::printf("gateway_bench: the gateway counted %lld requests\n",
                    static_cast<long long>(server->totalRequests()));
    }
    return result.failed == 0 ? 0 : 1;
}
