/*
 * Splits raw text into arguments or environment keys, and cuts a tool's output to a shown prefix
 * while keeping the full result beside it.
 */
#include "LumoToolServerRules.hpp"

#include <utility>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_tool_servers {

namespace {

std::vector<std::string> split(std::string_view raw, std::string_view separators, bool trim) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // After a trailing separator `start` equals the size; `substr` accepts that and gives an empty
    // piece, dropped like those between adjacent separators.
    while (start <= raw.size()) {
        const std::size_t end = raw.find_first_of(separators, start);
        std::string_view piece =
            raw.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (trim) piece = vexa_unicode::trimmed(piece);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

}  // namespace

// Quotes do not group: `"a b"` gives two pieces, each keeping its quote mark.
std::vector<std::string> splitArguments(std::string_view raw) { return split(raw, " \n", false); }

std::vector<std::string> splitEnvironmentKeys(std::string_view raw) {
    return split(raw, ", \n\r", true);
}

ShownToolResult shownToolResult(LumoMCPToolResult result) {
    const std::string_view output = result.output;
    // Lines first: a cut after a line feed never splits a character.
    std::size_t end = 0;
    for (std::size_t lines = 0; lines < kShownOutputLines && end < output.size(); ++lines) {
        const auto lineFeed = output.find('\n', end);
        end = lineFeed == std::string_view::npos ? output.size() : lineFeed + 1;
    }
    const std::string_view lines = output.substr(0, end);
    // Counts graphemes within the kept lines only, so the tighter of the two limits decides the
    // cut.
    const std::size_t cut =
        vexa_unicode::leadingGraphemeBoundaries(lines, kShownOutputCharacters).back();
    // `output` views `result`, so the copy and `isCut` must be taken before `result` is moved.
    std::string shown(output.substr(0, cut));
    const bool isCut = cut < output.size();
    return ShownToolResult{std::move(result), std::move(shown), isCut};
}

}  // namespace lumo_tool_servers
