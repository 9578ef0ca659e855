// Answer prose as rich text: inline code, strong, emphasis and safe links are styled; block
// syntax, raw HTML, images and links to anything but http, https and mailto stay text.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "VexaLumoApp/Views/Message/LumoInlineMarkdown.hpp"

namespace {

// The first colour must come back as the background of code spans and the second as the colour of
// links, as code() and link() below spell out. The two differ so that a mix-up of the fields fails
// the tests.
const LumoInlineMarkdownStyle kStyle{"#111111", "#222222"};

// The fragment inside the wrapper that keeps blanks.
std::string render(std::string_view markdown) {
    // Output without the expected wrapper comes back marked "unwrapped: " instead of being cut
    // blindly, so the comparison in the calling test fails and its message shows the whole HTML.
    const std::string html = renderInlineMarkdown(markdown, kStyle);
    const std::string open = "<span style=\"white-space:pre-wrap\">";
    const std::string close = "</span>";
    if (!html.starts_with(open) || !html.ends_with(close)) return "unwrapped: " + html;
    return html.substr(open.size(), html.size() - open.size() - close.size());
}

// Takes text that is already escaped and escapes nothing itself, so a case has to write &lt; where
// the rendering should hold it.
std::string code(std::string_view escaped) {
    return "<code style=\"background-color:#111111\">" + std::string(escaped) + "</code>";
}
// Both parts go in as given: an address with a query must be passed with its ampersand already
// written as &amp;, as in the HttpsLink case.
std::string link(std::string_view href, std::string_view inner) {
    return "<a href=\"" + std::string(href) + "\" style=\"color:#222222\">" + std::string(inner) +
           "</a>";
}

// The name becomes part of the test's name through the generators below, so it must be unique
// within its suite and made of letters and digits. The wanted text is the fragment without the
// outer span, since render() removes that.
struct RenderCase {
    std::string name;
    std::string markdown;
    std::string want;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

class LumoInlineMarkdownRender : public testing::TestWithParam<RenderCase> {};

// The markdown is added to the failure message because PrintTo shows only the case's name.
TEST_P(LumoInlineMarkdownRender, GivesEscapedRichText) {
    EXPECT_EQ(render(GetParam().markdown), GetParam().want) << GetParam().markdown;
}

// Delimiters that pair up vanish, and those that don't stay as typed. A run of backticks is closed
// only by a run of the same length, so "``a ` b``" keeps its inner backtick, and "` `` `" loses
// one blank on each side and shows two backticks. A backslash disappears only before punctuation:
// "\*" gives a star, while "a\b" keeps its backslash.
INSTANTIATE_TEST_SUITE_P(
    Styling, LumoInlineMarkdownRender,
    testing::Values(
        RenderCase{"CodeAndBold", "`x` **b**", code("x") + " <b>b</b>"},
        RenderCase{"EmphasisWithEitherDelimiter", "*it* and _it_", "<i>it</i> and <i>it</i>"},
        RenderCase{"StrongInsideEmphasis", "***both***", "<i><b>both</b></i>"},
        RenderCase{"CodeInsideStrong", "**`c` x**", "<b>" + code("c") + " x</b>"},
        RenderCase{"UnderscoresInsideAWordStay", "snake_case_name", "snake_case_name"},
        RenderCase{"LoneStarsStay", "2 * 3 * 4", "2 * 3 * 4"},
        RenderCase{"UnclosedStrongStays", "**open", "**open"},
        RenderCase{"BackslashEscapesPunctuation", "\\*not\\* a\\b", "*not* a\\b"},
        RenderCase{"DoubleBacktickCodeHoldsABacktick", "``a ` b``", code("a ` b")},
        RenderCase{"OneBlankStrippedOnBothSides", "` `` `", code("``")},
        RenderCase{"UnclosedBacktickStays", "`open", "`open"},
        RenderCase{"CodeSpanIsNotParsedFurther", "`**x** <b>`", code("**x** &lt;b&gt;")}),
    [](const testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

// A "\r\n" pair counts as one break, so "a  b\r\n\r\nc" gives two <br/> and not four. The last
// case tries emphasis, code and a link across a blank line at once, and a line holding just a
// blank counts as blank too. Rendering paragraphs separately, as a later test does, depends on
// this rule.
INSTANTIATE_TEST_SUITE_P(
    LiteralText, LumoInlineMarkdownRender,
    testing::Values(
        RenderCase{"RawHTMLIsEscaped", "<img src=x>", "&lt;img src=x&gt;"},
        RenderCase{"ScriptIsEscaped", "<script>alert('x')</script>",
                   "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        RenderCase{"QuotesAndAmpersands", "\"q\" & 'a'", "&quot;q&quot; &amp; &#39;a&#39;"},
        RenderCase{"BlockSyntaxStaysAndLineBreaksStay", "# Heading\n- item\n> quote",
                   "# Heading<br/>- item<br/>&gt; quote"},
        RenderCase{"BlanksAndEmptyLinesStay", "a  b\r\n\r\nc", "a  b<br/><br/>c"},
        RenderCase{"BracketsWithoutALinkTailStay", "[not a link] (https://a.example)",
                   "[not a link] (https://a.example)"},
        RenderCase{"NoSpanCrossesABlankLine", "*a\n\nb* `c\n \nd` [e\n\nf](http://g.example)",
                   "*a<br/><br/>b* `c<br/> <br/>d` [e<br/><br/>f](http://g.example)"}),
    [](const testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

// Two outcomes must be kept apart. A link that parses but has a refused destination loses its
// syntax and leaves its text: "[js](javascript:alert(1))" shows "js". One that doesn't parse stays
// as typed, like the destination with 33 nested parentheses, one past the limit of 32. When links
// nest, the inner one wins and the outer brackets become text, whereas an image's description may
// contain a link.
INSTANTIATE_TEST_SUITE_P(
    Links, LumoInlineMarkdownRender,
    testing::Values(
        RenderCase{"HttpsLink", "[site](https://a.example/x?a=1&b=2)",
                   link("https://a.example/x?a=1&amp;b=2", "site")},
        RenderCase{"HttpLinkWithTitle", "[s](http://a.example \"T\")",
                   link("http://a.example", "s")},
        RenderCase{"MailtoLink", "[mail](mailto:me@a.example)",
                   link("mailto:me@a.example", "mail")},
        RenderCase{"AppSchemeIsText", "[open](vexalumo://ask?prompt=x)", "open"},
        RenderCase{"JavascriptIsText", "[js](javascript:alert(1))", "js"},
        RenderCase{"FileIsText", "[f](file:///etc/passwd)", "f"},
        RenderCase{"AppSchemeAutolinkIsText", "<vexalumo://ask>", "vexalumo://ask"},
        RenderCase{"WebAutolink", "<https://a.example>",
                   link("https://a.example", "https://a.example")},
        RenderCase{"MailAutolink", "<me@a.example>", link("mailto:me@a.example", "me@a.example")},
        RenderCase{"ImageLoadsNothingAndShowsItsDescription", "![alt](https://a.example/i.png)",
                   "alt"},
        RenderCase{"StyledLinkText", "[a **b**](https://x.example)",
                   link("https://x.example", "a <b>b</b>")},
        RenderCase{"EmphasisDoesNotCrossTheLinkEdge", "[*a](https://x.example)*",
                   link("https://x.example", "*a") + "*"},
        RenderCase{"NoLinkInsideALink", "[outer [inner](https://i.example)](https://o.example)",
                   "[outer " + link("https://i.example", "inner") + "](https://o.example)"},
        RenderCase{"NoAutolinkInsideALink", "[<http://a.example>](http://b.example)",
                   "[" + link("http://a.example", "http://a.example") + "](http://b.example)"},
        RenderCase{"AutolinkInsideAnImageDescription", "![<http://a.example>](http://b.example)",
                   link("http://a.example", "http://a.example")},
        RenderCase{"DestinationNestedPastThirtyTwoParenthesesIsText",
                   "[x](" + std::string(33, '(') + std::string(33, ')') + ")",
                   "[x](" + std::string(33, '(') + std::string(33, ')') + ")"},
        RenderCase{"DestinationWithABlankIsText", "[x](<https://a.example/a b>)", "x"}),
    [](const testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

// Random texts over an alphabet, the same ones at every run.
class RandomText {
public:
    // The alphabet must not be empty, because the highest index is its size minus one and zero
    // would wrap round. Both distributions include their upper bound. A character listed several
    // times is drawn that much more often.
    RandomText(std::string_view alphabet, int maxLength, unsigned seed)
        : alphabet_(alphabet),
          random_(seed),
          letter_(0, alphabet.size() - 1),
          length_(0, maxLength) {}

    // Draws the length first, then one letter at a time, so the result may be empty. Each call
    // advances the generator: an additional call changes the texts that follow.
    std::string next() {
        std::string text;
        for (int n = length_(random_); n > 0; --n) text += alphabet_[letter_(random_)];
        return text;
    }

private:
    // Just a view, so the caller's characters must outlive this object; the tests below pass
    // literals or constants.
    std::string_view alphabet_;
    std::mt19937 random_;
    std::uniform_int_distribution<std::size_t> letter_;
    std::uniform_int_distribution<int> length_;
};

struct ParagraphCase {
    std::string_view text;
    std::vector<std::string_view> want;
};

TEST(LumoInlineMarkdown, ProseSplitsIntoParagraphsAtBreaksAfterBlankLines) {
    // The one break that ends a run of blank lines is dropped and everything before it stays with
    // the earlier piece. "A\n\n\nB\n\nC" gives "A\n\n", "B\n" and "C", and putting one break
    // between the pieces restores the text. Blank lines at the end open no new paragraph, and
    // empty text is still one empty paragraph.
    const ParagraphCase cases[] = {
        {"", {""}},
        {"A\nB", {"A\nB"}},
        {"A\n\nB", {"A\n", "B"}},
        {"A\r\n\r\nB", {"A\r\n", "B"}},
        {"A\n\n\nB\n\nC", {"A\n\n", "B\n", "C"}},
        {"A\n \t\nB", {"A\n \t", "B"}},
        {"\n\nA", {"\n", "A"}},
        {"A\n\n", {"A\n\n"}},
        {"A\n\n  \n", {"A\n\n  \n"}},
    };
    for (const ParagraphCase& c : cases)
        EXPECT_EQ(splitProseParagraphs(c.text), c.want) << testing::PrintToString(c.text);
}

// A growing answer stacks its paragraphs' renderings: they must show what the whole shows.
TEST(LumoInlineMarkdown, ParagraphsRenderedAloneJoinToTheWhole) {
    // Three line feeds in the alphabet make blank lines frequent, and the carriage return adds
    // paired and lone forms of a break.
    RandomText texts("*_`[]()<> a\n\n\n\r:/h", 60, 20261218);
    for (int round = 0; round < 3000; ++round) {
        const std::string input = texts.next();
        std::string joined;
        bool first = true;
        // The pieces are views of the input, which therefore has to stay a named string for the
        // whole loop.
        for (const std::string_view paragraph : splitProseParagraphs(input)) {
            // The <br/> stands for the break that the split removed between two pieces.
            joined += (first ? "" : "<br/>") + render(paragraph);
            first = false;
        }
        // A fatal check, so the first text that differs ends the test instead of being followed by
        // thousands of messages.
        ASSERT_EQ(joined, render(input)) << testing::PrintToString(input);
    }
}

TEST(LumoInlineMarkdown, InvalidUTF8IsRepairedNotPassedOn) {
    // The literal is split because a hex escape takes in every hex digit after it: "\xFFb" would
    // be read as one number. The three wanted bytes are U+FFFD, the replacement character, in
    // UTF-8.
    EXPECT_EQ(render("a\xFF"
                     "b"),
              "a\xEF\xBF\xBD"
              "b");
}

// Whatever the model writes, the only markup that comes out is ours.
TEST(LumoInlineMarkdown, ArbitraryInputYieldsOnlyTheRenderersOwnTags) {
    constexpr std::string_view kAlphabet = "*_`[]()<>!\\\" 'ah:/@.\n";
    // These are prefixes, cut off where a tag's variable part begins. The two link entries reach
    // into the address, so a link with another scheme is not recognised, while "http" covers https
    // as well.
    constexpr std::array<std::string_view, 12> kAllowed = {"<b>",
                                                           "</b>",
                                                           "<i>",
                                                           "</i>",
                                                           "<code style=\"",
                                                           "</code>",
                                                           "<a href=\"http",
                                                           "<a href=\"mailto:",
                                                           "</a>",
                                                           "<br/>",
                                                           "<span style=\"",
                                                           "</span>"};
    RandomText texts(kAlphabet, 40, 20261217);
    for (int round = 0; round < 3000; ++round) {
        std::string input = texts.next();
        // Odd rounds end in an autolink and even ones in a mailto link, so that real tags turn up
        // often and the random text before them gets a chance to disturb them.
        input += round % 2 ? "<https://h.example>" : "[a](mailto:a@h)";
        const std::string html = renderInlineMarkdown(input, kStyle);
        // Looks at every "<" in the output. One that came from the input must have been written as
        // &lt;, so each that is found here has to start an allowed tag.
        for (std::size_t at = html.find('<'); at != std::string::npos;
             at = html.find('<', at + 1)) {
            const std::string_view rest = std::string_view(html).substr(at);
            bool known = false;
            for (const std::string_view tag : kAllowed) known = known || rest.starts_with(tag);
            ASSERT_TRUE(known) << "input: " << input << "\nhtml: " << html;
        }
    }
}

// What a screen reader reads of a paragraph is the text the view shows, without the symbols
// that only style it.
TEST(LumoInlineMarkdown, PlainTextIsTheShownTextWithoutMarkup) {
    // Line breaks of all three kinds come out as "\n", except inside a code span, where the break
    // becomes a blank: "`a\nb`" reads "a b". A refused link and an image leave just their text.
    const struct {
        std::string_view markdown;
        std::string_view want;
    } cases[] = {
        {"The sky is **sky blue**.", "The sky is sky blue."},
        {"Run `make test` and *wait*.", "Run make test and wait."},
        {"``a ` b`` and ***both***", "a ` b and both"},
        {"See [the docs](https://a.example \"T\") or <me@a.example>.",
         "See the docs or me@a.example."},
        {"[open](vexalumo://ask) ![alt](https://a.example/i.png)", "open alt"},
        {"\\*not\\* 2 * 3 snake_case_name **open", "*not* 2 * 3 snake_case_name **open"},
        {"<b>raw</b> & \"q\"", "<b>raw</b> & \"q\""},
        {"# Heading\r\n- item\rend", "# Heading\n- item\nend"},
        {"`a\nb` first\n\nsecond", "a b first\n\nsecond"},
        {"a\xFF", "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inlineMarkdownPlainText(c.markdown), c.want)
            << testing::PrintToString(c.markdown);
    }
}

// The rich text with its tags dropped and its entities and breaks read back.
std::string shownText(std::string_view html) {
    // Expects the renderer's well-formed output: every tag closed by ">", none of its attribute
    // values holding a raw ">", and every "&" starting an entity that ends in ";".
    std::string text;
    for (std::size_t at = 0; at < html.size();) {
        // Has to come before the general tag branch, which would drop the break without a trace.
        if (html.substr(at).starts_with("<br/>")) {
            text += '\n';
            at += 5;
        } else if (html[at] == '<') {
            at = html.find('>', at) + 1;
        } else if (html[at] == '&') {
            const std::size_t end = html.find(';', at);
            const std::string_view entity = html.substr(at, end + 1 - at);
            // An entity other than the four named ones is read as an apostrophe, which the
            // renderer writes as &#39;.
            text += entity == "&lt;"     ? "<"
                    : entity == "&gt;"   ? ">"
                    : entity == "&amp;"  ? "&"
                    : entity == "&quot;" ? "\""
                                         : "'";
            at = end + 1;
        } else {
            text += html[at++];
        }
    }
    return text;
}

TEST(LumoInlineMarkdown, PlainTextReadsWhatTheRichTextShows) {
    RandomText texts("*_`[]()<>!\\\"& 'ah:/@.\n\n\r", 60, 20270105);
    for (int round = 0; round < 3000; ++round) {
        std::string input = texts.next();
        // One round in three gets a link at its end: rounds 0, 6 and 12 the mailto link with
        // emphasis in its text, rounds 3, 9 and 15 the autolink. The others stay purely random.
        if (round % 3 == 0) input += round % 2 ? "<https://h.example>" : "[a *b*](mailto:a@h)";
        ASSERT_EQ(inlineMarkdownPlainText(input), shownText(renderInlineMarkdown(input, kStyle)))
            << testing::PrintToString(input);
    }
}

}  // namespace
