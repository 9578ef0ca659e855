// Our inline-Markdown renderer for answer prose: code spans, strong and emphasis, links and
// autolinks become rich text for a read-only, selectable text view; everything else (block
// syntax, raw HTML, images) stays literal text, escaped. Line breaks and runs of blanks stay as
// written. Time is linear in the text's length, whatever the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct LumoInlineMarkdownStyle {
    // CSS colours, e.g. "#2b2640".
    std::string codeBackground;
    std::string linkColor;
};

// An HTML fragment that loads nothing: no image, no style sheet, no remote address. Only http,
// https and mailto links become anchors; any other link shows its text alone, and a link
// never holds another (the inner one wins, the outer brackets stay text).
std::string renderInlineMarkdown(std::string_view markdown, const LumoInlineMarkdownStyle& style);

// The text renderInlineMarkdown shows, without its markup: code spans, emphasis and links as
// their text, escapes resolved, line breaks as line feeds. What assistive technology reads of
// answer prose, so that "**sky blue**" is read as "sky blue".
std::string inlineMarkdownPlainText(std::string_view markdown);

// The prose's paragraphs: it breaks at each line break that ends a blank line and comes before
// a line with text, and that break is left out. No span crosses a paragraph, so rendering the
// paragraphs one by one and stacking them shows what rendering the whole does (the whole joins
// them with one line break): a growing answer renders and lays out only its last paragraph.
std::vector<std::string_view> splitProseParagraphs(std::string_view markdown);
