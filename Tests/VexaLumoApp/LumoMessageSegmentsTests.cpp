// Cutting an answer into prose and fenced code: fences pair strictly, begin their line, and an
// unclosed one makes the rest code; prose keeps its lines as written.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "VexaLumoApp/Views/Message/LumoMessageSegments.hpp"

namespace {

using Kind = LumoMessageSegment::Kind;

// Each case pairs an input text with the exact segment list that parseSegments must return, and
// one parameterized test compares the two in order. The prose and code helpers build the expected
// segments, prose with an empty language. When a comparison fails, describe turns the result into
// text, while PrintTo and the name generator keep the test listing short. A separate test passes a
// parsed language on to codeLanguageLabel.
LumoMessageSegment prose(std::string text) { return {Kind::prose, {}, std::move(text)}; }
LumoMessageSegment code(std::string language, std::string text) {
    return {Kind::code, std::move(language), std::move(text)};
}

// Joins the segments into one string for the failure message, so code("bash", "echo 1") reads as
// code[bash](echo 1). Nothing is escaped: line feeds inside a text print as they are.
std::string describe(const std::vector<LumoMessageSegment>& segments) {
    std::string out;
    for (const auto& s : segments) {
        out += s.kind == Kind::code ? "code[" + s.language + "](" : "prose(";
        out += s.text + ") ";
    }
    return out;
}

// One input and the segments it must give. The name becomes part of the test's own name, so it has
// to be unique and made of letters and digits.
struct SplitCase {
    std::string name;
    std::string text;
    std::vector<LumoMessageSegment> want;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class LumoMessageSegmentsSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(LumoMessageSegmentsSplit, GivesTheSegmentsInTextOrder) {
    const auto got = parseSegments(GetParam().text);
    EXPECT_EQ(got, GetParam().want) << describe(got);
}

// The line feed between a fence and its neighbour belongs to neither segment. In SevenLines the
// prose lines "Hello" and "" join to "Hello\n", the code is "echo 1" without a closing line feed,
// and the lines "" and "Bye" join to "\nBye".
INSTANTIATE_TEST_SUITE_P(
    Cases, LumoMessageSegmentsSplit,
    testing::Values(
        // Empty lines next to a fence stay with their prose.
        SplitCase{"SevenLines",
                  "Hello\n\n```bash\necho 1\n```\n\nBye",
                  {prose("Hello\n"), code("bash", "echo 1"), prose("\nBye")}},
        SplitCase{"TwoBareFences", "```\n```", {code("", "")}},
        SplitCase{"UnclosedFenceRunsToTheEnd",
                  "Run this:\n```sql\nSELECT 1;",
                  {prose("Run this:"), code("sql", "SELECT 1;")}},
        SplitCase{"IndentedFenceWithBlanksAroundItsInfoString",
                  "   ```  js  \nlet a = 1;\n```",
                  {code("js", "let a = 1;")}},
        SplitCase{"TabAndNoBreakSpaceBeforeFences",
                  "\t```c\nint x;\n\xC2\xA0```\nafter",
                  {code("c", "int x;"), prose("after")}},
        // A CRLF text: the bare fence's "\r" is no language, code lines keep theirs.
        SplitCase{"CarriageReturnAfterBareFence",
                  "```\r\nx = 1\r\n```\r\ndone\r",
                  {code("", "x = 1\r"), prose("done\r")}},
        SplitCase{"CarriageReturnAfterInfoString", "```py\r\npass\r\n```", {code("py", "pass\r")}},
        SplitCase{"FenceWithInfoStringClosesAnOpenBlock",
                  "```\na\n```js\nb",
                  {code("", "a"), prose("b")}},
        SplitCase{"BackticksInsideAProseLineStayProse",
                  "use ``` here and `x`",
                  {prose("use ``` here and `x`")}},
        SplitCase{"FourBackticksAreAFenceWithTheSurplusInTheLanguage",
                  "````py\nx\n````",
                  {code("`py", "x")}},
        SplitCase{"CodeKeepsBlankLinesAndIndentation",
                  "```\n  a\n\n    b\n```",
                  {code("", "  a\n\n    b")}},
        SplitCase{
            "ProseKeepsTrailingBlanksAndHashes", "# Title  \n- item", {prose("# Title  \n- item")}},
        SplitCase{"EmptyText", "", {}}, SplitCase{"OnlyBlanksAndLineFeeds", "  \n\n \t\n", {}},
        SplitCase{"BlankProseBetweenBlocksIsDropped",
                  "```a\n1\n```\n   \n```b\n2\n```",
                  {code("a", "1"), code("b", "2")}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(LumoMessageSegments, BareFenceIsLabelledCode) {
    EXPECT_EQ(codeLanguageLabel(""), "code");
    EXPECT_EQ(codeLanguageLabel("bash"), "bash");
    // The CRLF leaves a "\r" after the opening backticks. Were it taken for a language, the label
    // would be that character instead of the "code" fallback.
    const auto segments = parseSegments("```\r\nls\n```");
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(codeLanguageLabel(segments[0].language), "code");
}

}  // namespace
