/*
 * Drives LocalMCPBridgeEngine against real child processes: a scripted Python server for the
 * larger part, small shell scripts or unusable commands for the rest. A test describes the
 * server's behaviour as JSON, turns it into a configuration with server(), runs discoverTools or
 * callTool, then checks the returned value or the exception. The server appends what it sees to a
 * log in the test's temporary folder, and the fixture reads that back to learn process ids,
 * received lines and environment. Configurations made in one test share that log, so a test that
 * starts several servers must remove it between rounds or expect mixed entries.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

#include "Support/VexaProcessWatch.hpp"
#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaLumoCore/Engine/MCP/LocalMCPBridgeEngine.hpp"
#include "VexaLumoCore/Engine/MCP/LumoMCPSession.hpp"

namespace {

namespace fs = std::filesystem;
using vexa_test::ScopedEnvironment;
using vexa_test::writeFile;

// The exchanges' limit, far above what they take: under the sanitizers on a busy machine the
// flood of a hundred thousand notifications took over 20 s to read. No test here times it.
constexpr double kTimeout = 120;
constexpr std::string_view kArgumentsText =
    R"(Invalid tool arguments: Arguments must be a valid JSON object (e.g. {"key": "value"}).)";

// Whether the process goes within two seconds; one that stays is killed, so no test leaves it.
bool goesSoon(int pid) {
    if (vexa_test::goesWithin(pid, std::chrono::seconds(2))) return true;
    ::kill(pid, SIGKILL);
    return false;
}

// Runs Tests/Fakes/fake_mcp_server.py through the engine and reads back what it logged.
struct LocalMCPBridgeFakeServer : ::testing::Test {
    vexa_test::TemporaryDirectory folder;
    // Built from folder, so it must stay declared after it: members are initialised in declaration
    // order. Tests also use its absence as proof that no server was started.
    fs::path log = folder.path() / "server.jsonl";
    LocalMCPBridgeEngine engine;

    static std::string python() {
        const auto found = VexaBinaryLocator::locate("python3", std::nullopt);
        // Throwing makes a machine without Python fail the test with this text instead of passing
        // without having run anything.
        if (!found) throw std::runtime_error("python3 is needed for the fake tool server");
        return found->string();
    }

    LumoMCPServerConfig server(const Json& script = Json::object()) {
        // A fresh name per call lets one test hold several configurations at once, even from two
        // threads, without one script overwriting another. The log path below is shared by them
        // all.
        const auto scriptFile = folder.path() / ("script-" + vexa_json::makeUUID() + ".json");
        writeFile(scriptFile, script.dump());
        LumoMCPServerConfig config;
        config.id = vexa_json::makeUUID();
        config.name = "fake";
        config.command = python();
        config.arguments = {(vexa_test::fakesDirectory() / "fake_mcp_server.py").string(), "--log",
                            log.string(), "--script", scriptFile.string()};
        return config;
    }

    std::vector<Json> logged() const {
        std::vector<Json> entries;
        std::ifstream input(log);
        // A log that does not exist fails to open, the loop reads nothing, and the result is an
        // empty list, which the polling in the stop test relies on.
        std::string line;
        while (std::getline(input, line)) entries.push_back(Json::parse(line));
        return entries;
    }

    // Takes the oldest entry in the log, so after a second server has run it still describes the
    // first one unless the log was removed in between. With an empty log at() throws and the test
    // fails.
    Json startEntry() const { return logged().at(0); }

    // The helper the server said it started.
    std::optional<int> helperPid() const {
        std::optional<int> helper;
        for (const auto& entry : logged()) {
            // No break: with several such entries the last one wins. Without one the optional
            // stays empty, which the tests assert on before using the pid.
            if (entry.contains("helper")) helper = entry.at("helper").get<int>();
        }
        return helper;
    }

    // The lines the server read, as received.
    std::vector<Json> received() const {
        std::vector<Json> lines;
        for (const auto& entry : logged()) {
            // Keeps the whole entry rather than its text, because the handshake test also needs
            // the "lf" flag stored beside it.
            if (entry.contains("line")) lines.push_back(entry);
        }
        return lines;
    }

    // Sends the arguments that kEchoOutput is written for; changing one means changing the other.
    LumoMCPToolResult callEcho(const LumoMCPServerConfig& config, double timeout = kTimeout) {
        return engine.callTool(config, "echo", R"({"a": 1})", timeout);
    }
};

// What the fake answers to callEcho: the call's params as JSON with sorted keys.
const std::string kEchoOutput = R"({"arguments": {"a": 1}, "name": "echo"})";

TEST_F(LocalMCPBridgeFakeServer, HandshakeAndRequestAreCompactLinesEndedByALineFeed) {
    const auto tools = engine.discoverTools(server(), kTimeout).tools;
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0], (LumoMCPToolInfo{"echo", "Echoes its arguments", R"({"type":"object"})"}));

    const auto lines = received();
    // The three are the initialize request, the initialized notification and the tools/list
    // request, in that order; the indexes below depend on it.
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_TRUE(line.at("lf").get<bool>());
        const auto text = line.at("line").get<std::string>();
        // Looking for a plain space proves compact output, since none of the values sent here
        // contains one.
        EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos) << text;
    }
    const auto initialize = lines[0].at("line").get<std::string>();
    // These two searches look at the raw text, so they pin spelling and the order of name before
    // version. The parsed comparison after them ignores both and checks that no member is missing
    // or extra.
    EXPECT_NE(initialize.find(R"("protocolVersion":"2024-11-05")"), std::string::npos);
    EXPECT_NE(initialize.find(R"("clientInfo":{"name":"VexaLumo","version":"1.0.0"})"),
              std::string::npos);
    EXPECT_EQ(Json::parse(initialize),
              Json::parse(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{
                  "protocolVersion":"2024-11-05","capabilities":{},
                  "clientInfo":{"name":"VexaLumo","version":"1.0.0"}}})"));
    // Compared as text on purpose: the slash goes out escaped as \/, which parsing would turn back
    // into a plain slash and hide.
    EXPECT_EQ(lines[1].at("line").get<std::string>(),
              R"({"jsonrpc":"2.0","method":"notifications\/initialized"})");
    EXPECT_EQ(Json::parse(lines[2].at("line").get<std::string>()),
              Json::parse(R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}})"));
}

TEST_F(LocalMCPBridgeFakeServer, EveryWayOfWritingTheReplyIsUnderstood) {
    std::string flood;
    // Each line has 76 to 80 bytes, so the flood comes to about 8 MB, far more than a pipe holds;
    // it gets through only if the engine keeps reading while it waits.
    for (int i = 0; i < 100'000; ++i) {
        flood += R"({"jsonrpc":"2.0","method":"notifications/progress","params":{"progress":)" +
                 std::to_string(i) + "}}\n";
    }
    struct Case {
        const char* what;
        Json script;
    };
    // The stray messages probe how a reply is matched. The pending call has id 2, so a late result
    // with id 1 and a request with id 7 must both be passed over, as must text that is not JSON
    // and a JSON array. The last case has the right id but carries a method, so it is a request
    // and must not be taken for the answer.
    const std::vector<Case> cases{
        {"CRLF line endings", {{"framing", "crlf"}}},
        {"Content-Length frames", {{"framing", "content-length"}}},
        {"a Content-Length header split across writes", {{"framing", "split-header"}}},
        {"banner lines on standard output", {{"banner", {"MCP server v1 starting", "", "ready."}}}},
        {"ids written as text", {{"id_as_text", true}}},
        {"an error reply to initialize", {{"initialize_error", {{"code", -1}, {"message", "x"}}}}},
        {"stray messages around the replies",
         {{"after_initialize",
           {R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})"
            "\n"}},
          {"before_reply",
           {"[log] working\n",
            R"({"jsonrpc":"2.0","id":7,"method":"roots/list"})"
            "\n",
            "{not json\n", "[1,2,3]\n",
            R"({"jsonrpc":"2.0","id":1,"result":{}})"
            "\n"}}}},
        {"a megabyte on standard error before anything else", {{"stderr_bytes", 1 << 20}}},
        {"a hundred thousand notifications before the reply", {{"before_reply", {flood}}}},
        {"a request of the server's own reusing the pending id",
         {{"before_reply",
           {R"({"jsonrpc":"2.0","id":2,"method":"roots/list"})"
            "\n"}}}},
    };
    for (const auto& testCase : cases) {
        // Catching inside the loop names the case that threw and lets the remaining ones run.
        try {
            const auto result = callEcho(server(testCase.script));
            // One expected value serves all cases because the scripts change how the reply
            // travels, not what it says.
            EXPECT_EQ(result, (LumoMCPToolResult{"echo", kEchoOutput, false})) << testCase.what;
        } catch (const std::exception& error) {
            ADD_FAILURE() << testCase.what << ": " << error.what();
        }
    }
}

TEST_F(LocalMCPBridgeFakeServer, ASilentServerTimesOutAndLeavesNoProcessBehind) {
    const auto config = server({{"silent", true}});
    try {
        // The limit asked for is 0.5 s, yet the text below must say 2s: a shorter limit is raised
        // to two seconds before it is reported.
        callEcho(config, 0.5);
        FAIL() << "expected a time-out";
    } catch (const LumoMCPError& error) {
        EXPECT_EQ(error.kind(), LumoMCPError::Kind::timedOut);
        EXPECT_EQ(error.errorDescription(), "MCP stdio call timed out after 2s.");
    }
    const int pid = startEntry().at("pid").get<int>();
    // kill leaves errno alone when it succeeds, so clearing it keeps an old ESRCH from satisfying
    // the check below.
    errno = 0;
    // Signal 0 delivers nothing and merely tests whether the pid exists. A zombie still counts as
    // existing, so ESRCH shows the server was reaped as well as ended, and the lack of any waiting
    // here requires that before callTool returns.
    EXPECT_EQ(::kill(pid, 0), -1) << "the server is still there, or left as a zombie";
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(LocalMCPBridgeFakeServer, AServerAndItsHelpersEndWithTheExchangeWhereverTheyWent) {
    const Json scripts[] = {
        {{"ignore_term", true}, {"helper", true}},
        // A helper in a session of its own is in no group of the server's.
        {{"session_helper", true}},
    };
    for (const Json& script : scripts) {
        SCOPED_TRACE(script.dump());
        // Without this the second round would read the first round's pid through startEntry and
        // pass on a process that is long gone.
        std::filesystem::remove(log);
        EXPECT_EQ(callEcho(server(script)).output, kEchoOutput);
        const int pid = startEntry().at("pid").get<int>();
        const auto helper = helperPid();
        ASSERT_TRUE(helper);
        errno = 0;
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        // The helper is a child of the server, not of this process, so the engine cannot reap it;
        // it gets a short grace instead of the immediate check made for the server.
        EXPECT_TRUE(goesSoon(*helper)) << "a helper of the server outlived the exchange";
    }
}

// The server exits without replying while a helper it started keeps its output open: the exit
// ends the exchange, not the time limit, and the helper goes too.
TEST_F(LocalMCPBridgeFakeServer, AServerThatExitsWhileAHelperHoldsItsOutputFailsAtOnce) {
    try {
        callEcho(server({{"exit_at_request", true}}));
        FAIL() << "expected a failure";
    } catch (const LumoMCPError& error) {
        // The kind is what tells the two endings apart: waiting for the output to close would run
        // into the limit and give timedOut.
        EXPECT_EQ(error.kind(), LumoMCPError::Kind::protocolError) << error.errorDescription();
    }
    const auto helper = helperPid();
    ASSERT_TRUE(helper);
    EXPECT_TRUE(goesSoon(*helper)) << "the helper outlived the exchange";
}

// Two outcomes are right, depending on timing. If the first request still fits into the pipe, the
// engine finds the output closed while waiting for id 1; if the server is already gone, the write
// itself fails with a broken pipe.
TEST_F(LocalMCPBridgeFakeServer, AServerThatExitsAtOnceFailsTheCall) {
    try {
        callEcho(server({{"exit_at_start", true}}));
        FAIL() << "expected a failure";
    } catch (const LumoMCPError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "MCP JSON-RPC protocol error: MCP server closed stdout before replying to "
                  "request id 1.");
    } catch (const VexaSystemError& error) {
        EXPECT_EQ(error.code(), std::errc::broken_pipe);
    }
}

// A stop request ends a call the server sits on at once and takes the server down with it, as
// the app's end needs; a stop requested before the call starts nothing.
TEST_F(LocalMCPBridgeFakeServer, AStopRequestEndsACallInFlightAndItsServer) {
    const LumoMCPServerConfig config = server({{"call_sleep", 60}});
    std::stop_source stop;
    // The lambda refers to config and stop, which are declared earlier and so outlive the future.
    // The destructor of a future from std::async waits for its task, so even a failed assertion
    // cannot leave the call running on dead references.
    auto call = std::async(std::launch::async, [&] {
        return engine.callTool(config, "echo", "{}", kTimeout, stop.get_token());
    });
    const auto calledYet = [&] {
        for (const auto& line : received()) {
            // The logged line is itself JSON text inside a JSON entry, hence the second parse. The
            // default covers messages that carry no method.
            if (Json::parse(line.at("line").get<std::string>()).value("method", "") == "tools/call")
                return true;
        }
        return false;
    };
    // Up to 6000 waits of 10 ms give the server at least 60 s to receive the call. Stopping
    // earlier could hit the handshake instead of a call in flight.
    for (int attempt = 0; attempt < 6000 && !calledYet(); ++attempt) ::usleep(10'000);
    ASSERT_TRUE(calledYet());
    stop.request_stop();
    // Ten seconds is well below both the server's 60 s sleep and the 120 s limit, so finishing in
    // time can be put down to the stop request.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the call outlasted the deadline";
    try {
        // get() rethrows in this thread what the call threw in its own.
        call.get();
        ADD_FAILURE() << "expected the call to end as cancelled";
    } catch (const VexaProcessError& error) {
        EXPECT_EQ(error.kind(), VexaProcessError::Kind::cancelled);
    }
    EXPECT_TRUE(goesSoon(startEntry().at("pid").get<int>()));

    // Clears the first server's entries so that the file's existence afterwards can mean just one
    // thing, a new start. The same stop source is reused, and its token already reports the stop.
    fs::remove(log);
    EXPECT_THROW(engine.discoverTools(server(), kTimeout, stop.get_token()), VexaProcessError);
    EXPECT_FALSE(fs::exists(log)) << "a server was started after the stop";
}

// A server that floods its standard error with what a terminal would obey and exits with status
// 3: the error keeps the bridge's text, and its server report the status and the last lines of
// the flood's end, escaped, within the bounds. Whether the first write meets the open pipe or the
// server already gone, the report is the same.
TEST_F(LocalMCPBridgeFakeServer, AServerThatEndsReportsItsExitStatusAndTheEndOfItsStandardError) {
    std::string standardError(100'000, 'x');
    // Each line opens with its own line feed, the first of which ends the run of x. The escape
    // \x07 stops at the "l" of "line", as that is not a hexadecimal digit.
    for (int line = 1; line <= 40; ++line)
        standardError += "\n\x1b]0;title\x07line " + std::to_string(line);
    standardError += "\n";
    std::string report;
    try {
        engine.discoverTools(server({{"stderr_text", standardError}, {"exit_at_start", true}}),
                             kTimeout);
        FAIL() << "expected a failure";
    } catch (const LumoMCPError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "MCP JSON-RPC protocol error: MCP server closed stdout before replying to "
                  "request id 1.");
        // current_exception() is non-null only while the exception is being handled, so the report
        // has to be taken inside each handler and checked after them.
        report = lumoMCPServerExit(std::current_exception());
    } catch (const VexaSystemError& error) {
        EXPECT_EQ(error.code(), std::errc::broken_pipe);
        report = lumoMCPServerExit(std::current_exception());
    }
    EXPECT_TRUE(report.starts_with(
        "The server exited with status 3. The last lines of its standard error:\n"))
        << report;
    // The doubled backslashes expect the control bytes spelled out as visible text; the search for
    // a raw escape byte below confirms that none got through unchanged.
    EXPECT_TRUE(report.ends_with("\n\\x1b]0;title\\x07line 40")) << report;
    EXPECT_EQ(report.find("line 30\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("xxx"), std::string::npos) << report;
    EXPECT_EQ(report.find('\x1b'), std::string::npos) << report;
    // The heading ends with one line feed and n tail lines have n - 1 between them, with none at
    // the end, so the total equals the number of tail lines.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'),
              static_cast<std::ptrdiff_t>(lumo_mcp_session::kStandardErrorTailLines));
}

// The server closes its input and answers the handshake: the next write breaks the pipe, and that
// fails the call with the write's error, one of the kit's own with its code kept. It carries how
// the server ended once it has; one that lingers past the wait for that leaves the report empty.
TEST_F(LocalMCPBridgeFakeServer, AServerThatStopsReadingFailsTheCallWithTheWriteError) {
    // Closed before the reply, so the writes after it cannot slip into the pipe first; the server
    // is still there when they come.
    const std::string handshake =
        R"(read -r line; exec 0<&-; echo '{"jsonrpc":"2.0","id":1,"result":{}}'; )";
    const struct {
        const char* what;
        // Shell text run after the handshake. The half second of sleep in the second case keeps
        // the process alive while the engine writes, and its status and error text can be
        // collected once it exits.
        std::string end;
        std::string report;
    } cases[] = {
        {"it lingers", "sleep 30", ""},
        {"it ends", "echo out of disk space >&2; sleep 0.5; exit 3",
         "The server exited with status 3. The last lines of its standard error:\n"
         "out of disk space"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.what);
        // Serves as a filled-in configuration; command and arguments are replaced below, so the
        // Python server does not run and nothing is logged.
        LumoMCPServerConfig config = server();
        config.command = "/bin/sh";
        config.arguments = {"-c", handshake + item.end};
        try {
            engine.callTool(config, "echo", "{}", kTimeout);
            ADD_FAILURE() << "expected a failure";
        } catch (const VexaSystemError& error) {
            EXPECT_EQ(error.code(), std::errc::broken_pipe);
            // The text shown to the user joins what the engine was doing with the system's wording
            // for the code.
            EXPECT_EQ(vexaUserText(error), "Cannot write to the MCP server: Broken pipe");
            EXPECT_EQ(lumoMCPServerExit(std::current_exception()), item.report);
        }
    }
}

TEST_F(LocalMCPBridgeFakeServer, AnOversizedReplyIsAProtocolError) {
    // The filler alone is 33 MiB, or 34,603,008 bytes, and neither the string, the object nor the
    // line is ever closed, so there is no complete message to accept.
    const std::string huge = "{\"id\":2,\"result\":\"" + std::string(33 << 20, 'x');
    try {
        callEcho(server({{"raw_reply", huge}}));
        FAIL() << "expected a protocol error";
    } catch (const LumoMCPError& error) {
        EXPECT_EQ(error.kind(), LumoMCPError::Kind::protocolError);
    }
}

TEST_F(LocalMCPBridgeFakeServer, TheChildGetsOnlyPathHomeAndItsConfiguredKeys) {
    const ScopedEnvironment token("VEXA_MCP_TEST_TOKEN", "from-the-app");
    // Set in this process but left out of environmentKeys, so finding it in the child would mean
    // the environment was inherited whole.
    const ScopedEnvironment unlisted("VEXA_MCP_UNLISTED", "never");
    // The child's home is the account's, whatever this process's HOME says.
    const ScopedEnvironment home("HOME", (folder.path() / "elsewhere").string());
    auto config = server();
    // Found by name on the search path, as a user would type it.
    config.command = "  python3 ";
    // Covers the three ways a key can be untidy: padding is trimmed, a blank entry is skipped, and
    // a variable that is not set is left out rather than passed as empty.
    config.environmentKeys = {" VEXA_MCP_TEST_TOKEN ", "  ", "VEXA_MCP_ABSENT"};
    engine.discoverTools(config, kTimeout);
    const std::map<std::string, std::string> expected{
        {"PATH", std::getenv("PATH")},
        {"HOME", vexa_test::accountHome()},
        {"VEXA_MCP_TEST_TOKEN", "from-the-app"},
    };
    const auto environment = startEntry().at("environ").get<std::map<std::string, std::string>>();
    // Comparing whole maps makes an additional variable fail the test just as a missing one does.
    EXPECT_EQ(environment, expected);
}

TEST_F(LocalMCPBridgeFakeServer, ArgumentsThatAreNoJSONObjectFailBeforeAnythingStarts) {
    const auto config = server();
    // The last entry is a well-formed object, but 1e999 is beyond the range of a double and must
    // be refused too. "null" is refused as well, unlike blank text, which stands for an empty
    // object.
    for (const char* arguments : {"[1]", "42", "\"text\"", "{broken", "null", "{\"a\": 1e999}"}) {
        try {
            engine.callTool(config, "echo", arguments, kTimeout);
            ADD_FAILURE() << "accepted " << arguments;
        } catch (const LumoMCPError& error) {
            EXPECT_EQ(error.kind(), LumoMCPError::Kind::invalidArguments) << arguments;
            EXPECT_EQ(error.errorDescription(), kArgumentsText);
        }
    }
    EXPECT_FALSE(fs::exists(log)) << "a server was started";
    // The prefix "Invalid tool arguments: " is 24 characters long, which leaves a sentence of 62.
    EXPECT_EQ(std::string_view(kArgumentsText).substr(24).size(), 62u);
}

TEST_F(LocalMCPBridgeFakeServer, BlankArgumentsAreAnEmptyObjectAndTheNameGoesAsPassed) {
    // White space alone becomes {}, while the leading space of the tool name survives both in the
    // request and in the result's own name.
    const auto result = engine.callTool(server(), " echo", " \n\t ", kTimeout);
    EXPECT_EQ(result, (LumoMCPToolResult{" echo", R"({"arguments": {}, "name": " echo"})", false}));
}

TEST_F(LocalMCPBridgeFakeServer, CommandsThatCannotRunAreReportedWithTheirText) {
    const auto notRunnable = folder.path() / "no-interpreter.sh";
    writeFile(notRunnable, "#!/nonexistent/interpreter\n");
    // Being executable, the script passes the lookup that rejects the commands in the table; it
    // fails later, when the system cannot find its interpreter, which gives a launch failure
    // instead of "not found".
    fs::permissions(notRunnable, fs::perms(0755));
    const auto notExecutable = folder.path() / "plain.txt";
    writeFile(notExecutable, "text");
    struct Case {
        std::string command;
        std::string description;
    };
    // The padded path is reported trimmed, and a command of nothing but white space counts as
    // empty. A directory and a plain text file exist but are still reported as not found.
    const std::vector<Case> cases{
        {"", "MCP executable not found: (empty command)"},
        {" \n\t", "MCP executable not found: (empty command)"},
        {" /nonexistent/server ", "MCP executable not found: /nonexistent/server"},
        {folder.path().string(), "MCP executable not found: " + folder.path().string()},
        {notExecutable.string(), "MCP executable not found: " + notExecutable.string()},
        {"vexa-no-such-mcp-server", "MCP executable not found: vexa-no-such-mcp-server"},
    };
    for (const auto& testCase : cases) {
        auto config = server();
        config.command = testCase.command;
        try {
            engine.discoverTools(config, kTimeout);
            ADD_FAILURE() << "ran " << testCase.command;
        } catch (const LumoMCPError& error) {
            EXPECT_EQ(error.errorDescription(), testCase.description);
        }
    }
    auto config = server();
    config.command = notRunnable.string();
    try {
        engine.discoverTools(config, kTimeout);
        FAIL() << "ran a script without its interpreter";
    } catch (const LumoMCPError& error) {
        EXPECT_EQ(error.kind(), LumoMCPError::Kind::processLaunchFailed);
        EXPECT_TRUE(error.errorDescription().starts_with("Failed to launch MCP server: "));
    }
}

TEST_F(LocalMCPBridgeFakeServer, CallRepliesBecomeToolResults) {
    const Json image{{"type", "image"}, {"data", "iVBORw0KGgo="}, {"mimeType", "image/png"}};
    struct Case {
        const char* what;
        Json reply;
        std::function<void(const LumoMCPToolResult&)> check;
    };
    // Returns a check that holds copies of the text and flag; references would dangle, since these
    // parameters are gone by the time the check runs.
    const auto output = [](std::string text, bool isError = false) {
        return [text, isError](const LumoMCPToolResult& result) {
            EXPECT_EQ(result, (LumoMCPToolResult{"echo", text, isError}));
        };
    };
    const auto jsonOutput = [](Json expected) {
        return [expected](const LumoMCPToolResult& result) {
            EXPECT_FALSE(result.isError);
            // A line feed in the output shows that it was indented; the parsed comparison then
            // checks the content without fixing the layout.
            EXPECT_NE(result.output.find('\n'), std::string::npos) << "pretty-printed";
            EXPECT_EQ(Json::parse(result.output), expected);
        };
    };
    const Json noContent{{"structuredContent", {{"sum", 3}}}};
    // The bare string "b" makes the list unusable as content parts, so the whole result is
    // expected back as JSON, not just the text "a".
    const Json mixed{{"content", {{{"type", "text"}, {"text", "a"}}, "b"}}};
    // Text parts are joined with a line feed and an empty list gives empty text. An image is
    // returned as the JSON of the part itself, while a result without usable content is returned
    // whole. A reply with neither result nor error still succeeds, with a fixed text.
    const std::vector<Case> cases{
        {"two text parts",
         {{"result",
           {{"content",
             {{{"type", "text"}, {"text", "first"}}, {{"type", "text"}, {"text", "second"}}}}}}},
         output("first\nsecond")},
        {"an empty content list", {{"result", {{"content", Json::array()}}}}, output("")},
        {"a tool that reports failure",
         {{"result",
           {{"isError", true}, {"content", {{{"type", "text"}, {"text", "no such file"}}}}}}},
         output("no such file", true)},
        {"an image part", {{"result", {{"content", {image}}}}}, jsonOutput(image)},
        {"a result without content", {{"result", noContent}}, jsonOutput(noContent)},
        {"content that is not a list of objects", {{"result", mixed}}, jsonOutput(mixed)},
        {"neither result nor error", Json::object(), output("(empty result)")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        testCase.check(callEcho(server({{"reply", testCase.reply}})));
    }
}

TEST_F(LocalMCPBridgeFakeServer, ErrorRepliesFailTheCallWithTheirCodeAndMessage) {
    struct Case {
        Json reply;
        const char* description;
    };
    // A missing code, or one written as text such as "7", becomes -32000, and a missing or
    // non-text message becomes "Unknown MCP error". A whole number in floating form, -32602.0, is
    // accepted as the code. In the last case a result is present too, and the error takes
    // precedence.
    const std::vector<Case> cases{
        {{{"error", {{"code", -32601}, {"message", "Method not found"}}}},
         "MCP RPC error (-32601): Method not found"},
        {{{"error", {{"message", "boom"}}}}, "MCP RPC error (-32000): boom"},
        {{{"error", {{"code", "7"}, {"message", 5}}}}, "MCP RPC error (-32000): Unknown MCP error"},
        {{{"error", {{"code", -32602.0}}}, {"result", {{"content", Json::array()}}}},
         "MCP RPC error (-32602): Unknown MCP error"},
    };
    for (const auto& testCase : cases) {
        try {
            callEcho(server({{"reply", testCase.reply}}));
            ADD_FAILURE() << testCase.reply.dump();
        } catch (const LumoMCPError& error) {
            EXPECT_EQ(error.kind(), LumoMCPError::Kind::rpcError);
            EXPECT_EQ(error.errorDescription(), testCase.description);
        }
    }
}

TEST_F(LocalMCPBridgeFakeServer, DiscoveryKeepsNamedToolsWithSortedSchemas) {
    const Json tools = Json::parse(R"([
        {"name": "search", "description": "Finds things",
         "inputSchema": {"type": "object", "required": ["q"],
                         "properties": {"q": {"type": "string", "format": "uri/path"}}}},
        {"description": "no name"},
        {"name": "", "description": "empty name"},
        {"name": "bare"},
        {"name": "listSchema", "description": 5, "inputSchema": [1, 2]},
        {"name": "textSchema", "inputSchema": "object"}
    ])");
    const auto found =
        engine.discoverTools(server({{"reply", {{"result", {{"tools", tools}}}}}}), kTimeout);
    // Six entries are sent; the one without a name and the one with an empty name are dropped
    // before counting, which leaves four.
    EXPECT_EQ(found.listedCount, 4u);
    EXPECT_FALSE(found.isCut());
    // The order of the list is kept while the keys inside a schema are sorted and slashes escaped.
    // A description that is not text becomes empty. A missing or textual schema becomes {}, but an
    // array is passed through as it is.
    const std::vector<LumoMCPToolInfo> expected{
        {"search", "Finds things",
         R"({"properties":{"q":{"format":"uri\/path","type":"string"}},"required":["q"],)"
         R"("type":"object"})"},
        {"bare", "", "{}"},
        {"listSchema", "", "[1,2]"},
        {"textSchema", "", "{}"},
    };
    EXPECT_EQ(found.tools, expected);
}

TEST_F(LocalMCPBridgeFakeServer, DiscoveryKeepsTheFirstToolsOfAHugeListAndCountsThemAll) {
    constexpr std::size_t kListed = 30000;
    const auto found = engine.discoverTools(server({{"tool_count", kListed}}), kTimeout);
    EXPECT_EQ(found.listedCount, kListed);
    EXPECT_TRUE(found.isCut());
    // Has to be an assertion that stops the test, because front() and back() on an empty list are
    // undefined. The names checked next show that the first 2000 were kept, in order.
    ASSERT_EQ(found.tools.size(), LocalMCPBridgeEngine::kMaxDiscoveredTools);
    EXPECT_EQ(found.tools.front().name, "tool-00001");
    EXPECT_EQ(found.tools.back().name, "tool-02000");
}

TEST_F(LocalMCPBridgeFakeServer, DiscoveryWithoutAUsableToolListFindsNothing) {
    // Discovery treats an error reply as an empty list, where callTool would throw. In the third
    // reply one bad element discards the whole list, so the valid tool "ok" is not returned
    // either.
    const std::vector<Json> replies{
        {{"error", {{"code", -32601}, {"message", "Method not found"}}}},
        {{"result", {{"tools", "none"}}}},
        {{"result", {{"tools", {{{"name", "ok"}}, "not an object"}}}}},
        {{"result", "tools"}},
        Json::object(),
    };
    for (const auto& reply : replies) {
        EXPECT_TRUE(engine.discoverTools(server({{"reply", reply}}), kTimeout).tools.empty())
            << reply.dump();
    }
}

TEST_F(LocalMCPBridgeFakeServer, ExchangesRunSideBySideEachWithItsOwnServer) {
    const auto slow = server({{"before_reply", {"[log] thinking\n"}}});
    auto first = std::async(std::launch::async, [&] { return callEcho(slow); });
    // Both calls use the same engine object at the same time. The second builds its configuration
    // inside its own thread, which works because script files have unique names.
    auto second =
        std::async(std::launch::async, [&] { return engine.discoverTools(server(), kTimeout); });
    EXPECT_EQ(first.get().output, kEchoOutput);
    EXPECT_EQ(second.get().tools.size(), 1u);
    // Read after both get() calls, when both exchanges are over. A set folds repeated ids, so a
    // size of two means two separate processes.
    std::set<int> pids;
    for (const auto& entry : logged()) {
        if (entry.contains("pid")) pids.insert(entry.at("pid").get<int>());
    }
    EXPECT_EQ(pids.size(), 2u);
}

}  // namespace
