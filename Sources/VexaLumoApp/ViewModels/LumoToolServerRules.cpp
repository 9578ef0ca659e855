#include "LumoToolServerRules.hpp"

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_tool_servers {

namespace {

std::vector<std::string> split(std::string_view raw, std::string_view separators, bool trim) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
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

std::vector<std::string> splitArguments(std::string_view raw) { return split(raw, " \n", false); }

std::vector<std::string> splitEnvironmentKeys(std::string_view raw) {
    return split(raw, ", \n\r", true);
}

}  // namespace lumo_tool_servers
