// An answer's text cut at fenced code lines into prose and code, in text order. The message row
// splits its content again on every change, so a streamed answer turns into code as soon as an
// opening fence arrives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct LumoMessageSegment {
    enum class Kind { prose, code };

    Kind kind = Kind::prose;
    // The opening fence's info string; empty for prose and bare fences.
    std::string language;
    std::string text;

    bool operator==(const LumoMessageSegment&) const = default;
};

// Fences toggle strictly in pairs (a closing fence's info string is ignored) and must begin
// their line after blanks and tabs only; an unclosed fence makes the rest of the text code.
// Prose keeps its lines as written; prose of only white space is left out.
std::vector<LumoMessageSegment> parseSegments(std::string_view text);

// What a code card's header shows: the language, or "code" for a bare fence.
std::string codeLanguageLabel(std::string_view language);
