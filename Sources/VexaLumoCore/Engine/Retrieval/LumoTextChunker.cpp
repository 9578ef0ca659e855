#include "VexaLumoCore/Engine/Retrieval/LumoTextChunker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>

#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoPDFTextModule.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoPDFTextProcess.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

namespace lumo_text_chunker {

namespace {

constexpr std::string_view kHeadingPrefixes[] = {"# ", "## ", "### ", "// MARK:"};

std::optional<LumoRAGChunk> makeChunk(std::string_view content, const ChunkOrigin& origin,
                                      std::string location) {
    lumo_text::TermCountsOfText terms = lumo_text::countTerms(content);
    if (terms.tokenCount == 0) return std::nullopt;
    return LumoRAGChunk{vexa_json::makeUUID(), origin.collectionID,     origin.documentID,
                        origin.filePath,       origin.fileName,         std::move(location),
                        std::string(content),  std::move(terms.counts), terms.tokenCount};
}

// The first byte at or after `at` that may begin a newline character: a byte below 0x0E, or the
// lead byte of U+0085 (0xC2) or of U+2028 and U+2029 (0xE2). Eight bytes are looked at together:
// of the flags the arithmetic raises, the lowest is always a true one. Within the last seven
// bytes it gives `at` itself. The words it looked at are added to `seen`.
std::size_t nextNewlineCandidate(std::string_view text, std::size_t at, std::uint64_t& seen) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        seen |= word;
        const std::uint64_t controls = (word - kOnes * 0x0E) & ~word & kHigh;
        const std::uint64_t lead = (word | kOnes * 0x20) ^ (kOnes * 0xE2);  // 0xC2 or 0xE2
        const std::uint64_t leads = (lead - kOnes) & ~lead & kHigh;
        if ((controls | leads) != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(controls | leads) / 8);
        }
    }
    return at;
}

// A line with its count of characters.
struct Line {
    std::string_view text;
    std::size_t characters;
};

// Splits at every newline character on its own: LF, VT, FF, CR, U+0085, U+2028 and U+2029. Each
// byte is looked at as it is split, so a line seen to be ASCII is counted by its size: no CR is
// left within a line to join the LF after it.
std::vector<Line> splitLines(std::string_view text) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::vector<Line> lines;
    std::size_t lineStart = 0;
    std::size_t at = 0;
    // The bytes looked at since the line began: more than the line's at times, never fewer.
    std::uint64_t seen = 0;
    const auto addLine = [&](std::size_t end) {
        const std::string_view line = text.substr(lineStart, end - lineStart);
        lines.push_back(
            {line, (seen & kHigh) == 0 ? line.size() : vexa_unicode::graphemeCount(line)});
        seen = 0;
    };
    while (at < text.size()) {
        at = nextNewlineCandidate(text, at, seen);
        if (at == text.size()) break;
        const auto byte = static_cast<unsigned char>(text[at]);
        seen |= byte;
        std::size_t separatorLength = 0;
        if (byte >= 0x0A && byte <= 0x0D) {
            separatorLength = 1;
        } else if (byte == 0xC2 && at + 1 < text.size() &&
                   static_cast<unsigned char>(text[at + 1]) == 0x85) {
            separatorLength = 2;
        } else if (byte == 0xE2 && at + 2 < text.size() &&
                   static_cast<unsigned char>(text[at + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[at + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[at + 2]) == 0xA9)) {
            separatorLength = 3;
        }
        if (separatorLength == 0) {
            ++at;
            continue;
        }
        addLine(at);
        at += separatorLength;
        lineStart = at;
    }
    addLine(text.size());
    return lines;
}

bool isHeading(std::string_view line) {
    // Most lines begin, after ASCII indentation, with an ASCII byte that begins no heading:
    // those are told without decoding the line's ends.
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size()) return false;
    if (static_cast<unsigned char>(line[at]) < 0x80 && line[at] != '#' && line[at] != '/') {
        return false;
    }
    const std::string_view stripped = vexa_unicode::trimmedLineWhitespace(line);
    return std::any_of(std::begin(kHeadingPrefixes), std::end(kHeadingPrefixes),
                       [&](std::string_view prefix) { return stripped.starts_with(prefix); });
}

bool isBreakCharacter(std::string_view character) {
    return character.size() == 1 && (character[0] == '\n' || character[0] == '.' ||
                                     character[0] == '!' || character[0] == '?');
}

}  // namespace

int effectiveChunkChars(int chunkChars) { return std::max(chunkChars, kSmallestChunkChars); }

int effectiveChunkOverlap(int chunkOverlap, int effectiveChunkChars) {
    return std::clamp(chunkOverlap, 0, effectiveChunkChars / 2);
}

std::vector<LumoRAGChunk> chunkTextByLines(std::string_view text, const ChunkOrigin& origin,
                                           int chunkChars, int chunkOverlap) {
    const auto size = static_cast<std::size_t>(effectiveChunkChars(chunkChars));
    const auto overlap =
        static_cast<std::size_t>(effectiveChunkOverlap(chunkOverlap, static_cast<int>(size)));
    const std::vector<Line> lines = splitLines(text);

    std::vector<LumoRAGChunk> chunks;
    std::string window;
    std::size_t start = 0;
    while (true) {
        std::size_t running = 0;
        std::size_t end = start;
        while (end < lines.size()) {
            if (end > start && running >= size / 2 && isHeading(lines[end].text)) break;
            running += lines[end].characters + 1;
            if (end > start && running > size) break;
            ++end;
        }

        // Lines that a lone LF separates in the text are joined there already.
        std::string_view joined;
        if (end > start) {
            const char* first = lines[start].text.data();
            const char* last = lines[end - 1].text.data() + lines[end - 1].text.size();
            joined = std::string_view(first, static_cast<std::size_t>(last - first));
        }
        bool joinedByLF = true;
        for (std::size_t i = start; joinedByLF && i + 1 < end; ++i) {
            const char* after = lines[i].text.data() + lines[i].text.size();
            joinedByLF = after + 1 == lines[i + 1].text.data() && *after == '\n';
        }
        if (!joinedByLF) {
            window.clear();
            for (std::size_t i = start; i < end; ++i) {
                if (i > start) window.push_back('\n');
                window.append(lines[i].text);
            }
            joined = window;
        }
        const std::string_view content = vexa_unicode::trimmed(joined);
        if (!content.empty()) {
            auto chunk = makeChunk(content, origin, fmt::format("L{}-L{}", start + 1, end));
            if (chunk) chunks.push_back(std::move(*chunk));
        }
        if (end == lines.size()) break;

        // Carry lines back for the overlap, never as far as this window's first line.
        std::size_t next = end;
        std::size_t carried = 0;
        while (next > start + 1 && carried < overlap) {
            --next;
            carried += lines[next].characters + 1;
        }
        start = next;
    }
    return chunks;
}

std::vector<LumoRAGChunk> extractPDFChunks(std::string_view pdfData, const ChunkOrigin& origin,
                                           int chunkChars, int chunkOverlap, std::stop_token stop) {
    return readPDFChunks(pdfData, origin, chunkChars, chunkOverlap, std::move(stop)).chunks;
}

PDFChunks readPDFChunks(std::string_view pdfData, const ChunkOrigin& origin, int chunkChars,
                        int chunkOverlap, std::stop_token stop) {
    const int size = effectiveChunkChars(chunkChars);
    const int overlap = effectiveChunkOverlap(chunkOverlap, size);
    if (pdfData.empty() || pdfData.size() > static_cast<std::size_t>(INT_MAX)) return {};
    // Poppler sits in a module opened on first use; without it the file is skipped (and the
    // first miss is logged).
    if (LumoPDFTextModule::shared() == nullptr) return {};
    // Its code reads the file in a child process, which bounds what a PDF bomb costs to what a
    // real PDF of the file's size needs.
    LumoPDFTextReading read = lumo_pdf_text_process::readPages(
        lumo_pdf_text_process::besideModule(), pdfData,
        LumoPDFTextBounds::forFileSize(pdfData.size()), std::move(stop));
    if (read.kind == LumoPDFTextReading::Kind::skipped) {
        VexaAppLogger::shared("VexaLumo")
            .warn("PDF file skipped: " + origin.filePath + ": " + read.reason, "rag");
    }
    if (read.kind != LumoPDFTextReading::Kind::pages) return {};

    PDFChunks result{{}, true};
    std::vector<LumoRAGChunk>& chunks = result.chunks;
    for (const LumoPDFPageText& page : read.pages) {
        const std::string pageText = lumo_text::repairedUTF8(page.text);
        const std::string_view trimmed = vexa_unicode::trimmed(pageText);
        if (trimmed.empty()) continue;
        const std::string location = fmt::format("p.{}", page.pageIndex + 1);
        for (const std::string& piece : splitTextParagraphAware(trimmed, size, overlap)) {
            auto chunk = makeChunk(piece, origin, location);
            if (chunk) chunks.push_back(std::move(*chunk));
        }
    }
    return result;
}

std::vector<std::string> splitTextParagraphAware(std::string_view text, int maxChars, int overlap) {
    const std::vector<std::size_t> bounds = vexa_unicode::graphemeBoundaries(text);
    const auto count = static_cast<std::int64_t>(bounds.size() - 1);
    const std::int64_t most = std::max(maxChars, 1);
    const std::int64_t carry = std::max(overlap, 0);
    if (count <= most) return {std::string(text)};

    const auto character = [&](std::int64_t index) {
        const auto from = bounds[static_cast<std::size_t>(index)];
        return text.substr(from, bounds[static_cast<std::size_t>(index) + 1] - from);
    };
    std::vector<std::string> pieces;
    std::int64_t start = 0;
    while (true) {
        std::int64_t end = std::min(start + most, count);
        if (end < count) {
            const std::int64_t lowest = std::max(start + most / 2, start + 1);
            for (std::int64_t at = end - 1; at >= lowest; --at) {
                if (isBreakCharacter(character(at))) {
                    end = at + 1;
                    break;
                }
            }
        }
        const auto from = bounds[static_cast<std::size_t>(start)];
        const std::string_view piece =
            vexa_unicode::trimmed(text.substr(from, bounds[static_cast<std::size_t>(end)] - from));
        if (!piece.empty()) pieces.emplace_back(piece);
        if (end == count) break;
        start = std::max(end - carry, start + 1);
    }
    return pieces;
}

}  // namespace lumo_text_chunker
