// The outcome of one tool run, from a local tool server or a built-in suite tool, as the tools
// screen shows it. Never stored.
#pragma once

#include <string>

struct LumoMCPToolResult {
    // The tool's name as the caller passed it; for a built-in tool, its id.
    std::string toolName;
    std::string output;
    // The tool reported a failure or refused its input.
    bool isError = false;

    bool operator==(const LumoMCPToolResult&) const = default;
};
