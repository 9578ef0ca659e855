// Tool servers from the studio: the add form, presets, toggling and deleting, discovery and a
// tool call against a scripted stdio server, the studio's end during a call, and the keychain
// values a deletion removes.
#include <fmt/format.h>

#include <QSignalSpy>
#include <atomic>
#include <fstream>
#include <future>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoStudioTestAccess.hpp"
#include "Support/VexaProcessWatch.hpp"
#include "Support/VexaSessionBusTestSupport.hpp"
#include "Support/VexaTestPaths.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaLumoApp/ViewModels/LumoToolServerRules.hpp"

namespace {

using namespace lumo_studio_test;
using Pieces = std::vector<std::string>;

// Both splitters get the same raw text, so the table shows where they part. Arguments break at
// spaces and newlines only: a tab stays inside "a\tb", and a comma is ordinary text. Key names
// break at commas as well, and empty pieces are dropped, so " , ,\n" gives two arguments but no
// key at all.
TEST(LumoToolServerRules, ArgumentsAndKeyNamesSplitAsTyped) {
    struct Case {
        std::string raw;
        Pieces arguments;
        Pieces keys;
    };
    const Case cases[] = {
        {"-y  @scope/server\n\n/tmp",
         {"-y", "@scope/server", "/tmp"},
         {"-y", "@scope/server", "/tmp"}},
        {"a\tb c", {"a\tb", "c"}, {"a\tb", "c"}},
        {" , ,\n", {",", ","}, {}},
        {"API_KEY , TOKEN,OTHER", {"API_KEY", ",", "TOKEN,OTHER"}, {"API_KEY", "TOKEN", "OTHER"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lumo_tool_servers::splitArguments(c.raw), c.arguments) << c.raw;
        EXPECT_EQ(lumo_tool_servers::splitEnvironmentKeys(c.raw), c.keys) << c.raw;
    }
}

TEST(LumoToolServerRules, TheResultPanelDrawsTheBeginningOfALongOutputCutBetweenCharacters) {
    using lumo_tool_servers::kShownOutputCharacters;
    using lumo_tool_servers::kShownOutputLines;
    // Ten rows past the line limit. Each row is four bytes with its newline, so the expected cut
    // of 4 * kShownOutputLines bytes keeps the newline of the last row shown.
    std::string lines;
    for (std::size_t line = 0; line < kShownOutputLines + 10; ++line) lines += "row\n";
    // "e" and a combining acute accent: one character of three bytes.
    std::string accents;
    // Five characters past the limit, counted as a reader sees them. The expected text is 3 *
    // kShownOutputCharacters bytes, so counting bytes or code points instead would cut too early.
    for (std::size_t i = 0; i < kShownOutputCharacters + 5; ++i) accents += "e\xCC\x81";
    struct Case {
        const char* what;
        std::string output;
        std::string shown;
        bool isCut;
    };
    // The limit itself still fits: a text of exactly kShownOutputCharacters is shown whole with
    // isCut false, and one more character sets isCut and drops only that character.
    const Case cases[] = {
        {"empty", "", "", false},
        {"short", "one\ntwo", "one\ntwo", false},
        {"exactly the characters", std::string(kShownOutputCharacters, 'x'),
         std::string(kShownOutputCharacters, 'x'), false},
        {"a character more", std::string(kShownOutputCharacters + 1, 'x'),
         std::string(kShownOutputCharacters, 'x'), true},
        {"more lines", lines, lines.substr(0, 4 * kShownOutputLines), true},
        {"characters of several code points are never split", accents,
         accents.substr(0, 3 * kShownOutputCharacters), true},
    };
    for (const Case& c : cases) {
        // The shortened text is an addition to the result and not a replacement: the full output,
        // the tool's name and the error flag must come through unchanged beside it.
        const auto shown = lumo_tool_servers::shownToolResult({"tool", c.output, true});
        EXPECT_EQ(shown.shownOutput, c.shown) << c.what;
        EXPECT_EQ(shown.isCut, c.isCut) << c.what;
        EXPECT_EQ(shown.result, (LumoMCPToolResult{"tool", c.output, true})) << c.what;
    }
}

// Gives each test a studio with saved settings, and a real child process to talk to. The scripted
// server writes what it reads to a log in logs_, and the helpers read that file back, so a test
// can tell what reached the server without asking the studio.
class LumoStudioToolsFlowTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        saveSettings();
    }

    // A server that runs the scripted stdio tool server.
    void addScriptedServer(LumoStudioViewModel& studio, const QString& name,
                           const std::string& extraArguments = "") {
        // The server goes in through the same form call a user's entry takes, so its arguments are
        // one string that is split at spaces. For that reason extraArguments has to begin with a
        // space: it is joined directly to the log's path.
        const auto python = VexaBinaryLocator::locate("python3", std::nullopt);
        ASSERT_TRUE(python);
        const std::string script = (vexa_test::fakesDirectory() / "fake_mcp_server.py").string();
        studio.tools()->addMCPServer(
            name, QString::fromStdString(python->string()),
            QString::fromStdString(script + " --log " + (logs_.path() / "mcp.jsonl").string() +
                                   extraArguments),
            "");
    }

    // The scripted server's log entries so far.
    std::vector<Json> serverLog() const {
        std::vector<Json> entries;
        // Until the server has written its first entry the file may not exist. The stream then
        // yields no lines and the list is empty, so callers can poll from the start.
        std::ifstream input(logs_.path() / "mcp.jsonl");
        for (std::string line; std::getline(input, line);) entries.push_back(Json::parse(line));
        return entries;
    }

    // Whether the server read a request of that method.
    bool serverReceived(std::string_view method) const {
        for (const Json& entry : serverLog()) {
            // Entries of other kinds carry no "line". Where there is one, it holds the request as
            // text, JSON within JSON, hence the second parse. That parse does not throw: malformed
            // text gives a discarded value, which is not an object and is passed over.
            if (!entry.contains("line")) continue;
            const Json message = Json::parse(entry.at("line").get<std::string>(), nullptr, false);
            if (message.is_object() && message.value("method", "") == method) return true;
        }
        return false;
    }

    // GoogleTest makes a new fixture for each test, so the log starts empty and no test reads the
    // requests of another.
    vexa_test::TemporaryDirectory logs_;
};

TEST_F(LumoStudioToolsFlowTest, TheAddFormAndPresetsAreCheckedAndSaved) {
    const auto studio = makeStudio();
    LumoStudioTools& tools = *studio->tools();
    // A name of nothing but white space counts as missing even though the command is there. The
    // refusal must leave no trace, neither in the list nor as a file on disk.
    tools.addMCPServer("  \n", "npx", "", "");
    EXPECT_EQ(studio->toastMessageValue().toString(), "Name and command are required");
    EXPECT_TRUE(studio->toastIsError());
    EXPECT_TRUE(tools.mcpServers().empty());
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "mcp-servers.json"));

    // Name and command are trimmed, and the two list fields go through the splitting rules tested
    // above: "-y  server\n/tmp" becomes three arguments and "KEY_A , KEY_B" two keys.
    tools.addMCPServer("  Files ", " npx ", "-y  server\n/tmp", "KEY_A , KEY_B");
    EXPECT_EQ(studio->toastMessageValue().toString(), "Added MCP server 'Files'");
    ASSERT_EQ(tools.mcpServers().size(), 1u);
    const LumoMCPServerConfig& server = tools.mcpServers().front();
    EXPECT_EQ(server.name, "Files");
    EXPECT_EQ(server.command, "npx");
    EXPECT_EQ(server.arguments, (Pieces{"-y", "server", "/tmp"}));
    EXPECT_EQ(server.environmentKeys, (Pieces{"KEY_A", "KEY_B"}));
    EXPECT_TRUE(server.isEnabled);
    EXPECT_EQ(server.lastStatus, "Not tested");

    // Presets are matched to existing servers by name without regard to case, so "files" meets
    // "Files" although the arguments differ. This is a notice and not an error, and nothing is
    // added: the next preset brings the list to two.
    tools.addMCPPreset("files", "npx", {"-y", "other"}, {});
    EXPECT_EQ(studio->toastMessageValue().toString(), "MCP preset 'files' is already added");
    EXPECT_FALSE(studio->toastIsError());
    tools.addMCPPreset("Memory", "npx", {"-y", "@modelcontextprotocol/server-memory"}, {});
    EXPECT_EQ(tools.mcpServers().size(), 2u);

    // An unknown id has to be ignored. The toggle after it turns the first server from enabled to
    // disabled, and the list is then read back from the store to show that the change was saved
    // and not just held in memory.
    tools.toggleMCPServer("no-such-id");
    tools.toggleMCPServer(QString::fromStdString(tools.mcpServers().front().id));
    const auto saved = store().tools().loadMCPServers();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_FALSE(saved.front().isEnabled);
    EXPECT_EQ(saved.back().arguments, (Pieces{"-y", "@modelcontextprotocol/server-memory"}));
}

TEST_F(LumoStudioToolsFlowTest, DiscoveryAndACallRunAgainstAStdioServer) {
    const auto studio = makeStudio();
    LumoStudioTools& tools = *studio->tools();
    addScriptedServer(*studio, "Scripted");
    const QString id = QString::fromStdString(tools.mcpServers().front().id);
    tools.testAndDiscoverMCPServer(id);
    // The id is set before the call returns and cleared when the outcome is in. The waits rely on
    // this: if it were set later, waiting for it to be empty would succeed at once, before
    // anything had run.
    EXPECT_EQ(tools.testingServerID(), id.toStdString());
    VEXA_TRY_VERIFY(!tools.testingServerID(), vexa_test::kGuiWaitMs);
    const LumoMCPServerConfig& server = tools.mcpServers().front();
    EXPECT_EQ(server.lastStatus, "OK (1 tools)");
    ASSERT_EQ(server.discoveredTools.size(), 1u);
    EXPECT_TRUE(server.lastTestedAt);
    EXPECT_EQ(studio->toastMessageValue().toString(), "Scripted: discovered 1 MCP tool(s)");

    // A tool call uses the same marker as a test, so the same wait serves for both. The scripted
    // tool sends its text back, which is why "hi" is looked for in the output.
    tools.invokeMCPTool(id, "echo", R"({"text":"hi"})");
    VEXA_TRY_VERIFY(!tools.testingServerID(), vexa_test::kGuiWaitMs);
    ASSERT_TRUE(tools.lastToolResult());
    EXPECT_FALSE(tools.lastToolResult()->isError);
    EXPECT_NE(tools.lastToolResult()->output.find("hi"), std::string::npos);
    EXPECT_EQ(studio->toastMessageValue().toString(), "MCP tool 'echo' completed");

    // "[1, 2]" is valid JSON but not an object, so it cannot serve as a tool's arguments. The
    // refusal arrives as an error result in place of the earlier successful one.
    tools.invokeMCPTool(id, "echo", "[1, 2]");
    VEXA_TRY_VERIFY(!tools.testingServerID(), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(tools.lastToolResult()->isError);
    EXPECT_TRUE(studio->toastIsError());
}

TEST_F(LumoStudioToolsFlowTest, FailedTestsCallsAndToolErrorsReachTheLog) {
    const auto studio = makeStudio();
    LumoStudioTools& tools = *studio->tools();
    const std::filesystem::path script = logs_.path() / "refusing.json";
    // The reply is a well-formed result with isError set: the protocol worked and the tool itself
    // refused. This is a different path from a call that fails, and it is logged in different
    // words.
    vexa_test::writeFile(
        script, Json{{"reply",
                      {{"result",
                        {{"content", {{{"type", "text"}, {"text", "MCP error -32602: bad sum"}}}},
                         {"isError", true}}}}}}
                    .dump());
    addScriptedServer(*studio, "Refusing", " --script " + script.string());
    // No program exists at this path, so the test fails when the server is started and no request
    // is answered.
    tools.addMCPServer("Missing", "/nonexistent/mcp-server", "", "");
    const QString refusing = QString::fromStdString(tools.mcpServers().front().id);
    const QString missing = QString::fromStdString(tools.mcpServers().back().id);

    tools.testAndDiscoverMCPServer(missing);
    VEXA_TRY_VERIFY(!tools.testingServerID(), vexa_test::kGuiWaitMs);
    const std::string status = tools.mcpServers().back().lastStatus;
    // The wording of a failed start depends on the system, so it is taken from the status. In
    // "Error: X" the first ": " is at 5, and the text from 7 on is "X"; later colons stay in the
    // description.
    const std::string description = status.substr(status.find(": ") + 2);
    EXPECT_TRUE(logged("mcp: MCP server 'Missing' failed its test: " + description))
        << ::testing::PrintToString(logLines());

    tools.invokeMCPTool(refusing, "add_numbers", R"({"a": 1})");
    VEXA_TRY_VERIFY(!tools.testingServerID(), vexa_test::kGuiWaitMs);
    ASSERT_TRUE(tools.lastToolResult());
    EXPECT_TRUE(tools.lastToolResult()->isError);
    EXPECT_TRUE(logged("mcp: MCP tool 'add_numbers' returned an error: MCP error -32602: bad sum"))
        << ::testing::PrintToString(logLines());
    // A refused call is no success.
    EXPECT_EQ(studio->toastMessageValue().toString(), "MCP tool 'add_numbers' returned an error");
    EXPECT_TRUE(studio->toastIsError());

    // Here the call fails instead of returning an error, and the text shown as its output must be
    // the same one the log gives as the reason.
    tools.invokeMCPTool(refusing, "add_numbers", "[1, 2]");
    VEXA_TRY_VERIFY(!tools.testingServerID(), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(logged("mcp: MCP tool 'add_numbers' failed: " + tools.lastToolResult()->output))
        << ::testing::PrintToString(logLines());
    // Three failures were logged above, but exactly two lines may count as errors.
    EXPECT_EQ(errorLines().size(), 2u) << ::testing::PrintToString(errorLines());
}

// A server that prints its trouble and exits with status 3: the status stays the protocol error,
// and the log line after it tells the exit status and the last ten lines of its standard error,
// control characters escaped.
TEST_F(LumoStudioToolsFlowTest, AServerThatEndsAtOnceLogsItsExitStatusAndTheEndOfItsStandardError) {
    const auto studio = makeStudio();
    LumoStudioTools& tools = *studio->tools();
    std::string standardError;
    // Thirty padded lines and the error line below make 31, well over the ten that the report
    // keeps.
    for (int line = 1; line <= 30; ++line) standardError += fmt::format("noise line {:02}\n", line);
    standardError += "Error: \x1b[31mport busy\x1b[0m\n";
    const std::filesystem::path script = logs_.path() / "dying.json";
    vexa_test::writeFile(script,
                         Json{{"stderr_text", standardError}, {"exit_at_start", true}}.dump());
    addScriptedServer(*studio, "Dying", " --script " + script.string());
    tools.testAndDiscoverMCPServer(QString::fromStdString(tools.mcpServers().front().id));
    VEXA_TRY_VERIFY(!tools.testingServerID(), vexa_test::kGuiWaitMs);

    // Request 1 is the first one sent, and the server is gone before answering it.
    const std::string description =
        "MCP JSON-RPC protocol error: MCP server closed stdout before replying to request id 1.";
    // The status and the toast carry the protocol error alone; the exit status and the standard
    // error go to the log line.
    EXPECT_EQ(tools.mcpServers().front().lastStatus, "Error: " + description);
    EXPECT_EQ(studio->toastMessageValue().toString().toStdString(), description);
    std::string report = "The server exited with status 3. The last lines of its standard error:";
    // Ten lines are kept: 22 to 30 make nine, and the error line is the tenth.
    for (int line = 22; line <= 30; ++line) report += fmt::format("\nnoise line {:02}", line);
    // The doubled backslashes expect a visible \x1b of four characters where the server printed a
    // single escape byte.
    report += "\nError: \\x1b[31mport busy\\x1b[0m";
    EXPECT_TRUE(logged("mcp: MCP server 'Dying' failed its test: " + description + " " + report))
        << ::testing::PrintToString(logLines());
}

TEST_F(LumoStudioToolsFlowTest, AServerDeletedDuringItsTestIsNotBroughtBack) {
    const auto studio = makeStudio();
    LumoStudioTools& tools = *studio->tools();
    addScriptedServer(*studio, "Gone");
    const QString id = QString::fromStdString(tools.mcpServers().front().id);
    // The event loop does not run between these two calls, so the deletion comes before any
    // outcome can be handled on this thread.
    tools.testAndDiscoverMCPServer(id);
    tools.deleteMCPServer(id);
    // The marker has to clear even though its server has left the list; otherwise the studio would
    // seem to be testing for good.
    VEXA_TRY_VERIFY(!tools.testingServerID(), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(tools.mcpServers().empty());
    EXPECT_TRUE(store().tools().loadMCPServers().empty());
    // The outcome is still announced under the deleted server's name. Only the beginning is
    // checked, as the rest depends on how the test ended.
    EXPECT_TRUE(studio->toastMessageValue().toString().startsWith("Gone: "));
}

// The app's end while a tool call waits on a slow server (a minute, beyond the call's 20-second
// limit) ends the call and the server at once: the studio's teardown does not wait it out.
TEST_F(LumoStudioToolsFlowTest, TheStudiosEndStopsAToolCallInFlightAndItsServer) {
    auto studio = makeStudio();
    LumoStudioTools& tools = *studio->tools();
    const std::filesystem::path script = logs_.path() / "slow.json";
    vexa_test::writeFile(script, Json{{"call_sleep", 60}}.dump());
    addScriptedServer(*studio, "Slow", " --script " + script.string());
    tools.invokeMCPTool(QString::fromStdString(tools.mcpServers().front().id), "echo", "{}");
    // The teardown must meet a call that has reached the server. Without this wait the studio
    // could end before the process had started, and the test would show nothing.
    VEXA_TRY_VERIFY(serverReceived("tools/call"), vexa_test::kGuiWaitMs);
    // The process id is taken from the log now, because the studio that owns the server is gone
    // when it is needed.
    const int server = serverLog().at(0).at("pid").get<int>();

    // Watched from another thread, as the teardown holds this one.
    std::atomic<bool> tornDown{false};
    auto endedInTime = std::async(std::launch::async, [&] {
        // Ten seconds lie below both the call's limit of 20 and the server's sleep of 60, so
        // neither running out by itself could pass for a prompt end.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(tornDown.load() && vexa_test::processIsGone(server))) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    });
    studio->prepareForTermination();
    studio.reset();
    // Set only after reset() has returned, so the watcher succeeds only if the teardown has
    // finished and the process is gone as well.
    tornDown = true;
    EXPECT_TRUE(endedInTime.get()) << "the teardown or the server outlasted the deadline";
    EXPECT_TRUE(vexa_test::goesWithin(server, std::chrono::seconds(60)));
}

TEST_F(LumoStudioToolsFlowTest, DeletingAServerDeletesItsKeychainValues) {
    const auto studio = makeStudio();
    LumoStudioTools& tools = *studio->tools();
    tools.addMCPServer("Keyed", "npx", "", "TOKEN_ONE, TOKEN_TWO");
    // Copied, as the entry it belongs to is deleted below while the id is still needed to ask for
    // the secrets.
    const std::string id = tools.mcpServers().front().id;
    LumoPersistenceStore& store = LumoStudioTestAccess::store(*studio);
    try {
        store.secrets().saveMCPSecret("secret-one", id, "TOKEN_ONE");
        store.secrets().saveMCPSecret("secret-two", id, "TOKEN_TWO");
    } catch (const std::exception& error) {
        // Saving throws where the desktop offers no keychain. The test is then skipped, since a
        // machine without one says nothing about deletion.
        GTEST_SKIP() << "no Secret Service here: " << error.what();
    }
    // Proves that the value could be read before, so that finding nothing afterwards is the
    // deletion's doing.
    ASSERT_EQ(store.secrets().loadMCPSecret(id, "TOKEN_ONE"), "secret-one");
    tools.deleteMCPServer(QString::fromStdString(id));
    // Each key name the server listed has its own entry, so both are checked and not just the
    // first.
    EXPECT_EQ(store.secrets().loadMCPSecret(id, "TOKEN_ONE"), std::nullopt);
    EXPECT_EQ(store.secrets().loadMCPSecret(id, "TOKEN_TWO"), std::nullopt);
}

}  // namespace
