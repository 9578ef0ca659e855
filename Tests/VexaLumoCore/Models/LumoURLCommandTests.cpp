/*
 * Checks how LumoURLCommand::parse turns a vexalumo URL into a command or into nothing. Each test
 * gives a table of URLs with the wanted result to one helper, which parses them and compares kind,
 * prompt and path. The tables cover in turn where the command name may stand, letter case,
 * decoding of query values, the order in which keys are tried, and URLs that are refused. The last
 * two tests cover equality and the factories that build commands directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string_view>

#include "VexaLumoCore/Models/LumoURLCommand.hpp"

namespace {

// An empty optional in want means that the URL must give no command.
struct ParseCase {
    std::string_view url;
    std::optional<LumoURLCommand> want;
};

void expectParses(std::initializer_list<ParseCase> cases) {
    for (const ParseCase& item : cases) {
        SCOPED_TRACE(item.url);
        const auto parsed = LumoURLCommand::parse(item.url);
        // A mismatch here returns from this helper only, so the remaining URLs of the table are
        // not tried. The trace names the URL that failed.
        ASSERT_EQ(parsed.has_value(), item.want.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->kind(), item.want->kind());
        // Both texts are read whatever the kind, so prompt() and path() must be callable on
        // commands such as arena that carry neither.
        EXPECT_EQ(parsed->prompt(), item.want->prompt());
        EXPECT_EQ(parsed->path(), item.want->path());
    }
}

// The command name is the host or, when there is no host, the single path segment, with a trailing
// slash allowed. User, port and fragment have no effect.
TEST(LumoURLCommand, AskTakesItsTextFromHostOrPathForms) {
    const auto hello = LumoURLCommand::ask("hello");
    expectParses({
        {"vexalumo://ask?q=hello", hello},
        {"vexalumo:ask?q=hello", hello},
        {"vexalumo:///ask?q=hello", hello},
        {"vexalumo:/ask/?q=hello", hello},
        {"vexalumo://chat?prompt=hello", hello},
        {"vexalumo://prompt?query=hello", hello},
        {"vexalumo://ask?text=hello", hello},
        {"vexalumo://ask?q=hello#fragment", hello},
        {"vexalumo://user@ask:80?q=hello", hello},
    });
}

TEST(LumoURLCommand, SchemeCommandAndKeyNamesIgnoreCaseButValuesKeepIt) {
    expectParses({
        {"VEXALUMO:ask?Q=%20hi%20", LumoURLCommand::ask("hi")},
        {"VexaLumo://ASK?Q=Keep%20Case", LumoURLCommand::ask("Keep Case")},
        {"vexalumo:CHAT?PROMPT=Mixed", LumoURLCommand::ask("Mixed")},
    });
}

// The query is split before it is decoded, so %26 and %3D end up inside the value instead of
// dividing it. Only the first "=" separates key from value. Trimming comes after decoding, which
// is why an escaped line feed at either end goes too, while inner blanks stay.
TEST(LumoURLCommand, QueryValuesAreDecodedTrimmedAndKeepPlusSigns) {
    expectParses({
        {"vexalumo://ask?q=a+b", LumoURLCommand::ask("a+b")},
        {"vexalumo://ask?q=a%2Bb%26c%3Dd", LumoURLCommand::ask("a+b&c=d")},
        {"vexalumo://ask?q=x=y", LumoURLCommand::ask("x=y")},
        {"vexalumo://ask?q=%E2%9C%93%20Done", LumoURLCommand::ask("✓ Done")},
        {"vexalumo://ask?q=%0A%20inner%20%20space%09%0A", LumoURLCommand::ask("inner  space")},
        {"vexalumo://ask?other=1&q=hi&q=later", LumoURLCommand::ask("hi")},
        {"vexalumo://ask?Q=first&q=second", LumoURLCommand::ask("first")},
    });
}

// The order of the keys decides, not their order in the URL: q beats text even when it comes
// second. A blank value passes the turn to the next key, but a repeat of the same key is not
// looked at, so "q=&q=later" gives nothing.
TEST(LumoURLCommand, KeysAreTriedInOrderAndOnlyTheFirstItemOfAKeyCounts) {
    expectParses({
        {"vexalumo://ask?q=%20%20&prompt=Second", LumoURLCommand::ask("Second")},
        {"vexalumo://ask?q&prompt=Second", LumoURLCommand::ask("Second")},
        {"vexalumo://ask?text=last&q=first", LumoURLCommand::ask("first")},
        {"vexalumo://ask?q=&q=later", std::nullopt},
        {"vexalumo://ask?q=%20", std::nullopt},
        {"vexalumo://ask", std::nullopt},
        {"vexalumo://ask?path=/tmp", std::nullopt},
    });
}

// A leading "~" is kept as written; parsing does not expand it. The key q belongs to ask and gives
// no path here.
TEST(LumoURLCommand, IndexTakesItsPathFromAnyOfItsKeys) {
    expectParses({
        {"vexalumo://index?path=/tmp/a", LumoURLCommand::index("/tmp/a")},
        {"vexalumo://index?folder=%2Fsrv%2FMy%20Docs", LumoURLCommand::index("/srv/My Docs")},
        {"vexalumo://rag?dir=~/Notes", LumoURLCommand::index("~/Notes")},
        {"vexalumo://index?file=/a/b.pdf", LumoURLCommand::index("/a/b.pdf")},
        {"vexalumo://INDEX?File=%20/a/b%20c.pdf%20", LumoURLCommand::index("/a/b c.pdf")},
        {"vexalumo://index?q=/tmp", std::nullopt},
        {"vexalumo://index", std::nullopt},
    });
}

TEST(LumoURLCommand, PlacesIgnoreTheQuery) {
    expectParses({
        {"vexalumo://arena", LumoURLCommand::arena()},
        {"vexalumo://compare?anything=1&q=x", LumoURLCommand::arena()},
        {"vexalumo:quick", LumoURLCommand::quick()},
        {"vexalumo://quickbar", LumoURLCommand::quick()},
        {"vexalumo://spotlight", LumoURLCommand::quick()},
        {"vexalumo://gateway", LumoURLCommand::gateway()},
        {"vexalumo://api?x", LumoURLCommand::gateway()},
    });
}

TEST(LumoURLCommand, UnusableURLsGiveNoCommand) {
    expectParses({
        {"vexalumo://settings", std::nullopt},
        {"vexalumo://ask/index?path=/x", std::nullopt},  // the host wins
        {"vexalumo:ask/index?q=x", std::nullopt},        // more than one segment, no host
        {"vexalumo://?q=x", std::nullopt},
        {"vexalumo:", std::nullopt},
        {"https://ask?q=x", std::nullopt},
        {"vexalumox://ask?q=x", std::nullopt},
        {"ask?q=x", std::nullopt},
        {"", std::nullopt},
        {"://ask?q=x", std::nullopt},
    });
}

// A path with a NUL counts as unusable in the same way as a blank one, so the next key, dir, is
// still tried and supplies "/ok".
TEST(LumoURLCommand, MalformedEscapesAndUnsafePathsAreRefused) {
    expectParses({
        {"vexalumo://ask?q=hi%2", std::nullopt},
        {"vexalumo://ask?q=hi%zz", std::nullopt},
        {"vexalumo://ask?q=%FF%FE", std::nullopt},       // not UTF-8
        {"vexalumo://ask:port?q=hi", std::nullopt},      // a port that is no number
        {"vexalumo://index?path=/a%00b", std::nullopt},  // a NUL would cut the path short
        {"vexalumo://index?path=/a%00b&dir=/ok", LumoURLCommand::index("/ok")},
    });
}

TEST(LumoURLCommand, CommandsCompareByKindAndText) {
    EXPECT_EQ(LumoURLCommand::ask("x"), LumoURLCommand::ask("x"));
    EXPECT_NE(LumoURLCommand::ask("x"), LumoURLCommand::ask("X"));
    EXPECT_NE(LumoURLCommand::ask("x"), LumoURLCommand::index("x"));
    EXPECT_EQ(LumoURLCommand::quick(), LumoURLCommand::quick());
    EXPECT_NE(LumoURLCommand::arena(), LumoURLCommand::gateway());
    EXPECT_EQ(LumoURLCommand::parse("vexalumo://ask?q=x"), LumoURLCommand::ask("x"));
}

// The factories throw on empty text, whereas parse reports a blank value by returning no command.
TEST(LumoURLCommand, PayloadsAreNeverEmpty) {
    EXPECT_THROW(LumoURLCommand::ask(""), std::invalid_argument);
    EXPECT_THROW(LumoURLCommand::index(""), std::invalid_argument);
}

}  // namespace
