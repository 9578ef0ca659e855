/*
 * Checks the bridge that turns a command envelope into a call of a sibling app's command-line tool
 * and turns the outcome into a result. Pure steps are tested as tables: kind to arguments, and
 * output to summary. The rest use shell scripts in temporary folders as tools; writeTool makes
 * them record their arguments and recordedArguments reads these back. Folder lists are mostly
 * passed in, so tools installed on the machine do not interfere.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/System/VexaSuiteCLIBridge.hpp"

namespace {

namespace fs = std::filesystem;
using Kind = VexaSuiteCommandKind;
using App = VexaSuiteApp;
using Arguments = std::vector<std::string>;
using vexa_test::readFile;
using vexa_test::writeFile;

// Far below the 30 seconds the stubborn tool would sleep: proves the run was cut short.
constexpr std::chrono::seconds kCutShort{20};

// Builds an envelope with a fixed id and VexaLumo as its source, so a test names only what matters
// to it. The optional fields come in the order process id, name, payload.
VexaSuiteCommandEnvelope envelope(Kind kind, std::optional<std::int32_t> pid = std::nullopt,
                                  std::optional<std::string> name = std::nullopt,
                                  std::optional<std::string> payload = std::nullopt,
                                  App target = App::vexaLumo) {
    return {"7A1E2C34-5B6D-4E7F-8091-A2B3C4D5E6F7",
            vexa_json::nowSeconds(),
            App::vexaLumo,
            target,
            kind,
            pid,
            std::move(name),
            std::move(payload)};
}

// A sibling's tool: a shell script that writes its arguments, one a line, beside itself
// ("<tool>.args") and then runs `body`.
fs::path writeTool(const fs::path& folder, const std::string& name, const std::string& body,
                   fs::perms mode = fs::perms(0755)) {
    const auto path = folder / name;
    // The arguments are recorded before the body runs, so they are there even when the tool fails
    // or is stopped. Called without arguments, printf still writes one empty line.
    writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n" + body + "\n");
    // The mode is a parameter so that a test can make a tool that exists but is not executable.
    fs::permissions(path, mode);
    return path;
}

// Splits the recorded text at line feeds: "ask\nhi\n--json\n" gives three arguments. An argument
// that itself holds a line feed would come back as two.
Arguments recordedArguments(const fs::path& tool) {
    Arguments arguments;
    const std::string text = readFile(tool.string() + ".args");
    std::size_t start = 0;
    // The text has to end with a line feed, as the script's printf makes it do, because the next
    // start is computed from the one just found.
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// Puts PATH back when the test ends.
class ScopedPath {
public:
    // The old value is copied before setenv runs, since members are initialized before the body.
    // PATH is replaced and not extended, so a lookup through it can find just what is in this
    // folder.
    explicit ScopedPath(const fs::path& folder) : saved_(std::getenv("PATH")) {
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

struct InvocationCase {
    const char* tag;
    VexaSuiteCommandEnvelope envelope;
    // Empty when the envelope must not lead to any command line.
    std::optional<VexaSuiteCLIInvocation> expected;
};

TEST(VexaSuiteCLIBridge, CommandKindsMapToTheirToolsArguments) {
    // The table fixes where an argument comes from. Killing a tree uses the process id if it is
    // above 1, then the name, then the payload: 88 with "Mail" gives "88", 1 with "Mail" gives
    // "Mail", and a blank name falls through to "Safari". Text is trimmed, and blank text counts
    // as missing. The tool follows from the kind and not from the envelope's target, as the index
    // case shows.
    const std::vector<InvocationCase> cases{
        {"freeze with a padded name", envelope(Kind::ramFreezePID, 4242, "x "),
         VexaSuiteCLIInvocation{App::rodeDOZ, {"freeze", "4242", "--json", "--name", "x"}}},
        {"freeze without a name", envelope(Kind::ramFreezePID, 4242),
         VexaSuiteCLIInvocation{App::rodeDOZ, {"freeze", "4242", "--json"}}},
        {"freeze of process 1", envelope(Kind::ramFreezePID, 1, "launchd"), std::nullopt},
        {"freeze without a process", envelope(Kind::ramFreezePID), std::nullopt},
        {"smart offload", envelope(Kind::ramSmartOffload),
         VexaSuiteCLIInvocation{App::rodeDOZ, {"offload", "--mode", "gentle", "--json"}}},
        {"kill tree prefers the name to process 1", envelope(Kind::killProcessTree, 1, "Mail", "x"),
         VexaSuiteCLIInvocation{App::vexaKill, {"kill-tree", "Mail", "--json"}}},
        {"kill tree by process id", envelope(Kind::killProcessTree, 88, "Mail"),
         VexaSuiteCLIInvocation{App::vexaKill, {"kill-tree", "88", "--json"}}},
        {"kill tree by payload", envelope(Kind::killProcessTree, std::nullopt, "  ", "Safari"),
         VexaSuiteCLIInvocation{App::vexaKill, {"kill-tree", "Safari", "--json"}}},
        {"kill tree of nothing", envelope(Kind::killProcessTree), std::nullopt},
        {"quick search by name", envelope(Kind::findQuickSearch, std::nullopt, "notes"),
         VexaSuiteCLIInvocation{App::vexaFind, {"search", "notes", "--limit", "25", "--json"}}},
        {"save with title", envelope(Kind::readSaveURL, std::nullopt, "Docs", "https://a.example/"),
         VexaSuiteCLIInvocation{App::vexaRead,
                                {"save", "https://a.example/", "--json", "--title", "Docs"}}},
        {"save the clipboard, name ignored", envelope(Kind::readSaveURL, std::nullopt, "Docs"),
         VexaSuiteCLIInvocation{App::vexaRead, {"save", "--clipboard", "--json"}}},
        {"ask", envelope(Kind::lumoAskPrompt, std::nullopt, std::nullopt, " why? \n"),
         VexaSuiteCLIInvocation{App::vexaLumo, {"ask", "why?", "--json"}}},
        {"a blank ask", envelope(Kind::lumoAskPrompt, std::nullopt, std::nullopt, " \t\n "),
         std::nullopt},
        {"index addressed to another app",
         envelope(Kind::lumoIndexFolder, std::nullopt, std::nullopt, "/srv/docs", App::rodeDOZ),
         VexaSuiteCLIInvocation{App::vexaLumo, {"index", "/srv/docs", "--json"}}},
        {"secure everything", envelope(Kind::serveToggleTLS),
         VexaSuiteCLIInvocation{App::vexaServe, {"secure", "all"}}},
        {"snapshot of the root", envelope(Kind::rescueScanSnapshots),
         VexaSuiteCLIInvocation{App::vexaRescue, {"snapshot", "/", "--json"}}},
        {"plan by name", envelope(Kind::backupRunPlan, std::nullopt, "nightly"),
         VexaSuiteCLIInvocation{App::vexaBackup, {"run", "nightly"}}},
        {"plan of nothing runs all", envelope(Kind::backupRunPlan),
         VexaSuiteCLIInvocation{App::vexaBackup, {"run", "--all"}}},
        {"vpn mode without payload", envelope(Kind::vpnSwitchTopology), std::nullopt},
        {"task done", envelope(Kind::taskCompleteTask, std::nullopt, std::nullopt, "T-12"),
         VexaSuiteCLIInvocation{App::vexaTask, {"done", "T-12"}}},
        {"a window kind", envelope(Kind::lumoToggleQuickBar), std::nullopt},
        {"a headless kind without a command line", envelope(Kind::mailSyncNow), std::nullopt},
        // A leading dash would be read as one of the tool's options.
        {"a payload that looks like an option",
         envelope(Kind::lumoIndexFolder, std::nullopt, std::nullopt, "--delete-all"), std::nullopt},
        {"a name that looks like an option", envelope(Kind::ramFreezePID, 4242, "-9"),
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(VexaSuiteCLIBridge::invocation(testCase.envelope), testCase.expected)
            << testCase.tag;
    }
}

// Two orders interact here: the names preferred by an app and the order of the folders. A folder
// is searched for all names before the next one is tried, so vexakill in the first folder beats
// vexakill-cli in the second.
TEST(VexaSuiteCLIBridge, ToolNamesAreTriedInOrderFolderByFolder) {
    vexa_test::TemporaryDirectory first;
    vexa_test::TemporaryDirectory second;
    writeTool(first.path(), "vexalumo", "");
    writeTool(first.path(), "vexalumo-cli", "");
    writeTool(first.path(), "vexavm", "");
    writeTool(first.path(), "vexavm-cli", "");
    writeTool(first.path(), "rodedoz-cli", "", fs::perms(0644));
    writeTool(first.path(), "rodedoz", "");
    writeTool(first.path(), "vexakill", "");
    writeTool(second.path(), "vexakill-cli", "");
    const std::vector<std::string> folders{first.path().string(), second.path().string()};

    EXPECT_EQ(cliExecutableURL(App::vexaLumo, folders), first.path() / "vexalumo-cli");
    // VexaVM prefers the bare name, so having both files present shows that its order is the
    // reverse of VexaLumo's.
    EXPECT_EQ(cliExecutableURL(App::vexaVM, folders), first.path() / "vexavm");
    EXPECT_EQ(cliExecutableURL(App::rodeDOZ, folders), first.path() / "rodedoz")
        << "a tool that is not executable is skipped";
    EXPECT_EQ(cliExecutableURL(App::vexaKill, folders), first.path() / "vexakill")
        << "an earlier folder wins over a preferred name in a later one";
}

// Uses the lookup without a folder list, which falls back on the user's tool folder and PATH.
TEST(VexaSuiteCLIBridge, ToolsAreFoundInTheUsersToolFolderAndOnThePath) {
    const auto userTools = vexa_test::testRoot() / "home" / ".local" / "bin";
    fs::create_directories(userTools);
    writeTool(userTools, "vexadisk-cli", "");
    vexa_test::TemporaryDirectory pathFolder;
    writeTool(pathFolder.path(), "vexacontainer", "");
    const ScopedPath path(pathFolder.path());

    EXPECT_EQ(cliExecutableURL(App::vexaDisk), userTools / "vexadisk-cli");
    EXPECT_EQ(cliExecutableURL(App::vexaContainer), pathFolder.path() / "vexacontainer");
    EXPECT_TRUE(isCLIAvailable(App::vexaContainer));
    EXPECT_FALSE(isCLIAvailable(App::vexaSheet));
    // This folder lies under the shared test root and not in a temporary one, so a tool left here
    // could be found by other tests.
    fs::remove(userTools / "vexadisk-cli");
}

// Follows one envelope all the way through: its arguments reach the tool, and both outputs, the
// exit code and the summary come back.
TEST(VexaSuiteCLIBridge, ARunReturnsTheToolsOutputsAndItsJSONSummary) {
    vexa_test::TemporaryDirectory tools;
    const auto tool =
        writeTool(tools.path(), "vexalumo-cli",
                  R"(echo '  {"count": 2, "summary": "Answered."}  '; echo warn >&2)");

    const auto result =
        VexaSuiteCLIBridge::runCLI(envelope(Kind::lumoAskPrompt, std::nullopt, std::nullopt, "hi"),
                                   {tools.path().string()}, 10);

    ASSERT_TRUE(result);
    EXPECT_EQ(recordedArguments(tool), (Arguments{"ask", "hi", "--json"}));
    // Standard output loses its outer spaces but the JSON inside is untouched. The warning is kept
    // in the result without affecting success or the summary.
    EXPECT_EQ(*result, (VexaSuiteCommandResult{
                           true, 0, R"({"count": 2, "summary": "Answered."})", "warn",
                           VexaSuiteCommandTransport::cli("vexalumo-cli"), "Answered."}));
}

TEST(VexaSuiteCLIBridge, AFailingToolIsSummarisedByTheFirstLineOfItsErrors) {
    vexa_test::TemporaryDirectory tools;
    // The errors start with a blank line and an indent, so they have to be trimmed before their
    // first line can serve as the summary.
    writeTool(tools.path(), "rodedoz-cli",
              "echo partial; printf '\\n  disk full\\nretry later\\n' >&2; exit 3");

    const auto result =
        VexaSuiteCLIBridge::runRawCLI(App::rodeDOZ, {"thaw"}, {tools.path().string()}, 10);

    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.stdout, "partial");
    EXPECT_EQ(result.stderr, "disk full\nretry later");
    EXPECT_EQ(result.summary, "disk full");
}

// The tool would end by itself after five seconds but is given one. What it had already printed,
// "started", is not part of the result: a cancelled run has empty output and exit code -1.
TEST(VexaSuiteCLIBridge, AToolThatOutlivesItsTimeOutIsStoppedAsCancelled) {
    vexa_test::TemporaryDirectory tools;
    writeTool(tools.path(), "vexalumo-cli", "echo started; sleep 5");

    const auto result =
        VexaSuiteCLIBridge::runRawCLI(App::vexaLumo, {}, {tools.path().string()}, 1);

    EXPECT_EQ(result, (VexaSuiteCommandResult{false, -1, "", "Operation cancelled.",
                                              VexaSuiteCommandTransport::cli("vexalumo-cli"),
                                              "Operation cancelled."}));
}

TEST(VexaSuiteCLIBridge, AToolThatIgnoresTerminationIsKilledAfterItsTimeOut) {
    vexa_test::TemporaryDirectory tools;
    const auto pidFile = tools.path() / "pid";
    // Ignoring TERM is inherited by the sleep commands, so neither the shell nor its child ends on
    // that signal. The second sleep keeps the shell busy even if the first is killed.
    writeTool(tools.path(), "vexalumo-cli",
              "echo $$ > '" + pidFile.string() + "'; trap '' TERM; sleep 30; sleep 30");

    const auto started = std::chrono::steady_clock::now();
    const auto result =
        VexaSuiteCLIBridge::runRawCLI(App::vexaLumo, {}, {tools.path().string()}, 1);

    EXPECT_LT(std::chrono::steady_clock::now() - started, kCutShort);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.summary, "Operation cancelled.");
    const pid_t pid = std::stoi(readFile(pidFile));
    // Signal 0 delivers nothing and just tests whether the process exists. A zombie would still
    // count, so the tool has to be reaped as well as killed.
    EXPECT_NE(::kill(pid, 0), 0) << "the tool is still running";
}

// The tool needs 0.3 seconds, more than the time-outs asked for but less than the one-second
// minimum, so it succeeds only if that minimum is applied.
TEST(VexaSuiteCLIBridge, ATimeOutBelowOneSecondStillWaitsOneSecond) {
    vexa_test::TemporaryDirectory tools;
    writeTool(tools.path(), "vexadisk-cli", "sleep 0.3; echo listed");

    // NaN compares false with everything, so a plain "less than one" test would let it through.
    for (const double timeout : {0.0, -5.0, std::nan("")}) {
        const auto result = VexaSuiteCLIBridge::runRawCLI(App::vexaDisk, {"list"},
                                                          {tools.path().string()}, timeout);
        EXPECT_TRUE(result.succeeded) << timeout << ": " << result.summary;
        EXPECT_EQ(result.summary, "listed");
    }
}

// The file is executable and so is found as a tool, but the system cannot run it because its
// interpreter does not exist. The result still names the tool, unlike the one for a missing tool.
TEST(VexaSuiteCLIBridge, AToolThatCannotStartReportsWhy) {
    vexa_test::TemporaryDirectory tools;
    const auto tool = tools.path() / "vexatask-cli";
    writeFile(tool, "#!/nonexistent/interpreter\n");
    fs::permissions(tool, fs::perms(0755));

    const auto result =
        VexaSuiteCLIBridge::runRawCLI(App::vexaTask, {"status"}, {tools.path().string()}, 5);

    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.transport, VexaSuiteCommandTransport::cli("vexatask-cli"));
    EXPECT_FALSE(result.stderr.empty());
    EXPECT_EQ(result.summary, result.stderr);
}

// With an empty folder list no tool can be found. The exit code 127 is the one shells use for a
// command not found.
TEST(VexaSuiteCLIBridge, AnAppWithoutAToolIsNotInstalled) {
    const auto english = VexaSuiteCLIBridge::runRawCLI(App::vexaRead, {"--json"}, {}, 5);
    EXPECT_EQ(english, (VexaSuiteCommandResult{false, 127, "", "VexaRead CLI binary not found.",
                                               VexaSuiteCommandTransport::unavailable(),
                                               "VexaRead CLI is not installed."}));

    // The language is a setting of the whole process, so it is put back before the checks. Only
    // the summary is translated; the error text stays English.
    VexaLanguage::setCurrent(VexaLanguage::tr);
    const auto turkish = VexaSuiteCLIBridge::runRawCLI(App::vexaRead, {"--json"}, {}, 5);
    VexaLanguage::setFollowSystem();
    EXPECT_EQ(turkish.stderr, "VexaRead CLI binary not found.");
    EXPECT_EQ(turkish.summary, "VexaRead CLI aracı kurulu değil.");
}

// Three ways to get no result: a kind that has no command line, an ask without a prompt, and a
// valid save whose tool is not in the folder.
TEST(VexaSuiteCLIBridge, RunCLIGivesNothingWithoutACommandLineOrATool) {
    vexa_test::TemporaryDirectory tools;
    writeTool(tools.path(), "vexalumo-cli", "echo ran");
    const std::vector<std::string> folders{tools.path().string()};

    EXPECT_FALSE(VexaSuiteCLIBridge::runCLI(envelope(Kind::lumoToggleQuickBar), folders, 5));
    EXPECT_FALSE(VexaSuiteCLIBridge::runCLI(envelope(Kind::lumoAskPrompt), folders, 5));
    EXPECT_FALSE(VexaSuiteCLIBridge::runCLI(envelope(Kind::readSaveURL), folders, 5));
    // The script writes this file whenever it runs, so its absence proves that nothing was started
    // for the two VexaLumo envelopes.
    EXPECT_FALSE(fs::exists(tools.path() / "vexalumo-cli.args"));
}

struct SummaryCase {
    const char* tag;
    std::string stdout;
    std::string stderr;
    std::int32_t exitCode;
    std::string expected;
};

// A JSON object is searched for a non-empty text under summary, message and error, and that text
// is used as it stands, spaces included. Other output is treated as plain text and gives its first
// line that is not blank, trimmed.
TEST(VexaSuiteCLIBridge, SummariesComeFromJSONThenTheFirstNonBlankLine) {
    const std::vector<SummaryCase> cases{
        {"summary text", R"({"summary":" Done ","message":"m"})", "", 0, " Done "},
        {"empty summary falls to message", R"({"summary":"","message":"Queued"})", "", 0, "Queued"},
        {"numeric summary falls to error", R"({"summary":5,"error":"Denied"})", "", 1, "Denied"},
        {"an array is text", R"(["a","b"])", "", 0, R"(["a","b"])"},
        {"malformed JSON is text", "{\"summary\": \nsecond", "", 0, "{\"summary\":"},
        {"errors first on failure", "out", "first\nsecond", 3, "first"},
        {"errors ignored on success", "", "noise", 0, "tool completed."},
        {"nothing printed on failure", "", "", 2, "tool exited with code 2."},
        {"blank lines skipped", " \t\r\n\f\u2028  second line  ", "", 0, "second line"},
        {"next line breaks too", "\u0085\u2029third", "", 0, "third"},
        {"output on failure without errors", "only out", "", 4, "only out"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(VexaSuiteCLIBridge::extractSummary(testCase.stdout, testCase.stderr, "tool",
                                                     testCase.exitCode),
                  testCase.expected)
            << testCase.tag;
    }
}

TEST(VexaSuiteCLIBridge, TheDataChangedNoticeIsNamedAfterTheAppID) {
    EXPECT_EQ(VexaSuiteCLIBridge::dataChangedNotificationName(App::vexaLumo),
              "com.trelvin.suite.datachanged.vexalumo");
    // The ending is the lower-case app ID, so VexaSMART gives "vexasmart" and not its raw value.
    EXPECT_EQ(VexaSuiteCLIBridge::dataChangedNotificationName(App::vexaSMART),
              "com.trelvin.suite.datachanged.vexasmart");
}

}  // namespace
