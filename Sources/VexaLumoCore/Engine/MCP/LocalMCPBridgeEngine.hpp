// The bridge to the user's local tool servers (Model Context Protocol over standard input and
// output) and the runner of the five built-in suite tools. Stateless: every discovery or call
// starts a fresh server process and ends it. Used by the view model and the tools screen.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string_view>
#include <vector>

#include "VexaKit/System/VexaSuiteCommandBus.hpp"
#include "VexaKit/System/VexaSuiteTelemetryBus.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/MCP/LumoMCPError.hpp"
#include "VexaLumoCore/Engine/MCP/LumoMCPToolResult.hpp"
#include "VexaLumoCore/Engine/MCP/VexaSuiteBuiltInTool.hpp"
#include "VexaLumoCore/Models/LumoMCP.hpp"
#include "VexaLumoCore/Storage/LumoSecretStore.hpp"

// A server's tool list as discovered.
struct LumoMCPDiscoveredTools {
    // The named tools in the server's order, at most LocalMCPBridgeEngine::kMaxDiscoveredTools.
    std::vector<LumoMCPToolInfo> tools;
    // How many named tools the server listed; more than tools.size() when the list was cut.
    std::size_t listedCount = 0;

    bool isCut() const { return listedCount > tools.size(); }
    bool operator==(const LumoMCPDiscoveredTools&) const = default;
};

// Any number of calls may run at once on different threads, each with its own server process.
// Server calls block for up to their time-out (at least 2 seconds), so callers keep them off
// the main thread.
class LocalMCPBridgeEngine {
public:
    // Where tool-server environment values are kept, under "mcp.<server id>.<key>".
    static constexpr std::string_view keychainService = LumoSecretStore::keychainService;

    // The most tools a discovery keeps. Real servers list tens, the largest a few hundred, and
    // far fewer than this fit any model's context; a list this long is a fault or a flood, and
    // the cap keeps what the app holds, stores and shows bounded.
    static constexpr std::size_t kMaxDiscoveredTools = 2000;

    // The server's tools in its order, the first kMaxDiscoveredTools of them; a tool without a
    // name is left out, and a reply without a result or with a malformed tool list gives none.
    // Throws LumoMCPError, or VexaSystemError when the system fails the exchange (writing to
    // the server included; a LumoMCPWriteError, with how the server ended, when it broke the
    // pipe). A stop request ends the exchange and the server at once and throws
    // VexaProcessError::cancelled.
    LumoMCPDiscoveredTools discoverTools(const LumoMCPServerConfig& server, double timeoutSeconds,
                                         std::stop_token stop = {}) const;

    // Calls one tool with arguments typed as JSON text (blank: an empty object). Throws
    // LumoMCPError::invalidArguments, before anything is started, when the text is not a JSON
    // object; rpcError on an error reply; otherwise as discoverTools. A tool that reports a
    // failure inside its result comes back with isError set.
    LumoMCPToolResult callTool(const LumoMCPServerConfig& server, std::string_view toolName,
                               std::string_view argumentsJSON, double timeoutSeconds,
                               std::stop_token stop = {}) const;

    // Runs a built-in tool, waiting for its command's outcome (the command bus up to 45 s, the
    // hardware monitor's tool up to 10 s), so callers keep it off the main thread; everything,
    // the reports and the mail hand-off included, runs on the calling thread. Never throws:
    // refusals and failures come back with isError set.
    LumoMCPToolResult executeSuiteToolAsync(VexaSuiteBuiltInTool tool, std::string_view input,
                                            const VexaSuiteTelemetryBus& telemetryBus,
                                            const VexaSuiteCommandBus& commandBus) const;

    // The main-thread form: hands commands on without waiting for their outcome. Never throws.
    LumoMCPToolResult executeSuiteTool(VexaSuiteBuiltInTool tool, std::string_view input,
                                       const VexaSuiteTelemetryBus& telemetryBus,
                                       const VexaSuiteCommandBus& commandBus) const;

private:
    // An absolute path that is an executable file, or a bare name found by the executable
    // locator (also in ~/.local/bin, ~/.nvm/versions/node/current/bin and /opt/homebrew/bin).
    std::filesystem::path resolveExecutable(std::string_view command) const;
    // One whole exchange; the reply object to the request.
    Json performStdioRPCSession(const LumoMCPServerConfig& server, std::string_view method,
                                const Json& params, double timeoutSeconds,
                                std::stop_token stop) const;
};
