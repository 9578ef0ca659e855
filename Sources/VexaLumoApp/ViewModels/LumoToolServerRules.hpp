// How the tool-server add form's texts become a server's arguments and key names, and how much
// of a tool's output the result panel draws. Plain functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/MCP/LumoMCPToolResult.hpp"

namespace lumo_tool_servers {

// Split at every space and line feed; empty pieces dropped, the others kept exactly (a tab
// stays inside an argument).
std::vector<std::string> splitArguments(std::string_view raw);

// Split at every comma, space and line break; each piece trimmed, empty ones dropped.
std::vector<std::string> splitEnvironmentKeys(std::string_view raw);

// The result panel draws at most this much of an output: many screens of text, laid out in a
// moment. The whole output stays for Copy.
inline constexpr std::size_t kShownOutputCharacters = 20000;
inline constexpr std::size_t kShownOutputLines = 500;

// A tool's outcome with the part of its output the result panel draws. Made off the main thread
// with the result, so the main thread never walks a long output.
struct ShownToolResult {
    LumoMCPToolResult result;
    // The output's first kShownOutputLines lines, of them the first kShownOutputCharacters
    // characters (grapheme clusters).
    std::string shownOutput;
    bool isCut = false;

    bool operator==(const ShownToolResult&) const = default;
};
ShownToolResult shownToolResult(LumoMCPToolResult result);

}  // namespace lumo_tool_servers
