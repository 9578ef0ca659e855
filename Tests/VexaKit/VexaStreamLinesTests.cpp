/*
 * Checks a splitter that turns body pieces of arbitrary size into lines, chiefly that a carriage
 * return and line feed cut apart by a piece boundary still count as one line end.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Cloud/VexaStreamLines.hpp"

namespace {

// Every line the pieces make, then the rest at the end of the body.
std::vector<std::string> linesOf(const std::vector<std::string_view>& pieces) {
    VexaStreamLines lines;
    std::vector<std::string> taken;
    for (const auto piece : pieces) {
        lines.append(piece);
        while (auto line = lines.nextLine()) taken.push_back(std::move(*line));
    }
    if (auto rest = lines.rest()) taken.push_back(std::move(*rest));
    return taken;
}

}  // namespace

TEST(VexaStreamLines, LinesEndAtLineFeedsCarriageReturnsOrBothWhereverThePiecesAreCut) {
    struct Case {
        std::vector<std::string_view> pieces;
        std::vector<std::string> want;
    };
    // In the third case the first \r ends "a", the second ends an empty line, and the \n belongs
    // to that second \r, leaving "b" as the rest.
    const Case kCases[] = {
        {{"a\nb\rc\r\nd"}, {"a", "b", "c", "d"}},
        {{"a\r", "\nb"}, {"a", "b"}},
        {{"a\r", "\r", "\n", "b"}, {"a", "", "b"}},
        {{"a", "\r"}, {"a"}},
        {{"a\r\n\r\n"}, {"a", ""}},
        {{"\n"}, {""}},
        {{"", "ab", "", "c"}, {"abc"}},
        {{}, {}},
    };
    for (const Case& item : kCases) {
        EXPECT_EQ(linesOf(item.pieces), item.want) << ::testing::PrintToString(item.pieces);
    }
}

TEST(VexaStreamLines, BytesTakenAfterALineSkipOnlyTheLineFeedOfItsCarriageReturn) {
    VexaStreamLines lines;
    lines.append("head\r");
    EXPECT_EQ(lines.nextLine(), "head");
    // The first \n completes the earlier \r and is dropped, so take(3) starts at the second.
    lines.append("\n\nbody");
    EXPECT_EQ(lines.take(3), "\nbo");
    EXPECT_EQ(lines.unread(), "dy");
    EXPECT_EQ(lines.take(10), "dy");
    EXPECT_EQ(lines.rest(), std::nullopt);
}
