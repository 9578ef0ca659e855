/*
 * Drives the loopback AI gateway over real TCP connections and checks the status, headers, body,
 * counters and logs that come out. A chat travels from a raw client through the gateway to a
 * FakePeer, which plays the model runtime from a scripted route table. Tests that need a chat in
 * flight let the peer delay its events and wait until the peer has recorded the request, because
 * only then is the chat known to have passed the gateway. Where a test has a peer, it is declared
 * before the server, so the server is destroyed first and never outlives its runtime.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "SuiteAIGatewayTestSupport.hpp"
#include "Support/VexaFakePeer.hpp"

namespace {

using namespace gateway_test;
using namespace std::chrono_literals;
using vexa_test::FakePeer;

// The nested braces build an object whose "messages" is an array of one user message. No streaming
// is asked for, so the tests expect one whole JSON answer.
std::string chatBody(std::string_view content = "Hi") {
    return Json{{"messages", {{{"role", "user"}, {"content", content}}}}}.dump();
}

// The "done" event ends the runtime's answer. With no delay set, a chat against this script
// finishes right away, which suits tests that only care about the final text.
const Json kInstantAnswer{
    {"routes",
     {{"POST /api/chat",
       {{{"kind", "ndjson"},
         {"events", {{{"message", {{"content", "At once"}}}}, {{"done", true}}}}}}}}}};

// An answer that starts only long after any test has ended; the server's destruction cuts it.
const Json kEndlessAnswer{
    {"routes",
     {{"POST /api/chat",
       {{{"kind", "ndjson"},
         {"delay_ms", 600'000},
         {"events", {{{"message", {{"content", "late"}}}}, {{"done", true}}}}}}}}}};

// Polls the peer every 10 ms for at most 30 seconds, then demands exactly `count` requests, so one
// too many fails as well. Being a fatal assertion inside a helper, a failure leaves this function
// only; the calling test runs on.
void waitForRuntimeRequests(const FakePeer& peer, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (peer.requests().size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(peer.requests().size(), count);
}

// Walks the whole life of a server: idle, running, stopped. The port is present only while it
// runs, and a failing connect at the end shows that the listener is really closed and not just
// reported as stopped.
TEST(SuiteAIGatewayServer, StartsOnAFreeLoopbackPortAndStops) {
    SuiteAIGatewayServer server;
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.currentPort(), std::nullopt);
    server.stop();  // idle: nothing happens
    EXPECT_FALSE(server.isRunning());

    // Port 0 lets the system choose a free port, so tests running side by side do not collide. The
    // number really bound is the return value.
    const std::uint16_t port = server.start(0);
    EXPECT_NE(port, 0);
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(server.currentPort(), port);
    EXPECT_EQ(roundTrip(port, requestText("GET", "/health")).status, 200);

    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_EQ(server.currentPort(), std::nullopt);
    EXPECT_THROW(RawClient{port}, std::runtime_error);
}

// Starts the server a second time without a stop while a chat is still waiting on the runtime. The
// old port must close, yet the connection accepted on it must still get its answer.
TEST(SuiteAIGatewayServer, RestartingKeepsAcceptedConnectionsAnswered) {
    const auto peer = FakePeer::runtime(
        Json{{"routes",
              {{"POST /api/chat",
                {{{"kind", "ndjson"},
                  {"delay_ms", 500},
                  {"events", {{{"message", {{"content", "still here"}}}}, {{"done", true}}}}}}}}}});
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                fixed(context(peer->baseURL())));
    const std::uint16_t first = server.start(0);
    RawClient accepted(first);
    // The loop below holds the restart back until the runtime has the chat. Without it the restart
    // could come before the connection was accepted, and the test would check something else. The
    // 500 ms delay keeps the chat unfinished across the restart.
    accepted.send(requestText("POST", "/v1/chat/completions", chatBody()));
    while (peer->requests().empty()) std::this_thread::sleep_for(10ms);

    const std::uint16_t second = server.start(0);
    EXPECT_EQ(server.currentPort(), second);
    EXPECT_THROW(RawClient{first}, std::runtime_error);
    EXPECT_EQ(accepted.answer().json().at("choices")[0].at("message").at("content"), "still here");
    EXPECT_EQ(roundTrip(second, requestText("GET", "/health")).status, 200);
}

// The holder keeps its port for the whole test, so the second bind has to fail. The error must
// carry the system's reason both on its own and at the end of the localized text, and the failed
// server must not count as running.
TEST(SuiteAIGatewayServer, APortInUseFailsTheStartWithTheBindReason) {
    SuiteAIGatewayServer holder;
    const std::uint16_t taken = holder.start(0);

    SuiteAIGatewayServer server;
    try {
        server.start(taken);
        FAIL() << "the start did not fail";
    } catch (const SuiteGatewayError& error) {
        EXPECT_EQ(error.kind(), SuiteGatewayError::Kind::listenerFailed);
        EXPECT_EQ(error.localizedDescription(VexaLanguage::current()),
                  "Loopback AI Gateway failed to bind 127.0.0.1: " + error.reason());
        EXPECT_FALSE(error.reason().empty());
    }
    EXPECT_FALSE(server.isRunning());
    // Only the wording is checked here; no server is started on port 70.
    EXPECT_EQ(SuiteGatewayError::invalidPort(70).localizedDescription(VexaLanguage::current()),
              "Invalid loopback port: 70");
}

// Sends raw bytes that break HTTP framing in one way per row and expects the exact status and
// message. None of them may show up in the counter or the log.
TEST(SuiteAIGatewayServer, AnswersFramingFailuresWithoutCountingThem) {
    SuiteAIGatewayServer server;
    const std::uint16_t port = server.start(0);
    struct Case {
        std::string_view name;
        // An empty text means that nothing is sent at all, not even an empty write.
        std::string request;
        // True half-closes the connection after the text, for rows whose bytes could still grow
        // into a valid request. With false the client stays open, so the server has to decide from
        // the bytes it already has.
        bool finishSending;
        int status;
        std::string message;
    };
    // The NUL row passes its length of 42 by hand, since a string built from the plain literal
    // would end at the embedded NUL: 22 bytes of request line, 11 up to "local", the NUL, "host"
    // and four bytes of line ends. The first oversized head never ends, so its 413 must come
    // before the head is complete.
    const Case cases[] = {
        {"closed without sending", "", true, 400, "Incomplete HTTP request."},
        {"closed mid-head", "GET /health HTTP/1.1\r\nHost: 127", true, 400,
         "Incomplete HTTP request."},
        {"closed mid-body", "POST /x HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10\r\n\r\nabc",
         true, 400, "Incomplete HTTP request."},
        {"request line", "GET\r\n\r\n", false, 400, "Malformed HTTP request line."},
        // Answered at once: no line of such a head can ever end.
        {"bare line feeds", "GET /health HTTP/1.1\nHost: localhost\n\n", false, 400,
         "Malformed HTTP request line."},
        {"a bare line feed after the request line", "GET /health HTTP/1.1\r\nHost: localhost\n",
         false, 400, "Malformed HTTP header line."},
        {"no version", "GET /health\r\nHost: localhost\r\n\r\n", false, 400,
         "Malformed HTTP request line."},
        {"HTTP/2.0", "GET /health HTTP/2.0\r\nHost: localhost\r\n\r\n", false, 400,
         "Unsupported HTTP version."},
        {"HTTP/1.2", "GET /health HTTP/1.2\r\nHost: localhost\r\n\r\n", false, 400,
         "Unsupported HTTP version."},
        {"HTTP/1.1 without a host", "GET /health HTTP/1.1\r\n\r\n", false, 400,
         "Missing Host header."},
        {"a folded line", "GET /health HTTP/1.1\r\nHost: localhost\r\nX-A: 1\r\n\t2\r\n\r\n", false,
         400, "Folded header lines are not supported."},
        {"a folded length",
         "POST /x HTTP/1.1\r\nHost: localhost\r\nX-A: 1\r\n Content-Length: 3\r\n\r\nabc", false,
         400, "Folded header lines are not supported."},
        {"a space before the colon",
         "POST /x HTTP/1.1\r\nHost: localhost\r\nContent-Length : 3\r\n\r\nabc", false, 400,
         "Malformed HTTP header line."},
        {"no colon", "GET /health HTTP/1.1\r\nHost: localhost\r\nno colon\r\n\r\n", false, 400,
         "Malformed HTTP header line."},
        {"NUL", std::string("GET /health HTTP/1.1\r\nHost: local\0host\r\n\r\n", 42), false, 400,
         "Malformed HTTP header line."},
        {"content length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", false, 400,
         "Invalid Content-Length header."},
        {"not UTF-8", "GET /\xff HTTP/1.1\r\n\r\n", false, 400, "Headers are not valid UTF-8."},
        {"declared body too large",
         "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5000000\r\n\r\n", false, 413,
         "Request body exceeds 4 MB gateway limit."},
        {"head too large", "GET / HTTP/1.1\r\nX-Pad: " + std::string(70'000, 'p'), false, 413,
         "Request body exceeds 4 MB gateway limit."},
        {"a whole head too large",
         "GET / HTTP/1.1\r\nHost: localhost\r\nX-Pad: " + std::string(70'000, 'p') + "\r\n\r\n",
         false, 413, "Request body exceeds 4 MB gateway limit."},
        {"transfer coding", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", false,
         400, "Transfer-Encoding is not supported."},
        {"two hosts", "GET /health HTTP/1.1\r\nHost: localhost\r\nHost: example.com\r\n\r\n", false,
         400, "Duplicate Host header."},
        {"a loopback origin after a forged one",
         "GET /health HTTP/1.1\r\nOrigin: https://evil.example\r\nOrigin: http://localhost\r\n\r\n",
         false, 400, "Duplicate Origin header."},
        {"a forged origin after a loopback one",
         "GET /health HTTP/1.1\r\nOrigin: http://127.0.0.1\r\norigin: https://evil.example\r\n\r\n",
         false, 400, "Duplicate Origin header."},
    };
    // Each row gets a new connection, as the gateway closes after its answer and the client reads
    // up to that close.
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        RawClient client(port);
        if (!item.request.empty()) client.send(item.request);
        if (item.finishSending) client.finishSending();
        const HTTPAnswer answer = client.answer();
        EXPECT_EQ(answer.status, item.status);
        EXPECT_EQ(answer.errorMessage(), item.message);
        EXPECT_EQ(answer.header("connection"), "close");
        EXPECT_EQ(answer.header("x-vexalumo-gateway"), "loopback-only");
    }
    // The health answers below include themselves in "requests", so a first value of 1 confirms
    // that no failed row was counted.
    EXPECT_EQ(server.totalRequests(), 0);
    EXPECT_TRUE(server.logs().empty());
    // The server keeps serving; an HTTP/1.0 client may leave the host out.
    EXPECT_EQ(roundTrip(port, requestText("GET", "/health")).json().at("requests"), 1);
    EXPECT_EQ(roundTrip(port, "GET /health HTTP/1.0\r\n\r\n").json().at("requests"), 2);
}

// A request may arrive in any number of pieces, and a client that has sent a complete request may
// close its sending side. The query on the path must not keep /v1/models from being found.
TEST(SuiteAIGatewayServer, AnswersRequestsSplitOverManyWritesAndAfterAHalfClose) {
    SuiteAIGatewayServer server;
    const std::uint16_t port = server.start(0);
    const std::string request = requestText("GET", "/v1/models?x=1", "");

    RawClient slow(port);
    for (const char c : request) {
        slow.send(std::string_view(&c, 1));
        // Pausing after a line feed makes it likely that the server sees the text in several
        // reads. Sent without a break, the single bytes could be gathered into one. The request
        // has four line feeds, so this adds about 20 ms.
        if (c == '\n') std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(slow.answer().json().at("object"), "list");

    RawClient halfClosed(port);
    halfClosed.send(request);
    halfClosed.finishSending();
    EXPECT_EQ(halfClosed.answer().status, 200);
}

// The declared length is 4 * 1024 * 1024 + 1 = 4194305, one byte over the limit. The body is never
// sent and the client does not half-close, so the answer can only come from the header.
TEST(SuiteAIGatewayServer, AnswersFourHundredThirteenBeforeTheBodyIsSent) {
    SuiteAIGatewayServer server;
    const std::uint16_t port = server.start(0);
    RawClient client(port);
    client.send(
        "POST /v1/chat/completions HTTP/1.1\r\nHost: localhost\r\n"
        "Content-Length: 4194305\r\n\r\n");
    EXPECT_EQ(client.answer().status, 413);
}

// Calls the server's check directly, without a socket. The rows pin the rule: the host must be
// exactly a loopback name or address in any letter case, with an optional numeric port, and an
// origin must be http or https on such a host with nothing after the port.
TEST(SuiteAIGatewayServer, RefusesHostsAndOriginsOutsideThisMachine) {
    struct Case {
        // Absent and empty are different cases: a missing host is accepted by this check, while a
        // host header with an empty value is refused.
        std::optional<std::string> host;
        std::optional<std::string> origin;
        bool refused;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {"127.0.0.1", std::nullopt, false},
        {"127.0.0.1:11439", std::nullopt, false},
        {"localhost", std::nullopt, false},
        {"LocalHost:8080", std::nullopt, false},
        {"[::1]:9", std::nullopt, false},
        {"localhost", "http://localhost:3000", false},
        {"localhost", "https://127.0.0.1", false},
        {"localhost", "http://[::1]:5173", false},
        {"example.com", std::nullopt, true},
        {"127.0.0.1.nip.io", std::nullopt, true},
        {"evil.localhost", std::nullopt, true},
        {"localhost:", std::nullopt, true},
        {"localhost:abc", std::nullopt, true},
        {"localhost:123456", std::nullopt, true},
        {"127.0.0.2", std::nullopt, true},
        {"", std::nullopt, true},
        {"localhost", "https://example.com", true},
        {"localhost", "null", true},
        {"localhost", "file://", true},
        {"localhost", "http://localhost.example.com", true},
        {"localhost", "http://localhost:3000/path", true},
        {"localhost", "chrome-extension://abc", true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.host.value_or("(no host)") + " " + item.origin.value_or("(no origin)"));
        GatewayHTTPRequest request = parsedRequest("GET", "/health");
        // The keys are written in lower case, the form in which the check looks them up. A header
        // is added only when the row has one, so that an absent value stays absent.
        if (item.host) request.headers["host"] = *item.host;
        if (item.origin) request.headers["origin"] = *item.origin;
        EXPECT_EQ(SuiteAIGatewayServer::loopbackRefusal(request).has_value(), item.refused);
    }
}

// Sends a complete chat once with a foreign origin and once with a foreign host. The text is put
// together by hand because requestText always writes a loopback host.
TEST(SuiteAIGatewayServer, AForeignOriginGetsForbiddenAndIsNotRouted) {
    SuiteAIGatewayServer server;
    const std::uint16_t port = server.start(0);
    for (const auto& header : {std::string("Host: localhost\r\nOrigin: https://example.com"),
                               std::string("Host: attacker.example")}) {
        const HTTPAnswer answer =
            roundTrip(port, "POST /v1/chat/completions HTTP/1.1\r\n" + header +
                                "\r\nContent-Length: " + std::to_string(chatBody().size()) +
                                "\r\n\r\n" + chatBody());
        EXPECT_EQ(answer.status, 403);
        EXPECT_EQ(answer.statusText, "Forbidden");
        EXPECT_FALSE(answer.errorMessage().empty());
    }
    // A refused request must not reach the routes, so it leaves the counter at zero.
    EXPECT_EQ(server.totalRequests(), 0);
}

// Runs only as root, since it needs a process under a second account; otherwise it is skipped with
// the reason. The other account is refused on the cheap route and the chat alike, and the same
// server then answers a chat from its own account.
TEST(SuiteAIGatewayServer, AnswersOnlyTheAccountThatRunsIt) {
    if (const auto why = OtherAccountClient::whyNoOtherAccount()) GTEST_SKIP() << *why;
    const auto peer = FakePeer::runtime(kInstantAnswer);
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                fixed(context(peer->baseURL())));
    const std::uint16_t port = server.start(0);
    for (const std::string& request :
         {requestText("GET", "/health"), requestText("POST", "/v1/chat/completions", chatBody())}) {
        SCOPED_TRACE(request);
        OtherAccountClient other(port, request);
        // The text is complete here, because received() returns only after the other process has
        // finished or the time is up.
        const HTTPAnswer refused = parseAnswer(other.received());
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(refused.errorMessage(),
                  "The gateway only answers the user account that runs it.");
    }
    // Nothing was spent or recorded for the other account.
    EXPECT_TRUE(peer->requests().empty());
    EXPECT_EQ(server.totalRequests(), 0);

    const HTTPAnswer own = roundTrip(port, requestText("POST", "/v1/chat/completions", chatBody()));
    EXPECT_EQ(own.status, 200);
    EXPECT_EQ(own.json().at("choices")[0].at("message").at("content"), "At once");
}

// The first chat reserves its share of the budget and stays in flight, so a second one of equal
// size no longer fits and must be turned away on its head alone.
TEST(SuiteAIGatewayServer, RefusesARequestBeyondTheMemoryBudgetBeforeItsBodyArrives) {
    const auto peer = FakePeer::runtime(kEndlessAnswer);
    constexpr std::size_t kBody = 200'000;
    SuiteAIGatewayLimits limits;
    // Room for one such request, not two.
    limits.requestMemoryBudget = GatewayAdmission::expectedMemory(kBody) * 3 / 2;
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                fixed(context(peer->baseURL())), {}, limits);
    const std::uint16_t port = server.start(0);

    // Pads the message so that the whole body, JSON included, is exactly kBody bytes. The letter
    // needs no escaping, so each one adds a single byte, and the assertion after it guards the
    // sum.
    const std::string large = chatBody(std::string(kBody - chatBody("").size(), 'w'));
    ASSERT_EQ(large.size(), kBody);
    RawClient first(port);
    first.send(requestText("POST", "/v1/chat/completions", large));
    // The second request may only be sent once the first surely holds its memory; otherwise either
    // of them could be the one refused.
    waitForRuntimeRequests(*peer, 1);

    // Only the head of the second: the refusal must not wait for the body.
    RawClient second(port);
    second.send("POST /v1/chat/completions HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                std::to_string(kBody) + "\r\n\r\n");
    const HTTPAnswer refused = second.answer();
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.statusText, "Service Unavailable");
    EXPECT_EQ(refused.header("retry-after"), "1");
    EXPECT_EQ(refused.errorMessage(), SuiteAIGatewayServer::busyWithLargeRequestsReason);

    // Requests without a body pass; the refused one was neither routed nor counted.
    EXPECT_EQ(roundTrip(port, requestText("GET", "/health")).json().at("requests"), 1);
    // The count of 1 above is the health request itself, for the first chat is counted only when
    // it finishes. The runtime has still seen one chat, so the refused one never got there.
    EXPECT_EQ(peer->requests().size(), 1u);
    // A zero wait just looks: the first chat must still be pending, neither answered nor cut off
    // by the refusal of the second.
    EXPECT_FALSE(first.answersWithin(std::chrono::milliseconds(0)));
}

// The runtime takes every chat and never answers while the test runs; the gateway must keep
// answering the cheap routes and refuse the chats beyond its completion cap at once.
TEST(SuiteAIGatewayServer, KeepsCheapRoutesAnsweredWhileCompletionsWaitOnASlowRuntime) {
    const auto peer = FakePeer::runtime(kEndlessAnswer);
    SuiteAIGatewayLimits limits;
    // With 8 connections and 4 completions, ten chats split into 4 that wait and 10 - 4 = 6 that
    // are refused. The waiting four leave half of the connections to other routes.
    limits.maxConnections = 8;
    limits.maxCompletions = 4;
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                fixed(context(peer->baseURL())), {}, limits);
    const std::uint16_t port = server.start(0);

    // More chats than connections, as a busy client would send them.
    std::vector<std::unique_ptr<RawClient>> chats;
    for (int i = 0; i < 10; ++i) {
        chats.push_back(std::make_unique<RawClient>(port));
        chats.back()->send(requestText("POST", "/v1/chat/completions", chatBody()));
    }
    // From here on the completion cap is reached, so the cheap requests below really meet a
    // gateway that is busy with chats.
    waitForRuntimeRequests(*peer, 4);

    for (const std::string_view path : {"/health", "/v1/models"}) {
        SCOPED_TRACE(path);
        RawClient cheap(port);
        cheap.send(requestText("GET", path));
        // Generous: before the cap the chats held every slot until the runtime answered.
        ASSERT_TRUE(cheap.answersWithin(std::chrono::seconds(30)));
        EXPECT_EQ(cheap.answer().status, 200);
    }

    // The six chats over the cap are told to come back; the four others still wait.
    std::vector<HTTPAnswer> refused;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Which chats win a place is not fixed, so all of them are polled in turn. An answered client
    // is reset, and the null pointer keeps it from being asked again.
    while (refused.size() < 6 && std::chrono::steady_clock::now() < deadline) {
        for (auto& chat : chats) {
            if (chat && chat->answersWithin(std::chrono::milliseconds(10))) {
                refused.push_back(chat->answer());
                chat.reset();
            }
        }
    }
    ASSERT_EQ(refused.size(), 6u);
    for (const HTTPAnswer& answer : refused) {
        EXPECT_EQ(answer.status, 503);
        EXPECT_EQ(answer.header("retry-after"), "5");
        EXPECT_EQ(answer.errorMessage(), SuiteAIGatewayServer::busyWithCompletionsReason);
    }
    // Refused chats must not be queued for later: the runtime still knows only the four it took at
    // first.
    EXPECT_EQ(peer->requests().size(), 4u);
}

// With a limit of two, one client that sends nothing and one that stops in the middle of its
// request line hold both places. A third must wait until one of them ends.
TEST(SuiteAIGatewayServer, HoldsAtMostTheConnectionLimitAndAdmitsMoreAsSlotsFree) {
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                fixed(SuiteAIGatewayServer::defaultContext()), {},
                                SuiteAIGatewayLimits{2, std::chrono::seconds(30)});
    const std::uint16_t port = server.start(0);
    // Held by pointer so that it can be closed in the middle of the test, while the other clients
    // live on.
    auto idleA = std::make_unique<RawClient>(port);
    RawClient idleB(port);
    idleB.send("GET /health");

    // Connecting works even with both places held, because the system completes the handshake for
    // a listening socket before the server accepts it.
    RawClient waiting(port);
    waiting.send(requestText("GET", "/health"));
    // Both slots are held, so the third client is not even accepted yet.
    EXPECT_FALSE(waiting.answersWithin(500ms));

    // Ending the sending side turns the silent client into an incomplete request. Its 400 answer
    // ends that connection, and the place goes to the waiting client.
    idleA->finishSending();
    EXPECT_EQ(idleA->answer().errorMessage(), "Incomplete HTTP request.");
    idleA.reset();
    EXPECT_EQ(waiting.answer().status, 200);
}

// The client stops in the middle of the path and keeps its connection open, so only the 300 ms
// limit can end the read. The result is the same 400 as for a client that closes early.
TEST(SuiteAIGatewayServer, AnIdleReadEndsTheRequestAsIncomplete) {
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                fixed(SuiteAIGatewayServer::defaultContext()), {},
                                SuiteAIGatewayLimits{64, std::chrono::milliseconds(300)});
    const std::uint16_t port = server.start(0);
    RawClient client(port);
    client.send("GET /hea");
    const HTTPAnswer answer = client.answer();
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.errorMessage(), "Incomplete HTTP request.");
}

// The chat takes two seconds in the runtime, and the health request is served in between. The log
// lists the latest to finish first, so the chat comes before the health request although it
// arrived earlier.
TEST(SuiteAIGatewayServer, ServesOtherRequestsWhileACompletionRunsAndLogsInFinishingOrder) {
    const auto peer = FakePeer::runtime(
        Json{{"routes",
              {{"POST /api/chat",
                {{{"kind", "ndjson"},
                  {"delay_ms", 2000},
                  {"events", {{{"message", {{"content", "late"}}}}, {{"done", true}}}}}}}}}});
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                fixed(context(peer->baseURL())));
    const std::uint16_t port = server.start(0);

    RawClient chat(port);
    chat.send(requestText("POST", "/v1/chat/completions", chatBody()));
    while (peer->requests().empty()) std::this_thread::sleep_for(10ms);

    EXPECT_EQ(roundTrip(port, requestText("GET", "/health")).status, 200);
    // Shows that the health answer did not have to wait for the chat. This relies on the round
    // trip taking less than the two-second delay.
    EXPECT_FALSE(chat.answersWithin(0ms));
    const HTTPAnswer answer = chat.answer();
    EXPECT_EQ(answer.json().at("choices")[0].at("message").at("content"), "late");

    const auto logs = server.logs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].path, "/v1/chat/completions");
    EXPECT_EQ(logs[1].path, "/health");
}

// The runtime sends one piece of text and would send the next a minute later. Leaving the inner
// block destroys the server in that gap, and the client must then see a closed connection with no
// bytes, not an answer made of the first piece.
TEST(SuiteAIGatewayServer, DestroyingTheServerCancelsACompletionInFlight) {
    const auto peer = FakePeer::runtime(
        Json{{"routes",
              {{"POST /api/chat",
                {{{"kind", "ndjson"},
                  {"events",
                   {{{"message", {{"content", "first"}}}}, {{"message", {{"content", "never"}}}}}},
                  {"interval_ms", 60000}}}}}}});
    RawClient* client = nullptr;
    // Lives outside the block so that the client's socket outlasts the server and can still be
    // read afterwards.
    std::unique_ptr<RawClient> holder;
    {
        SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                    fixed(context(peer->baseURL())));
        const std::uint16_t port = server.start(0);
        holder = std::make_unique<RawClient>(port);
        client = holder.get();
        client->send(requestText("POST", "/v1/chat/completions", chatBody()));
        while (peer->requests().empty()) std::this_thread::sleep_for(10ms);
    }
    // Closed without a cut answer.
    EXPECT_EQ(client->readAll(), "");
}

}  // namespace

namespace {

// Seventy connections that each send one more byte of an endless head every 100 ms, and connect
// again as soon as the gateway cuts them off.
class Tricklers {
public:
    // The thread starts at once and gets its stop token from the jthread that runs it.
    explicit Tricklers(std::uint16_t port)
        : thread_([this, port](std::stop_token stop) { run(port, stop); }) {}

    int cutOff() const { return cutOff_; }

private:
    void run(std::uint16_t port, const std::stop_token& stop) {
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 70; ++i) clients.push_back(std::make_unique<RawClient>(port));
        const std::string head = "GET /health HTTP/1.1\r\nX-Slow: " + std::string(4096, 's');
        // The offset is shared by all clients and wraps at the end of the text, which has no blank
        // line, so no head is ever complete. A client that connects again carries on from the
        // current offset instead of the start.
        for (std::size_t at = 0; !stop.stop_requested(); at = (at + 1) % head.size()) {
            for (auto& client : clients) {
                try {
                    // Data or a close both mean that the gateway is done with this client. The
                    // throw sends that case down the same path as a failed send: count it and
                    // connect again.
                    if (client->answersWithin(0ms)) throw std::runtime_error("cut off");
                    client->send(std::string_view(head).substr(at, 1));
                } catch (const std::runtime_error&) {
                    ++cutOff_;
                    client = std::make_unique<RawClient>(port);
                }
            }
            std::this_thread::sleep_for(100ms);
        }
    }

    // Declared before the thread, so it exists before run() can touch it and is destroyed only
    // after the thread has been joined.
    std::atomic<int> cutOff_{0};
    // Its destructor asks for a stop and joins, which ends run() after the current round.
    std::jthread thread_;
};

// Slow senders fill the places, and an ordinary request must still be answered within a second.
TEST(SuiteAIGatewayServer, TricklingClientsCannotKeepAnotherClientFromItsAnswer) {
    SuiteAIGatewayLimits limits;
    // A byte arrives about every 100 ms, so a 400 ms limit that began anew with each byte would
    // never run out. The slow clients are cut off only if time is measured across the request.
    limits.requestTimeout = 400ms;
    limits.slowRequestGrace = 100ms;
    SuiteAIGatewayServer server(StreamingInferenceEngine(), OfflineRAGEngine(),
                                fixed(SuiteAIGatewayServer::defaultContext()), {}, limits);
    const std::uint16_t port = server.start(0);
    // Declared after the server so that its thread is joined before the server goes away. A
    // reconnect to a closed port would throw out of that thread.
    Tricklers tricklers(port);
    // Every slot is taken by now, and more tricklers wait.
    std::this_thread::sleep_for(300ms);

    RawClient probe(port);
    probe.send(requestText("GET", "/health"));
    // A generous bound for liveness: the tricklers would hold their slots for ever otherwise.
    EXPECT_TRUE(probe.answersWithin(1s));
    EXPECT_EQ(probe.answer().status, 200);
    // The tricklers notice being cut off only on their next round, which a loaded machine may
    // run late.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The answered probe does not prove that a trickler has already counted its cut, so the
    // counter is polled for up to ten seconds.
    while (tricklers.cutOff() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GT(tricklers.cutOff(), 0);
}

}  // namespace
