/*
 * Runs real child processes, mostly small shell scripts, and checks what the runner reports about
 * them: exit codes, captured output, launch errors, and how cancellation and time limits end a
 * run. Children describe themselves by printing text or reading /proc, so the tests need Linux.
 * The cancellation tests go through runAndStopOnceStarted, which collects the ids a child prints
 * before it stops the run; the /proc and waitpid helpers then check what became of those ids.
 * Tests that alter process-wide state, such as variables, signal handling or the current folder,
 * undo it themselves, because later tests share the process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Support/VexaLaunchFailureCases.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Kind = VexaProcessError::Kind;

// Far below the 30 seconds the children would sleep: proves the run was cut short.
constexpr std::chrono::seconds kCutShort{20};

VexaProcessResult runShell(const std::string& script, const VexaProcessOptions& options = {}) {
    return VexaProcessRunner::run("/bin/sh", {"-c", script}, options);
}

// Throwing turns a tool that is not installed into a clear failure instead of a run with an empty
// path.
fs::path tool(std::string_view name) {
    const auto found = VexaBinaryLocator::locate(name, std::nullopt);
    if (!found) throw std::runtime_error("test needs " + std::string(name));
    return *found;
}

// The order in which env prints its variables is not part of what is tested, so lines are compared
// sorted.
std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool containsLine(const std::vector<std::string>& lines, std::string_view line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Running means present and not a zombie; a reaped or zombie process is not running.
bool isRunning(pid_t pid) {
    // A process that has been reaped has no stat file, so a failed read means it is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    // The command name stands in parentheses and may itself hold spaces or a ')', so the last ')'
    // is the one that ends it. The state letter is two places on: in "42 (sleep) S 1" the bracket
    // is at 9 and the S at 11.
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return false;
    const char state = text[close + 2];
    return state != 'Z' && state != 'X';
}

// A killed process closes its descriptors a moment before the kernel marks it dead.
bool stopsRunningSoon(pid_t pid) {
    // Polls every 10 milliseconds and gives up after 20 seconds, before a 30-second sleep could
    // have ended by itself.
    const auto giveUp = std::chrono::steady_clock::now() + kCutShort;
    while (isRunning(pid)) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

// Our own child that has been reaped: no longer waitable, and gone from the process table.
bool wasReaped(pid_t pid) {
    // With WNOHANG a child still running gives 0, and an unreaped zombie gives its pid, being
    // reaped by this very call. So -1 with ECHILD shows that the runner had already collected it.
    errno = 0;
    const bool notOurs = ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
    return notOurs && !fs::exists("/proc/" + std::to_string(pid));
}

std::size_t openDescriptorCount() {
    // The iterator's own descriptor is counted too, so a count means something only when compared
    // with another one taken the same way.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// What a stopped run left to check. The error stays empty when the run came back normally.
struct StoppedRun {
    std::vector<pid_t> pids;  // the ids the child printed on its first line
    std::optional<Kind> error;
    std::chrono::steady_clock::duration elapsed{};
};

// Runs `script`, which prints process ids on its first line; once that line arrives, `stop`
// runs on another thread while the run is still blocked.
StoppedRun runAndStopOnceStarted(const std::string& script, VexaProcessOptions options,
                                 const std::function<void()>& stop) {
    StoppedRun outcome;
    std::promise<void> started;
    std::once_flag startedOnce;
    // A promise may be fulfilled once, and a second set_value would throw. Both the output
    // callback and the end of the run call this, hence the once_flag.
    const auto markStarted = [&] { std::call_once(startedOnce, [&] { started.set_value(); }); };
    std::string firstLine;
    std::mutex outputLock;
    options.onOutput = [&](std::string_view text) {
        std::lock_guard guard(outputLock);
        // Once the ids are known, later output is of no interest.
        if (!outcome.pids.empty()) return;
        // The line may arrive in several pieces, so it is gathered until its newline; parsing
        // sooner could take half a number for an id.
        firstLine.append(text);
        if (firstLine.find('\n') == std::string::npos) return;
        std::istringstream ids(firstLine);
        for (pid_t pid = 0; ids >> pid;) outcome.pids.push_back(pid);
        markStarted();
    };
    // Declared after what it uses, so its joining destructor runs before the promise and the
    // captured state are destroyed.
    std::jthread stopper([&, ready = started.get_future()] {
        ready.wait();
        stop();
    });
    const auto begin = std::chrono::steady_clock::now();
    try {
        runShell(script, options);
    } catch (const VexaProcessError& error) {
        outcome.error = error.kind();
    }
    outcome.elapsed = std::chrono::steady_clock::now() - begin;
    // A child that ended without printing a full line never released the stopper, and joining it
    // would then block forever. In that case `stop` runs after the run is over.
    markStarted();
    return outcome;
}

// The same bytes as `seq` piped into `head -c size`. For size 5 the loop builds "1\n2\n3\n", six
// bytes, and the cut leaves "1\n2\n3".
std::string numbersText(std::size_t size) {
    std::string text;
    for (int n = 1; text.size() < size; ++n) text += std::to_string(n) + "\n";
    text.resize(size);
    return text;
}

}  // namespace

TEST(VexaProcessRunner, ExitStatusIsReturnedNotThrown) {
    struct Case {
        const char* script;
        std::int32_t exitCode;
    };
    // A child ended by a signal is reported as 128 plus the signal's number, as shells do: 15 for
    // SIGTERM gives 143, and 9 for SIGKILL gives 137.
    const Case cases[] = {
        {"exit 0", 0},          {"exit 3", 3},          {"exit 255", 255},
        {"kill -TERM $$", 143}, {"kill -KILL $$", 137},
    };
    for (const auto& c : cases) {
        const auto result = runShell(c.script);
        EXPECT_EQ(result, (VexaProcessResult{c.exitCode, "", ""})) << c.script;
    }
}

TEST(VexaProcessRunner, CapturesStandardOutputAndErrorApart) {
    const auto result = runShell("printf 'to out'; printf 'to err' >&2; exit 4");
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.stdout, "to out");
    EXPECT_EQ(result.stderr, "to err");
}

TEST(VexaProcessRunner, ArgumentsReachTheChildVerbatimWithoutAShell) {
    // printf repeats its format for each argument, so the bars show where one ends and the next
    // begins. A shell would have expanded or split several of these; the empty last argument
    // survives as the extra bar at the end.
    const auto result =
        VexaProcessRunner::run(tool("printf"), {"%s|", "a b", "$HOME", "*", ";", "'", "`id`", ""});
    EXPECT_EQ(result.stdout, "a b|$HOME|*|;|'|`id`||");
}

TEST(VexaProcessRunner, OutputKeepsExactlyTheLastBoundedBytesUnlessFullCaptureOfStdout) {
    const std::string all = numbersText(100000);
    const std::string tail = all.substr(all.size() - VexaProcessRunner::kTailLimit);
    struct Case {
        bool toStderr;
        bool captureFullStdout;
        const std::string& expected;
    };
    // The second case shows that full capture is for standard output alone: standard error keeps
    // just its tail even then.
    const Case cases[] = {
        {true, false, tail}, {true, true, tail}, {false, false, tail}, {false, true, all}};
    for (const auto& c : cases) {
        // The 30000 numbers come to more than 100000 bytes, so `head` cuts them at exactly the
        // length of the expected text.
        const std::string script =
            std::string("seq 1 30000 | head -c 100000") + (c.toStderr ? " >&2" : "");
        const auto result = runShell(script, {.captureFullStdout = c.captureFullStdout});
        const auto& captured = c.toStderr ? result.stderr : result.stdout;
        EXPECT_EQ(captured.size(), c.expected.size()) << script << " full=" << c.captureFullStdout;
        // Compared inside EXPECT_TRUE, so that a mismatch does not print both long texts.
        EXPECT_TRUE(captured == c.expected) << script << " full=" << c.captureFullStdout;
    }
}

TEST(VexaProcessRunner, AFullCaptureKeepsItsLimitAndEndsAChildThatWritesMore) {
    // Exactly the limit is kept whole and the child ends as it would.
    const auto within = runShell("printf abc", {.captureFullStdout = true, .fullStdoutLimit = 3});
    EXPECT_EQ(within, (VexaProcessResult{0, "abc", ""}));
    // A child that never stops writing is terminated once it passes the limit.
    const auto endless =
        runShell("exec yes", {.captureFullStdout = true, .fullStdoutLimit = 100000});
    // Passing the limit is not thrown as an error: the run returns a result with this flag, the
    // first 100000 bytes and the exit code of a child ended by SIGTERM, 128 + 15 = 143.
    EXPECT_TRUE(endless.stdoutLimitReached);
    EXPECT_EQ(endless.stdout.size(), 100000u);
    EXPECT_EQ(endless.exitCode, 128 + SIGTERM);
}

TEST(VexaProcessRunner, StandardInputIsTheNullDeviceUnlessDataIsGiven) {
    // Without data `cat` meets the end of its input at once; had it inherited the caller's input,
    // it could wait on a terminal.
    EXPECT_EQ(runShell("cat").stdout, "");
    EXPECT_EQ(runShell("cat", {.standardInput = std::string("hello\nworld")}).stdout,
              "hello\nworld");
    // An empty string is data too: the input just ends, and the script goes on to its echo.
    EXPECT_EQ(runShell("cat; echo done", {.standardInput = std::string()}).stdout, "done\n");

    // Larger than any pipe buffer in both directions: input and output must interleave.
    const std::string big = numbersText(1 << 20);
    // Writing the whole input before reading any output would hang here: `cat` would block on its
    // full output pipe and stop reading. Full capture is needed because the text is compared
    // whole.
    const auto echoed = runShell("cat", {.captureFullStdout = true, .standardInput = big});
    EXPECT_TRUE(echoed.stdout == big);
}

TEST(VexaProcessRunner, ChildThatStopsReadingInputDoesNotRaiseSigpipe) {
    struct sigaction previous {};
    struct sigaction defaultAction {};
    // At its default action SIGPIPE ends the process, so a write to a closed pipe that raised it
    // would take down the whole test program rather than fail one check.
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaultAction, &previous);

    // Four mebibytes do not fit in a pipe, so the runner still has input left when the child stops
    // reading. That unsent rest must not turn into an error.
    const std::string big(4 << 20, 'x');
    EXPECT_EQ(runShell("exit 0", {.standardInput = big}).exitCode, 0);
    EXPECT_EQ(runShell("head -c 10", {.standardInput = big}).stdout, "xxxxxxxxxx");

    sigaction(SIGPIPE, &previous, nullptr);
}

TEST(VexaProcessRunner, EnvironmentOverlayKeepsTheCallersOtherVariables) {
    setenv("VEXA_TEST_INHERITED", "kept", 1);
    setenv("VEXA_TEST_REPLACED", "old", 1);
    const auto env = tool("env");

    // With no environment option the child sees the caller's variables as they stand.
    const auto inherited = sortedLines(VexaProcessRunner::run(env, {}).stdout);
    EXPECT_TRUE(containsLine(inherited, "VEXA_TEST_INHERITED=kept"));
    EXPECT_TRUE(containsLine(inherited, "VEXA_TEST_REPLACED=old"));

    const auto overlaid = sortedLines(
        VexaProcessRunner::run(env, {}, {.environment = {{{"VEXA_TEST_REPLACED", "new"}}}}).stdout);
    EXPECT_TRUE(containsLine(overlaid, "VEXA_TEST_INHERITED=kept"));
    EXPECT_TRUE(containsLine(overlaid, "VEXA_TEST_REPLACED=new"));
    EXPECT_FALSE(containsLine(overlaid, "VEXA_TEST_REPLACED=old"));
    // An equal count shows that the new value took the old one's place and no variable was added
    // or lost.
    EXPECT_EQ(overlaid.size(), inherited.size());

    unsetenv("VEXA_TEST_INHERITED");
    unsetenv("VEXA_TEST_REPLACED");
}

TEST(VexaProcessRunner, ReplaceModeGivesTheChildOnlyTheGivenVariables) {
    setenv("VEXA_TEST_SECRET", "must not leak", 1);
    // The value "t=1 2" has an equals sign and a space of its own; a name ends at the first '=',
    // so such a value can be passed as it is.
    const std::map<std::string, std::string> given{
        {"PATH", "/usr/bin:/bin"}, {"HOME", "/home/tool"}, {"API_TOKEN", "t=1 2"}};
    const auto result = VexaProcessRunner::run(
        tool("env"), {}, {.environment = given, .environmentMode = VexaEnvironmentMode::replace});
    // The complete list is compared, so the variable set above, or anything else inherited, would
    // show up as an extra line.
    EXPECT_EQ(
        sortedLines(result.stdout),
        (std::vector<std::string>{"API_TOKEN=t=1 2", "HOME=/home/tool", "PATH=/usr/bin:/bin"}));

    // An empty map in replace mode means no variables at all, not a fall back to the caller's. The
    // tool is located beforehand, so the child needs no PATH to be found.
    const auto empty = VexaProcessRunner::run(tool("env"), {},
                                              {.environment = std::map<std::string, std::string>{},
                                               .environmentMode = VexaEnvironmentMode::replace});
    EXPECT_EQ(empty.stdout, "");
    unsetenv("VEXA_TEST_SECRET");
}

TEST(VexaProcessRunner, EntriesThatCannotBePassedFaithfullyAreRefusedBeforeLaunch) {
    vexa_test::TemporaryDirectory folder;
    const auto marker = folder.path() / "started";
    // The file this would create is the proof that a child started, which the last check relies
    // on.
    const std::string touch = "touch '" + marker.string() + "'";
    using Environment = std::map<std::string, std::string>;
    // An empty name, an equals sign in a name, and a NUL in a name or a value. "A=B" set to "x"
    // would be read back as A holding "B=x", and a value of "x\0y" would end at its NUL. The
    // explicit lengths keep the NUL inside the strings.
    const Environment badEnvironments[] = {{{"", "x"}},
                                           {{"A=B", "x"}},
                                           {{std::string("A\0B", 3), "x"}},
                                           {{"A", std::string("x\0y", 3)}}};
    for (const auto& environment : badEnvironments) {
        EXPECT_THROW(runShell(touch, {.environment = environment}), std::invalid_argument);
    }
    // Arguments are C strings as well: "a\0b" would reach the child as "a", so it is refused in
    // the same way.
    EXPECT_THROW(VexaProcessRunner::run("/bin/sh", {"-c", touch, std::string("a\0b", 3)}),
                 std::invalid_argument);
    EXPECT_FALSE(fs::exists(marker));
}

TEST(VexaProcessRunner, RunsInTheGivenWorkingDirectory) {
    vexa_test::TemporaryDirectory folder;
    // `pwd -P` prints the path with symbolic links resolved, hence the comparison with the
    // canonical path.
    const auto result = runShell("pwd -P", {.workingDirectory = folder.path()});
    EXPECT_EQ(result.stdout, fs::canonical(folder.path()).string() + "\n");

    // A relative executable is found from this process's folder, not from the child's.
    const auto previous = fs::current_path();
    fs::current_path("/bin");
    // The temporary folder holds no `sh`, so this works only if "./sh" is resolved against /bin,
    // where the caller stands, before the child changes folder.
    const auto relative =
        VexaProcessRunner::run("./sh", {"-c", "pwd -P"}, {.workingDirectory = folder.path()});
    fs::current_path(previous);
    EXPECT_EQ(relative.stdout, result.stdout);
}

TEST(VexaProcessRunner, LaunchFailuresAreThePlatformsErrors) {
    vexa_test::TemporaryDirectory folder;
    // A failed launch has to arrive as an exception with the case's error code, not as an exit
    // code like the 127 a shell gives for a command it cannot find.
    for (const auto& c : vexa_test::launchFailureCases(folder.path())) {
        try {
            VexaProcessRunner::run(c.executable, {"-c", "exit 0"},
                                   {.workingDirectory = c.workingDirectory});
            ADD_FAILURE() << "launched " << c.executable;
        } catch (const VexaSystemError& error) {
            EXPECT_EQ(error.code(), std::make_error_code(c.error)) << c.executable;
        }
    }
}

TEST(VexaProcessRunner, CallbackReceivesTheTextOfBothStreams) {
    std::string seen;
    runShell("printf one; printf two >&2",
             {.onOutput = [&](std::string_view text) { seen.append(text); }});
    EXPECT_NE(seen.find("one"), std::string::npos);
    EXPECT_NE(seen.find("two"), std::string::npos);
    // Three bytes from each stream. The order is left open, since the two arrive through separate
    // pipes.
    EXPECT_EQ(seen.size(), 6u);
}

TEST(VexaProcessRunner, CallbackSkipsAPieceThatIsNotUTF8OnItsOwnWhileTheBufferKeepsIt) {
    vexa_test::TemporaryDirectory folder;
    const auto go = folder.path() / "go";
    // The first half of "é" goes out, then "sync" on standard error; the second half only
    // after the callback has seen "sync", so the halves are read as separate pieces.
    const std::string script = "printf '\\303'; printf sync >&2; while [ ! -e '" + go.string() +
                               "' ]; do sleep 0.01; done; printf '\\251'";
    std::vector<std::string> pieces;
    const auto result = runShell(script, {.onOutput = [&](std::string_view text) {
                                     pieces.emplace_back(text);
                                     // Creating the file lets the script's loop end and print the
                                     // second half. If the callback never got "sync", the script
                                     // would go on waiting.
                                     if (text == "sync") vexa_test::writeFile(go, "");
                                 }});
    // The buffer joins the raw bytes C3 and A9, written in octal above, into one character, while
    // the callback got neither half because neither is valid UTF-8 alone.
    EXPECT_EQ(result.stdout, "é");
    EXPECT_EQ(pieces, std::vector<std::string>{"sync"});
}

TEST(VexaProcessRunner, TextAccessorsReplaceEachIllFormedSequence) {
    // U+FFFD, the replacement character, as UTF-8 bytes.
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        std::string text;
    };
    // E2 82 is a proper beginning of a three-byte character and is replaced once as a whole. In ED
    // A0 80 the second byte may not follow ED, so the three bytes are replaced one by one; C0 can
    // never start a character, so C0 AF gives two. The literal with FF is split because a hex
    // escape would otherwise take in the "b".
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\xA9 \xF0\x9F\x98\x80"},
        {"\xC3", replacement},
        {"a\xFF"
         "b",
         "a" + replacement + "b"},
        {"\xE2\x82", replacement},                                  // cut short: one subpart
        {"\xED\xA0\x80", replacement + replacement + replacement},  // surrogate
        {"\xC0\xAF", replacement + replacement},                    // overlong
        {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
    };
    for (const auto& c : cases) {
        const VexaProcessResult result{0, c.bytes, c.bytes};
        EXPECT_EQ(result.stdoutString(), c.text);
        EXPECT_EQ(result.stderrString(), c.text);
    }
}

// The same for a spawned child and for a confined one, which is forked.
TEST(VexaProcessRunner, ChildGetsOnlyItsStandardStreamsAndLeadsItsOwnProcessGroup) {
    const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    // Were this 0, 1 or 2, the script would look at a standard stream instead and the expected
    // "closed" line could not appear.
    ASSERT_GE(leaked, 3);
    const auto fd = std::to_string(leaked);
    for (const bool confined : {false, true}) {
        SCOPED_TRACE(confined ? "confined" : "spawned");
        // The shell looks up its own descriptors under /proc, then prints its pid and field 5 of
        // its stat line, the process group.
        const auto result =
            runShell("for n in 0 1 2 " + fd +
                         "; do [ -e /proc/$$/fd/$n ] && echo open $n || echo closed $n; "
                         "done; echo $$; cut -d' ' -f5 /proc/$$/stat",
                     {.confined = confined});

        std::istringstream lines(result.stdout);
        std::string line;
        for (const char* expected : {"open 0", "open 1", "open 2"}) {
            std::getline(lines, line);
            EXPECT_EQ(line, expected);
        }
        std::getline(lines, line);
        EXPECT_EQ(line, "closed " + fd);
        std::string pid;
        std::string group;
        std::getline(lines, pid);
        std::getline(lines, group);
        // A process whose group id equals its own pid leads that group, which is what lets a stop
        // reach its descendants through the group.
        EXPECT_EQ(pid, group);
    }
    ::close(leaked);
}

TEST(VexaProcessRunner, ChildStartsWithNothingBlockedAndSigpipeAtDefaultWhateverTheCaller) {
    struct sigaction previousAction {};
    struct sigaction ignore {};
    // Ignored signals and the blocked mask survive an exec, so without a reset in the runner the
    // child would start with what is set here.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previousAction);
    sigset_t blocked;
    sigset_t previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGPIPE);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);

    std::vector<VexaProcessResult> results;
    for (const bool confined : {false, true}) {
        // `grep` is run directly, so /proc/self is the child itself and no shell in between can
        // change its signal state.
        results.push_back(VexaProcessRunner::run(
            tool("grep"), {"-E", "^Sig(Blk|Ign)", "/proc/self/status"}, {.confined = confined}));
    }

    // The caller's state is restored before any check, because a failed ASSERT below leaves the
    // test at once.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGPIPE, &previousAction, nullptr);
    for (const VexaProcessResult& result : results) {
        std::istringstream lines(result.stdout);
        std::map<std::string, unsigned long long> masks;
        for (std::string line; std::getline(lines, line);) {
            // The masks are hexadecimal numbers after the colon; stoull skips the tab in front of
            // them.
            masks[line.substr(0, line.find(':'))] =
                std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
        }
        ASSERT_EQ(masks.size(), 2u) << result.stdout;
        EXPECT_EQ(masks["SigBlk"], 0u);
        // Signal n is bit n - 1: SIGPIPE is 13, so its bit is 0x1000. Other ignored signals are
        // not judged here.
        EXPECT_EQ(masks["SigIgn"] & (1ull << (SIGPIPE - 1)), 0u);
    }
}

TEST(VexaProcessRunner, TokenCancelledBeforehandStartsNothing) {
    vexa_test::TemporaryDirectory folder;
    const auto marker = folder.path() / "started";
    auto token = std::make_shared<VexaProcessCancellation>();
    token->cancel();
    try {
        runShell("touch '" + marker.string() + "'", {.cancellation = token});
        ADD_FAILURE() << "ran";
    } catch (const VexaProcessError& error) {
        EXPECT_EQ(error.kind(), Kind::cancelled);
    }

    std::stop_source stopped;
    stopped.request_stop();
    // The second way to cancel, a stop token, must also be checked before the launch. The marker
    // check below covers both attempts.
    EXPECT_THROW(runShell("touch '" + marker.string() + "'", {.stopToken = stopped.get_token()}),
                 VexaProcessError);
    EXPECT_FALSE(fs::exists(marker));
}

TEST(VexaProcessRunner, CancellingASleepingChildEndsTheRunAndReapsIt) {
    auto token = std::make_shared<VexaProcessCancellation>();
    // `exec` makes the sleep take over the shell's process, so the printed $$ is the pid of the
    // sleep itself and of the runner's direct child.
    const auto outcome = runAndStopOnceStarted("echo $$; exec sleep 30", {.cancellation = token},
                                               [&] { token->cancel(); });
    EXPECT_EQ(outcome.error, Kind::cancelled);
    EXPECT_LT(outcome.elapsed, kCutShort);
    // Stops here if no id was read, since the next line would index an empty vector.
    ASSERT_EQ(outcome.pids.size(), 1u);
    EXPECT_TRUE(wasReaped(outcome.pids[0]));
    EXPECT_TRUE(token->isCancelled());
}

TEST(VexaProcessRunner, StopRequestEndsTheRunAsACancellation) {
    std::stop_source source;
    const auto outcome =
        runAndStopOnceStarted("echo $$; exec sleep 30", {.stopToken = source.get_token()},
                              [&] { source.request_stop(); });
    // A stop token and a cancellation object lead to the same kind of error, so callers need not
    // tell them apart.
    EXPECT_EQ(outcome.error, Kind::cancelled);
    EXPECT_LT(outcome.elapsed, kCutShort);
    ASSERT_EQ(outcome.pids.size(), 1u);
    EXPECT_TRUE(wasReaped(outcome.pids[0]));
}

TEST(VexaProcessRunner, ChildIgnoringTerminationIsKilledWithItsWholeProcessGroup) {
    auto token = std::make_shared<VexaProcessCancellation>();
    // The background sleep inherits the ignored SIGTERM and holds the output pipe open.
    const auto outcome =
        runAndStopOnceStarted("trap '' TERM; sleep 30 & echo $$ $!; while :; do wait; done",
                              {.cancellation = token}, [&] { token->cancel(); });
    EXPECT_EQ(outcome.error, Kind::cancelled);
    EXPECT_LT(outcome.elapsed, kCutShort);
    // Two ids: the shell, then the background sleep it started.
    ASSERT_EQ(outcome.pids.size(), 2u);
    EXPECT_TRUE(wasReaped(outcome.pids[0]));
    // The sleep is a child of the shell, not of this process, so waitpid cannot tell whether it
    // ended; its state in /proc is watched instead.
    EXPECT_TRUE(stopsRunningSoon(outcome.pids[1]));
}

TEST(VexaProcessRunner, DescendantThatLeftTheGroupCannotHoldACancelledRunOpen) {
    auto token = std::make_shared<VexaProcessCancellation>();
    // Its ids are printed only once it leads its own session (field 6 of its stat line).
    const auto outcome = runAndStopOnceStarted(
        "setsid sleep 30 & escaped=$!; "
        "until [ \"$(cut -d' ' -f6 /proc/$escaped/stat)\" = $escaped ]; do sleep 0.01; done; "
        "echo $$ $escaped; exec sleep 30",
        {.cancellation = token}, [&] { token->cancel(); });
    // Checked before the kill, which needs the second id: no run will end the escaped sleep, so
    // the test has to.
    ASSERT_EQ(outcome.pids.size(), 2u);
    ::kill(outcome.pids[1], SIGKILL);
    EXPECT_EQ(outcome.error, Kind::cancelled);
    // The escaped sleep still holds the output pipe when the run returns, so a runner that waited
    // for the end of the output would take the full 30 seconds.
    EXPECT_LT(outcome.elapsed, kCutShort);
    EXPECT_TRUE(wasReaped(outcome.pids[0]));
}

TEST(VexaProcessRunner, TimeOutEndsTheRunWithATimedOutError) {
    const auto begin = std::chrono::steady_clock::now();
    try {
        runShell("exec sleep 30", {.timeout = milliseconds(200)});
        ADD_FAILURE() << "no time-out";
    } catch (const VexaProcessError& error) {
        EXPECT_EQ(error.kind(), Kind::timedOut);
        // The error carries the limit that was set, not the time that passed; 200 milliseconds are
        // shown as 0.2 seconds.
        EXPECT_EQ(error.limit(), milliseconds(200));
        EXPECT_EQ(error.localizedDescription(VexaLanguage::en),
                  "Process timed out after 0.2 seconds.");
        EXPECT_EQ(error.localizedDescription(VexaLanguage::tr),
                  "İşlem 0.2 saniye sonra zaman aşımına uğradı.");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, kCutShort);

    // A limit that is not reached changes nothing about the result.
    EXPECT_EQ(runShell("echo quick", {.timeout = milliseconds(30000)}).stdout, "quick\n");
}

TEST(VexaProcessRunner, TokenOfAFinishedRunAnswersHarmlessly) {
    auto token = std::make_shared<VexaProcessCancellation>();
    EXPECT_EQ(runShell("exit 2", {.cancellation = token}).exitCode, 2);
    // A run that ends by itself leaves its token unmarked.
    EXPECT_FALSE(token->isCancelled());
    // With the run over there is nothing left to stop, so cancelling, even twice, does no more
    // than mark the token.
    token->cancel();
    token->cancel();
    EXPECT_TRUE(token->isCancelled());
}

TEST(VexaProcessRunner, RunsLeaveNoDescriptorsOrChildrenBehind) {
    // Taken before four kinds of run that clean up by different paths: a normal end, a time-out, a
    // failed launch and a cancellation.
    const auto before = openDescriptorCount();
    runShell("echo hi; echo there >&2", {.standardInput = std::string("in")});
    EXPECT_THROW(runShell("exec sleep 30", {.timeout = milliseconds(50)}), VexaProcessError);
    EXPECT_THROW(VexaProcessRunner::run("/nonexistent/tool", {}), VexaSystemError);
    auto token = std::make_shared<VexaProcessCancellation>();
    runAndStopOnceStarted("echo $$; exec sleep 30", {.cancellation = token},
                          [&] { token->cancel(); });
    EXPECT_EQ(openDescriptorCount(), before);
    errno = 0;
    // Waiting for any child fails with ECHILD only when this process has none left, running or
    // zombie. A forgotten running child would give 0, a zombie its pid.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(VexaProcessError, DescriptionsInBothLanguages) {
    struct Case {
        VexaProcessError error;
        std::string en;
        std::string tr;
    };
    // A failed exit is described by its error output with the surrounding white space trimmed, so
    // "  boom: disk full \n\n" reads "boom: disk full". When nothing but white space is left, the
    // exit code is named instead, with the same wording in both languages.
    const Case cases[] = {
        {VexaProcessError::binaryNotFound("ollama"), "Required executable 'ollama' was not found.",
         "Gerekli 'ollama' aracı bulunamadı."},
        {VexaProcessError::cancelled(), "Operation cancelled.", "İşlem iptal edildi."},
        {VexaProcessError::nonZeroExit(7, "  boom: disk full \n\n"), "boom: disk full",
         "boom: disk full"},
        {VexaProcessError::nonZeroExit(7, " \n\t \r\n"), "Process exited with code 7.",
         "Process exited with code 7."},
        {VexaProcessError::nonZeroExit(-1, ""), "Process exited with code -1.",
         "Process exited with code -1."},
        {VexaProcessError::timedOut(milliseconds(45000)), "Process timed out after 45 seconds.",
         "İşlem 45 saniye sonra zaman aşımına uğradı."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.localizedDescription(VexaLanguage::en), c.en);
        EXPECT_EQ(c.error.localizedDescription(VexaLanguage::tr), c.tr);
        // what() must agree with the description in the current language.
        EXPECT_EQ(c.error.what(), c.error.localizedDescription());
    }
    EXPECT_EQ(VexaProcessError::nonZeroExit(3, "x\n").code(), 3);
    // The stored error output keeps its newline; trimming affects just the description.
    EXPECT_EQ(VexaProcessError::nonZeroExit(3, "x\n").stderr(), "x\n");
    EXPECT_EQ(VexaProcessError::binaryNotFound("uvx").name(), "uvx");
}
