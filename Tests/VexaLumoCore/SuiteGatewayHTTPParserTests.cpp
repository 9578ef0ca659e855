/*
 * Checks how raw bytes become one verdict on an HTTP request: parsed, incomplete, malformed or too
 * large. Most tests hand a whole buffer to the one-shot parse, so each verdict depends on that
 * buffer alone. The later ones feed a GatewayHTTPRequestReader, which keeps what it has been given
 * between appends and therefore serves a single request per instance. readInPieces joins the two:
 * whatever way the bytes are cut, the reader must end on the verdict that parse gives for the
 * whole. The response builder is checked separately, byte for byte.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/GatewayHTTPParser.hpp"

namespace {

using Kind = GatewayHTTPParseOutcome::Kind;
using GatewayHTTPParser::maxBodyBytes;
using GatewayHTTPParser::maxHeaderBytes;

// Fixes the body limit at maxBodyBytes, which the cases below spell out as 4194304: a declared
// length of 4194304 is still acceptable and 4194305 is not. A change to that constant needs the
// literals in this file changed with it.
GatewayHTTPParseOutcome parse(std::string_view buffer) {
    return GatewayHTTPParser::parse(buffer, maxBodyBytes);
}

// Builds an expected request. Headers and body default to empty, so a case that names only a
// method and a path also expects that no header and no body was read.
GatewayHTTPRequest request(std::string method, std::string path,
                           std::map<std::string, std::string> headers = {}, std::string body = {}) {
    return {std::move(method), std::move(path), std::move(headers), std::move(body)};
}

TEST(SuiteGatewayHTTPParser, ParsesRequestLinesAndTargets) {
    struct Case {
        std::string_view buffer;
        GatewayHTTPRequest want;
    };
    const Case cases[] = {
        {"GET /health HTTP/1.1\r\n\r\n", request("GET", "/health")},
        {"get /health HTTP/1.1\r\n\r\n", request("GET", "/health")},
        {"GET /health\r\n\r\n", request("GET", "/health")},
        {"  POST   /v1/models   HTTP/1.1  extra\r\n\r\n", request("POST", "/v1/models")},
        {"GET /v1/chat/completions?x=1 HTTP/1.1\r\n\r\n", request("GET", "/v1/chat/completions")},
        {"GET /models?limit=5?more HTTP/1.1\r\n\r\n", request("GET", "/models")},
        {"GET ?a?b HTTP/1.1\r\n\r\n", request("GET", "a")},
        {"GET ??? HTTP/1.1\r\n\r\n", request("GET", "???")},
        {"GET /V1/Models/ HTTP/1.1\r\n\r\n", request("GET", "/V1/Models/")},
        // Full, locale-independent case mapping.
        {"straße /x HTTP/1.1\r\n\r\n", request("STRASSE", "/x")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.buffer);
        EXPECT_EQ(parse(item.buffer), GatewayHTTPParseOutcome::parsed(item.want));
    }
}

// An empty line ahead of the request line is not skipped: in the third buffer the first line is
// the empty one, so the valid line after it does not help. Spaces alone yield neither a method nor
// a target.
TEST(SuiteGatewayHTTPParser, RefusesRequestLinesWithoutMethodAndTarget) {
    for (const std::string_view buffer :
         {"GET\r\n\r\n", "\r\n\r\n", "\r\nGET /health HTTP/1.1\r\n\r\n", "   \r\n\r\n"}) {
        SCOPED_TRACE(buffer);
        EXPECT_EQ(parse(buffer),
                  GatewayHTTPParseOutcome::malformed("Malformed HTTP request line."));
    }
}

TEST(SuiteGatewayHTTPParser, ReadsHeaderLines) {
    // Names are trimmed and lowercased before they become map keys, so "X-Twice" and "x-twice"
    // meet in one entry and the later value wins. A line without a colon is dropped and does not
    // fail the request.
    const auto outcome = parse(
        "GET /health HTTP/1.1\r\n"
        "Content-Type : application/json\r\n"
        "X-Twice: first\r\n"
        "x-twice: second\r\n"
        "no colon here\r\n\r\n");
    ASSERT_EQ(outcome.kind(), Kind::parsed);
    EXPECT_EQ(outcome.request()->headers,
              (std::map<std::string, std::string>{{"content-type", "application/json"},
                                                  {"x-twice", "second"}}));

    // A line is split at its first colon only, so "a:b:c" survives as a value, and an empty name
    // is kept as a key. Trimming covers tabs and Unicode spaces such as U+00A0, U+3000 and U+2003,
    // but leaves the space inside "a b". A line that starts with a space is a header of its own,
    // not a continuation of the one before.
    const auto spaced = parse(
        "GET / HTTP/1.1\r\n"
        ": empty name\r\n"
        "\tX-Tab\t:\t a b \t\r\n"
        "X-Wide:\u00a0\u3000value\u2003\r\n"
        " Folded: not folded\r\n"
        "X-Colons: a:b:c\r\n\r\n");
    ASSERT_EQ(spaced.kind(), Kind::parsed);
    EXPECT_EQ(spaced.request()->headers, (std::map<std::string, std::string>{
                                             {"", "empty name"},
                                             {"x-tab", "a b"},
                                             {"x-wide", "value"},
                                             {"folded", "not folded"},
                                             {"x-colons", "a:b:c"},
                                         }));
}

TEST(SuiteGatewayHTTPParser, ReadsContentLengthStrictly) {
    struct Case {
        std::string_view value;
        std::string_view rest;
        GatewayHTTPParseOutcome want;
    };
    const auto invalid = GatewayHTTPParseOutcome::malformed("Invalid Content-Length header.");
    // Only digits are accepted, so a sign is refused even on zero, while leading zeros are
    // harmless. The number must also fit a signed 64-bit integer: 9223372036854775807 is read and
    // then found too large, but one more is invalid. Bytes beyond the declared length are left out
    // of the body, as "3" with "abcdef" gives "abc", and fewer bytes than declared leave the
    // request incomplete.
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
        const std::string buffer = "POST / HTTP/1.1\r\nContent-Length: " + std::string(item.value) +
                                   "\r\n\r\n" + std::string(item.rest);
        auto outcome = parse(buffer);
        // Only a parsed outcome has its request taken out here; the other verdicts are compared as
        // they are.
        if (outcome.kind() == Kind::parsed) {
            // Compare without the header map, which carries the raw value.
            auto parsed = *outcome.request();
            parsed.headers.clear();
            outcome = GatewayHTTPParseOutcome::parsed(parsed);
        }
        EXPECT_EQ(outcome, item.want);
    }
}

TEST(SuiteGatewayHTTPParser, ABodyAtTheLimitParsesOnceComplete) {
    const std::string head =
        "POST /v1/chat/completions HTTP/1.1\r\nContent-Length: 4194304\r\n\r\n";
    // The declared 4194304 has to equal maxBodyBytes for this to test the limit itself. Leaving
    // out one byte with substr(1) shows that the request waits for the very last byte.
    const std::string body(maxBodyBytes, 'x');
    EXPECT_EQ(parse(head + body.substr(1)).kind(), Kind::incomplete);
    const auto outcome = parse(head + body);
    ASSERT_EQ(outcome.kind(), Kind::parsed);
    EXPECT_EQ(outcome.request()->body.size(), maxBodyBytes);
}

TEST(SuiteGatewayHTTPParser, MoreThanTheBodyLimitAfterTheHeadIsTooLargeWhateverTheLength) {
    const std::string head = "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n";
    // The limit applies to the bytes received after the head and not just to the declared length.
    // Here the body is 10 bytes either way, yet one byte past the limit turns a request that would
    // parse into a refusal.
    EXPECT_EQ(parse(head + std::string(maxBodyBytes, 'x')).kind(), Kind::parsed);
    EXPECT_EQ(parse(head + std::string(maxBodyBytes + 1, 'x')).kind(), Kind::payloadTooLarge);
}

TEST(SuiteGatewayHTTPParser, LimitsTheHead) {
    // Without a terminator: incomplete up to the limit, too large past it.
    EXPECT_EQ(parse(std::string(maxHeaderBytes, 'a')).kind(), Kind::incomplete);
    EXPECT_EQ(parse(std::string(maxHeaderBytes + 1, 'a')).kind(), Kind::payloadTooLarge);

    // A head of exactly the limit passes; one byte more does not.
    const auto headOf = [](std::size_t size) {
        // Pads one header so that the head is exactly `size` bytes, not counting the blank line
        // that ends it. The fixed part takes 29 bytes, so `size` must be at least that: the
        // subtraction is unsigned and would wrap below it.
        std::string head = "GET /health HTTP/1.1\r\nX-Pad: ";
        head += std::string(size - head.size(), 'p');
        return head;
    };
    EXPECT_EQ(parse(headOf(maxHeaderBytes) + "\r\n\r\n").kind(), Kind::parsed);
    EXPECT_EQ(parse(headOf(maxHeaderBytes + 1) + "\r\n\r\n").kind(), Kind::payloadTooLarge);
    // A read that ends inside the terminator after the buffer passed the limit: the rest of the
    // terminator may still come.
    EXPECT_EQ(parse(headOf(maxHeaderBytes - 1) + "\r\n").kind(), Kind::incomplete);
}

TEST(SuiteGatewayHTTPParser, BareLineFeedsNeverEndAHead) {
    const std::string bare = "GET /health HTTP/1.1\n\n";
    // Two line feeds do not end the head, so these bytes still count as an unfinished one. That is
    // why adding maxHeaderBytes more runs into the head limit in the next check.
    EXPECT_EQ(parse(bare).kind(), Kind::incomplete);
    EXPECT_EQ(parse(bare + std::string(maxHeaderBytes, 'x')).kind(), Kind::payloadTooLarge);
    // A lone CR or LF inside a line does not cut it.
    const auto outcome = parse("GET /health HTTP/1.1\r\nX-A: 1\n2\rZ\r\n\r\n");
    ASSERT_EQ(outcome.kind(), Kind::parsed);
    EXPECT_EQ(outcome.request()->headers.at("x-a"), "1\n2\rZ");
}

TEST(SuiteGatewayHTTPParser, RefusesHeadsThatAreNotUTF8) {
    // The three heads cover a byte that UTF-8 never uses, an overlong encoding of "/" and an
    // encoded surrogate (U+D800). The last two have a plausible shape, so a check of lead and
    // continuation bytes alone would let them through.
    for (const std::string_view head :
         {"GET /h\xff HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\nX: \xc0\xaf\r\n\r\n",
          "GET / HTTP/1.1\r\nX: \xed\xa0\x80\r\n\r\n"}) {
        EXPECT_EQ(parse(head), GatewayHTTPParseOutcome::malformed("Headers are not valid UTF-8."));
    }
    // The body is not checked.
    EXPECT_EQ(parse("POST / HTTP/1.1\r\nContent-Length: 1\r\n\r\n\xff").kind(), Kind::parsed);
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
    // The length counts bytes, not characters: "data: " is 6, the two-byte letter 2 and the line
    // feeds 2, which makes 10.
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
    // Ordinary repeated headers resolve to the last value, but these are judged on every
    // occurrence, so a valid length cannot cover for an invalid one before it. Host and Origin are
    // refused even when both values agree. For Transfer-Encoding its presence is enough, whatever
    // the coding and even with an empty value.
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
        // Each header string already ends its last line, so the single CRLF added here forms the
        // blank line. The five bytes of "hello" would complete a request of length 5, so a parser
        // that merely picked that value would return parsed and fail the case.
        EXPECT_EQ(parse("POST / HTTP/1.1\r\n" + item.headers + "\r\nhello"), item.want);
    }

    // Repeating the same length is not ambiguous.
    const auto repeated = parse(
        "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n"
        "hello");
    ASSERT_EQ(repeated.kind(), Kind::parsed);
    EXPECT_EQ(repeated.request()->body, "hello");
}

// A head just under the limit whose blank line arrives in a later read: every prefix of the
// request must leave the door open, and the whole request must parse.
TEST(SuiteGatewayHTTPParser, AHeadAtTheLimitIsJudgedAlikeWholeOrCutInsideItsTerminator) {
    for (const std::size_t headSize : {maxHeaderBytes - 2, maxHeaderBytes - 1, maxHeaderBytes}) {
        std::string request = "GET /health HTTP/1.1\r\nX-Pad: ";
        request += std::string(headSize - request.size(), 'p');
        request += "\r\n\r\n";
        SCOPED_TRACE(headSize);
        EXPECT_EQ(parse(request).kind(), Kind::parsed);
        // The cuts leave 0, 1, 2 or 3 bytes of the four-byte terminator in place. With a head of
        // maxHeaderBytes the buffer thus grows to maxHeaderBytes + 3 bytes and must still be
        // incomplete.
        for (std::size_t cut = request.size() - 4; cut < request.size(); ++cut) {
            SCOPED_TRACE(cut);
            EXPECT_EQ(parse(std::string_view(request).substr(0, cut)).kind(), Kind::incomplete);
        }
    }
    // One head byte more can never fit, whatever follows.
    std::string over = "GET /health HTTP/1.1\r\nX-Pad: ";
    over += std::string(maxHeaderBytes + 1 - over.size(), 'p');
    // Buffer length alone cannot decide this. A full head plus "\r" and this longer head with no
    // tail are both maxHeaderBytes + 1 bytes, but only the first can still become a head that
    // fits.
    for (const std::string_view tail : {"", "\r", "\r\n", "\r\n\r"}) {
        EXPECT_EQ(parse(over + std::string(tail)).kind(), Kind::payloadTooLarge);
    }
}

// The verdict on a request fed in pieces, as a connection's reads would deliver them. A refusal
// along the way ends the connection, so it must be the final verdict too.
GatewayHTTPParseOutcome readInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts) {
    GatewayHTTPRequestReader reader(maxBodyBytes);
    std::vector<GatewayHTTPParseOutcome> refusals;
    std::size_t start = 0;
    for (const std::size_t cut : cuts) {
        const GatewayHTTPParseOutcome& along = reader.append(bytes.substr(start, cut - start));
        // Only refusals are collected. Incomplete is the normal state between reads, and parsed
        // may come early when bytes follow the body, as with "hello and more". Reading goes on
        // after a refusal to show that later bytes do not change it.
        if (along.kind() == Kind::malformed || along.kind() == Kind::payloadTooLarge) {
            refusals.push_back(along);
        }
        start = cut;
    }
    const GatewayHTTPParseOutcome final = reader.append(bytes.substr(start));
    for (const auto& refusal : refusals) EXPECT_EQ(refusal, final);
    return final;
}

TEST(SuiteGatewayHTTPParser, ReadingInAnyPiecesGivesTheVerdictOnTheWhole) {
    // The text before the padding is 23 bytes, so this head is exactly maxHeaderBytes long and its
    // terminator lies wholly beyond the limit.
    const std::string longHead =
        "GET / HTTP/1.1\r\nX-Pad: " + std::string(maxHeaderBytes - 23, 'p') + "\r\n\r\n";
    // The input with stray CRs and LFs is aimed at a search that resumes between reads. After
    // "\r\n\r" another "\r" breaks the match but may itself begin a new one, so the search must
    // fall back by the right amount and find only the four bytes at the end.
    const std::string_view requests[] = {
        "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n",
        "POST /v1/chat/completions HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello and more",
        "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhel",
        "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!",
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n",
        "GET /\xff HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\r\n\r\r\n\n\r\n\r\n",
        "GET\r\n\r\n",
        longHead,
    };
    for (const std::string_view request : requests) {
        SCOPED_TRACE(request.substr(0, 60));
        const GatewayHTTPParseOutcome whole = parse(request);
        // Every single cut near the end of the head and through the body, and a byte at a time.
        const std::size_t from = request.size() > 200 ? request.size() - 200 : 1;
        for (std::size_t cut = from; cut < request.size(); ++cut) {
            SCOPED_TRACE(cut);
            ASSERT_EQ(readInPieces(request, {cut}), whole);
        }
        std::vector<std::size_t> everyByte;
        for (std::size_t cut = 1; cut < request.size(); ++cut) everyByte.push_back(cut);
        EXPECT_EQ(readInPieces(request, everyByte), whole);
    }
}

// A large body trickled in a few bytes at a time costs work in proportion to its size.
TEST(SuiteGatewayHTTPParser, ReadingPieceByPieceLooksAtEachByteABoundedNumberOfTimes) {
    const std::string head =
        "POST /v1/chat/completions HTTP/1.1\r\nX-Pad: " + std::string(32'000, 'p') +
        "\r\nContent-Length: 262144\r\n\r\n";
    const std::string body(262'144, 'b');
    const std::string request = head + body;
    GatewayHTTPRequestReader reader(maxBodyBytes);
    constexpr std::size_t kPiece = 7;
    // The strict comparison holds back the last piece, even when the size is a multiple of kPiece,
    // so each append in the loop must leave the request incomplete.
    for (std::size_t at = 0; at + kPiece < request.size(); at += kPiece) {
        ASSERT_EQ(reader.append(std::string_view(request).substr(at, kPiece)).kind(),
                  Kind::incomplete);
    }
    // Starts where the loop stopped. The request is 294215 bytes, so 294214 / 7 * 7 = 294210 and
    // the last 5 bytes go in here. Subtracting 1 first keeps the final piece from being empty when
    // the size divides evenly.
    reader.append(std::string_view(request).substr((request.size() - 1) / kPiece * kPiece));
    ASSERT_EQ(reader.outcome().kind(), Kind::parsed);
    EXPECT_EQ(reader.outcome().request()->body, body);
    // Each byte once as it arrives, and the head once more when it is read.
    EXPECT_LE(reader.scannedBytes(), request.size() + head.size());
}

// The gateway decides on a request from its head, before it takes the body in.
TEST(SuiteGatewayHTTPParser, OffersTheHeadBeforeTheBodyHasArrived) {
    GatewayHTTPRequestReader reader(maxBodyBytes);
    // The cut falls inside a header name. Until the blank line has come, head() is null and
    // contentLength() is 0, so a zero length does not by itself mean that the request has no body.
    reader.append("POST /v1/chat/completions HTTP/1.1\r\nOrigin: http://localhost\r\nContent-");
    EXPECT_EQ(reader.head(), nullptr);
    EXPECT_EQ(reader.contentLength(), 0u);

    reader.append("Length: 10\r\n\r\nabc");
    ASSERT_EQ(reader.outcome().kind(), Kind::incomplete);
    ASSERT_NE(reader.head(), nullptr);
    EXPECT_EQ(reader.head()->path, "/v1/chat/completions");
    EXPECT_EQ(reader.head()->headers.at("origin"), "http://localhost");
    EXPECT_EQ(reader.contentLength(), 10u);

    // Seven of these bytes complete the ten that were declared; " and more" stays out of the body.
    reader.append("defghij and more");
    ASSERT_EQ(reader.outcome().kind(), Kind::parsed);
    // Compares addresses: once the request is parsed, head() points at the request held by the
    // outcome and not at a separate copy.
    EXPECT_EQ(reader.head(), &*reader.outcome().request());
    EXPECT_EQ(reader.head()->body, "abcdefghij");

    // Both heads arrive complete, yet no head is offered once the request is refused. A caller
    // must therefore look at the outcome and not take a null head as a sign that more bytes are
    // needed.
    for (const std::string_view refused : {"POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n",
                                           "POST / HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n"}) {
        SCOPED_TRACE(refused);
        GatewayHTTPRequestReader refusing(maxBodyBytes);
        refusing.append(refused);
        EXPECT_EQ(refusing.head(), nullptr);
    }
}

TEST(SuiteGatewayHTTPParser, AnOversizedHeadIsToldApartFromAnOversizedBody) {
    using Limit = GatewayHTTPParseOutcome::Limit;
    // The padding alone is maxHeaderBytes long, so the head is 23 bytes over. It is reported as a
    // head limit whether or not its terminator has arrived.
    const std::string pad = "GET / HTTP/1.1\r\nX-Pad: " + std::string(maxHeaderBytes, 'p');
    EXPECT_EQ(parse(pad).limit(), Limit::head);
    EXPECT_EQ(parse(pad + "\r\n\r\n").limit(), Limit::head);
    EXPECT_EQ(parse("POST / HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n").limit(), Limit::body);
    // Without a Content-Length there is no declared size to refuse, so the verdict comes from
    // counting the bytes after the head.
    EXPECT_EQ(parse("POST / HTTP/1.1\r\n\r\n" + std::string(maxBodyBytes + 1, 'b')).limit(),
              Limit::body);
}

}  // namespace
