/*
 * Exercises the JSON helpers at their edges: typed reads of object members, date and UUID texts,
 * dumping and parsing. The tests feed small values or texts to the `vexa_json` functions and check
 * either the exact result or the class of failure. A member of the wrong kind gives
 * VexaDecodingError, an unwritable number VexaEncodingError, and text that is no document
 * `Json::parse_error`. Functions that report failure by value are held to an empty optional or a
 * discarded Json instead. No test relies on another having run first.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

using namespace vexa_json;

TEST(VexaJSONReaders, RequiredAndOptionalMembersAreStrict) {
    const Json object =
        Json::parse(R"({"n": 3, "f": 3.0, "half": 3.5, "s": "x", "b": true, "null": null,
                                        "list": [1, 2], "badList": [1, "2"], "map": {"a": "b"}})");
    EXPECT_EQ(required<int>(object, "n"), 3);
    // A float counts as an integer only when nothing is lost: 3.0 reads as 3, while 3.5 is refused
    // rather than cut to 3.
    EXPECT_EQ(required<int>(object, "f"), 3);
    EXPECT_THROW(required<int>(object, "half"), VexaDecodingError);
    EXPECT_THROW(required<int>(object, "s"), VexaDecodingError);
    EXPECT_THROW(required<std::string>(object, "n"), VexaDecodingError);
    EXPECT_THROW(required<bool>(object, "n"), VexaDecodingError);
    EXPECT_THROW(required<std::string>(object, "missing"), VexaDecodingError);
    // A missing member and an explicit null both read as nullopt, but a present member of the
    // wrong kind still throws, so bad data is not mistaken for absent data.
    EXPECT_EQ(optional<std::string>(object, "missing"), std::nullopt);
    EXPECT_EQ(optional<std::string>(object, "null"), std::nullopt);
    EXPECT_THROW(optional<std::string>(object, "n"), VexaDecodingError);
    EXPECT_EQ(required<std::vector<int>>(object, "list"), (std::vector<int>{1, 2}));
    // One wrong element fails the whole list; it is neither skipped nor converted.
    EXPECT_THROW(required<std::vector<int>>(object, "badList"), VexaDecodingError);
    EXPECT_EQ((required<std::map<std::string, std::string>>(object, "map")),
              (std::map<std::string, std::string>{{"a", "b"}}));
    EXPECT_EQ(valueOr<int>(object, "missing", 7), 7);
    // The fallback stands in for a missing member only, not for one that fails to decode.
    EXPECT_THROW(valueOr<int>(object, "s", 7), VexaDecodingError);
    // Range is checked before narrowing: a plain cast would turn 300 into 44 in eight bits, and -1
    // into the largest unsigned value.
    EXPECT_THROW(required<std::uint8_t>(Json{{"big", 300}}, "big"), VexaDecodingError);
    EXPECT_THROW(required<unsigned>(Json{{"neg", -1}}, "neg"), VexaDecodingError);
}

TEST(VexaJSONDates, OnlyWholeSecondUTCTextIsAccepted) {
    const auto parsed = parseISO8601("2026-12-17T08:30:05Z");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(formatISO8601(*parsed), "2026-12-17T08:30:05Z");
    EXPECT_EQ(formatISO8601(SysSeconds{}), "1970-01-01T00:00:00Z");
    // Refused in turn: a fraction, an offset even when it is zero, a space for the T, a day
    // February lacks, hour 24, empty text and a date alone.
    for (const char* bad :
         {"2026-12-17T08:30:05.5Z", "2026-12-17T08:30:05+00:00", "2026-12-17 08:30:05Z",
          "2026-02-30T00:00:00Z", "2026-12-17T24:00:00Z", "", "2026-12-17"}) {
        EXPECT_EQ(parseISO8601(bad), std::nullopt) << bad;
    }
    EXPECT_THROW(required<SysSeconds>(Json{{"at", "2026-01-01T00:00:00.5Z"}}, "at"),
                 VexaDecodingError);
}

TEST(VexaJSONIdentifiers, UUIDsAreUpperCaseVersion4AndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string uuid = makeUUID();
        // Getting the same text back shows that the id is already upper case and well formed.
        EXPECT_EQ(canonicalUUID(uuid), uuid);
        // Index 14 opens the third group and holds the version; index 19 opens the fourth, where
        // the variant bits 10 leave only 8, 9, A or B.
        EXPECT_EQ(uuid[14], '4');
        EXPECT_NE(std::string_view("89AB").find(uuid[19]), std::string_view::npos) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100u);
    // A forked child makes other ids than its parent goes on to make.
    int pipeEnds[2];
    // Memory is no longer shared after the fork, so the child's id has to come back through a
    // pipe.
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must leave through `_exit`: returning would run the remaining tests a second time,
    // and `exit` would flush output buffers copied from the parent.
    if (child == 0) {
        const std::string uuid = makeUUID();
        _exit(write(pipeEnds[1], uuid.data(), uuid.size()) == 36 ? 0 : 1);
    }
    // With the parent's write end closed, a child that dies early gives end of file; left open,
    // the read below would block forever.
    close(pipeEnds[1]);
    std::string fromChild(36, '\0');
    EXPECT_EQ(read(pipeEnds[0], fromChild.data(), fromChild.size()), 36);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(seen.contains(fromChild));
    // This must be the parent's first id since the fork: had both processes continued from the
    // same copied random state, it would equal the child's.
    EXPECT_NE(makeUUID(), fromChild);
    EXPECT_EQ(canonicalUUID("0f8fad5b-d9cb-469f-a165-70867728950e"),
              "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(canonicalUUID("0f8fad5b-d9cb-469f-a165-70867728950"), std::nullopt);
    EXPECT_EQ(canonicalUUID("0f8fad5bxd9cb-469f-a165-70867728950e"), std::nullopt);
}

TEST(VexaJSONIdentifiers, UUIDTextsAreToldApartFromOthers) {
    // Each of the four hyphens is replaced in turn, and the other refusals vary length, hyphen
    // position and non-hex characters, some at the full 36 characters so that length alone cannot
    // reject them.
    const struct {
        std::string_view text;
        const char* canonical;  // null: no UUID
    } cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
        {"0f8fad5b-D9CB-469f-A165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
        {"", nullptr},
        {"0f8fad5b-d9cb-469f-a165-70867728950", nullptr},
        {"0f8fad5b-d9cb-469f-a165-70867728950ee", nullptr},
        {"0f8fad5bxd9cb-469f-a165-70867728950e", nullptr},
        {"0f8fad5b-d9cbx469f-a165-70867728950e", nullptr},
        {"0f8fad5b-d9cb-469fxa165-70867728950e", nullptr},
        {"0f8fad5b-d9cb-469f-a165x70867728950e", nullptr},
        {"0f8fad5b0d9cb-469f-a165-70867728950e", nullptr},
        {"0f8fad5-bd9cb-469f-a165-70867728950e", nullptr},
        {"gf8fad5b-d9cb-469f-a165-70867728950e", nullptr},
        {"0f8fad5b-d9cb-469f-a165-70867728950g", nullptr},
        {"0f8fad5b-d9cb-469f-a165-7086772895-e", nullptr},
        {"{f8fad5b-d9cb-469f-a165-70867728950}", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isUUID(c.text), c.canonical != nullptr);
        EXPECT_EQ(canonicalUUID(c.text),
                  c.canonical ? std::optional<std::string>(c.canonical) : std::nullopt);
    }
}

TEST(VexaJSONIdentifiers, MadeUUIDsAreCanonicalRandomVersionFourTexts) {
    const std::string first = makeUUID();
    for (int i = 0; i < 100; ++i) {
        const std::string made = makeUUID();
        SCOPED_TRACE(made);
        EXPECT_EQ(canonicalUUID(made), made);
        EXPECT_EQ(made[14], '4');
        EXPECT_NE(std::string_view("89AB").find(made[19]), std::string_view::npos);
        EXPECT_NE(made, first);
    }
}

TEST(VexaJSONWriting, NonFiniteNumbersAreRefusedAndKeysSorted) {
    // JSON has no NaN or infinity, and nlohmann's own dump would quietly write null for them.
    EXPECT_THROW(dumpPretty(Json{{"a", {1.0, std::nan("")}}}), VexaEncodingError);
    EXPECT_THROW(dumpCompact(Json{{"x", std::numeric_limits<double>::infinity()}}),
                 VexaEncodingError);
    EXPECT_EQ(dumpCompact(Json{{"b", 1}, {"a", 2}}), R"({"a":2,"b":1})");
    EXPECT_EQ(dumpPretty(Json{{"b", 1}, {"a", 2}}), "{\n  \"a\": 2,\n  \"b\": 1\n}");
}

TEST(VexaJSONWriting, SlashEscapingTouchesOnlySlashesAndReplacesInvalidUTF8) {
    // In memory the second path is `a\/b`: its backslash becomes two and its slash gains one,
    // giving three backslashes before the slash.
    EXPECT_EQ(dumpCompactEscapingSlashes(
                  Json{{"url", "http://a/b"}, {"path", {"/x", "a\\/b"}}, {"n", 1.5}}),
              R"({"n":1.5,"path":["\/x","a\\\/b"],"url":"http:\/\/a\/b"})");
    // The stray 0xFF becomes U+FFFD, the bytes EF BF BD, and the slash after it is still escaped.
    EXPECT_EQ(dumpCompactEscapingSlashes(Json{{"bad", std::string("a\xff/")}}),
              "{\"bad\":\"a\xEF\xBF\xBD\\/\"}");
    EXPECT_THROW(dumpCompactEscapingSlashes(Json{{"x", std::nan("")}}), VexaEncodingError);
}

TEST(VexaJSONParsing, ARawNULByteAnywhereIsASyntaxErrorButAnEscapedOneIsText) {
    using namespace std::string_view_literals;
    // The `sv` suffix keeps bytes past a NUL, so the first text is 8 long, not 7. nlohmann's lexer
    // takes a NUL for the end of input, which would let `{"a":1}\0garbage` pass as a whole
    // document.
    constexpr std::string_view kRejected[] = {
        "{\"a\":1}\0"sv,
        "{\"a\":1}\0{\"b\":2}"sv,
        "{\"a\":1}\0garbage"sv,
        "[1,2]\0]"sv,
        "\0{\"a\":1}"sv,
        "{\"a\":\0 1}"sv,
        "{\"a\"\0:1}"sv,
        "[1,\0 2]"sv,
        "{\"a\":\"x\0y\"}"sv,
        "\"text\"\0"sv,
        "  \0"sv,
        "\0"sv,
        "{\"a\":1} \n\0\n"sv,
        "{\"a\":1}\0\0\0\0"sv,
    };
    for (const std::string_view text : kRejected) {
        const std::string shown = Json(std::string(text)).dump();
        EXPECT_THROW(parse(text), Json::parse_error) << shown;
        EXPECT_TRUE(parseOrDiscarded(text).is_discarded()) << shown;
    }

    struct Accepted {
        std::string_view text;
        Json want;
    };
    // The expected strings are built with explicit lengths, as a plain literal would end at the
    // NUL and leave just "x".
    const Accepted kAccepted[] = {
        {R"({"a":"x\u0000y"})", Json{{"a", std::string("x\0y", 3)}}},
        {R"(["\u0000"])", Json::array({std::string(1, '\0')})},
        {" {\"a\":1}\n", Json{{"a", 1}}},
    };
    for (const auto& [text, want] : kAccepted) {
        EXPECT_EQ(parse(text), want) << text;
        EXPECT_EQ(parseOrDiscarded(text), want) << text;
    }
    EXPECT_THROW(parse("{\"a\":1} x"), Json::parse_error);
    EXPECT_TRUE(parseOrDiscarded("").is_discarded());
}

TEST(VexaJSONParsing, ANumberBeyondADoublesRangeIsASyntaxError) {
    for (const std::string_view text :
         {"3e222222", "[1, -1e400]", "{\"tokenCount\": 3e222222}", "[{\"a\": [1e309]}]"}) {
        // The largest double is about 1.8e308, so even 1e309 overflows. nlohmann itself reports
        // that as `out_of_range`, a sibling of `parse_error` that this check would not accept.
        EXPECT_THROW(parse(text), Json::parse_error) << text;
        EXPECT_TRUE(parseOrDiscarded(text).is_discarded()) << text;
    }
    // Below the range it is zero, as ever.
    EXPECT_EQ(parse("[1e-400]"), Json::array({0.0}));
}
