/*
 * Carries one request to a local tool server and turns the JSON-RPC reply into the app's own
 * types. Discovery and tool calls both go through performStdioRPCSession, which resolves the
 * configured command and passes it to lumo_mcp_session with the caller's time limit and stop
 * token. The engine keeps nothing between calls. Discovery answers an unusable reply with an empty
 * list, whereas a tool call throws when the server sends an error object. Tool arguments are
 * checked before the command is resolved, so bad input starts no process.
 */
#include "VexaLumoCore/Engine/MCP/LocalMCPBridgeEngine.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaHeap.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaResourceLocator.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/MCP/LumoMCPSession.hpp"

namespace {

// 62 characters, read after "Invalid tool arguments: ".
constexpr std::string_view kArgumentsFormatText =
    R"(Arguments must be a valid JSON object (e.g. {"key": "value"}).)";
// Reported when an error reply has no code, or one that exactWholeNumber gives no value for; the
// server's message is still passed on.
constexpr std::int64_t kDefaultRPCErrorCode = -32000;

// Follows symbolic links; a folder is not a program even though it is "executable".
bool isExecutableFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // AT_EACCESS tests with the effective user and group, as starting the program will; without it
    // the real ones would be used.
    return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// Goes through arrays and object values to any depth and stops at the first infinite or NaN
// number; values that are not floats pass. The recursion is bounded because callTool passes only
// what parseJSONObject accepted, which refuses text nested deeper than kMaxNestingDepth.
bool holdsOnlyFiniteNumbers(const Json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (!holdsOnlyFiniteNumbers(element)) return false;
        }
    }
    return true;
}

// Invalid UTF-8 in a server's text is written as the replacement character; the library's default
// handler would throw instead and lose the whole result.
std::string prettyJSON(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

// glibc keeps what a thread frees in its arena for reuse: the read and parse of a server's large
// reply would stay resident for good. Declared first in a call, so it runs once all else is gone.
struct HeapTrimOnReturn {
    ~HeapTrimOnReturn() { vexa_heap::giveBackFreed(); }
};

// The tool must be an object with a string "name", which discoverTools has checked; otherwise at()
// or get() throws. The other members are optional: a description that is not a string becomes
// empty, and a schema that is neither an object nor an array becomes "{}".
LumoMCPToolInfo toolInfo(const Json& tool) {
    const auto description = tool.find("description");
    const auto schema = tool.find("inputSchema");
    std::string schemaText = "{}";
    if (schema != tool.end() && schema->is_structured()) {
        schemaText = lumo_mcp_session::encodeCompact(*schema);
    }
    return LumoMCPToolInfo{tool.at("name").get<std::string>(),
                           description != tool.end() && description->is_string()
                               ? description->get<std::string>()
                               : std::string(),
                           std::move(schemaText)};
}

// Joins the content parts with line feeds, each as its text or, lacking one, as indented JSON.
// Parts with the texts "a" and "b" give "a", a line feed and "b"; an empty content array gives an
// empty string.
std::string callOutput(const Json& result) {
    const auto content = result.find("content");
    if (content == result.end() || !content->is_array()) return prettyJSON(result);
    for (const auto& part : *content) {
        if (!part.is_object()) return prettyJSON(result);
    }
    std::string output;
    // A flag rather than a test for empty output, so an empty first text still gets its separator:
    // "" and "b" give a line feed followed by "b".
    bool first = true;
    for (const auto& part : *content) {
        if (!first) output.push_back('\n');
        first = false;
        const auto text = part.find("text");
        output +=
            text != part.end() && text->is_string() ? text->get<std::string>() : prettyJSON(part);
    }
    return output;
}

}  // namespace

LumoMCPDiscoveredTools LocalMCPBridgeEngine::discoverTools(const LumoMCPServerConfig& server,
                                                           double timeoutSeconds,
                                                           std::stop_token stop) const {
    const HeapTrimOnReturn trim;
    const Json reply = performStdioRPCSession(server, "tools/list", Json::object(), timeoutSeconds,
                                              std::move(stop));
    const auto result = reply.find("result");
    if (result == reply.end() || !result->is_object()) return {};
    const auto tools = result->find("tools");
    if (tools == result->end() || !tools->is_array()) return {};
    for (const auto& tool : *tools) {
        // One entry that is not an object discards the whole list, while an object without a
        // usable name is only skipped in the loop below.
        if (!tool.is_object()) return {};
    }
    LumoMCPDiscoveredTools found;
    for (const auto& tool : *tools) {
        const auto name = tool.find("name");
        if (name == tool.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
            continue;
        // Counted before the cap is applied, which is what isCut() relies on: 2500 named tools
        // give a count of 2500 with 2000 kept, while exactly 2000 do not count as cut.
        ++found.listedCount;
        if (found.tools.size() < kMaxDiscoveredTools) found.tools.push_back(toolInfo(tool));
    }
    return found;
}

LumoMCPToolResult LocalMCPBridgeEngine::callTool(const LumoMCPServerConfig& server,
                                                 std::string_view toolName,
                                                 std::string_view argumentsJSON,
                                                 double timeoutSeconds,
                                                 std::stop_token stop) const {
    const HeapTrimOnReturn trim;
    Json arguments = Json::object();
    if (const auto trimmed = vexa_unicode::trimmed(argumentsJSON); !trimmed.empty()) {
        // Broken JSON, nesting that is too deep and valid JSON of another type, such as [1], all
        // come back without a value and so share one error.
        auto parsed = lumo_mcp_session::parseJSONObject(trimmed);
        // A number beyond the float range would reach the server as null.
        if (!parsed || !holdsOnlyFiniteNumbers(*parsed)) {
            throw LumoMCPError::invalidArguments(std::string(kArgumentsFormatText));
        }
        arguments = std::move(*parsed);
    }
    const Json params{{"name", std::string(toolName)}, {"arguments", std::move(arguments)}};
    const Json reply =
        performStdioRPCSession(server, "tools/call", params, timeoutSeconds, std::move(stop));

    // Looked at before the result, so a reply with both counts as failed. An "error" that is null
    // or otherwise no object is passed over.
    if (const auto error = reply.find("error"); error != reply.end() && error->is_object()) {
        const auto code = error->find("code");
        const auto message = error->find("message");
        throw LumoMCPError::rpcError(
            (code != error->end() ? vexa_json::exactWholeNumber(*code) : std::nullopt)
                .value_or(kDefaultRPCErrorCode),
            message != error->end() && message->is_string() ? message->get<std::string>()
                                                            : "Unknown MCP error");
    }
    if (const auto result = reply.find("result"); result != reply.end() && result->is_object()) {
        // Only a JSON true marks a failure; 1 or "true" does not. The type is tested first because
        // get<bool>() throws on any other type.
        const auto isError = result->find("isError");
        return LumoMCPToolResult{
            std::string(toolName), callOutput(*result),
            isError != result->end() && isError->is_boolean() && isError->get<bool>()};
    }
    // Reached when the reply has neither an error object nor a result object, as with "result":
    // null; the call then counts as successful.
    return LumoMCPToolResult{std::string(toolName), "(empty result)", false};
}

std::filesystem::path LocalMCPBridgeEngine::resolveExecutable(std::string_view command) const {
    const std::string trimmed(vexa_unicode::trimmed(command));
    // Must come before front(), which is undefined on an empty string.
    if (trimmed.empty()) throw LumoMCPError::executableNotFound("(empty command)");
    // An absolute path is taken or refused as it stands, with no search elsewhere. Anything else,
    // "bin/server" included, goes to the locator.
    if (trimmed.front() == '/') {
        if (isExecutableFile(trimmed)) return trimmed;
        throw LumoMCPError::executableNotFound(trimmed);
    }
    // The app may start without the user's shell PATH: look where node and user tools live,
    // in the account's home folder as the child's HOME is.
    const auto home = vexa_paths::accountHomeDirectory();
    const std::vector<std::filesystem::path> extraFolders{
        home / ".local" / "bin", home / ".nvm" / "versions" / "node" / "current" / "bin",
        "/opt/homebrew/bin"};
    if (auto found = VexaBinaryLocator::locate(trimmed, vexa_resources::resourcesDirectory(),
                                               extraFolders)) {
        return *found;
    }
    throw LumoMCPError::executableNotFound(trimmed);
}

Json LocalMCPBridgeEngine::performStdioRPCSession(const LumoMCPServerConfig& server,
                                                  std::string_view method, const Json& params,
                                                  double timeoutSeconds,
                                                  std::stop_token stop) const {
    // No std::system_error (a file-system one included) leaves the engine.
    return vexaTranslatingSystemErrors([&] {
        const auto executable = resolveExecutable(server.command);
        // The server's id selects the stored secrets for its environment keys; a key without a
        // secret takes the app's own variable of that name, if set.
        return lumo_mcp_session::runBlockingStdioSession(executable, server.arguments,
                                                         server.environmentKeys, server.id, method,
                                                         params, timeoutSeconds, std::move(stop));
    });
}
