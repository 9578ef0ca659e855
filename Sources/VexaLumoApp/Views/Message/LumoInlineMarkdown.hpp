// Our inline-Markdown renderer for answer prose: code spans, strong and emphasis, links and
// autolinks become rich text for a read-only, selectable text view; everything else (block
// syntax, raw HTML, images) stays literal text, escaped. Line breaks and runs of blanks stay as
// written.
#pragma once

#include <string>
#include <string_view>

struct LumoInlineMarkdownStyle {
    // CSS colours, e.g. "#2b2640".
    std::string codeBackground;
    std::string linkColor;
};

// An HTML fragment that loads nothing: no image, no style sheet, no remote address. Only http,
// https and mailto links become anchors; any other link shows its text alone.
std::string renderInlineMarkdown(std::string_view markdown, const LumoInlineMarkdownStyle& style);
