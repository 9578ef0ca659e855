/*
 * Checks that ReasoningStreamParser divides streamed text into visible content and the reasoning
 * between think tags. A table lists the pieces fed in and the delta each call must release,
 * including the final flush. Two more tests follow the inside-a-block state and show that the
 * total split does not depend on where the pieces are cut.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/ReasoningStreamParser.hpp"

namespace {

struct SplitCase {
    std::string_view name;
    std::vector<std::string_view> pieces;
    // Each call's release, the flush last.
    std::vector<ReasoningStreamDelta> releases;
};

// Each release lists content first, then reasoning. Text that could still grow into a tag is held
// back: "<th" releases nothing, and "ink>deep" then completes the tag and releases "deep" as
// reasoning. If the stream ends first, flush gives out the held text on the side the parser is on.
const SplitCase kSplitCases[] = {
    {"think block then content after line feeds",
     {"<think>a</think>\n\nb"},
     {{"b", "a"}, {"", ""}}},
    {"tags in any letter case",
     {"Hi <THINK>plan</Think> there"},
     {{"Hi  there", "plan"}, {"", ""}}},
    {"opening tag split after its third character",
     {"<th", "ink>deep"},
     {{"", ""}, {"", "deep"}, {"", ""}}},
    {"tag split across pieces after content",
     {"Hello <thi", "nk>x"},
     {{"Hello ", ""}, {"", "x"}, {"", ""}}},
    {"a trailing angle bracket is held, then flushed as content",
     {"text<"},
     {{"text", ""}, {"<", ""}}},
    {"an angle bracket in the middle releases everything", {"a<b"}, {{"a<b", ""}, {"", ""}}},
    {"a closing tag outside a think block is content",
     {"x</think>y"},
     {{"x</think>y", ""}, {"", ""}}},
    {"an unclosed think block is all reasoning, its tail too",
     {"<think>never closed</thi"},
     {{"", "never closed"}, {"", "</thi"}}},
    {"line feeds before content are dropped, later ones kept",
     {"\n\nword", "\n\nmore"},
     {{"word", ""}, {"\n\nmore", ""}, {"", ""}}},
    {"only line breaks before content release nothing",
     {"\n\r", "\n"},
     {{"", ""}, {"", ""}, {"", ""}}},
    {"a leading blank makes the content visible at once", {" \nx"}, {{" \nx", ""}, {"", ""}}},
    {"a carriage return with a line feed is one character and stays",
     {"\r\nx"},
     {{"\r\nx", ""}, {"", ""}}},
    {"an opening tag inside a think block is reasoning",
     {"<think>a<think>b</think>c"},
     {{"c", "a<think>b"}, {"", ""}}},
    {"reasoning keeps its line breaks",
     {"<think>\nstep\n</think>answer"},
     {{"answer", "\nstep\n"}, {"", ""}}},
    {"a stream that ends inside a possible tag releases it as content",
     {"<thi"},
     {{"", ""}, {"<thi", ""}}},
};

TEST(ReasoningStreamParser, SplitsPiecesIntoContentAndReasoning) {
    for (const SplitCase& item : kSplitCases) {
        SCOPED_TRACE(item.name);
        // A parser carries its state from call to call, so each case needs a new one.
        ReasoningStreamParser parser;
        std::vector<ReasoningStreamDelta> releases;
        for (const auto piece : item.pieces) releases.push_back(parser.consume(piece));
        releases.push_back(parser.flush());
        EXPECT_EQ(releases, item.releases);
    }
}

TEST(ReasoningStreamParser, TracksWhetherItIsInsideAThinkBlock) {
    ReasoningStreamParser parser;
    EXPECT_FALSE(parser.isInsideThinkBlock());
    EXPECT_TRUE(parser.consume("").isEmpty());
    parser.consume("<think>");
    EXPECT_TRUE(parser.isInsideThinkBlock());
    parser.consume("</think>");
    EXPECT_FALSE(parser.isInsideThinkBlock());
    // A flush does not close an open block.
    parser.consume("<think>x");
    parser.flush();
    EXPECT_TRUE(parser.isInsideThinkBlock());
}

TEST(ReasoningStreamParser, SameSplitWhateverThePieceBoundaries) {
    // Contains both tags, a line feed after visible content, which must be kept, and a "<" that
    // begins no tag.
    const std::string text = "Intro <think>plan A\nplan B</think>\nAnswer: 42 <3";
    ReasoningStreamDelta whole;
    {
        ReasoningStreamParser parser;
        const auto first = parser.consume(text);
        const auto last = parser.flush();
        whole = {first.contentDelta + last.contentDelta,
                 first.reasoningDelta + last.reasoningDelta};
    }
    // The tags are 7 and 8 characters long, so size 1 cuts them at every position and size 9 can
    // hold either one whole.
    for (std::size_t size = 1; size <= 9; ++size) {
        SCOPED_TRACE(size);
        ReasoningStreamParser parser;
        ReasoningStreamDelta gathered;
        for (std::size_t at = 0; at < text.size(); at += size) {
            const auto delta = parser.consume(std::string_view(text).substr(at, size));
            gathered.contentDelta += delta.contentDelta;
            gathered.reasoningDelta += delta.reasoningDelta;
        }
        const auto tail = parser.flush();
        gathered.contentDelta += tail.contentDelta;
        gathered.reasoningDelta += tail.reasoningDelta;
        EXPECT_EQ(gathered, whole);
    }
    // Fixes the actual texts, since the loop alone would also pass if every piece size gave the
    // same wrong split.
    EXPECT_EQ(whole.contentDelta, "Intro \nAnswer: 42 <3");
    EXPECT_EQ(whole.reasoningDelta, "plan A\nplan B");
}

}  // namespace
