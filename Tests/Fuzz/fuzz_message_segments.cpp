// An answer's text through the splitter into prose and code: it must never crash, and the
// segments put together must give the input back. Read line by line, the input is the segments'
// text in order, each code segment right after a fence line whose info string is its language,
// with nothing else between them but fence lines and prose of only white space. No segment holds
// a fence line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoApp/Views/Message/LumoMessageSegments.hpp"

namespace {

constexpr std::size_t kEnd = std::string_view::npos;

// Where the line after the one starting at `at` starts; kEnd after the last line.
std::size_t nextLineStart(std::string_view text, std::size_t at) {
    const std::size_t end = text.find('\n', at);
    return end == kEnd ? kEnd : end + 1;
}

std::string_view lineAt(std::string_view text, std::size_t at) {
    const std::size_t end = text.find('\n', at);
    return text.substr(at, end == kEnd ? kEnd : end - at);
}

bool isFenceLine(std::string_view line) {
    return vexa_unicode::trimmedLineWhitespace(line).starts_with("```");
}

bool holdsFenceLine(std::string_view text) {
    for (std::size_t at = 0; at != kEnd; at = nextLineStart(text, at)) {
        if (isFenceLine(lineAt(text, at))) return true;
    }
    return false;
}

// Whether `piece` stands at `at` as whole lines; if so, `at` moves past them. The empty piece
// is no line at all.
bool takeLines(std::string_view text, std::size_t& at, std::string_view piece) {
    if (piece.empty()) return true;
    if (at == kEnd || !text.substr(at).starts_with(piece)) return false;
    const std::size_t end = at + piece.size();
    if (end == text.size()) {
        at = kEnd;
        return true;
    }
    if (text[end] != '\n') return false;
    at = end + 1;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vexa_fuzz::asText(data, size);
    const std::vector<LumoMessageSegment> segments = parseSegments(input);

    std::size_t at = 0;
    // Passes the lines of prose left out for holding only white space, up to the next fence
    // line or the end.
    const auto skipBlankProse = [&] {
        while (at != kEnd && !isFenceLine(lineAt(input, at))) {
            vexa_fuzz::require(vexa_unicode::trimmed(lineAt(input, at)).empty(),
                               "a line of the input is in no segment", size);
            at = nextLineStart(input, at);
        }
    };
    for (const LumoMessageSegment& segment : segments) {
        vexa_fuzz::require(!holdsFenceLine(segment.text), "a segment holds a fence line", size);
        if (segment.kind == LumoMessageSegment::Kind::prose) {
            vexa_fuzz::require(segment.language.empty(), "prose with a language", size);
            vexa_fuzz::require(!vexa_unicode::trimmed(segment.text).empty(),
                               "prose of only white space", size);
            vexa_fuzz::require(takeLines(input, at, segment.text),
                               "a prose segment is not the input's next lines", size);
            continue;
        }
        skipBlankProse();
        vexa_fuzz::require(at != kEnd, "a code segment has no opening fence", size);
        const std::string_view info =
            vexa_unicode::trimmedLineWhitespace(lineAt(input, at)).substr(3);
        vexa_fuzz::require(segment.language == vexa_unicode::trimmed(info),
                           "a code segment's language is not its fence's info string", size);
        at = nextLineStart(input, at);
        // Empty code text is no line or one empty line.
        if (segment.text.empty() && at != kEnd && lineAt(input, at).empty()) {
            at = nextLineStart(input, at);
        }
        vexa_fuzz::require(takeLines(input, at, segment.text),
                           "a code segment is not the lines after its fence", size);
        if (at != kEnd) {
            vexa_fuzz::require(isFenceLine(lineAt(input, at)),
                               "a code segment ends before its closing fence", size);
            at = nextLineStart(input, at);
        }
    }
    skipBlankProse();
    vexa_fuzz::require(at == kEnd, "a code block of the input is in no segment", size);
    return 0;
}
