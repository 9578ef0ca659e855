/*
 * Tests the HTTP client stack against FakePeer, a scripted server on the loopback interface. A
 * test describes the answers as JSON routes, sends a request through VexaHTTPTransport, either
 * whole with send or line by line with open, and then checks the answer, the error kind or what
 * the peer recorded. The later tests need no server: they cover header lookup, URL parsing, the
 * rules on where credentials may go, and UTF-8 handling of cut-off text.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Support/VexaFakePeer.hpp"
#include "Support/VexaLoopbackTestSupport.hpp"
#include "VexaKit/Cloud/VexaHTTPBodyText.hpp"
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Cloud/VexaURL.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

namespace {

using namespace std::chrono_literals;
using vexa_test::closedPort;
using vexa_test::FakePeer;

// The key is the method and path, such as "GET /lines". The peer expects a list of answers for
// each route, so the single one is wrapped in an array.
Json route(std::string_view key, Json answer) {
    return Json{{"routes", {{std::string(key), Json::array({std::move(answer)})}}}};
}

std::vector<std::string> readAllLines(VexaHTTPStream& stream) {
    std::vector<std::string> lines;
    while (auto line = stream.nextLine()) lines.push_back(*line);
    return lines;
}

// Turns the expected exception into a value to compare. If nothing is thrown the test is already
// marked as failed, and the returned kind only satisfies the signature; other exception types pass
// through.
VexaHTTPError::Kind failureKind(const std::function<void()>& body) {
    try {
        body();
    } catch (const VexaHTTPError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no VexaHTTPError was thrown";
    return VexaHTTPError::Kind::transport;
}

TEST(VexaHTTPTransport, SendsMethodHeadersAndBodyAndReadsTheWholeAnswer) {
    const auto peer = FakePeer::runtime(route(
        "POST /echo", {{"status", 201}, {"headers", {{"X-Answer", "yes"}}}, {"body", "done"}}));
    VexaHTTPRequest request;
    request.method = "POST";
    request.url = peer->baseURL() + "/echo";
    request.headers.add("Content-Type", "application/json");
    // A header with an empty value must still be sent. The peer has to report it as "" below,
    // which differs from the nullopt of an absent header such as Expect.
    request.headers.add("X-Empty", "");
    request.body = R"({"name":"llama3"})";

    const VexaHTTPResponse response = VexaHTTPTransport().send(request);

    EXPECT_EQ(response.statusCode, 201);
    EXPECT_FALSE(response.isSuccess() && response.statusCode != 201);
    // The lookup is in lower case although the peer sent "X-Answer".
    EXPECT_EQ(response.headers.value("x-answer"), "yes");
    EXPECT_EQ(response.body, "done");
    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["path"], "/echo");
    EXPECT_EQ(requests[0]["body"], R"({"name":"llama3"})");
    EXPECT_EQ(FakePeer::header(requests[0], "Content-Type"), "application/json");
    EXPECT_EQ(FakePeer::header(requests[0], "X-Empty"), "");
    EXPECT_EQ(FakePeer::header(requests[0], "Expect"), std::nullopt);
}

TEST(VexaHTTPTransport, SplitsLinesAtLineFeedsCarriageReturnsAndBothAcrossChunks) {
    // The chunks are cut at awkward places. The carriage return after beta and the line feed
    // opening the next chunk form one break, so no empty line appears between beta and gamma. The
    // doubled line feed after gamma does give an empty line, a lone carriage return ends delta,
    // and "ep" and "silon" are joined and delivered although no line end follows.
    const auto peer = FakePeer::runtime(route(
        "GET /lines", {{"kind", "ndjson"},
                       {"events", {"alpha\n", "beta\r", "\ngamma\r\n\n", "delta\rep", "silon"}}}));
    VexaHTTPRequest request;
    request.url = peer->baseURL() + "/lines";
    VexaHTTPStream stream = VexaHTTPTransport().open(request);

    EXPECT_EQ(stream.head().statusCode, 200);
    EXPECT_EQ(stream.head().headers.value("Content-Type"), "application/x-ndjson");
    EXPECT_EQ(readAllLines(stream),
              (std::vector<std::string>{"alpha", "beta", "gamma", "", "delta", "epsilon"}));
    EXPECT_FALSE(stream.wasStopped());
}

TEST(VexaHTTPTransport, StopAfterTheFirstLineClosesTheConnection) {
    // At 100 ms a line the full answer would take about ten seconds, which leaves ample time to
    // stop it early.
    Json events = Json::array();
    for (int i = 0; i < 100; ++i) events.push_back("line " + std::to_string(i) + "\n");
    const auto peer = FakePeer::runtime(
        route("GET /slow", {{"kind", "ndjson"}, {"events", events}, {"interval_ms", 100}}));
    std::stop_source stop;
    VexaHTTPRequest request;
    request.url = peer->baseURL() + "/slow";
    VexaHTTPStream stream = VexaHTTPTransport().open(request, stop.get_token());

    EXPECT_EQ(stream.nextLine(), "line 0");
    stop.request_stop();
    // A stop ends the lines just as a normal end does, without an exception; wasStopped is what
    // tells the two apart.
    EXPECT_EQ(stream.nextLine(), std::nullopt);
    EXPECT_TRUE(stream.wasStopped());

    // The peer's own report shows that the connection was really closed, and a sent count below
    // 100 shows that this happened before the script ran out.
    const auto disconnected = peer->waitForEvent("disconnected");
    ASSERT_TRUE(disconnected.has_value()) << "the server kept sending";
    EXPECT_LT(disconnected->at("sent").get<int>(), 100);
}

TEST(VexaHTTPTransport, StopWhileWaitingForTheAnswerCancelsTheExchange) {
    const auto peer = FakePeer::runtime(route("GET /late", {{"delay_ms", 5000}, {"body", "late"}}));
    std::stop_source stop;
    // Requests the stop from another thread while open is blocked, well inside the peer's delay of
    // five seconds.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    VexaHTTPRequest request;
    request.url = peer->baseURL() + "/late";
    EXPECT_EQ(failureKind([&] { VexaHTTPTransport().open(request, stop.get_token()); }),
              VexaHTTPError::Kind::cancelled);
    // The token is already stopped by now, so this covers a request that is cancelled from the
    // outset.
    EXPECT_EQ(failureKind([&] { VexaHTTPTransport().send(request, stop.get_token()); }),
              VexaHTTPError::Kind::cancelled);
}

TEST(VexaHTTPTransport, InactivityFailsTheExchangeButASteadyLongStreamIsNotCut) {
    const auto peer = FakePeer::runtime(
        Json{{"routes",
              {{"GET /stalled", Json::array({{{"delay_ms", 3000}, {"body", "late"}}})},
               {"GET /steady", Json::array({{{"kind", "ndjson"},
                                             {"events", {"1\n", "2\n", "3\n", "4\n", "5\n", "6\n"}},
                                             {"interval_ms", 400}}})}}}});
    VexaHTTPRequest stalled;
    stalled.url = peer->baseURL() + "/stalled";
    // The peer stays silent for 3 s, three times the limit.
    stalled.timeout = 1s;
    EXPECT_EQ(failureKind([&] { VexaHTTPTransport().open(stalled); }),
              VexaHTTPError::Kind::timedOut);

    VexaHTTPRequest steady;
    steady.url = peer->baseURL() + "/steady";
    steady.timeout = 1s;
    VexaHTTPStream stream = VexaHTTPTransport().open(steady);
    EXPECT_EQ(readAllLines(stream).size(), 6u);
}

TEST(VexaHTTPTransport, RefusesHeadersThatCouldSplitIntoMore) {
    const auto peer = FakePeer::runtime(route("GET /", {{"body", "ok"}}));
    // Line breaks in a value would start a new header field. The null case passes its length
    // explicitly, because the string would otherwise end after "a". Names with a space and empty
    // names are refused as well.
    const std::vector<VexaHTTPHeader> refused{{"Authorization", "Bearer a\r\nX-Injected: 1"},
                                              {"Authorization", "Bearer a\nb"},
                                              {"X-Null", std::string("a\0b", 3)},
                                              {"Bad Name", "value"},
                                              {"", "value"}};
    for (const auto& header : refused) {
        SCOPED_TRACE(header.name);
        VexaHTTPRequest request;
        request.url = peer->baseURL() + "/";
        request.headers.add(header.name, header.value);
        EXPECT_EQ(failureKind([&] { VexaHTTPTransport().send(request); }),
                  VexaHTTPError::Kind::invalidRequest);
    }
    // The route exists, so a request that had gone out would have been recorded: the refusal comes
    // before anything is sent.
    EXPECT_TRUE(peer->requests().empty());

    // A tab is the one control character here that a value may contain.
    VexaHTTPRequest tabbed;
    tabbed.url = peer->baseURL() + "/";
    tabbed.headers.add("X-Tabbed", "a\tb");
    EXPECT_EQ(VexaHTTPTransport().send(tabbed).statusCode, 200);
}

TEST(VexaHTTPTransport, FollowsRedirectsOnlyToHTTPAndHTTPS) {
    const auto peer = FakePeer::runtime(Json{
        {"routes",
         {{"GET /moved", Json::array({{{"status", 302}, {"headers", {{"Location", "/target"}}}}})},
          {"GET /target", Json::array({{{"body", "arrived"}}})},
          {"GET /to-file",
           Json::array({{{"status", 302}, {"headers", {{"Location", "file:///etc/passwd"}}}}})}}}});
    VexaHTTPRequest moved;
    moved.url = peer->baseURL() + "/moved";
    // The Location is only a path, so it has to be resolved against the address of the request.
    const auto response = VexaHTTPTransport().send(moved);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "arrived");

    VexaHTTPRequest toFile;
    toFile.url = peer->baseURL() + "/to-file";
    // The scheme is checked again on each redirect target, not just on the address the caller
    // gave, which the ftp case covers.
    EXPECT_EQ(failureKind([&] { VexaHTTPTransport().send(toFile); }),
              VexaHTTPError::Kind::invalidRequest);
    VexaHTTPRequest ftp;
    ftp.url = "ftp://127.0.0.1/";
    EXPECT_EQ(failureKind([&] { VexaHTTPTransport().send(ftp); }),
              VexaHTTPError::Kind::invalidRequest);
}

TEST(VexaHTTPTransport, ReadsAnErrorBodyOnlyUpToTheLimit) {
    const auto peer = FakePeer::runtime(
        route("GET /missing", {{"status", 404}, {"body", std::string(10000, 'x')}}));
    VexaHTTPRequest request;
    request.url = peer->baseURL() + "/missing";
    // An error status is not an exception here: open succeeds, and the caller decides how much of
    // the body to read.
    VexaHTTPStream stream = VexaHTTPTransport().open(request);
    EXPECT_EQ(stream.head().statusCode, 404);
    EXPECT_FALSE(stream.head().isSuccess());
    // The body has 10'000 bytes, so reading stops at the limit and returns the part read so far
    // without an error.
    EXPECT_EQ(stream.readBody(8192).size(), 8192u);
}

TEST(VexaHTTPTransport, AConnectionLostMidStreamFailsAfterTheLinesThatCame) {
    const auto peer = FakePeer::runtime(
        route("GET /broken",
              {{"kind", "ndjson"}, {"events", {"one\n", "two\n", "three\n"}}, {"close_after", 2}}));
    VexaHTTPRequest request;
    request.url = peer->baseURL() + "/broken";
    VexaHTTPStream stream = VexaHTTPTransport().open(request);
    EXPECT_EQ(stream.nextLine(), "one");
    EXPECT_EQ(stream.nextLine(), "two");
    // The peer closes after two of the three lines. A broken stream must throw, because nullopt
    // would look like a complete answer.
    EXPECT_EQ(failureKind([&] { stream.nextLine(); }), VexaHTTPError::Kind::transport);
}

TEST(VexaHTTPTransport, AnswersTooLargeForTheBufferFail) {
    const auto peer = FakePeer::runtime(route("GET /big", {{"body", std::string(5000, 'b')}}));
    VexaHTTPRequest request;
    request.url = peer->baseURL() + "/big";
    // send gathers the whole body in memory, so 5'000 bytes against a limit of 1'000 must fail
    // instead of being cut short.
    const VexaHTTPTransport small(VexaHTTPTransportConfiguration{.maximumBufferedBytes = 1000});
    EXPECT_EQ(failureKind([&] { small.send(request); }), VexaHTTPError::Kind::tooLarge);
}

TEST(VexaHTTPTransport, NoListenerGivesCannotConnectWithBilingualTexts) {
    VexaHTTPRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    try {
        VexaHTTPTransport().send(request);
        FAIL() << "the exchange succeeded";
    } catch (const VexaHTTPError& error) {
        EXPECT_EQ(error.kind(), VexaHTTPError::Kind::cannotConnect);
        // Only the start is compared, since the text after the colon is the detail of the
        // particular failure.
        EXPECT_TRUE(std::string(error.what()).starts_with("Could not connect to the server: "));
        EXPECT_TRUE(
            error.localizedDescription(VexaLanguage::tr).starts_with("Sunucuya bağlanılamadı: "));
    }
    EXPECT_EQ(
        VexaHTTPError(VexaHTTPError::Kind::timedOut, "").localizedDescription(VexaLanguage::tr),
        "İstek zaman aşımına uğradı.");
}

TEST(VexaHTTPHeaders, LookUpIgnoresLetterCaseAndSetReplacesEveryField) {
    VexaHTTPHeaders headers{{"Accept", "a"}, {"accept", "b"}, {"X-One", "1"}};
    // With several matching fields the first one wins.
    EXPECT_EQ(headers.value("ACCEPT"), "a");
    headers.set("ACCEPT", "c");
    // set removes both spellings of the name and appends the new field at the end, so X-One moves
    // to the front.
    EXPECT_EQ(headers.fields(), (std::vector<VexaHTTPHeader>{{"X-One", "1"}, {"ACCEPT", "c"}}));
    EXPECT_FALSE(headers.contains("Authorization"));
}

TEST(VexaHTTPURL, ParsesAbsoluteAddressesAndClassifiesHosts) {
    const auto url = VexaURL::parse("HTTP://LocalHost:11434/api");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, "http");
    EXPECT_EQ(url->host, "localhost");
    EXPECT_EQ(url->port, 11434);
    // Without "//" this is no absolute address, even though it looks like a host and a port.
    EXPECT_FALSE(VexaURL::parse("localhost:11434").has_value());
    EXPECT_FALSE(VexaURL::parse("http://a b").has_value());
    // The same origin means equal scheme, host and port. Letter case in the host does not count,
    // and 443 is implied for https.
    EXPECT_TRUE(VexaURL::parse("https://gate.example")
                    ->hasSameOrigin(*VexaURL::parse("https://GATE.example:443/v1/ai")));
    EXPECT_FALSE(VexaURL::parse("https://gate.example")
                     ->hasSameOrigin(*VexaURL::parse("http://gate.example")));

    struct HostCase {
        std::string_view host;
        bool loopback;
        bool privateNetwork;
    };
    const HostCase cases[] = {
        {"127.0.0.1", true, true},
        {"127.9.9.9", true, true},
        {"[::1]", true, true},
        {"localhost", true, true},
        {"a.localhost", true, true},
        {"::ffff:127.0.0.1", true, true},
        {"10.0.0.2", false, true},
        {"172.20.1.1", false, true},
        {"192.168.1.5", false, true},
        {"fd00::5", false, true},
        {"studio.local", false, true},
        {"172.32.0.1", false, false},
        {"8.8.8.8", false, false},
        {"llm.example", false, false},
        {"localhost.example", false, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.host);
        EXPECT_EQ(vexaIsLoopbackHost(item.host), item.loopback);
        EXPECT_EQ(vexaIsPrivateNetworkHost(item.host), item.privateNetwork);
    }
}

TEST(VexaHTTPURL, CredentialsTravelOnlyWhereTheyAreSafe) {
    // Dereferences the result without a check, so each address in the tables must parse.
    const auto url = [](std::string_view text) { return *VexaURL::parse(text); };
    struct KeyCase {
        std::string_view target;
        bool userKey;
    };
    // A user's key may go to any host over https, but over plain http only to loopback or
    // private-network hosts.
    const KeyCase keyCases[] = {
        {"https://llm.example/v1", true},   {"http://127.0.0.1:1234/v1", true},
        {"http://192.168.1.20:8080", true}, {"http://studio.local:1234", true},
        {"http://llm.example/v1", false},   {"http://8.8.8.8/v1", false},
    };
    for (const auto& item : keyCases) {
        SCOPED_TRACE(item.target);
        EXPECT_EQ(vexaMaySendUserKey(url(item.target)), item.userKey);
    }

    struct TokenCase {
        std::string_view target;
        std::string_view gateway;
        bool token;
    };
    const TokenCase tokenCases[] = {
        {"https://api.trelvin.example/v1/ai/models", "https://api.trelvin.example", true},
        {"https://API.trelvin.example:443/v1", "https://api.trelvin.example", true},
        {"http://127.0.0.1:8000/v1/ai", "http://127.0.0.1:8000", true},
        {"http://api.trelvin.example/v1/ai", "http://api.trelvin.example", false},
        {"https://other.example/v1/ai", "https://api.trelvin.example", false},
        {"http://127.0.0.1:8001/v1/ai", "http://127.0.0.1:8000", false},
        {"http://192.168.1.2:8000/v1/ai", "http://192.168.1.2:8000", false},
    };
    for (const auto& item : tokenCases) {
        SCOPED_TRACE(item.target);
        EXPECT_EQ(vexaMaySendAccountToken(url(item.target), url(item.gateway)), item.token);
    }
}

TEST(VexaHTTPBodyText, ValidatesUTF8AndDropsOnlyAnIncompleteTail) {
    EXPECT_TRUE(vexaIsValidUTF8("plain ç ğ 😀"));
    // A lead byte that announces two bytes, with the second one missing.
    EXPECT_FALSE(vexaIsValidUTF8("\xc3"));
    EXPECT_FALSE(vexaIsValidUTF8("\xc0\xaf"));      // overlong
    EXPECT_FALSE(vexaIsValidUTF8("\xed\xa0\x80"));  // surrogate
    // 0xF0 opens a four-byte character of which only three bytes came, so all three are dropped.
    // This is the state a body is left in when a byte limit cuts through a character.
    EXPECT_EQ(vexaDroppingIncompleteUTF8Tail("abc\xf0\x9f\x98"), "abc");
    EXPECT_EQ(vexaDroppingIncompleteUTF8Tail("abc\xc3"), "abc");
    // A complete character at the end must stay.
    EXPECT_EQ(vexaDroppingIncompleteUTF8Tail("abc😀"), "abc😀");
    EXPECT_EQ(vexaDroppingIncompleteUTF8Tail("abc"), "abc");
}

}  // namespace
