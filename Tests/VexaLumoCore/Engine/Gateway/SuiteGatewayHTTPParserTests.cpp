/*
 * Checks how raw bytes become an HTTP request, a refusal with a reason, or a request for more
 * bytes, and how the response head is built. Most tests hand a whole buffer to the parser in one
 * call; the later ones feed a GatewayHTTPRequestReader piece by piece and require the same
 * verdict. Limits are tested on both sides of the boundary, for the head and the body apart. Where
 * a request breaks several rules, the expected reason also fixes which check comes first, so
 * reordering checks in the parser can fail tests here.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Support/GatewayTestAccess.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayHTTPParser.hpp"

namespace {

using Kind = GatewayHTTPParseOutcome::Kind;
using GatewayHTTPParser::maxBodyBytes;
using GatewayHTTPParser::maxHeaderBytes;

// Uses the full body limit, so the size cases below can be written in terms of maxBodyBytes.
GatewayHTTPParseOutcome parse(std::string_view buffer) {
    return GatewayHTTPParser::parse(buffer, maxBodyBytes);
}

// HTTP/1.1 requires it; most requests here carry it.
constexpr std::string_view kHost = "Host: localhost\r\n";

// Builds the expected request; header names have to be given in lower case, as the parser stores
// them.
GatewayHTTPRequest request(std::string method, std::string path,
                           std::map<std::string, std::string> headers = {}, std::string body = {}) {
    return {std::move(method), std::move(path), std::move(headers), std::move(body)};
}

// `requestLine`, the Host line and the blank line.
std::string withHost(std::string_view requestLine) {
    return std::string(requestLine) + "\r\n" + std::string(kHost) + "\r\n";
}

TEST(SuiteGatewayHTTPParser, ParsesRequestLinesAndTargets) {
    struct Case {
        std::string_view line;
        GatewayHTTPRequest want;
    };
    const std::map<std::string, std::string> host{{"host", "localhost"}};
    // The method is put in upper case while the path keeps its case and trailing slash. Runs of
    // spaces around the three parts collapse. The path is the first non-empty piece between
    // question marks, so "?a?b" gives "a"; a target of nothing but question marks has no such
    // piece and is kept whole.
    const Case cases[] = {
        {"GET /health HTTP/1.1", request("GET", "/health", host)},
        {"get /health HTTP/1.1", request("GET", "/health", host)},
        {"GET /health HTTP/1.0", request("GET", "/health", host)},
        {"  POST   /v1/models   HTTP/1.1  ", request("POST", "/v1/models", host)},
        {"GET /v1/chat/completions?x=1 HTTP/1.1", request("GET", "/v1/chat/completions", host)},
        {"GET /models?limit=5?more HTTP/1.1", request("GET", "/models", host)},
        {"GET ?a?b HTTP/1.1", request("GET", "a", host)},
        {"GET ??? HTTP/1.1", request("GET", "???", host)},
        {"GET /V1/Models/ HTTP/1.1", request("GET", "/V1/Models/", host)},
        // Full, locale-independent case mapping.
        {"straße /x HTTP/1.1", request("STRASSE", "/x", host)},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.line);
        // Compares the complete outcome, so an unexpected header or a body that is not empty fails
        // as well.
        EXPECT_EQ(parse(withHost(item.line)), GatewayHTTPParseOutcome::parsed(item.want));
    }
}

TEST(SuiteGatewayHTTPParser, RefusesRequestLinesThatAreNotMethodTargetAndVersion) {
    struct Case {
        std::string_view head;
        std::string_view reason;
    };
    constexpr std::string_view malformed = "Malformed HTTP request line.";
    constexpr std::string_view unsupported = "Unsupported HTTP version.";
    // A version counts as unsupported only if it has the right form, one digit on each side of the
    // dot; HTTP/1.10, HTTP/11 and lower-case http/1.1 are malformed. Several heads have no Host
    // line, and the reason still concerns the request line, so that line must be judged first. An
    // empty line ahead of the request line is not skipped.
    const Case cases[] = {
        {"GET\r\n\r\n", malformed},
        {"\r\n\r\n", malformed},
        {"\r\nGET /health HTTP/1.1\r\n\r\n", malformed},
        {"   \r\n\r\n", malformed},
        {"GET /health\r\nHost: localhost\r\n\r\n", malformed},
        {"GET /a b HTTP/1.1\r\nHost: localhost\r\n\r\n", malformed},
        {"GET /health HTTP/1.1 extra\r\nHost: localhost\r\n\r\n", malformed},
        {"GET /health http/1.1\r\nHost: localhost\r\n\r\n", malformed},
        {"GET /health HTTP/1.10\r\nHost: localhost\r\n\r\n", malformed},
        {"GET /health HTTP/11\r\nHost: localhost\r\n\r\n", malformed},
        {"GET /health HTTP/1.1\r\r\nHost: localhost\r\n\r\n", malformed},
        {"GET /health HTTP/0.9\r\nHost: localhost\r\n\r\n", unsupported},
        {"GET /health HTTP/1.2\r\nHost: localhost\r\n\r\n", unsupported},
        {"GET /health HTTP/2.0\r\nHost: localhost\r\n\r\n", unsupported},
        {"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", unsupported},
        {"GET /health HTTP/3.0\r\nHost: localhost\r\n\r\n", unsupported},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.head);
        EXPECT_EQ(parse(item.head), GatewayHTTPParseOutcome::malformed(std::string(item.reason)));
    }
}

TEST(SuiteGatewayHTTPParser, ReadsHeaderLines) {
    // A name given twice keeps its last value, whatever the case of each spelling. Values lose
    // surrounding whitespace, wide Unicode spaces included, but keep what is inside. Only the
    // first colon separates name from value, so "a:b:c" survives whole.
    const auto outcome = parse(
        "GET /health HTTP/1.1\r\n"
        "Host: localhost\r\n"
        "Content-Type: application/json\r\n"
        "X-Twice: first\r\n"
        "x-twice: second\r\n"
        "X-Tab:\t a b \t\r\n"
        "X-Wide:\u00a0\u3000value\u2003\r\n"
        "X-Empty:\r\n"
        "X-Colons: a:b:c\r\n\r\n");
    // An assertion rather than an expectation, because the next statement dereferences the
    // request, which is there only for a parsed outcome.
    ASSERT_EQ(outcome.kind(), Kind::parsed);
    EXPECT_EQ(outcome.request()->headers, (std::map<std::string, std::string>{
                                              {"host", "localhost"},
                                              {"content-type", "application/json"},
                                              {"x-twice", "second"},
                                              {"x-tab", "a b"},
                                              {"x-wide", "value"},
                                              {"x-empty", ""},
                                              {"x-colons", "a:b:c"},
                                          }));
}

// A header line that another reader (a proxy in front, the client's own library) could take for
// something else is refused, never repaired or skipped: a length or host hidden in it would
// otherwise count here and not there, or the other way round.
TEST(SuiteGatewayHTTPParser, RefusesHeaderLinesAnotherReaderCouldTakeDifferently) {
    struct Case {
        std::string_view name;
        std::string_view lines;
        std::string_view reason;
    };
    constexpr std::string_view folded = "Folded header lines are not supported.";
    constexpr std::string_view malformed = "Malformed HTTP header line.";
    // The two NUL cases state their length, 10 and 9 bytes, because a view built from the bare
    // literal would stop at the NUL and lose the rest of the line.
    const Case cases[] = {
        {"a line folded with a space", "X-A: 1\r\n 2\r\n", folded},
        {"a line folded with a tab", "X-A: 1\r\n\t2\r\n", folded},
        {"a folded length", "X-A: 1\r\n Content-Length: 5\r\n", folded},
        {"whitespace before the first header", " Content-Length: 5\r\n", folded},
        {"a space before the colon", "Content-Length : 5\r\n", malformed},
        {"a tab before the colon", "Content-Length\t: 5\r\n", malformed},
        {"a space before the colon of Host", "Host : localhost\r\n", malformed},
        {"a space inside the name", "Content Length: 5\r\n", malformed},
        {"no colon", "no colon here\r\n", malformed},
        {"an empty name", ": empty name\r\n", malformed},
        {"NUL in a value", std::string_view("X-A: a\0b\r\n", 10), malformed},
        {"NUL in a name", std::string_view("X-\0A: b\r\n", 9), malformed},
        {"a lone CR", "X-A: 1\rContent-Length: 5\r\n", malformed},
        {"a lone LF", "X-A: 1\nContent-Length: 5\r\n", malformed},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The lines under test come straight after the request line, which is what makes the
        // leading-whitespace case the first header. The valid Host line after them rules out a
        // missing host as the cause of the refusal.
        const std::string head =
            "POST / HTTP/1.1\r\n" + std::string(item.lines) + std::string(kHost) + "\r\nhello";
        EXPECT_EQ(parse(head), GatewayHTTPParseOutcome::malformed(std::string(item.reason)));
    }
}

TEST(SuiteGatewayHTTPParser, AnHTTP11RequestNeedsAHost) {
    struct Case {
        std::string_view head;
        Kind want;
    };
    // The name must match whole, so X-Host does not stand in for Host, but its case is free.
    // HTTP/1.0 requests pass without one.
    const Case cases[] = {
        {"GET /health HTTP/1.1\r\n\r\n", Kind::malformed},
        {"GET /health HTTP/1.1\r\nX-Host: localhost\r\n\r\n", Kind::malformed},
        {"GET /health HTTP/1.1\r\nhOST: localhost\r\n\r\n", Kind::parsed},
        // Present but empty: the loopback check refuses it with 403.
        {"GET /health HTTP/1.1\r\nHost:\r\n\r\n", Kind::parsed},
        {"GET /health HTTP/1.0\r\n\r\n", Kind::parsed},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.head);
        const auto outcome = parse(item.head);
        EXPECT_EQ(outcome.kind(), item.want);
        if (item.want == Kind::malformed) {
            EXPECT_EQ(outcome.reason(), "Missing Host header.");
        }
    }
}

TEST(SuiteGatewayHTTPParser, ReadsContentLengthStrictly) {
    struct Case {
        std::string_view value;
        std::string_view rest;
        GatewayHTTPParseOutcome want;
    };
    const auto invalid = GatewayHTTPParseOutcome::malformed("Invalid Content-Length header.");
    // Only digits are accepted, so signs, inner spaces and a hex prefix are invalid while leading
    // zeros are harmless. 9223372036854775807 is the largest signed 64-bit value and still reads
    // as a number, merely one over the limit; one more is invalid. 4194304 is the body limit
    // itself: that request waits for its body, while 4194305 is refused before any body byte
    // arrives. Bytes beyond the stated length are left out of the body.
    const Case cases[] = {
        {"5", "hello", GatewayHTTPParseOutcome::parsed(request("POST", "/", {}, "hello"))},
        {"005", "hello", GatewayHTTPParseOutcome::parsed(request("POST", "/", {}, "hello"))},
        {"0", "ignored", GatewayHTTPParseOutcome::parsed(request("POST", "/", {}, ""))},
        {"3", "abcdef", GatewayHTTPParseOutcome::parsed(request("POST", "/", {}, "abc"))},
        {"5", "hell", GatewayHTTPParseOutcome::incomplete()},
        {"abc", "", invalid},
        {"-1", "", invalid},
        {"1 2", "", invalid},
        {"", "", invalid},
        {"+5", "", invalid},
        {"-0", "", invalid},
        {"++5", "", invalid},
        {"+-5", "", invalid},
        {"5x", "", invalid},
        {"0x5", "", invalid},
        {"9223372036854775808", "", invalid},
        {"9223372036854775807", "", GatewayHTTPParseOutcome::payloadTooLarge()},
        {"4194305", "", GatewayHTTPParseOutcome::payloadTooLarge()},
        {"4194304", "", GatewayHTTPParseOutcome::incomplete()},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.value);
        const std::string buffer = "POST / HTTP/1.1\r\n" + std::string(kHost) +
                                   "Content-Length: " + std::string(item.value) + "\r\n\r\n" +
                                   std::string(item.rest);
        auto outcome = parse(buffer);
        if (outcome.kind() == Kind::parsed) {
            // Compare without the header map, which carries the raw value.
            auto parsed = *outcome.request();
            parsed.headers.clear();
            // Wrapping the stripped request again lets the one comparison below serve parsed,
            // incomplete and refused cases alike.
            outcome = GatewayHTTPParseOutcome::parsed(parsed);
        }
        EXPECT_EQ(outcome, item.want);
    }
}

TEST(SuiteGatewayHTTPParser, ABodyAtTheLimitParsesOnceComplete) {
    const std::string head = "POST /v1/chat/completions HTTP/1.1\r\n" + std::string(kHost) +
                             "Content-Length: 4194304\r\n\r\n";
    const std::string body(maxBodyBytes, 'x');
    // One byte short of the stated length is still incomplete.
    EXPECT_EQ(parse(head + body.substr(1)).kind(), Kind::incomplete);
    const auto outcome = parse(head + body);
    ASSERT_EQ(outcome.kind(), Kind::parsed);
    EXPECT_EQ(outcome.request()->body.size(), maxBodyBytes);
}

TEST(SuiteGatewayHTTPParser, MoreThanTheBodyLimitAfterTheHeadIsTooLargeWhateverTheLength) {
    const std::string head =
        "POST / HTTP/1.1\r\n" + std::string(kHost) + "Content-Length: 10\r\n\r\n";
    // Only 10 bytes belong to the body here, but the limit applies to all bytes received after the
    // head. Exactly the limit passes; one more is refused although the request itself was long
    // complete.
    EXPECT_EQ(parse(head + std::string(maxBodyBytes, 'x')).kind(), Kind::parsed);
    EXPECT_EQ(parse(head + std::string(maxBodyBytes + 1, 'x')).kind(), Kind::payloadTooLarge);
}

TEST(SuiteGatewayHTTPParser, LimitsTheHead) {
    // Without a terminator: incomplete up to the limit, too large past it.
    EXPECT_EQ(parse(std::string(maxHeaderBytes, 'a')).kind(), Kind::incomplete);
    // No terminator that starts after this byte could bring the head back within the limit, so
    // there is nothing to wait for.
    EXPECT_EQ(parse(std::string(maxHeaderBytes + 1, 'a')).kind(), Kind::payloadTooLarge);

    // A head of exactly the limit passes; one byte more does not.
    const auto headOf = [](std::size_t size) {
        std::string head = "GET /health HTTP/1.1\r\n" + std::string(kHost) + "X-Pad: ";
        head += std::string(size - head.size(), 'p');
        return head;
    };
    EXPECT_EQ(parse(headOf(maxHeaderBytes) + "\r\n\r\n").kind(), Kind::parsed);
    // Both calls append the same four bytes of terminator, so the outcome turns on the head's size
    // alone and not on the length of the buffer.
    EXPECT_EQ(parse(headOf(maxHeaderBytes + 1) + "\r\n\r\n").kind(), Kind::payloadTooLarge);
    // A read that ends inside the terminator after the buffer passed the limit: the rest of the
    // terminator may still come.
    EXPECT_EQ(parse(headOf(maxHeaderBytes - 1) + "\r\n").kind(), Kind::incomplete);
}

// A line feed without its carriage return never ends a line of the head, so the request can
// never become valid: it is refused as soon as that byte arrives, for the line it was meant to
// end, instead of waiting for a terminator that cannot come.
TEST(SuiteGatewayHTTPParser, BareLineFeedsAreRefusedAsTheyArrive) {
    const auto malformed = GatewayHTTPParseOutcome::malformed;
    struct Case {
        std::string_view name;
        std::string head;
        GatewayHTTPParseOutcome want;
    };
    // The reason depends on where the line feed stands: before the first CRLF it belongs to the
    // request line, after it to a header line. In the lone CR case the second CR and its line feed
    // do end the request line, so the stray line feed after them gives the header reason, even
    // though that request line is malformed too.
    const Case cases[] = {
        {"request line", "GET /health HTTP/1.1\n", malformed("Malformed HTTP request line.")},
        {"whole head", "GET /health HTTP/1.1\nHost: localhost\n\n",
         malformed("Malformed HTTP request line.")},
        {"first byte", "\n", malformed("Malformed HTTP request line.")},
        {"inside the target", "GET /a\nb HTTP/1.1\r\nHost: localhost\r\n\r\n",
         malformed("Malformed HTTP request line.")},
        {"header line", "GET /health HTTP/1.1\r\nHost: localhost\n\n",
         malformed("Malformed HTTP header line.")},
        {"blank line", "GET /health HTTP/1.1\r\nHost: localhost\r\n\n",
         malformed("Malformed HTTP header line.")},
        {"after a lone CR", "GET /health HTTP/1.1\r\r\n\n",
         malformed("Malformed HTTP header line.")},
        // The head was too large before the line feed came.
        {"past the limit", "GET / HTTP/1.1\r\nX-Pad: " + std::string(maxHeaderBytes, 'p') + "\n",
         GatewayHTTPParseOutcome::payloadTooLarge(GatewayHTTPParseOutcome::Limit::head)},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The verdict must be final at the line feed itself, without a terminator in the buffer.
        EXPECT_EQ(parse(item.head), item.want);
        // What follows the line feed changes nothing.
        EXPECT_EQ(parse(item.head + "Host: localhost\r\n\r\n"), item.want);
    }
    // A line feed in the body is the body's.
    EXPECT_EQ(parse("POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\n\r\n\n\n")
                  .request()
                  ->body,
              "\n\n");
}

TEST(SuiteGatewayHTTPParser, RefusesHeadsThatAreNotUTF8) {
    // The three heads hold a byte that UTF-8 never uses, an overlong encoding of a slash, and an
    // encoded surrogate. None has a Host line, so the encoding must be checked before the missing
    // host is reported.
    for (const std::string_view head :
         {"GET /h\xff HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\nX: \xc0\xaf\r\n\r\n",
          "GET / HTTP/1.1\r\nX: \xed\xa0\x80\r\n\r\n"}) {
        EXPECT_EQ(parse(head), GatewayHTTPParseOutcome::malformed("Headers are not valid UTF-8."));
    }
    // The body is not checked.
    EXPECT_EQ(parse("POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1\r\n\r\n\xff").kind(),
              Kind::parsed);
}

TEST(SuiteGatewayHTTPParser, BuildsTheFixedResponseHead) {
    EXPECT_EQ(
        GatewayHTTPParser::buildResponse(204, "No Content", "application/json; charset=utf-8", ""),
        "HTTP/1.1 204 No Content\r\n"
        "Content-Type: application/json; charset=utf-8\r\n"
        "Content-Length: 0\r\n"
        "Connection: close\r\n"
        "X-VexaLumo-Gateway: loopback-only\r\n"
        "\r\n");
    // Content-Length counts bytes, not characters: 6 for "data: ", 2 for the one accented letter
    // and 2 for the line feeds make 10.
    EXPECT_EQ(GatewayHTTPParser::buildResponse(200, "OK", "text/event-stream; charset=utf-8",
                                               "data: \xc3\xa7\n\n"),
              "HTTP/1.1 200 OK\r\n"
              "Content-Type: text/event-stream; charset=utf-8\r\n"
              "Content-Length: 10\r\n"
              "Connection: close\r\n"
              "X-VexaLumo-Gateway: loopback-only\r\n"
              "\r\n"
              "data: \xc3\xa7\n\n");
}

// Headers that let a proxy and this server disagree about where a request ends, which host it
// is for or which page sent it, are refused instead of being resolved one way.
TEST(SuiteGatewayHTTPParser, RefusesAmbiguousFramingHostAndOriginHeaders) {
    struct Case {
        std::string_view name;
        std::string headers;
        GatewayHTTPParseOutcome want;
    };
    const auto invalidLength = GatewayHTTPParseOutcome::malformed("Invalid Content-Length header.");
    const auto chunked = GatewayHTTPParseOutcome::malformed("Transfer-Encoding is not supported.");
    const auto twoHosts = GatewayHTTPParseOutcome::malformed("Duplicate Host header.");
    const auto twoOrigins = GatewayHTTPParseOutcome::malformed("Duplicate Origin header.");
    // These headers go in without the usual Host line, so each reason here must win over a missing
    // host. A Transfer-Encoding line is refused by its mere presence, even with an empty value
    // beside a usable length. An invalid length is not cured by a valid one after it, although for
    // other repeated headers the last value counts.
    const Case cases[] = {
        {"lengths that disagree", "Content-Length: 5\r\nContent-Length: 6\r\n", invalidLength},
        {"lengths that disagree, case apart", "content-length: 6\r\nCONTENT-LENGTH: 5\r\n",
         invalidLength},
        {"a valid length after an invalid one", "Content-Length: x\r\nContent-Length: 5\r\n",
         invalidLength},
        {"a plus sign", "Content-Length: +5\r\n", invalidLength},
        {"minus zero", "Content-Length: -0\r\n", invalidLength},
        {"a list", "Content-Length: 5, 5\r\n", invalidLength},
        {"chunked", "Transfer-Encoding: chunked\r\n", chunked},
        {"identity", "transfer-encoding: identity\r\n", chunked},
        {"empty coding beside a length", "Content-Length: 5\r\nTransfer-Encoding:\r\n", chunked},
        {"two hosts", "Host: localhost\r\nHost: evil.example\r\n", twoHosts},
        {"the same host twice", "Host: localhost\r\nhost: localhost\r\n", twoHosts},
        {"a loopback origin after a forged one",
         "Origin: https://evil.example\r\nOrigin: http://localhost\r\n", twoOrigins},
        {"the same origin twice", "Origin: http://localhost\r\nORIGIN: http://localhost\r\n",
         twoOrigins},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The body is 5 bytes long, so the cases that also state a length of 5 would parse if the
        // conflicting header were overlooked.
        EXPECT_EQ(parse("POST / HTTP/1.1\r\n" + item.headers + "\r\nhello"), item.want);
    }

    // Repeating the same length is not ambiguous.
    const auto repeated = parse(
        "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n"
        "hello");
    // Agreement is judged on the value, and the shared length then frames the body as usual.
    ASSERT_EQ(repeated.kind(), Kind::parsed);
    EXPECT_EQ(repeated.request()->body, "hello");
}

// A head just under the limit whose blank line arrives in a later read: every prefix of the
// request must leave the door open, and the whole request must parse.
TEST(SuiteGatewayHTTPParser, AHeadAtTheLimitIsJudgedAlikeWholeOrCutInsideItsTerminator) {
    for (const std::size_t headSize : {maxHeaderBytes - 2, maxHeaderBytes - 1, maxHeaderBytes}) {
        std::string request = "GET /health HTTP/1.1\r\n" + std::string(kHost) + "X-Pad: ";
        request += std::string(headSize - request.size(), 'p');
        request += "\r\n\r\n";
        SCOPED_TRACE(headSize);
        EXPECT_EQ(parse(request).kind(), Kind::parsed);
        // The four cuts leave 0, 1, 2 and 3 bytes of the terminator in place. With a head of
        // exactly the limit, the last cut gives a buffer 3 bytes over it that must still be
        // incomplete, so the size of the buffer alone cannot decide.
        for (std::size_t cut = request.size() - 4; cut < request.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(parse(std::string_view(request).substr(0, cut)).kind(), Kind::incomplete);
        }
    }
    // One head byte more can never fit, whatever follows.
    std::string over = "GET /health HTTP/1.1\r\nX-Pad: ";
    over += std::string(maxHeaderBytes + 1 - over.size(), 'p');
    // The tails stop short of a full terminator, so the refusal cannot depend on having found the
    // end of the head.
    for (const std::string_view tail : {"", "\r", "\r\n", "\r\n\r"}) {
        EXPECT_EQ(parse(over + std::string(tail)).kind(), Kind::payloadTooLarge);
    }
}

// The verdict on a request fed in pieces, as a connection's reads would deliver them. A refusal
// along the way ends the connection, so it must be the final verdict too.
GatewayHTTPParseOutcome readInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts) {
    // The cuts must rise and stay within the bytes, since each piece runs from the previous cut to
    // the next; a falling cut would wrap the unsigned length.
    GatewayHTTPRequestReader reader(maxBodyBytes);
    std::vector<GatewayHTTPParseOutcome> refusals;
    std::size_t start = 0;
    for (const std::size_t cut : cuts) {
        const GatewayHTTPParseOutcome& along = reader.append(bytes.substr(start, cut - start));
        if (along.kind() == Kind::malformed || along.kind() == Kind::payloadTooLarge) {
            // Kept as a copy, because `along` refers to an outcome the reader may replace on the
            // next append. The loop goes on after a refusal on purpose, to see whether later bytes
            // change it.
            refusals.push_back(along);
        }
        start = cut;
    }
    // Copied as well, since the reader ends with this function. With no cuts at all, this append
    // delivers everything at once.
    const GatewayHTTPParseOutcome final = reader.append(bytes.substr(start));
    for (const auto& refusal : refusals) EXPECT_EQ(refusal, final);
    return final;
}

TEST(SuiteGatewayHTTPParser, ReadingInAnyPiecesGivesTheVerdictOnTheWhole) {
    // A head of exactly the limit.
    std::string longHead = "GET / HTTP/1.1\r\n" + std::string(kHost) + "X-Pad: ";
    // The padding is sized before the terminator is added, so the terminator's four bytes come on
    // top of the limit.
    longHead += std::string(maxHeaderBytes - longHead.size(), 'p') + "\r\n\r\n";
    // A bare line feed where the head reaches its limit.
    const std::string lineFeedAtTheLimit = longHead.substr(0, longHead.size() - 2) + "\n";
    // The entries are views, so the two strings built above must outlive this array. The mix
    // covers complete, incomplete, malformed and oversized requests, each of which could be
    // decided too early on a partial read.
    const std::string_view requests[] = {
        "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n",
        "POST /v1/chat/completions HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\n"
        "hello and more",
        "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhel",
        "GET /health HTTP/1.1\r\nHost: localhost\r\nX-A: 1\r\n 2\r\n\r\n",
        "GET /health HTTP/1.1\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
        "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4194305\r\n\r\n",
        "GET /\xff HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\r\n\r\r\n\n\r\n\r\n",
        "GET\r\n\r\n",
        longHead,
        "GET /health HTTP/1.1\nHost: localhost\n\n",
        "GET /health HTTP/1.1\r\nHost: localhost\r\n\n\r\n",
        lineFeedAtTheLimit,
    };
    for (const std::string_view request : requests) {
        // Shortened, because the padded heads would flood the failure output.
        SCOPED_TRACE(request.substr(0, 60));
        const GatewayHTTPParseOutcome whole = parse(request);
        // Every single cut near the end of the head and through the body, and a byte at a time.
        const std::size_t from = request.size() > 200 ? request.size() - 200 : 1;
        for (std::size_t cut = from; cut < request.size(); ++cut) {
            SCOPED_TRACE(cut);
            // Each cut makes two reads. The assertion ends the test at the first mismatch, which
            // spares a long list of failures with the same cause.
            ASSERT_EQ(readInPieces(request, {cut}), whole);
        }
        std::vector<std::size_t> everyByte;
        // The cuts 1 to size - 1 give one piece per byte, the last of them delivered by the final
        // append.
        for (std::size_t cut = 1; cut < request.size(); ++cut) everyByte.push_back(cut);
        EXPECT_EQ(readInPieces(request, everyByte), whole);
    }
}

// A large body trickled in a few bytes at a time costs work in proportion to its size.
TEST(SuiteGatewayHTTPParser, ReadingPieceByPieceLooksAtEachByteABoundedNumberOfTimes) {
    const std::string head = "POST /v1/chat/completions HTTP/1.1\r\n" + std::string(kHost) +
                             "X-Pad: " + std::string(32'000, 'p') +
                             "\r\nContent-Length: 262144\r\n\r\n";
    const std::string body(262'144, 'b');
    const std::string request = head + body;
    GatewayHTTPRequestReader reader(maxBodyBytes);
    constexpr std::size_t kPiece = 7;
    // The strict comparison holds back a last piece of 1 to 7 bytes, so every append in the loop
    // must still be incomplete.
    for (std::size_t at = 0; at + kPiece < request.size(); at += kPiece) {
        ASSERT_EQ(reader.append(std::string_view(request).substr(at, kPiece)).kind(),
                  Kind::incomplete);
    }
    // Rounds down to the start of the piece held back: for 15 bytes the loop sends 0 to 13 and
    // this starts at 14; for 14 bytes it starts at 7.
    reader.append(std::string_view(request).substr((request.size() - 1) / kPiece * kPiece));
    ASSERT_EQ(reader.outcome().kind(), Kind::parsed);
    EXPECT_EQ(reader.outcome().request()->body, body);
    // Each byte once as it arrives, and the head once more when it is read.
    EXPECT_LE(GatewayTestAccess::scannedBytes(reader), request.size() + head.size());
}

// The gateway decides on a request from its head, before it takes the body in.
TEST(SuiteGatewayHTTPParser, OffersTheHeadBeforeTheBodyHasArrived) {
    GatewayHTTPRequestReader reader(maxBodyBytes);
    reader.append(
        "POST /v1/chat/completions HTTP/1.1\r\nHost: localhost\r\nOrigin: http://localhost\r\n"
        "Content-");
    // The first read stops inside a header name, so neither the head nor a length may be reported
    // yet, even though the Origin line is already complete.
    EXPECT_EQ(reader.head(), nullptr);
    EXPECT_EQ(reader.contentLength(), 0u);

    reader.append("Length: 10\r\n\r\nabc");
    // The outcome still waits for 7 more bytes, yet the head can be used: the path, the headers
    // and the stated length are final before the body is.
    ASSERT_EQ(reader.outcome().kind(), Kind::incomplete);
    ASSERT_NE(reader.head(), nullptr);
    EXPECT_EQ(reader.head()->path, "/v1/chat/completions");
    EXPECT_EQ(reader.head()->headers.at("origin"), "http://localhost");
    EXPECT_EQ(reader.contentLength(), 10u);

    // Seven bytes complete the body begun with "abc"; what follows them is left out.
    reader.append("defghij and more");
    ASSERT_EQ(reader.outcome().kind(), Kind::parsed);
    // Compares addresses: once parsed, the head is the very request held in the outcome, not a
    // second copy.
    EXPECT_EQ(reader.head(), &*reader.outcome().request());
    EXPECT_EQ(reader.head()->body, "abcdefghij");

    // The heads are complete but refused, for a bad length, a length over the limit and a missing
    // host. A caller deciding from the head must not be offered any of them.
    for (const std::string_view refused :
         {"POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: x\r\n\r\n",
          "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4194305\r\n\r\n",
          "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n"}) {
        SCOPED_TRACE(refused);
        GatewayHTTPRequestReader refusing(maxBodyBytes);
        refusing.append(refused);
        EXPECT_EQ(refusing.head(), nullptr);
    }
}

TEST(SuiteGatewayHTTPParser, AnOversizedHeadIsToldApartFromAnOversizedBody) {
    using Limit = GatewayHTTPParseOutcome::Limit;
    // The padding alone has the size of the limit, so together with the lines before it the head
    // is certain to exceed it, with or without a terminator.
    const std::string pad = "GET / HTTP/1.1\r\nX-Pad: " + std::string(maxHeaderBytes, 'p');
    EXPECT_EQ(parse(pad).limit(), Limit::head);
    EXPECT_EQ(parse(pad + "\r\n\r\n").limit(), Limit::head);
    const std::string body = "POST / HTTP/1.1\r\n" + std::string(kHost);
    // Refused on the stated length alone, with no body byte present.
    const auto declared = parse(body + "Content-Length: 4194305\r\n\r\n");
    EXPECT_EQ(declared.kind(), Kind::payloadTooLarge);
    EXPECT_EQ(declared.limit(), Limit::body);
    // No length is stated here, so the refusal comes from counting the bytes after the head, and
    // it must name the body all the same.
    const auto sent = parse(body + "\r\n" + std::string(maxBodyBytes + 1, 'b'));
    EXPECT_EQ(sent.kind(), Kind::payloadTooLarge);
    EXPECT_EQ(sent.limit(), Limit::body);
}

}  // namespace
