/*
 * Fills the tools and gateway tab with a working or a failing fixture. prepare() records past
 * requests, starts the gateway on a usable or an occupied port, sets the server list, runs a
 * built-in tool and then selects the tab. ready() waits until the tab's state object and the
 * tool's result exist, then sets what belongs to the view itself: a tooltip for mcp-working, the
 * selected tool and its arguments for mcp-failed.
 */
#include "MCPScreens.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QQuickItem>

#include "ScreenItems.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoApp/Views/LumoMCPAndGatewayView/LumoMCPGatewayUIState.hpp"

namespace mcp_screens {

namespace {

using shell_screens::findItem;

LumoGatewayRequestLog request(std::string method, std::string path, std::string model,
                              int statusCode, double latencyMs, bool usedRAG) {
    return {.id = vexa_json::makeUUID(),
            .method = std::move(method),
            .path = std::move(path),
            .model = std::move(model),
            .statusCode = statusCode,
            .latencyMs = latencyMs,
            .usedRAG = usedRAG};
}

// Servers start out enabled; prepare() switches one off afterwards. The tools differ in name alone
// and share one description and an empty JSON object.
LumoMCPServerConfig server(std::string name, std::string command,
                           std::vector<std::string> arguments, std::vector<std::string> tools,
                           std::string status) {
    LumoMCPServerConfig made{.id = vexa_json::makeUUID(),
                             .name = std::move(name),
                             .command = std::move(command),
                             .arguments = std::move(arguments),
                             .isEnabled = true,
                             .lastStatus = std::move(status)};
    for (std::string& tool : tools)
        made.discoveredTools.push_back({std::move(tool), "A tool of the server.", "{}"});
    return made;
}

// A loopback port something else already listens on, for the failed start. The socket stays
// open until the program ends.
std::uint16_t busyPort() {
    // Close-on-exec keeps programs started from here from inheriting the socket, which would hold
    // the port beyond this program's end.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still 0 at bind, so the system picks a free one, and getsockname
    // writes it back into address. The checks stop at the first failing step, and 0 is returned.
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(socket, 1) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

LumoMCPGatewayUIState* tabState(QQuickWindow& window) {
    QQuickItem* view = findItem(window.contentItem(), "LumoMCPAndGatewayView");
    // The empty name matches any child of the type, and the search stays with the view's direct
    // children. Null until the tab's view has been built.
    return view != nullptr
               ? view->findChild<LumoMCPGatewayUIState*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
}

}  // namespace

const QStringList& names() {
    static const QStringList all{"mcp-working", "mcp-failed"};
    return all;
}

void prepare(LumoStudioViewModel& studio, QQuickWindow& window, const QString& screen) {
    const bool failed = screen == "mcp-failed";
    LumoStudioGateway& gateway = *studio.gateway();
    // Requests from an earlier run of the gateway stay listed through a stop and a failed start.
    const LumoGatewayRequestLog requests[] = {
        request("POST", "/v1/chat/completions", "qwen3:8b", 200, 842.4, true),
        request("GET", "/v1/models", "qwen3:8b", 200, 2.6, false),
        request("POST", "/v1/chat/completions", "llama3.2:3b", 502, 12046.0, false),
        request("POST", "/v1/chat/completions",
                "hf.co/bartowski/Qwen2.5-Coder-32B-Instruct-GGUF:Q4_K_M", 200, 5310.2, true),
        request("POST", "/v1/embeddings", "nomic-embed-text", 404, 0.4, false),
        request("POST", "/v1/chat/completions", "qwen3:8b", 200, 1204.9, true),
        request("GET", "/health", "qwen3:8b", 200, 0.2, false),
    };
    std::int64_t count = 121;
    // The table is written newest first and recorded from its end. The /health request gets count
    // 122 and the first entry, recorded last, gets 128.
    for (auto log = std::rbegin(requests); log != std::rend(requests); ++log)
        gateway.recordRequest(*log, ++count);

    if (failed) {
        const std::uint16_t port = busyPort();
        // The port must be in the settings before startGateway() is called, or the start would not
        // meet the occupied port.
        studio.updateSettings([port](LumoSettings& settings) { settings.gatewayPort = port; });
        gateway.startGateway();
    } else {
        gateway.startGateway();
        // The usual port taken on this machine: any free one.
        if (!gateway.isGatewayRunning()) {
            studio.updateSettings([](LumoSettings& settings) { settings.gatewayPort = 0; });
            gateway.startGateway();
        }
    }

    const std::string everything = "/usr/lib/node_modules/@modelcontextprotocol/server-everything";
    std::vector<LumoMCPServerConfig> servers{
        server("Fetch", "uvx", {"mcp-server-fetch==2026.10.24"}, {"fetch"}, "OK (1 tools)"),
        server(
            "everything", "node", {everything + "/dist/index.js", "stdio"},
            {"echo", "add", "longRunningOperation", "printEnv", "sampleLLM", "getTinyImage",
             "annotatedMessage", "getResourceReference", "startElicitation", "structuredContent"},
            "OK (10 tools)"),
        server("GitHub", "npx", {"-y", "@modelcontextprotocol/server-github"}, {}, "Not tested"),
    };
    // back() is the GitHub entry at this point. Both changes must stay ahead of the push_back
    // below, after which back() would be another server.
    servers.back().environmentKeys = {"GITHUB_TOKEN"};
    servers.back().isEnabled = false;
    if (failed) {
        // Index 1 is the "everything" server. Its status alone changes; the ten discovered tools
        // stay listed beside the error.
        servers[1].lastStatus = "Error: MCP stdio call timed out after 12s.";
        servers.push_back(server("ZadaZoredEzodori", "zadazoredezodori", {"mcp"}, {},
                                 "Error: MCP executable not found: zadazoredezodori"));
    }
    studio.tools()->setServers(std::move(servers));
    // The failing case hands findFiles three blanks as its argument. In both cases ready() holds
    // the picture back until a result is there.
    studio.tools()->runBuiltInSuiteTool(
        failed ? VexaSuiteBuiltInTool::findFiles : VexaSuiteBuiltInTool::memoryStatus,
        failed ? "   " : "");

    studio.setSelectedTab(LumoStudioTab::mcpAndGateway);
    window.resize(1260, 1760);
}

bool ready(LumoStudioViewModel& studio, QQuickWindow& window, const QString& screen) {
    LumoMCPGatewayUIState* state = tabState(window);
    if (state == nullptr || !studio.tools()->lastToolResult()) return false;
    if (screen == "mcp-working") {
        // The file-system preset's tooltip, as the pointer resting on its chip shows it.
        QQuickItem* chip = findItem(window.contentItem(), "presetChip_filesystem");
        if (chip == nullptr) return false;
        // A popup is a QObject but not an item, so it is looked for among children() and not
        // childItems(). Its class has no public header, hence the check by class name.
        for (QObject* part : chip->children()) {
            if (part->inherits("QQuickPopup") && !part->property("visible").toBool()) {
                // The delay is cleared before the popup is made visible, so the tooltip does not
                // wait. One already visible is left alone on later calls.
                part->setProperty("delay", 0);
                part->setProperty("visible", true);
            }
        }
    }
    if (screen == "mcp-failed") {
        // The tool that failed stays selected, with what was typed; the row's arguments edited.
        if (state->selectedSuiteTool() != "suite_find_files") {
            state->selectSuiteTool("suite_find_files");
            state->setInvokeArgsJSON(R"({"url": "https://example.org/docs"})");
        }
    }
    return true;
}

}  // namespace mcp_screens
