// The bridge against the published reference MCP servers, installed from npm at pinned versions
// by Tests/Fakes/install-mcp-servers. Without network or npm these tests skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Support/VexaNpmTestPeers.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaLumoCore/Engine/MCP/LocalMCPBridgeEngine.hpp"

namespace {

namespace fs = std::filesystem;
using vexa_test::readFile;
using vexa_test::writeFile;

// In seconds, given to each discovery or call on its own. Since each exchange starts a new server
// process, the limit has to cover that process starting up as well as its answer.
constexpr double kTimeout = 60;

// Builds a server entry that has Node run the package's dist/index.js from the installed packages.
// The node path and the packages folder are dereferenced without a check, so a test must pass
// VEXA_REQUIRE_REFERENCE_MCP_SERVERS before calling this.
LumoMCPServerConfig nodeServer(std::string_view package, std::vector<std::string> arguments = {}) {
    LumoMCPServerConfig config;
    config.id = vexa_json::makeUUID();
    config.name = std::string(package);
    config.command = vexa_test::referenceMCPServers().node->string();
    config.arguments = {
        (*vexa_test::referenceMCPServers().packages / package / "dist" / "index.js").string()};
    // Appended after the script path: Node takes the first plain argument as the script and hands
    // the rest to it, so "stdio" reaches the server as its own argument.
    config.arguments.insert(config.arguments.end(), arguments.begin(), arguments.end());
    return config;
}

// Returns a pointer into the caller's vector, or null when no tool has that name, so the vector
// has to stay alive and unchanged while the pointer is used.
const LumoMCPToolInfo* findTool(const std::vector<LumoMCPToolInfo>& tools, std::string_view name) {
    const auto found = std::find_if(tools.begin(), tools.end(),
                                    [&](const LumoMCPToolInfo& tool) { return tool.name == name; });
    return found == tools.end() ? nullptr : &*found;
}

std::string namesOf(const std::vector<LumoMCPToolInfo>& tools) {
    std::string names;
    for (const auto& tool : tools) names += tool.name + " ";
    return names;
}

TEST(LocalMCPBridgeNpmServers, FilesystemServerListsAFixtureFolderAndRefusesOthers) {
    VEXA_REQUIRE_REFERENCE_MCP_SERVERS();
    vexa_test::TemporaryDirectory root;
    // Resolves symbolic links, so the folder the server is started with and the paths sent in the
    // calls are spelled alike even where the temporary directory is reached through a link.
    const auto allowed = fs::canonical(root.path());
    writeFile(allowed / "notes.txt", "remember the milk\n");
    fs::create_directories(allowed / "reports");
    const LocalMCPBridgeEngine engine{};
    const auto server = nodeServer("server-filesystem", {allowed.string()});

    const auto tools = engine.discoverTools(server, kTimeout).tools;
    const auto* listing = findTool(tools, "list_directory");
    // Asserted rather than expected, because listing is dereferenced next. The names found go into
    // the message, which tells a renamed tool from an empty list.
    ASSERT_NE(listing, nullptr) << namesOf(tools);
    EXPECT_FALSE(listing->description.empty());
    const auto schema = Json::parse(listing->inputSchemaJSON);
    EXPECT_TRUE(schema.at("properties").contains("path")) << listing->inputSchemaJSON;

    const auto listed = engine.callTool(server, "list_directory",
                                        Json{{"path", allowed.string()}}.dump(), kTimeout);
    EXPECT_FALSE(listed.isError) << listed.output;
    EXPECT_NE(listed.output.find("[FILE] notes.txt"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("[DIR] reports"), std::string::npos) << listed.output;

    const auto read =
        engine.callTool(server, "read_text_file",
                        Json{{"path", (allowed / "notes.txt").string()}}.dump(), kTimeout);
    // Compares name, text and error flag at once. The text is 18 bytes with its line feed, so
    // trimming the output would fail here.
    EXPECT_EQ(read, (LumoMCPToolResult{"read_text_file", "remember the milk\n", false}));

    // The refusal has to come back as a result with isError set; an exception from callTool would
    // fail the test.
    const auto outside =
        engine.callTool(server, "read_text_file", R"({"path": "/etc/hostname"})", kTimeout);
    EXPECT_TRUE(outside.isError) << outside.output;
}

TEST(LocalMCPBridgeNpmServers, EverythingServerEchoesTheMessage) {
    VEXA_REQUIRE_REFERENCE_MCP_SERVERS();
    const LocalMCPBridgeEngine engine{};
    const auto server = nodeServer("server-everything", {"stdio"});
    const auto tools = engine.discoverTools(server, kTimeout).tools;
    ASSERT_NE(findTool(tools, "echo"), nullptr) << namesOf(tools);

    const auto echoed =
        engine.callTool(server, "echo", R"({"message": "hello from the bridge"})", kTimeout);
    EXPECT_FALSE(echoed.isError) << echoed.output;
    EXPECT_NE(echoed.output.find("hello from the bridge"), std::string::npos) << echoed.output;

    // A number where the tool wants text may give a returned result or a thrown rpcError, and both
    // pass. Another kind of LumoMCPError, such as a timeout, fails the check.
    try {
        engine.callTool(server, "echo", R"({"message": 42})", kTimeout);
    } catch (const LumoMCPError& error) {
        // A server may refuse invalid input as an error reply instead of a failed result.
        EXPECT_EQ(error.kind(), LumoMCPError::Kind::rpcError);
    }
}

TEST(LocalMCPBridgeNpmServers, MemoryServerKeepsItsGraphInTheConfiguredFile) {
    VEXA_REQUIRE_REFERENCE_MCP_SERVERS();
    vexa_test::TemporaryDirectory root;
    const auto graph = root.path() / "graph.jsonl";
    // Reaches the server only because it is a configured key.
    const vexa_test::ScopedEnvironment file("MEMORY_FILE_PATH", graph.string());
    const LocalMCPBridgeEngine engine{};
    auto server = nodeServer("server-memory");
    server.environmentKeys = {"MEMORY_FILE_PATH"};

    const auto tools = engine.discoverTools(server, kTimeout).tools;
    ASSERT_NE(findTool(tools, "create_entities"), nullptr) << namesOf(tools);
    ASSERT_NE(findTool(tools, "read_graph"), nullptr) << namesOf(tools);

    const auto created = engine.callTool(server, "create_entities",
                                         R"({"entities": [{"name": "VexaLumo", "entityType": "app",
                          "observations": ["runs local tool servers"]}]})",
                                         kTimeout);
    EXPECT_FALSE(created.isError) << created.output;
    // A new exchange is a new server process: the graph comes back from the file.
    const auto read = engine.callTool(server, "read_graph", "", kTimeout);
    EXPECT_FALSE(read.isError) << read.output;
    EXPECT_NE(read.output.find("runs local tool servers"), std::string::npos) << read.output;
    // Reads the file directly, which shows that the server wrote to the configured path and not to
    // a location of its own.
    EXPECT_NE(readFile(graph).find("VexaLumo"), std::string::npos);
}

}  // namespace
