// Helpers shared by the gateway's tests: a raw loopback client that writes exactly the bytes it
// is given, a client of another account, the parse of one answer, request texts, and retrieval
// data and contexts to serve.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Support/LumoRAGSearchIndexOf.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/Gateway/LumoGatewayRuntimeContext.hpp"
#include "VexaLumoCore/Engine/Gateway/SuiteAIGatewayServer.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

namespace gateway_test {

// One answer as the client saw it; header names lower-cased.
struct HTTPAnswer {
    // Stays 0 unless the whole answer passes the checks in parseAnswer, so a malformed answer also
    // fails a test's comparison of the status.
    int status = 0;
    std::string statusText;
    // A list and not a map, so that order and repeated names are kept as received.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Gives the first header of that name. The comparison is exact, so `name` has to be in lower
    // case, as the stored names are.
    std::optional<std::string> header(std::string_view name) const {
        for (const auto& [key, value] : headers) {
            if (key == name) return value;
        }
        return std::nullopt;
    }
    Json json() const { return Json::parse(body); }
    // Expects a body like {"error": {"message": "..."}}. A body that is not JSON or lacks these
    // keys throws, which fails the test that asked.
    std::string errorMessage() const { return json().at("error").at("message"); }
};

// Parses one whole answer; fails the test (and returns status 0) when it is not well-formed:
// head, a Content-Length that matches the body exactly.
inline HTTPAnswer parseAnswer(std::string_view raw) {
    HTTPAnswer answer;
    const std::size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        ADD_FAILURE() << "no complete head in: " << raw;
        return answer;
    }
    std::string_view head = raw.substr(0, headEnd);
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view statusLine = head.substr(0, lineEnd);
    // "HTTP/1.1 200 " is 9 + 3 + 1 = 13 characters, so a shorter line has no room for the code and
    // the space after it. The code is read from position 9 and the text from 13.
    if (!statusLine.starts_with("HTTP/1.1 ") || statusLine.size() < 13) {
        ADD_FAILURE() << "bad status line: " << statusLine;
        return answer;
    }
    answer.statusText = std::string(statusLine.substr(13));
    // An answer without headers has no line end inside the head; the rest is then empty and the
    // loop below does not run.
    head = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        // For "Connection: close" the separator is at 10, so the value starts at 12.
        const std::size_t colon = line.find(": ");
        answer.headers.emplace_back(vexa_ascii::lowercased(line.substr(0, colon)),
                                    std::string(line.substr(colon + 2)));
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 2);
    }
    answer.body = std::string(raw.substr(headEnd + 4));
    const auto length = answer.header("content-length");
    if (!length || std::stoull(*length) != answer.body.size()) {
        ADD_FAILURE() << "Content-Length does not match the body of: " << raw;
        return answer;
    }
    // Set last, so that each early return above leaves the status at 0.
    answer.status = std::stoi(std::string(statusLine.substr(9, 3)));
    return answer;
}

// A loopback TCP client that sends exactly what it is told.
class RawClient {
public:
    // Throws when nothing listens on the port; tests use that to see that a listener is closed.
    explicit RawClient(std::uint16_t port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0) {
            throw std::runtime_error("cannot connect to the gateway");
        }
    }

    // One call may take only part of the data, so it repeats with the rest. MSG_NOSIGNAL turns a
    // connection closed by the gateway into an error and an exception, where a SIGPIPE would end
    // the whole test program.
    void send(std::string_view data) {
        while (!data.empty()) {
            const ssize_t sent = ::send(socket_.get(), data.data(), data.size(), MSG_NOSIGNAL);
            if (sent <= 0) throw std::runtime_error("send failed");
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    // Closes the sending direction only: the gateway reads the end of the input, while its answer
    // can still be received.
    void finishSending() { ::shutdown(socket_.get(), SHUT_WR); }
    void close() { socket_.reset(); }

    // Whether anything (data or the end) arrives within `limit`.
    bool answersWithin(std::chrono::milliseconds limit) {
        // Nothing is consumed, so a later answer() still gets all the bytes. A limit of zero
        // returns at once with the present state.
        pollfd entry{socket_.get(), POLLIN, 0};
        return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0;
    }

    // Everything until the server closes.
    std::string readAll(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::string received;
        char buffer[65536];
        // The limit covers the whole read. The time left is worked out anew in each round, so a
        // slow stream of small pieces cannot stretch it.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{socket_.get(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                ADD_FAILURE() << "the gateway did not close the connection in time";
                return received;
            }
            const ssize_t count = ::recv(socket_.get(), buffer, sizeof buffer, 0);
            // Zero is the gateway's close. An error such as a reset ends the reading as well, and
            // what has arrived so far is returned.
            if (count <= 0) return received;
            received.append(buffer, static_cast<std::size_t>(count));
        }
    }

    // Reads up to the close, so it fits one answer per connection and can be used once per client.
    HTTPAnswer answer() { return parseAnswer(readAll()); }

private:
    VexaFileDescriptor socket_;
};

// A process of another account (nobody) that connects to 127.0.0.1:`port`, sends `request` and
// hands back all it receives until the server closes. Switching accounts takes root (and, in a
// user namespace, an account mapped into it); without that the test is skipped.
class OtherAccountClient {
public:
    static constexpr uid_t kNobody = 65534;

    // Why no client of another account can be started here; absent when one can.
    static std::optional<std::string> whyNoOtherAccount() {
        // Tried first because it costs nothing: without root the switch cannot be expected to
        // work, and no process has to be started.
        if (::geteuid() != 0) {
            return "runs as uid " + std::to_string(::geteuid()) +
                   ", not as root: no client of another account can be started";
        }
        // The switch is tried in a child, since giving up root cannot be undone and the test
        // process still needs it to start the real client.
        const pid_t probe = ::fork();
        if (probe < 0) return "cannot fork to try another account";
        // _exit skips the exit handlers and the output buffers copied from the parent, which would
        // otherwise run or be written twice.
        if (probe == 0) _exit(becomeNobody() ? 0 : 1);
        int status = 0;
        ::waitpid(probe, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
        return "root here cannot become uid " + std::to_string(kNobody) +
               " (a user namespace without it?)";
    }

    // Starts the child right away; its received bytes come back through a pipe. The parent keeps
    // the read end only, because the pipe reports its end once no process holds the write end any
    // more.
    OtherAccountClient(std::uint16_t port, std::string request) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        VexaFileDescriptor readEnd(ends[0]);
        VexaFileDescriptor writeEnd(ends[1]);
        child_ = ::fork();
        if (child_ < 0) throw std::runtime_error("fork");
        // runChild never returns, so the child cannot run on into the rest of the test.
        if (child_ == 0) runChild(port, request, writeEnd.get());
        received_ = std::move(readEnd);
    }
    ~OtherAccountClient() {
        // Positive only while the child has not been waited for. It is then killed and reaped, so
        // a test that stops early leaves no process behind.
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    OtherAccountClient(const OtherAccountClient&) = delete;
    OtherAccountClient& operator=(const OtherAccountClient&) = delete;

    // Everything the client received, once the server has closed the connection.
    std::string received(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[65536];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{received_.get(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                // Returns with child_ still set, which leaves it to the destructor to end the
                // stuck child.
                ADD_FAILURE() << "the other account's client did not finish in time";
                return text;
            }
            const ssize_t count = ::read(received_.get(), buffer, sizeof buffer);
            if (count <= 0) break;
            text.append(buffer, static_cast<std::size_t>(count));
        }
        // child_ becomes -1 in the same step, so the destructor does not signal a process number
        // that may by then belong to another process.
        int status = 0;
        ::waitpid(std::exchange(child_, -1), &status, 0);
        // The raw wait status is printed, which on Linux holds the exit code times 256: 512 is a
        // failed account switch (2), 768 a failed connect (3) and 1024 a failed write to the pipe
        // (4).
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the client could not become another account or connect (" << status << ")";
        return text;
    }

private:
    // Raw system calls: the forked child of a threaded process may only make those.
    static bool becomeNobody() {
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        return ::syscall(SYS_setgid, kNobody) == 0 && ::syscall(SYS_setuid, kNobody) == 0;
    }

    [[noreturn]] static void runChild(std::uint16_t port, const std::string& request, int report) {
        if (!becomeNobody()) _exit(2);
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            _exit(3);
        }
        for (std::size_t sent = 0; sent < request.size();) {
            const ssize_t count =
                ::send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            // A failed send is not the end, as the gateway may refuse and close before it has read
            // everything. Its answer can still be waiting to be received.
            if (count <= 0) break;
            sent += static_cast<std::size_t>(count);
        }
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
            if (count <= 0) break;
            // A short write counts as a failure too, so the parent never takes a text with a gap
            // for the answer.
            if (::write(report, buffer, static_cast<std::size_t>(count)) != count) _exit(4);
        }
        _exit(0);
    }

    pid_t child_ = -1;
    VexaFileDescriptor received_;
};

// Builds a whole HTTP/1.1 request with a loopback host and a Content-Length that always matches
// the body, 0 when there is none. Extra headers are given without a line end, which is added here.
inline std::string requestText(std::string_view method, std::string_view path,
                               std::string_view body = {},
                               std::vector<std::string> extraHeaders = {}) {
    std::string text =
        std::string(method) + " " + std::string(path) +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    for (const auto& header : extraHeaders) text += header + "\r\n";
    return text + "\r\n" + std::string(body);
}

// Opens a new connection for each request, as answer() reads until the gateway closes it.
inline HTTPAnswer roundTrip(std::uint16_t port, std::string_view request) {
    RawClient client(port);
    client.send(request);
    return client.answer();
}

// The headers start out empty, without even a host, so a test adds just those it is about.
inline GatewayHTTPRequest parsedRequest(std::string method, std::string path,
                                        std::string body = {}) {
    return GatewayHTTPRequest{std::move(method), std::move(path), {}, std::move(body)};
}

// Fills in the term counts that the search index is built from. The order matters: the path uses
// the file name before it is moved away, and the content is tokenized before it is moved into the
// chunk.
inline LumoRAGChunk makeChunk(std::string collectionID, std::string fileName, std::string content) {
    LumoRAGChunk chunk;
    chunk.id = vexa_json::makeUUID();
    chunk.collectionID = std::move(collectionID);
    chunk.documentID = vexa_json::makeUUID();
    chunk.filePath = "/docs/" + fileName;
    chunk.fileName = std::move(fileName);
    chunk.lineOrPage = "L1-L3";
    const auto tokens = lumo_text::tokenize(content);
    chunk.termFrequencies = lumo_text::termFrequencies(tokens);
    chunk.tokenCount = static_cast<std::int64_t>(tokens.size());
    chunk.content = std::move(content);
    return chunk;
}

inline LumoRAGCollection makeCollection(std::string id, std::string name) {
    LumoRAGCollection collection;
    collection.id = std::move(id);
    collection.name = std::move(name);
    return collection;
}

// Two collections, "Garden Notes" about apples and "Space Log" about rockets.
struct RetrievalData {
    // Both ids must stay above the collections and chunks, since members are initialized in the
    // order of declaration and those below use them.
    std::string gardenID = "A1A1A1A1-1111-4111-8111-11111111111F";
    std::string spaceID = "B2B2B2B2-2222-4222-8222-22222222222C";
    std::vector<LumoRAGCollection> collections{makeCollection(gardenID, "Garden Notes"),
                                               makeCollection(spaceID, "Space Log")};
    std::vector<LumoRAGChunk> chunks{
        makeChunk(gardenID, "apples.md", "Apple trees need pruning in late winter."),
        makeChunk(spaceID, "rockets.md", "Rocket engines burn liquid oxygen and kerosene.")};
};

// A context for an Ollama runtime at `endpoint`, with the retrieval data and no active
// collections.
inline LumoGatewayRuntimeContext context(std::string endpoint,
                                         const RetrievalData& data = RetrievalData()) {
    LumoGatewayRuntimeContext ctx;
    ctx.provider = LumoProviderKind::ollama;
    ctx.endpoint = std::move(endpoint);
    ctx.defaultModel = "qwen3:8b";
    ctx.availableModelNames = {"qwen3:8b"};
    ctx.systemPrompt = "App prompt";
    ctx.temperature = 0.7;
    ctx.topP = 0.9;
    ctx.maxTokens = 2048;
    // Injection is switched on, but no collection is made active here; a test that wants retrieved
    // text has to choose the active ones itself.
    ctx.injectActiveRAG = true;
    ctx.ragTopK = 5;
    ctx.collections = data.collections;
    // The index is built from the same data as the collections, so the ids in the two agree.
    ctx.searchIndex = lumo_rag_test::searchIndexOf(data.chunks);
    return ctx;
}

// Moves the context into one shared, constant object, so later changes to a caller's own copy do
// not reach a running server.
inline SuiteAIGatewayServer::ContextSnapshot fixed(LumoGatewayRuntimeContext ctx) {
    return std::make_shared<const LumoGatewayRuntimeContext>(std::move(ctx));
}

}  // namespace gateway_test
