// File text through the retrieval chunkers: the first bytes pick the chunk size and overlap, the
// rest is the file as indexing reads it. Neither chunker may crash. The line chunker's chunks are
// labelled with line ranges inside the text, each holding exactly the text of its lines, trimmed;
// a window of several lines fits the chunk size; windows move forward; and every line with a
// token lies in some chunk. The paragraph splitter's pieces are trimmed, within the size, taken
// from the text, and run from its first visible character to its last.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoTextChunker.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

namespace {

// The text's lines, each newline character (LF, VT, FF, CR, NEL, LS, PS) ending one on its own.
std::vector<std::string_view> linesOf(std::string_view text) {
    constexpr std::string_view kMultiByteNewlines[] = {"\u0085", "\u2028", "\u2029"};
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = (text[at] >= '\n' && text[at] <= '\r') ? 1 : 0;
        for (const std::string_view newline : kMultiByteNewlines) {
            if (text.substr(at).starts_with(newline)) length = newline.size();
        }
        if (length == 0) {
            ++at;
            continue;
        }
        lines.push_back(text.substr(start, at - start));
        at += length;
        start = at;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// "L<first>-L<last>" as numbers; {0, 0} for anything else.
std::pair<std::size_t, std::size_t> lineRange(std::string_view label) {
    std::size_t first = 0, last = 0;
    if (!label.starts_with("L")) return {};
    const char* end = label.data() + label.size();
    const auto [dash, error] = std::from_chars(label.data() + 1, end, first);
    if (error != std::errc() || std::string_view(dash, end - dash).substr(0, 2) != "-L") return {};
    const auto [tail, lastError] = std::from_chars(dash + 2, end, last);
    if (lastError != std::errc() || tail != end) return {};
    return {first, last};
}

void checkLineChunks(std::string_view text, int chunkChars, int chunkOverlap, std::size_t size) {
    const auto chunks = lumo_text_chunker::chunkTextByLines(text, {"C", "D", "/f.md", "f.md"},
                                                            chunkChars, chunkOverlap);
    const std::vector<std::string_view> lines = linesOf(text);
    const auto limit = static_cast<std::size_t>(lumo_text_chunker::effectiveChunkChars(chunkChars));
    std::vector<bool> covered(lines.size() + 1, false);
    std::size_t previousFirst = 0;
    for (const LumoRAGChunk& chunk : chunks) {
        const auto [first, last] = lineRange(chunk.lineOrPage);
        vexa_fuzz::require(first >= 1 && first <= last && last <= lines.size(),
                           "a chunk's lines are outside the text", size);
        vexa_fuzz::require(first > previousFirst, "a window did not move forward", size);
        previousFirst = first;
        std::string joined;
        std::size_t characters = 0;
        for (std::size_t line = first; line <= last; ++line) {
            if (line > first) joined += '\n';
            joined += lines[line - 1];
            characters += vexa_unicode::graphemeCount(lines[line - 1]) + 1;
            covered[line] = true;
        }
        vexa_fuzz::require(chunk.content == vexa_unicode::trimmed(joined),
                           "a chunk is not the text of its lines", size);
        vexa_fuzz::require(first == last || characters <= limit,
                           "a window of several lines is over the chunk size", size);
        std::int64_t counted = 0;
        for (const auto& [term, count] : chunk.termFrequencies) counted += count;
        vexa_fuzz::require(chunk.tokenCount >= 1 && counted == chunk.tokenCount,
                           "a chunk's token count is not its terms'", size);
    }
    for (std::size_t line = 1; line <= lines.size(); ++line) {
        if (covered[line]) continue;
        vexa_fuzz::require(lumo_text::countTerms(lines[line - 1]).tokenCount == 0,
                           "a line with a token is in no chunk", size);
    }
}

void checkParagraphPieces(std::string_view text, int maxChars, int overlap, std::size_t size) {
    const auto pieces = lumo_text_chunker::splitTextParagraphAware(text, maxChars, overlap);
    const std::size_t count = vexa_unicode::graphemeCount(text);
    const auto most = static_cast<std::size_t>(std::max(maxChars, 1));
    if (count <= most) {
        vexa_fuzz::require(pieces.size() == 1 && pieces[0] == text, "a short text is not one piece",
                           size);
        return;
    }
    const std::string_view visible = vexa_unicode::trimmed(text);
    if (visible.empty()) {
        vexa_fuzz::require(pieces.empty(), "a piece of white space", size);
        return;
    }
    vexa_fuzz::require(
        !pieces.empty() && visible.starts_with(pieces.front()) && visible.ends_with(pieces.back()),
        "the pieces do not run from the first character to the last", size);
    for (const std::string& piece : pieces) {
        vexa_fuzz::require(!piece.empty() && vexa_unicode::trimmed(piece) == piece,
                           "a piece is empty or untrimmed", size);
        vexa_fuzz::require(vexa_unicode::graphemeCount(piece) <= most, "a piece is too long", size);
        vexa_fuzz::require(text.find(piece) != std::string_view::npos,
                           "a piece is not from the text", size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // Chunk sizes around the smallest, overlaps from below zero to past half the size.
    const int chunkChars = 200 + data[0] * 2;
    const int chunkOverlap = data[1] * 2 - 40;
    const int maxChars = data[2] % 64;
    const int carry = data[3] % 48 - 4;
    const std::string text =
        lumo_text::decodeUTF8OrLatin1(std::string(vexa_fuzz::asText(data + 4, size - 4)));
    checkLineChunks(text, chunkChars, chunkOverlap, size);
    checkParagraphPieces(text, maxChars, carry, size);
    return 0;
}
