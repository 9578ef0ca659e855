#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Support/VexaLaunchFailureCases.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"

namespace {

namespace fs = std::filesystem;
using vexa_test::ScopedEnvironment;
using vexa_test::TemporaryDirectory;

// A detached program outlives the call, so its report is awaited: written aside, then renamed.
std::vector<std::string> waitForReport(const fs::path& report) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(report) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> lines;
    if (!fs::exists(report)) return lines;
    std::istringstream stream(vexa_test::readFile(report));
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Whether this process has a child that ended and was never reaped.
bool hasUnreapedChild() {
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;  // none at all
    return info.si_pid != 0;
}

void makeExecutable(const fs::path& path, std::string_view script) {
    vexa_test::writeFile(path, script);
    fs::permissions(path, fs::perms(0755));
}

// The first line the child writes, without its line feed; empty when its output ends first.
std::string firstLine(VexaChildProcess& child) {
    std::string text;
    char buffer[256];
    while (text.find('\n') == std::string::npos) {
        pollfd output{child.standardOutput().get(), POLLIN, 0};
        if (::poll(&output, 1, 60'000) <= 0) break;
        const ssize_t count = ::read(output.fd, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text.substr(0, text.find('\n'));
}

}  // namespace

// A helper that leaves the program's session is still ended with it, whether the program exits
// or is killed; the keeper reaps it, and its status is the program's.
TEST(VexaChildProcessKept, EveryDescendantEndsWithTheProgramWhateverSessionItJoined) {
    struct Case {
        const char* what;
        const char* script;
        bool kill;
        int status;
    };
    const Case cases[] = {
        {"the program exits", "setsid sleep 300 </dev/null >/dev/null 2>&1 & echo $!; exit 4",
         false, 4},
        {"the program is killed",
         "setsid sleep 300 </dev/null >/dev/null 2>&1 & echo $!; exec sleep 300", true,
         128 + SIGKILL},
        {"the program ends on the termination request",
         "setsid sleep 300 </dev/null >/dev/null 2>&1 & echo $!; exec sleep 300", false,
         128 + SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto child =
            VexaChildProcess::launch("/bin/sh", {"-c", c.script}, {.keepDescendants = true});
        const std::string helper = firstLine(*child);
        ASSERT_FALSE(helper.empty());
        if (c.kill) {
            child->kill();
        } else if (c.status == 128 + SIGTERM) {
            child->requestTermination();
        }
        EXPECT_EQ(child->waitForExit(), c.status);
        errno = 0;
        EXPECT_EQ(::kill(std::stoi(helper), 0), -1) << "the helper outlived the program";
        EXPECT_EQ(errno, ESRCH);
        if (errno != ESRCH) ::kill(std::stoi(helper), SIGKILL);
    }
    EXPECT_FALSE(hasUnreapedChild());
}

// Both launches that fork: with a keeper, and confined.
TEST(VexaChildProcessForked, AStartThatFailsThrowsTheSystemsReasonAndLeavesNothing) {
    TemporaryDirectory folder;
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "confined");
        for (const auto& c : vexa_test::launchFailureCases(folder.path())) {
            try {
                VexaChildProcess::launch(c.executable, {"-c", "exit 0"},
                                         {.workingDirectory = c.workingDirectory,
                                          .keepDescendants = kept,
                                          .confined = !kept});
                ADD_FAILURE() << "launched " << c.executable;
            } catch (const VexaSystemError& error) {
                EXPECT_EQ(error.code(), std::make_error_code(c.error)) << c.executable;
                EXPECT_NE(std::string(error.what()).find(c.executable.string()), std::string::npos);
            }
            EXPECT_FALSE(hasUnreapedChild()) << c.executable;
        }
    }
}

TEST(VexaChildProcessDetached, ProgramRunsAloneInItsSessionWithNullStreamsAndNoZombieIsLeft) {
    TemporaryDirectory folder;
    const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(leaked, 3);
    const auto report = folder.path() / "report";
    // Descriptor states, where the streams lead, the session and the working folder.
    // Read before the report's own redirection changes the shell's standard output.
    const std::string script =
        "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); "
        "{ for n in 0 1 2 " +
        std::to_string(leaked) +
        "; do [ -e /proc/$$/fd/$n ] && echo open $n || echo closed $n; done; "
        "echo \"$streams\"; "
        "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ ] && echo leads session; pwd; "
        "} > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"";

    VexaChildProcess::launchDetached("/bin/sh", {"-c", script, "sh", report.string()},
                                     {.workingDirectory = folder.path()});
    ::close(leaked);

    const std::vector<std::string> expected{"open 0",
                                            "open 1",
                                            "open 2",
                                            "closed " + std::to_string(leaked),
                                            "/dev/null",
                                            "/dev/null",
                                            "/dev/null",
                                            "leads session",
                                            fs::canonical(folder.path()).string()};
    EXPECT_EQ(waitForReport(report), expected);
    // The middle child was reaped before the call returned; the program was never ours.
    EXPECT_FALSE(hasUnreapedChild());
}

TEST(VexaChildProcessDetached, ReturnsWithoutWaitingForTheProgramToEnd) {
    TemporaryDirectory folder;
    const auto started = folder.path() / "started";
    const auto release = folder.path() / "release";
    // Runs until the test lets it go: the call must return while it still runs. It also ends
    // when the folder is gone, which may happen before it has seen the release.
    VexaChildProcess::launchDetached(
        "/bin/sh",
        {"-c", "touch \"$1\"; while [ ! -e \"$2\" ] && [ -e \"$1\" ]; do sleep 0.05; done", "sh",
         started.string(), release.string()});
    EXPECT_TRUE(waitForReport(started).empty());
    EXPECT_TRUE(fs::exists(started));
    vexa_test::writeFile(release, "");
    EXPECT_FALSE(hasUnreapedChild());
}

TEST(VexaChildProcessDetached, AnExitWatchReportsAQuickEndAndLeavesALongRunToRun) {
    struct Case {
        const char* script;
        std::optional<int> want;
    };
    const Case cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -TERM $$", 128 + SIGTERM},
        // Still running when the watch ends: no status, and it goes on.
        {"sleep 2", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto status = VexaChildProcess::launchDetached(
            "/bin/sh", {"-c", c.script}, {.exitWatch = std::chrono::milliseconds(600)});
        EXPECT_EQ(status, c.want) << c.script;
        EXPECT_FALSE(hasUnreapedChild()) << c.script;
    }
    // Without a watch nothing is waited for or reported.
    EXPECT_EQ(VexaChildProcess::launchDetached("/bin/sh", {"-c", "exit 3"}), std::nullopt);
}

TEST(VexaChildProcessDetached, AStartThatFailsThrowsTheSystemsReasonAndLeavesNothing) {
    TemporaryDirectory folder;
    for (const auto& c : vexa_test::launchFailureCases(folder.path())) {
        try {
            VexaChildProcess::launchDetached(c.executable, {"-c", "exit 0"},
                                             {.workingDirectory = c.workingDirectory});
            ADD_FAILURE() << "launched " << c.executable;
        } catch (const VexaSystemError& error) {
            EXPECT_EQ(error.code(), std::make_error_code(c.error)) << c.executable;
            EXPECT_NE(std::string(error.what()).find(c.executable.string()), std::string::npos);
        }
        EXPECT_FALSE(hasUnreapedChild()) << c.executable;
    }
    EXPECT_THROW(VexaChildProcess::launchDetached("/bin/sh", {std::string("a\0b", 3)}),
                 std::invalid_argument);
}

TEST(VexaChildProcessSearchPath, FindsTheFirstExecutableInAbsoluteFoldersOnly) {
    TemporaryDirectory folder;
    for (const char* name : {"first", "second", "relative"}) {
        fs::create_directories(folder.path() / name);
        makeExecutable(folder.path() / name / "tool", "#!/bin/sh\n");
    }
    fs::create_directories(folder.path() / "plain");
    vexa_test::writeFile(folder.path() / "plain" / "tool", "#!/bin/sh\n");
    fs::permissions(folder.path() / "plain" / "tool", fs::perms(0644));
    fs::create_directories(folder.path() / "folder" / "tool");

    const auto root = folder.path().string();
    // From here "relative/tool" exists, so skipping it is what keeps it out.
    const auto previousFolder = fs::current_path();
    fs::current_path(folder.path());
    struct Case {
        std::string path;
        std::string name;
        std::optional<fs::path> want;
    };
    const Case cases[] = {
        {root + "/first:" + root + "/second", "tool", folder.path() / "first" / "tool"},
        // Not executable, a folder, relative or empty pieces: skipped.
        {root + "/plain:" + root + "/folder:relative::" + root + "/second", "tool",
         folder.path() / "second" / "tool"},
        {"relative:", "tool", std::nullopt},
        {root + "/first", "missing", std::nullopt},
        {root + "/first", "first/tool", std::nullopt},
        {root + "/first", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const ScopedEnvironment path("PATH", c.path);
        EXPECT_EQ(vexaFindInSearchPath(c.name), c.want) << c.path << " " << c.name;
    }
    fs::current_path(previousFolder);
}
