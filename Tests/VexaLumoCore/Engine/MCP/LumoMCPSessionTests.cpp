/*
 * Checks the building blocks of a stdio MCP exchange without starting a server: cutting a byte
 * stream into JSON messages, matching replies to ids, encoding, time limits, error texts and the
 * child's environment. The framing tests share one path: bytes are appended to a
 * LumoMCPReadBuffer, drain takes out the complete messages, and unread shows what still waits.
 * readCut and readInPiecesOf replay one input cut at different places, and the ReadOutcome has to
 * stay the same. The environment tests change variables of the test process itself, so each
 * ScopedEnvironment guard must be alive when childEnvironment runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaKeychainStore.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaLumoCore/Engine/MCP/LumoMCPError.hpp"
#include "VexaLumoCore/Engine/MCP/LumoMCPSession.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

namespace {

using lumo_mcp_session::extractNextJSONMessage;
using vexa_test::ScopedEnvironment;

// Counts the length in bytes from the body, so the frame is consistent by construction: the 8
// bytes of {"id":1} give "Content-Length: 8", a blank line and the body. The header text must
// bring its own colon and any space after it.
std::string framed(std::string_view body, std::string_view header = "Content-Length: ") {
    return std::string(header) + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

using lumo_mcp_session::LumoMCPReadBuffer;

// Every message the buffer yields now, in order.
std::vector<Json> drain(LumoMCPReadBuffer& buffer) {
    // Extraction removes what it returns, so a second call yields only messages completed since.
    // An empty answer means that nothing complete is there yet, not that the stream has ended.
    std::vector<Json> messages;
    while (auto message = extractNextJSONMessage(buffer)) messages.push_back(*message);
    return messages;
}

// Builds the expected list of a case: ids({1, 2}) is {"id":1} followed by {"id":2}.
std::vector<Json> ids(std::initializer_list<int> values) {
    std::vector<Json> messages;
    for (const int value : values) messages.push_back(Json{{"id", value}});
    return messages;
}

// One input with the messages it must yield and the bytes that must still be in the buffer
// afterwards. Checking leftOver too catches a reader that finds the right messages but eats the
// start of the next one.
struct FramingCase {
    const char* what;
    std::string buffer;
    std::vector<Json> expected;
    std::string leftOver;
};

TEST(LumoMCPSessionFraming, ReadsLinesAndContentLengthFramesAndSkipsWhatIsNoMessage) {
    // Well-formed JSON with its 600 arrays closed again, so it is the depth that gets it rejected
    // and not a syntax error.
    const std::string deep =
        R"({"id":9,"x":)" + std::string(600, '[') + std::string(600, ']') + "}";
    // A length is taken to the byte: with "content-length: 8" the body ends right after {"id":1},
    // and the {"id":2} that follows without a separator is read as a line message. If 20 bytes are
    // announced and 8 are there, header and body both stay, since the header is needed again when
    // the rest arrives.
    const std::vector<FramingCase> cases{
        {"one object per line", "{\"id\":1}\n{\"id\":2}\n", ids({1, 2}), ""},
        {"banner and log lines before the reply",
         "Server starting on stdio...\n[info] ready\n\n  {\"id\":1}  \n", ids({1}), ""},
        {"CRLF line endings", "{\"id\":1}\r\n{\"id\":2}\r\n", ids({1, 2}), ""},
        {"arrays, numbers and broken JSON are skipped", "[1,2]\n42\n{broken\n{\"id\":3}\n",
         ids({3}), ""},
        {"a partial line waits", "{\"id\":1}\n{\"id\":", ids({1}), "{\"id\":"},
        {"invalid UTF-8 line is skipped", "\xff\xfe{\"a\":1}\n{\"id\":4}\n", ids({4}), ""},
        {"header name in capitals without a space", framed("{\"id\":1}", "CONTENT-LENGTH:"),
         ids({1}), ""},
        {"other header lines around it",
         "Content-Type: application/json\r\ncontent-length: 8\r\nX-Other: y\r\n\r\n{\"id\":1}"
         "{\"id\":2}\n",
         ids({1, 2}), ""},
        {"incomplete body waits untouched",
         "Content-Length: 20\r\n\r\n{\"id\":1}",
         {},
         "Content-Length: 20\r\n\r\n{\"id\":1}"},
        {"a header line whose blank line has not come yet waits",
         "Content-Length: 8\r\n",
         {},
         "Content-Length: 8\r\n"},
        {"a body that is no object is dropped, the next message still found",
         framed("[1]") + framed("{\"id\":2}"), ids({2}), ""},
        {"banner lines before a framed message", "starting\n" + framed("{\"id\":5}"), ids({5}), ""},
        {"a message ahead of a header block is not swallowed by it",
         "{\"id\":1}\r\n\r\n" + framed("{\"id\":2}"), ids({1, 2}), ""},
        {"an empty line before a header block", "\r\n" + framed("{\"id\":3}"), ids({3}), ""},
        {"a negative length is read line by line", "Content-Length: -5\r\n\r\n{\"id\":1}\n",
         ids({1}), ""},
        {"a header-like log line followed by JSON lines is not waited on",
         "Content-Length: 5\r\n{\"id\":1}\n", ids({1}), ""},
        {"nesting deeper than the limit is no message", deep + "\n{\"id\":6}\n", ids({6}), ""},
    };
    for (const auto& testCase : cases) {
        LumoMCPReadBuffer buffer;
        buffer.append(testCase.buffer);
        // Has to come before the look at unread, because draining is what consumes the skipped
        // lines and the finished messages.
        EXPECT_EQ(drain(buffer), testCase.expected) << testCase.what;
        EXPECT_EQ(buffer.unread(), testCase.leftOver) << testCase.what;
    }
}

TEST(LumoMCPSessionFraming, MessagesArrivingInPiecesAreReturnedOnceComplete) {
    // This body is 46 bytes long, so the first split below sends the header line, the blank line,
    // 7 bytes and then the other 39.
    const std::string body = R"({"jsonrpc":"2.0","id":2,"result":{"tools":[]}})";
    const std::vector<std::vector<std::string>> splits{
        // Header line, blank line and body apart.
        {"Content-Length: " + std::to_string(body.size()) + "\r\n", "\r\n", body.substr(0, 7),
         body.substr(7)},
        // Inside the header name and inside the blank line.
        {"Content-Le", "ngth: " + std::to_string(body.size()) + "\r\n\r", "\n" + body},
        // A line without its line feed yet.
        {body.substr(0, 10), body.substr(10), "\n"},
    };
    for (const auto& pieces : splits) {
        LumoMCPReadBuffer buffer;
        std::vector<Json> found;
        for (const auto& piece : pieces) {
            buffer.append(piece);
            auto now = drain(buffer);
            found.insert(found.end(), now.begin(), now.end());
            // Tells the last piece by its address, which works because the loop variable is a
            // reference. Comparing text could take an earlier, equal piece for the last one.
            if (&piece != &pieces.back()) {
                EXPECT_TRUE(found.empty()) << "early at: " << piece;
            }
        }
        // Stops here on a wrong count, since front() on an empty vector is undefined.
        ASSERT_EQ(found.size(), 1u) << pieces.front();
        EXPECT_EQ(found.front(), Json::parse(body));
        // Nothing may stay behind, not even the line feed that ended the unframed message of the
        // third split.
        EXPECT_EQ(buffer.size(), 0u);
    }
}

// What the reader takes out of `input` when it arrives cut at `cuts` (ascending), draining after
// every read as the exchange does, and whether it ended in a protocol error.
struct ReadOutcome {
    std::vector<Json> messages;
    std::string rest;
    // Set when a LumoMCPError ended the reading. The messages of earlier reads are kept then,
    // while rest stays empty because it is filled only after the last read.
    bool failed = false;

    // Compares the leftover bytes and the failure flag as well, so a split that finds the same
    // messages but leaves a different rest counts as different.
    bool operator==(const ReadOutcome&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadOutcome; it makes failed comparisons readable.
void PrintTo(const ReadOutcome& outcome, std::ostream* out) {
    *out << testing::PrintToString(outcome.messages) << (outcome.failed ? " then failed" : "")
         << ", rest " << testing::PrintToString(outcome.rest);
}

// Makes one more read than there are cuts: cuts {3, 5} on 8 bytes give the ranges 0 to 3, 3 to 5
// and 5 to 8, and no cuts give one read of the whole. A cut below the one before it would make end
// - start wrap around.
ReadOutcome readCut(std::string_view input, const std::vector<std::size_t>& cuts) {
    ReadOutcome outcome;
    LumoMCPReadBuffer buffer;
    std::size_t start = 0;
    try {
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            const std::size_t end = i < cuts.size() ? cuts[i] : input.size();
            buffer.append(input.substr(start, end - start));
            start = end;
            const auto now = drain(buffer);
            outcome.messages.insert(outcome.messages.end(), now.begin(), now.end());
        }
        // Stored as a string of its own, because the buffer is gone once this function returns.
        outcome.rest = std::string(buffer.unread());
    } catch (const LumoMCPError& error) {
        // Messages drained in the read that threw are lost with drain's local vector; only those
        // of earlier reads are in the outcome.
        EXPECT_EQ(error.kind(), LumoMCPError::Kind::protocolError);
        outcome.failed = true;
    }
    return outcome;
}

// `input` read in pieces of `size` bytes.
ReadOutcome readInPiecesOf(std::string_view input, std::size_t size) {
    // With 8 bytes and a size of 3 the cuts are 3 and 6, giving pieces of 3, 3 and 2 bytes. A size
    // at or above the input's length gives one piece. The size must be at least 1, since a step of
    // zero would never reach the end.
    std::vector<std::size_t> cuts;
    for (std::size_t cut = size; cut < input.size(); cut += size) cuts.push_back(cut);
    return readCut(input, cuts);
}

// Feeds each input whole, byte by byte, with each single cut and with each pair of cuts. An input
// of 40 bytes has 39 single cuts and 741 pairs, so the work grows with the square of the length
// and long inputs belong in another test.
TEST(LumoMCPSessionFraming, EveryReadSplitFramesLikeTheWhole) {
    // A JSON line closes a header block that never got its blank line: after "Content-Length: 5"
    // the line {"id":1} is a message, not five bytes of body. A block that does end in a blank
    // line but names no length is dropped with its lines.
    const std::vector<FramingCase> cases{
        {"a header block with a line that names no header",
         "Content-Length: 8\r\nnote\r\n\r\n{\"id\":1}", ids({1}), ""},
        {"the length named after other lines",
         "Content-Type: application/json\r\nnote\r\ncontent-length: "
         "8\r\n\r\n{\"id\":1}{\"id\":2}\n",
         ids({1, 2}), ""},
        {"a header-like log line, a line message, then a framed one",
         "Content-Length: 5\r\n{\"id\":1}\n" + framed("{\"id\":2}"), ids({1, 2}), ""},
        {"a complete block without a length is dropped whole",
         "Note: x\r\nmore\r\n\r\n{\"id\":3}\n", ids({3}), ""},
        {"a negative length", "Content-Length: -5\r\n\r\n{\"id\":1}\n", ids({1}), ""},
        {"an indented line message ends a header block", "log: starting\r\n  {\"id\":4}\r\n",
         ids({4}), ""},
        {"a line that is not UTF-8 is no header line",
         "\xff: x\r\nContent-Length: 8\r\n\r\n{\"id\":1}", ids({1}), ""},
        {"a message ahead of a header block", "{\"id\":1}\r\n\r\n" + framed("{\"id\":2}"),
         ids({1, 2}), ""},
        {"a header block still open waits",
         "Content-Length: 8\r\nX: y\r\n",
         {},
         "Content-Length: 8\r\nX: y\r\n"},
        {"a body still arriving waits",
         "log\nContent-Length: 20\r\n\r\n{\"id\":1}",
         {},
         "Content-Length: 20\r\n\r\n{\"id\":1}"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const std::string_view input = testCase.buffer;
        // The uncut read is held against the table first and then serves as the reference, so a
        // failure below points at the splitting and not at the framing rules.
        const ReadOutcome whole = readCut(input, {});
        EXPECT_EQ(whole.messages, testCase.expected);
        EXPECT_EQ(whole.rest, testCase.leftOver);
        ASSERT_EQ(readInPiecesOf(input, 1), whole) << "one byte per read";
        for (std::size_t first = 1; first < input.size(); ++first) {
            ASSERT_EQ(readCut(input, {first}), whole) << "cut at " << first;
            // Starts one past the first cut, which leaves no piece empty.
            for (std::size_t second = first + 1; second < input.size(); ++second) {
                ASSERT_EQ(readCut(input, {first, second}), whole)
                    << "cut at " << first << " and " << second;
            }
        }
    }
}

TEST(LumoMCPSessionFraming, AHeaderBlockPastItsCapIsAProtocolError) {
    constexpr std::size_t cap = lumo_mcp_session::kMaxHeaderBlockBytes;
    const std::string body = R"({"id":1})";
    // A framed message whose header block, blank line included, is `size` bytes long.
    const auto framedWithBlockOf = [&](std::size_t size) {
        // The head is 26 bytes and the two closing line ends are 4, so size - 30 bytes of padding
        // make the block exactly size bytes. A size under 30 would wrap the subtraction.
        const std::string head = "Content-Length: 8\r\nX-Pad: ";
        return head + std::string(size - head.size() - 4, 'x') + "\r\n\r\n" + body;
    };
    // Adds 4-byte lines until the wanted size is reached, so the result may run up to 3 bytes
    // over. There is no blank line among them, which means that the header block never closes on
    // its own.
    const auto headerLikeLines = [](std::size_t bytes) {
        std::string lines;
        while (lines.size() < bytes) lines += "a:\r\n";
        return lines;
    };
    struct CapCase {
        const char* what;
        std::string input;
        bool fails;
        std::vector<Json> expected;
    };
    // The cap is inclusive: a block of exactly that size is read and one more byte fails. The last
    // row stays below it, and its JSON line ends the block, so the message still comes out.
    const std::vector<CapCase> cases{
        {"a block of exactly the cap", framedWithBlockOf(cap), false, ids({1})},
        {"a block one byte over", framedWithBlockOf(cap + 1), true, {}},
        {"a mebibyte of header-like lines", headerLikeLines(1024 * 1024), true, {}},
        {"header-like log lines under the cap, then a line message",
         headerLikeLines(cap - 1024) + body + "\n", false, ids({1})},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // The outcome must depend on the size of the block and not on how it arrives. Read in one
        // piece, the oversized block is already complete with its blank line and still has to
        // fail.
        for (const std::size_t pieceSize :
             {testCase.input.size(), std::size_t{65536}, std::size_t{4096}, std::size_t{1}}) {
            const ReadOutcome outcome = readInPiecesOf(testCase.input, pieceSize);
            EXPECT_EQ(outcome.failed, testCase.fails) << "pieces of " << pieceSize;
            EXPECT_EQ(outcome.messages, testCase.expected) << "pieces of " << pieceSize;
        }
    }
}

TEST(LumoMCPSessionFraming, RepliesMatchTheirIdAsNumberOrAsWholeNumberTextAndHaveNoMethod) {
    struct Case {
        const char* message;
        bool matches;
    };
    // A text id counts when it reads wholly as an integer, so "+2" matches while " 2" and "2a" do
    // not. 18446744073709551615 is the largest unsigned 64-bit value and must not be squeezed into
    // a match. The mere presence of "method", even as null, rules a message out as a reply.
    const Case cases[] = {
        {R"({"id":2})", true},
        {R"({"id":"2"})", true},
        {R"({"id":2.0})", true},
        {R"({"id":"+2"})", true},
        {R"({"id":" 2"})", false},
        {R"({"id":"2a"})", false},
        {R"({"id":2.5})", false},
        {R"({"id":3})", false},
        {R"({"id":null})", false},
        {R"({"id":true})", false},
        {R"({"result":{}})", false},
        {R"({"id":[2]})", false},
        {R"({"id":18446744073709551615})", false},
        // Requests and notifications of the server's own, whatever their id.
        {R"({"id":2,"method":"roots/list"})", false},
        {R"({"id":"2","method":"sampling/createMessage","result":{}})", false},
        {R"({"id":2,"method":null,"result":{}})", false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(lumo_mcp_session::isReplyTo(Json::parse(testCase.message), 2), testCase.matches)
            << testCase.message;
    }
}

TEST(LumoMCPSessionWire, MessagesAreCompactWithEscapedSlashesAndOneLineFeed) {
    const Json message{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}};
    EXPECT_EQ(lumo_mcp_session::encodeMessage(message),
              R"({"jsonrpc":"2.0","method":"notifications\/initialized"})"
              "\n");
    // The escaped slash and the closing line feed change only the bytes: parsing gives back the
    // same value.
    EXPECT_EQ(Json::parse(lumo_mcp_session::encodeMessage(message)), message);
    // The compact form has no line feed, and keys come out sorted at each level although b and d
    // are listed first here.
    EXPECT_EQ(lumo_mcp_session::encodeCompact(Json{{"b", 1}, {"a", {{"d", 2}, {"c", "x/y"}}}}),
              R"({"a":{"c":"x\/y","d":2},"b":1})");
}

TEST(LumoMCPSessionWire, TimeLimitIsAtLeastTwoSeconds) {
    EXPECT_EQ(lumo_mcp_session::effectiveTimeoutSeconds(0.5), 2);
    EXPECT_EQ(lumo_mcp_session::effectiveTimeoutSeconds(-3), 2);
    EXPECT_EQ(lumo_mcp_session::effectiveTimeoutSeconds(12), 12);
    EXPECT_EQ(lumo_mcp_session::effectiveTimeoutSeconds(20.5), 20.5);
    // NaN compares false with any number, so a plain "less than two" test would let it through; it
    // has to end up at the minimum.
    EXPECT_EQ(lumo_mcp_session::effectiveTimeoutSeconds(std::nan("")), 2);
    // Only a finite result is required here; the value that infinity is brought down to is not
    // pinned.
    EXPECT_TRUE(std::isfinite(
        lumo_mcp_session::effectiveTimeoutSeconds(std::numeric_limits<double>::infinity())));
}

TEST(LumoMCPSessionErrors, DescriptionsAreTheBridgesEnglishTexts) {
    struct Case {
        LumoMCPError error;
        const char* text;
    };
    // The seconds are cut and not rounded, so 12.9 reads as 12s. The Turkish request in the loop
    // below must give the same English text.
    const Case cases[] = {
        {LumoMCPError::executableNotFound("(empty command)"),
         "MCP executable not found: (empty command)"},
        {LumoMCPError::processLaunchFailed("Permission denied"),
         "Failed to launch MCP server: Permission denied"},
        {LumoMCPError::timedOut(20), "MCP stdio call timed out after 20s."},
        {LumoMCPError::timedOut(12.9), "MCP stdio call timed out after 12s."},
        {LumoMCPError::protocolError("MCP stdout read failed (errno 5)."),
         "MCP JSON-RPC protocol error: MCP stdout read failed (errno 5)."},
        {LumoMCPError::rpcError(-32601, "Method not found"),
         "MCP RPC error (-32601): Method not found"},
        {LumoMCPError::invalidArguments("x"), "Invalid tool arguments: x"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(testCase.error.errorDescription(), testCase.text);
        EXPECT_EQ(testCase.error.localizedDescription(VexaLanguage::tr), testCase.text);
    }
}

// The report of a server that ended keeps its last ten non-blank lines of standard error,
// escaped, after its exit status; a line the tail cut into is left out.
TEST(LumoMCPSessionErrors, AServersExitReportTellsItsStatusAndTheLastLinesOfItsStandardError) {
    using lumo_mcp_session::describeServerExit;
    using lumo_mcp_session::kStandardErrorTailLines;
    std::string many;
    // Each line ends in CRLF and is followed by a blank line. If blank lines counted towards the
    // limit, only half of the expected lines would appear in the report.
    for (std::size_t line = 1; line <= kStandardErrorTailLines + 5; ++line)
        many += "line " + std::to_string(line) + "\r\n\n";
    std::string lastTen;
    for (std::size_t line = 6; line <= kStandardErrorTailLines + 5; ++line)
        lastTen += "\nline " + std::to_string(line);
    const std::string lines = "The last lines of its standard error:";
    struct Case {
        const char* what;
        std::optional<int> status;
        std::string tail;
        // True when the tail starts in the middle of a line. That first fragment is then dropped,
        // unless it is the only line and dropping it would leave nothing to show.
        bool cut;
        std::string report;
    };
    // Without status and lines the report is empty. A tail of blanks counts as no output, and
    // control characters turn into visible text such as \x1b, so they cannot act on a terminal.
    const Case cases[] = {
        {"nothing known", std::nullopt, "", false, ""},
        {"a status only", 3, " \n\t\n", false,
         "The server exited with status 3. Nothing was on its standard error."},
        {"lines only", std::nullopt, "oops\n", false, lines + "\noops"},
        {"the last ten lines", 3, many, false,
         "The server exited with status 3. " + lines + lastTen},
        {"controls escaped", 1, "\x1b[2Jgone\tnow\x07\n", false,
         "The server exited with status 1. " + lines + "\n\\x1b[2Jgone\\tnow\\x07"},
        {"a cut first line left out", 2, "ing of a line\nwhole\n", true,
         "The server exited with status 2. " + lines + "\nwhole"},
        {"a single cut line kept", 2, "end of one long line", true,
         "The server exited with status 2. " + lines + "\nend of one long line"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describeServerExit(c.status, c.tail, c.cut), c.report) << c.what;
    }
}

TEST(LumoMCPSessionEnvironment, HoldsPathHomeAndTheConfiguredKeysOnly) {
    const ScopedEnvironment token("VEXA_MCP_TEST_TOKEN", "from-the-app");
    const ScopedEnvironment unlisted("VEXA_MCP_UNLISTED", "never");
    // Configured below but without a value anywhere: the key has to be left out, not passed on as
    // an empty string.
    const ScopedEnvironment absent("VEXA_MCP_ABSENT", std::nullopt);
    // HOME must come from the account and not from this variable, so the made-up folder may not
    // show up in the result.
    const ScopedEnvironment home("HOME", "/nonexistent/elsewhere");
    const auto id = vexa_json::makeUUID();
    const auto environment = lumo_mcp_session::childEnvironment(
        {"  VEXA_MCP_TEST_TOKEN \n", "   ", "VEXA_MCP_ABSENT"}, id);
    const std::map<std::string, std::string> expected{
        {"PATH", std::getenv("PATH")},
        {"HOME", vexa_test::accountHome()},
        {"VEXA_MCP_TEST_TOKEN", "from-the-app"},
    };
    // Compares the whole map, so a variable that slips through, such as VEXA_MCP_UNLISTED, fails
    // the test. It also shows that keys are trimmed and blank ones ignored.
    EXPECT_EQ(environment, expected);
}

TEST(LumoMCPSessionEnvironment, WithoutPathTheUsualToolFoldersAreUsed) {
    const ScopedEnvironment path("PATH", std::nullopt);
    EXPECT_EQ(lumo_mcp_session::childEnvironment({}, vexa_json::makeUUID()).at("PATH"),
              "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin");
    // Set but empty is not the same as unset: the fallback folders apply only when the variable
    // does not exist.
    const ScopedEnvironment empty("PATH", "");
    EXPECT_EQ(lumo_mcp_session::childEnvironment({}, vexa_json::makeUUID()).at("PATH"), "");
}

// The equals sign separates name and value in an environment entry, so "A=B" would define A
// instead. It is refused while the environment is being built.
TEST(LumoMCPSessionEnvironment, AKeyThatCannotNameAVariableIsALaunchFailure) {
    try {
        lumo_mcp_session::childEnvironment({"A=B"}, vexa_json::makeUUID());
        FAIL() << "expected a launch failure";
    } catch (const LumoMCPError& error) {
        EXPECT_EQ(error.kind(), LumoMCPError::Kind::processLaunchFailed);
    }
}

TEST(LumoMCPSessionEnvironment, KeychainValuesWinOverTheAppsEnvironment) {
    // The test saves and deletes keychain items, so it goes ahead only when the flag says that the
    // keyring is a private one.
    const char* flag = std::getenv("VEXA_TEST_PRIVATE_KEYRING");
    if (flag == nullptr || std::string_view(flag) != "1") {
        GTEST_SKIP() << "needs the test keyring: run through scripts/run-tests";
    }
    const auto id = vexa_json::makeUUID();
    const ScopedEnvironment fromApp("VEXA_MCP_API_KEY", "from-the-app");
    const auto account = LumoSecretStore::mcpSecretAccount(id, "VEXA_MCP_API_KEY");
    VexaKeychainStore::save("from-the-keychain", LumoSecretStore::keychainService, account);
    // PATH would normally be taken from the app's environment. An empty stored value therefore
    // shows both that the keychain wins and that empty is different from absent.
    const auto pathAccount = LumoSecretStore::mcpSecretAccount(id, "PATH");
    VexaKeychainStore::save("", LumoSecretStore::keychainService, pathAccount);

    const auto environment = lumo_mcp_session::childEnvironment({" VEXA_MCP_API_KEY ", "PATH"}, id);
    // Deleted before the checks, because at() throws on a missing key and would otherwise leave
    // the items in the keyring.
    VexaKeychainStore::deleteItem(LumoSecretStore::keychainService, account);
    VexaKeychainStore::deleteItem(LumoSecretStore::keychainService, pathAccount);

    EXPECT_EQ(environment.at("VEXA_MCP_API_KEY"), "from-the-keychain");
    EXPECT_EQ(environment.at("PATH"), "") << "an empty keychain value is a value";
}

}  // namespace
