/*
 * Feeds text to ReasoningStreamParser in pieces and checks how it is split into visible content
 * and the reasoning inside think tags. A tag may be cut anywhere between two pieces, so consume
 * holds back a tail that could still become a tag, and flush, called once at the end, releases
 * what is left. The first table checks each call's release one by one. The later tests add the
 * releases up and require the same totals however the text was cut.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/Inference/ReasoningStreamParser.hpp"

// Both fields as text, for failure messages.
static void PrintTo(const ReasoningStreamDelta& delta, std::ostream* out) {
    *out << "content " << testing::PrintToString(delta.contentDelta) << ", reasoning "
         << testing::PrintToString(delta.reasoningDelta);
}

namespace {

// releases has one entry more than pieces, since the flush adds its own even when it has nothing
// to give.
struct SplitCase {
    std::string_view name;
    std::vector<std::string_view> pieces;
    // Each call's release, the flush last.
    std::vector<ReasoningStreamDelta> releases;
};

// In each delta the content comes first and the reasoning second. For "<th" then "ink>deep", the
// first call releases nothing because "<th" may be a tag, the second finds the tag complete and
// releases "deep" as reasoning, and the flush is empty. A held tail goes to the side the parser is
// on: "<thi" is flushed as content, but "</thi" inside an open block as reasoning.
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
        ReasoningStreamParser parser;
        std::vector<ReasoningStreamDelta> releases;
        for (const auto piece : item.pieces) releases.push_back(parser.consume(piece));
        releases.push_back(parser.flush());
        // Compares call by call, so text that is right in total but released too early or too late
        // fails as well.
        EXPECT_EQ(releases, item.releases);
    }
}

TEST(ReasoningStreamParser, TracksWhetherItIsInsideAThinkBlock) {
    ReasoningStreamParser parser;
    EXPECT_FALSE(parser.isInsideThinkBlock());
    // An empty piece is allowed and changes nothing.
    EXPECT_TRUE(parser.consume("").isEmpty());
    parser.consume("<think>");
    EXPECT_TRUE(parser.isInsideThinkBlock());
    parser.consume("</think>");
    EXPECT_FALSE(parser.isInsideThinkBlock());
    // A flush does not close an open block.
    parser.consume("<think>x");
    // The state outlives the flush, so the block opened just above is still open afterwards.
    parser.flush();
    EXPECT_TRUE(parser.isInsideThinkBlock());
}

TEST(ReasoningStreamParser, SameSplitWhateverThePieceBoundaries) {
    // The line feed after the closing tag is kept here because "Intro " has already made content
    // visible; with no content before it, it would be dropped. The "<3" at the end looks like the
    // start of a tag for one character and must still come out as content.
    const std::string text = "Intro <think>plan A\nplan B</think>\nAnswer: 42 <3";
    ReasoningStreamDelta whole;
    {
        ReasoningStreamParser parser;
        const auto first = parser.consume(text);
        const auto last = parser.flush();
        whole = {first.contentDelta + last.contentDelta,
                 first.reasoningDelta + last.reasoningDelta};
    }
    // The longest tag, "</think>", has eight characters, so these sizes run from cutting every tag
    // to pieces up to a piece that can hold a whole tag with room to spare.
    for (std::size_t size = 1; size <= 9; ++size) {
        SCOPED_TRACE(size);
        ReasoningStreamParser parser;
        ReasoningStreamDelta gathered;
        for (std::size_t at = 0; at < text.size(); at += size) {
            // substr stops at the end of the text, so the last piece may be shorter: at size 5 the
            // 48 characters end in a piece of 3.
            const auto delta = parser.consume(std::string_view(text).substr(at, size));
            gathered.contentDelta += delta.contentDelta;
            gathered.reasoningDelta += delta.reasoningDelta;
        }
        const auto tail = parser.flush();
        gathered.contentDelta += tail.contentDelta;
        gathered.reasoningDelta += tail.reasoningDelta;
        EXPECT_EQ(gathered, whole);
    }
    // Fixed texts as well, since the loop alone would pass if the parser were wrong in the same
    // way for each size.
    EXPECT_EQ(whole.contentDelta, "Intro \nAnswer: 42 <3");
    EXPECT_EQ(whole.reasoningDelta, "plan A\nplan B");
}

// Everything the parser releases for `pieces`, the flush included.
ReasoningStreamDelta releasedFor(const std::vector<std::string_view>& pieces) {
    ReasoningStreamParser parser;
    ReasoningStreamDelta gathered;
    const auto add = [&](const ReasoningStreamDelta& delta) {
        gathered.contentDelta += delta.contentDelta;
        gathered.reasoningDelta += delta.reasoningDelta;
    };
    for (const auto piece : pieces) add(parser.consume(piece));
    add(parser.flush());
    return gathered;
}

TEST(ReasoningStreamParser, EveryTwoAndThreeWaySplitReleasesWhatTheWholeDoes) {
    struct WholeCase {
        std::string_view text;
        ReasoningStreamDelta released;
    };
    // Before visible content, a lone "\r" or "\n" is dropped but a "\r\n" pair counts as one
    // character and stays: "\n\r\nHi" gives "\r\nHi". With no visible text after it even the pair
    // is not released, so "\n\r\n" gives nothing. Cuts may fall between the "\r" and the "\n", and
    // the parser must still see one pair.
    const WholeCase cases[] = {
        {"\r\nHello", {"\r\nHello", ""}},
        {"\n\r\nHi", {"\r\nHi", ""}},
        {"\r\r\nx", {"\r\nx", ""}},
        {"\r\n\n\r\r\ny", {"\r\n\n\r\r\ny", ""}},
        {"\n\r", {"", ""}},
        {"\n\r\n", {"", ""}},
        {"\r<think>a</think>\nb", {"b", "a"}},
        {"\r\n<think>a\r</think>\r\nb", {"\r\n\r\nb", "a\r"}},
        {"<think>\r\n</think>\r", {"", "\r\n"}},
        {"a\r\nb<THINK>c\r</think>\r", {"a\r\nb\r", "c\r"}},
        {"\r\nplain<th", {"\r\nplain<th", ""}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(item.text)));
        const std::string_view text = item.text;
        EXPECT_EQ(releasedFor({text}), item.released);
        // Both cuts start past the previous one, so no piece is empty. The seven characters of
        // "\r\nHello" give 6 two-way and 15 three-way splits.
        for (std::size_t first = 1; first < text.size(); ++first) {
            ASSERT_EQ(releasedFor({text.substr(0, first), text.substr(first)}), item.released)
                << "cut at " << first;
            for (std::size_t second = first + 1; second < text.size(); ++second) {
                ASSERT_EQ(releasedFor({text.substr(0, first), text.substr(first, second - first),
                                       text.substr(second)}),
                          item.released)
                    << "cut at " << first << " and " << second;
            }
        }
    }
}

TEST(ReasoningStreamParser, OnePiecePackedWithTagsSplitsLikeTheSameTextInSmallPieces) {
    std::string packed;
    std::string content;
    std::string reasoning;
    // Makes one text of over half a million characters with 40000 tags, the closing ones in
    // capitals. The number in each step makes a lost or swapped block show in the comparison.
    for (int i = 0; i < 20000; ++i) {
        const std::string step = std::to_string(i);
        packed += "<think>r" + step + "</THINK>c" + step;
        reasoning += "r" + step;
        content += "c" + step;
    }
    const ReasoningStreamDelta expected{content, reasoning};
    EXPECT_EQ(releasedFor({packed}), expected);
    std::vector<std::string_view> pieces;
    // Tags of seven and eight characters cannot fit in a piece of five, so each one is cut: the
    // text starts "<thin", "k>r0<", "/THIN". The pieces are views into packed, which must stay
    // unchanged until they have been parsed.
    for (std::size_t at = 0; at < packed.size(); at += 5) {
        pieces.push_back(std::string_view(packed).substr(at, 5));
    }
    EXPECT_EQ(releasedFor(pieces), expected);
}

}  // namespace
