// What the tools and gateway workspace computes from the studio's gateway and tool-server state:
// the port a Start or Stop press stores, the gateway card's status, count and request rows, the
// quick presets and whether each is added, a server row's command line, status colour, status
// tooltip and Discover state, and every fixed text in both languages. Plain functions; the
// workspace's QML adapter calls them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaTone.hpp"
#include "VexaLumoCore/Models/LumoGatewayRequestLog.hpp"
#include "VexaLumoCore/Models/LumoMCP.hpp"

namespace lumo_mcp_gateway {

// Colours a text or pill takes, named as the views map them to tokens.
using Tone = VexaTone;
using ::toneName;

// The port field's text as Start or Stop store it: spaces and tabs trimmed, an optional plus,
// decimal digits only, 0 to 65535; a port above 1023, else none (nothing is stored).
std::optional<std::uint16_t> portToStore(std::string_view fieldText);

struct GatewayStatus {
    std::string statusText;
    Tone statusTone = Tone::textMuted;
    std::string buttonTitle;
    bool portFieldEnabled = true;
    // The count, a space, then "req" / "istek".
    std::string requestCountText;
};
GatewayStatus gatewayStatus(bool isRunning, std::int64_t requestCount, VexaLanguage language);

// "⚠️ " and the error; empty when there is none.
std::string errorLine(const std::optional<std::string>& lastError);

// The card lists the newest six requests whatever the studio keeps.
inline constexpr std::size_t kShownRequests = 6;
std::span<const LumoGatewayRequestLog> shownRequests(
    const std::vector<LumoGatewayRequestLog>& newestFirst);

struct RequestRow {
    std::string statusText;  // the code in whole digits
    Tone statusTone = Tone::success;
    std::string requestText;  // method, a space, path
    std::string latencyText;  // whole milliseconds, "13 ms"
};
RequestRow requestRow(const LumoGatewayRequestLog& log);

// A server the external servers card adds with one click. The published packages run at exact
// versions, so a preset never starts code other than the one it was added with.
struct Preset {
    std::string id;
    std::string name;
    std::string command;
    std::vector<std::string> arguments;
    std::string symbolName;
    std::string summaryEN;
    std::string summaryTR;
};
const std::vector<Preset>& quickPresets();
const Preset* presetWithID(std::string_view id);
// Added: a configured server has the preset's name, ignoring letter case, not trimmed.
bool isPresetAdded(const Preset& preset, const std::vector<LumoMCPServerConfig>& servers);
// The summary in the language, a line break, then the command line.
std::string presetToolTip(const Preset& preset, VexaLanguage language);

// The command and its arguments joined by single blanks.
std::string commandLine(std::string_view command, const std::vector<std::string>& arguments);
// Green for "OK…", red for "Error…" (case-sensitive), else secondary.
Tone serverStatusTone(std::string_view lastStatus);
// The status pill's tooltip: the status, a blank line, then how the server ended in the failed
// test (its exit status and the end of its standard error); empty, so no tooltip, without that.
std::string serverStatusToolTip(std::string_view lastStatus, std::string_view serverExit);
// Discover Tools spins on the busy server's row and is disabled on every row while any is busy.
bool discoverShowsSpinner(std::string_view serverID, std::string_view testingServerID);
bool discoverEnabled(std::string_view testingServerID);
// The name of most characters (graphemes) among the tools, the first of equals: the tool chips
// are shown in a monospaced font, so it is the widest chip. Empty without tools.
std::string longestToolName(const std::vector<LumoMCPToolInfo>& tools);

// The copy button of the tool result, before and after a press.
std::string copyOutputTitle(bool copied, VexaLanguage language);
std::string_view copyOutputSymbol(bool copied);
// How long the Copied mark stays.
inline constexpr int kCopiedMarkMilliseconds = 1400;

// Every fixed text of the workspace, in one language.
struct Texts {
    std::string gatewayTitle;
    std::string gatewayDescription;
    std::string copyURL;
    std::string copyCurl;
    std::string portLabel;
    std::string portPlaceholder;
    std::string injectRAG;
    std::string recentRequests;
    std::string ragBadge;
    std::string suiteTitle;
    std::string runTool;
    std::string serversTitle;
    std::string presetsCaption;
    std::string serverNameLabel;
    std::string serverNamePlaceholder;
    std::string commandLabel;
    std::string commandPlaceholder;
    std::string argumentsLabel;
    std::string argumentsPlaceholder;
    std::string envKeysLabel;
    std::string envKeysPlaceholder;
    std::string addServer;
    std::string noServers;
    std::string discoverTools;
    std::string discovering;
    std::string deleteServer;
    std::string serverSwitch;
    std::string argsJSONLabel;
    std::string argsJSONPlaceholder;
    // Under a tool result whose output is longer than the panel draws.
    std::string outputCutNote;

    bool operator==(const Texts&) const = default;
};
Texts texts(VexaLanguage language);

}  // namespace lumo_mcp_gateway
