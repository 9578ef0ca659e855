/*
 * Tests a file-based command queue between desktop apps, in which a command waits as a JSON file
 * in a slot per target app until the target takes it, or is handed to a command-line tool instead.
 * The fixture builds the whole setting from temporary folders: planting a script makes an app
 * installed or a tool available, and linking a live process into a private process table makes an
 * app running. Queue tests call enqueue, peek and consume directly, while delivery tests go
 * through execute or send and then inspect the result, the slot and the traces left by the planted
 * scripts. The closing part holds back main-queue work to show that deliveries finish without it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Support/VexaSessionBusTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/System/VexaSuiteCommandBus.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using App = VexaSuiteApp;
using Kind = VexaSuiteCommandKind;
using Transport = VexaSuiteCommandTransport;
using vexa_test::Inbox;
using vexa_test::kDeliveryPatience;
using vexa_test::readFile;
using vexa_test::writeFile;

// Polls every 20 ms until kDeliveryPatience runs out. The condition is checked before the
// deadline, so it runs at least once, and one that already holds returns without sleeping. It
// suits effects of other processes, such as a file written by a launched script.
bool eventually(const std::function<bool()>& condition) {
    const auto giveUp = std::chrono::steady_clock::now() + kDeliveryPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Builds an envelope with a new id, RodeDOZ as the source, and no target PID or name. The values
// are positional, so their order has to follow the envelope's. The caller gives the timestamp,
// which lets a test place a command at an exact age.
VexaSuiteCommandEnvelope command(App target, vexa_json::SysSeconds stamp,
                                 Kind kind = Kind::lumoAskPrompt,
                                 std::optional<std::string> payload = "hello") {
    return {vexa_json::makeUUID(), stamp,        App::rodeDOZ,      target, kind,
            std::nullopt,          std::nullopt, std::move(payload)};
}

// The value includes the set-id and sticky bits, so comparing it with 0700 or 0600 demands that
// exact mode, not merely the absence of group and other access.
fs::perms modeOf(const fs::path& path) { return fs::status(path).permissions(); }

// A bus over a temporary suite folder whose apps live in `apps` and whose process table holds
// only the real processes a test starts, so tests running side by side do not see each other's.
struct VexaSuiteCommandBusDelivery : ::testing::Test {
    // The four folders are declared before the bus because members are initialised in declaration
    // order and the bus is built from three of their paths. On teardown the bus goes first, then
    // the folders.
    vexa_test::TemporaryDirectory suite;
    vexa_test::TemporaryDirectory apps;
    vexa_test::TemporaryDirectory tools;
    vexa_test::TemporaryDirectory processes;
    VexaSuiteCommandBus bus{suite.path(),
                            VexaSuiteAppLocations{processes.path(), {}, {apps.path()}}};

    // The path is spelled out here instead of being asked of the bus, so a changed file name or
    // folder makes the tests fail rather than being followed silently.
    fs::path slot(App app) const { return suite.path() / "Commands" / (appID(app) + "-cmd.json"); }

    // A process the running check finds as `app`: a copy of sleep named after the app.
    std::shared_ptr<VexaChildProcess> startRunning(App app) {
        // The program is copied, not linked, because /proc/<pid>/exe names the file really
        // executed, which for a link would be sleep itself. The `running` subfolder keeps it apart
        // from programs that tests plant directly in `apps`. copy_file throws when the target
        // exists, so a test can start a given app once.
        const auto program = apps.path() / "running" / std::string(id(app));
        fs::create_directories(program.parent_path());
        fs::copy_file("/bin/sleep", program);
        // The process ends by itself after 60 seconds, which bounds how long a test can count on
        // the app being found. Callers keep the returned handle in a local for the whole test.
        auto child = VexaChildProcess::launch(program, {"60"});
        const auto pid = std::to_string(child->pid());
        // The link adds this one pid to the private process table. Since it points into the real
        // /proc, the entry stops resolving once the process is gone and reaped.
        fs::create_directory_symlink(fs::path("/proc") / pid, processes.path() / pid);
        return child;
    }

    // Writes an executable shell script that first stores its arguments, one per line, in a file
    // beside itself and then runs the body. Called as `tool ask hi`, it leaves "ask\nhi\n" in
    // tool.args, so that file proves both that the tool ran and what it was given. The shell
    // creates the file before filling it, so a reader in parallel can briefly see it empty.
    fs::path writeTool(const std::string& name, const std::string& body) const {
        const auto path = tools.path() / name;
        writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n" + body + "\n");
        fs::permissions(path, fs::perms(0755));
        return path;
    }
};

TEST(VexaSuiteCommandBusEnvelope, DecodesOptionalKeysMissingOrNullAndRejectsUnknownValues) {
    const auto decode = [](const std::string& text) {
        return Json::parse(text).get<VexaSuiteCommandEnvelope>();
    };
    // The five required keys, without braces so that each case can append its own. The id is in
    // lower case on purpose: the decoded one is expected in upper case.
    const std::string required =
        R"("id":"7a1e2c34-5b6d-4e7f-8091-a2b3c4d5e6f7","timestamp":"2026-03-01T10:00:00Z",)"
        R"("sourceApp":"VexaLumo","targetApp":"RodeDOZ","kind":"ramThawAll")";
    const auto minimal = decode("{" + required + "}");
    EXPECT_EQ(minimal.id, "7A1E2C34-5B6D-4E7F-8091-A2B3C4D5E6F7");
    EXPECT_EQ(minimal.targetApp, App::rodeDOZ);
    EXPECT_FALSE(minimal.targetPID || minimal.targetName || minimal.payload);
    // An explicit null has to decode to the same envelope as a missing key.
    EXPECT_EQ(decode("{" + required + R"(,"targetPID":null,"targetName":null,"payload":null})"),
              minimal);
    // Five members means the three empty optionals are left out when encoding, not written as
    // null.
    EXPECT_EQ(Json(minimal).size(), 5u);

    const auto full = decode("{" + required + R"(,"targetPID":4242,"payload":"a/b"})");
    EXPECT_EQ(full.targetPID, 4242);
    EXPECT_EQ(Json::parse(Json(full).dump()).get<VexaSuiteCommandEnvelope>(), full);

    // Each entry spoils one key of an otherwise valid object, so a throw can be put down to that
    // key. The cases cover wrong letter case, text that does not parse, a string where a number
    // belongs, and null for a required key.
    const std::vector<std::pair<const char*, Json>> wrongValues{
        {"targetApp", "rodedoz"}, {"kind", "LumoAskPrompt"}, {"timestamp", "yesterday"},
        {"id", "not-a-uuid"},     {"targetPID", "4242"},     {"sourceApp", nullptr}};
    for (const auto& [key, value] : wrongValues) {
        // Parsed afresh on each pass so that the previous wrong value does not carry over.
        auto json = Json::parse("{" + required + "}");
        json[key] = value;
        EXPECT_ANY_THROW(json.get<VexaSuiteCommandEnvelope>()) << key;
    }
}

TEST_F(VexaSuiteCommandBusDelivery, EnqueueFillsOneSlotPerTargetInAPrivateFolder) {
    const auto now = vexa_json::nowSeconds();
    const auto first = command(App::vexaLumo, now);
    // Both commands share a timestamp, so the second can win only by being written later, not by
    // being newer.
    const auto second = command(App::vexaLumo, now, Kind::lumoIndexFolder, "/srv");
    ASSERT_TRUE(bus.enqueue(first));
    ASSERT_TRUE(bus.enqueue(second));
    ASSERT_TRUE(bus.enqueue(command(App::rodeDOZ, now)));

    EXPECT_EQ(bus.commandsDirectory(), suite.path() / "Commands");
    EXPECT_EQ(modeOf(bus.commandsDirectory()), fs::perms(0700));
    EXPECT_EQ(modeOf(slot(App::vexaLumo)), fs::perms(0600));
    const std::string written = readFile(slot(App::vexaLumo));
    EXPECT_EQ(written.find('\n'), std::string::npos) << "one compact object";
    EXPECT_EQ(Json::parse(written).get<VexaSuiteCommandEnvelope>(), second);
    // A command for another target has its own slot and is untouched by the replacement above.
    EXPECT_TRUE(fs::exists(slot(App::rodeDOZ)));
}

TEST_F(VexaSuiteCommandBusDelivery, ALooserQueueFolderOfTheUsersIsTightened) {
    fs::create_directories(bus.commandsDirectory());
    // The mode is set explicitly because create_directories is subject to the umask. Enqueue then
    // meets an existing folder, where choosing the right mode at creation would not help.
    fs::permissions(bus.commandsDirectory(), fs::perms(0777));
    ASSERT_TRUE(bus.enqueue(command(App::vexaLumo, vexa_json::nowSeconds())));
    EXPECT_EQ(modeOf(bus.commandsDirectory()), fs::perms(0700));
}

TEST_F(VexaSuiteCommandBusDelivery,
       ATakeAcceptsOnlyRecentCommandsForItsAppAndAlwaysEmptiesTheSlot) {
    // The same instant stamps the commands and is passed to the take, so the edges are exact and
    // do not depend on how long the test runs. With a limit of 25, a distance of 25 s in either
    // direction is accepted and 26 s is refused.
    const auto now = vexa_json::nowSeconds();
    struct Case {
        const char* tag;
        VexaSuiteCommandEnvelope written;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"25 s old", command(App::vexaLumo, now - 25s), true},
        {"25 s ahead", command(App::vexaLumo, now + 25s), true},
        {"26 s old", command(App::vexaLumo, now - 26s), false},
        {"26 s ahead", command(App::vexaLumo, now + 26s), false},
    };
    for (const auto& testCase : cases) {
        ASSERT_TRUE(bus.enqueue(testCase.written));
        const auto taken = bus.consumePendingCommand(App::vexaLumo, now, 25);
        EXPECT_EQ(taken, testCase.accepted ? std::optional(testCase.written) : std::nullopt)
            << testCase.tag;
        // Checked for refused commands too: a stale one must not stay behind and block or confuse
        // a later take.
        EXPECT_FALSE(fs::exists(slot(App::vexaLumo))) << testCase.tag;
    }

    // Addressed to another app, or not a command at all: removed and dropped.
    auto misaddressed = Json(command(App::vexaLumo, now));
    // The target is changed in the JSON and the file written by hand, since enqueue would have put
    // a command for RodeDOZ into RodeDOZ's slot.
    misaddressed["targetApp"] = "RodeDOZ";
    writeFile(slot(App::vexaLumo), misaddressed.dump());
    EXPECT_FALSE(bus.consumePendingCommand(App::vexaLumo, now, 25));
    EXPECT_FALSE(fs::exists(slot(App::vexaLumo)));
    auto undated = Json(command(App::vexaLumo, now));
    undated["timestamp"] = "soon";
    writeFile(slot(App::vexaLumo), undated.dump());
    EXPECT_FALSE(bus.consumePendingCommand(App::vexaLumo, now, 25));
    EXPECT_FALSE(fs::exists(slot(App::vexaLumo)));

    EXPECT_FALSE(bus.consumePendingCommand(App::vexaLumo, now, 25)) << "empty slot";
    // Counts whatever is in the folder, so a temporary or renamed file left by enqueue or a take
    // would be noticed as well.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(bus.commandsDirectory()), fs::directory_iterator()), 0)
        << "a take leaves nothing behind";
}

TEST_F(VexaSuiteCommandBusDelivery, PeekLeavesTheCommandWaiting) {
    const auto now = vexa_json::nowSeconds();
    const auto waiting = command(App::vexaLumo, now);
    ASSERT_TRUE(bus.enqueue(waiting));
    EXPECT_EQ(bus.peekPendingCommand(App::vexaLumo, now, 25), waiting);
    // At 26 s the peek reports nothing, yet it must not clear the slot: the take on the next line,
    // with the earlier time, still gets the command.
    EXPECT_EQ(bus.peekPendingCommand(App::vexaLumo, now + 26s, 25), std::nullopt);
    EXPECT_EQ(bus.consumePendingCommand(App::vexaLumo, now, 25), waiting);
}

TEST_F(VexaSuiteCommandBusDelivery, ALinkInTheSlotIsRemovedWithoutBeingFollowed) {
    const auto now = vexa_json::nowSeconds();
    // Enqueuing for a different app creates the Commands folder while leaving VexaLumo's slot free
    // for the link.
    ASSERT_TRUE(bus.enqueue(command(App::rodeDOZ, now)));
    const auto elsewhere = suite.path() / "elsewhere.json";
    // The linked file holds a fresh, correctly addressed command, so the refusal can come only
    // from the slot being a link.
    writeFile(elsewhere, Json(command(App::vexaLumo, now)).dump());
    fs::create_symlink(elsewhere, slot(App::vexaLumo));

    EXPECT_FALSE(bus.peekPendingCommand(App::vexaLumo, now, 25));
    EXPECT_FALSE(bus.consumePendingCommand(App::vexaLumo, now, 25));
    // is_symlink looks at the link itself, whereas exists would follow it and report on the file
    // behind it.
    EXPECT_FALSE(fs::is_symlink(slot(App::vexaLumo)));
    EXPECT_TRUE(fs::exists(elsewhere));
}

TEST_F(VexaSuiteCommandBusDelivery, ACommandFileOfAnotherUserIsNotBelieved) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    const auto now = vexa_json::nowSeconds();
    ASSERT_TRUE(bus.enqueue(command(App::vexaLumo, now)));
    // The test runs as root here, so any non-zero uid makes the file foreign to the reader. The
    // command is otherwise valid and fresh, which leaves ownership as the reason for refusal.
    ASSERT_EQ(::chown(slot(App::vexaLumo).c_str(), 65534, 65534), 0);
    EXPECT_FALSE(bus.consumePendingCommand(App::vexaLumo, now, 25));
    EXPECT_FALSE(fs::exists(slot(App::vexaLumo)));
}

TEST_F(VexaSuiteCommandBusDelivery, AnInvalidTargetProcessIsRefusedBeforeAnythingIsWritten) {
    // None of these names an ordinary process: to kill(), 0 and negative values address process
    // groups, and 1 is the init process.
    for (const std::int32_t pid : {0, 1, -7}) {
        const auto result = bus.execute(Kind::ramFreezePID, App::vexaLumo, App::rodeDOZ, pid,
                                        std::nullopt, std::nullopt, true, true);
        EXPECT_EQ(result,
                  (VexaSuiteCommandResult{false, 2, "", "Invalid target PID.",
                                          Transport::unavailable(), "Invalid target process ID."}))
            << pid;
        EXPECT_FALSE(bus.send(Kind::ramFreezePID, App::vexaLumo, App::rodeDOZ, pid, std::nullopt,
                              std::nullopt, true, true));
    }
    // The folder itself is missing, which shows that neither execute nor send got as far as
    // preparing a write.
    EXPECT_FALSE(fs::exists(bus.commandsDirectory()));
}

TEST_F(VexaSuiteCommandBusDelivery, AHeadlessCommandWithAToolRunsTheToolAndWritesNoFile) {
    // The tool answers with JSON on standard output, and the result's summary is expected to be
    // the value of its `summary` member.
    const auto tool = writeTool("vexalumo-cli", R"(echo '{"summary":"Answer ready"}')");
    const auto result =
        bus.execute(Kind::lumoAskPrompt, App::vexaMail, App::vexaLumo, std::nullopt, std::nullopt,
                    "What is RAG?", true, true, {tools.path().string()}, 10);

    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.transport, Transport::cli("vexalumo-cli"));
    EXPECT_EQ(result.summary, "Answer ready");
    // The question stays on one line although it contains spaces, so it reached the tool as a
    // single argument between the verb and --json.
    EXPECT_EQ(readFile(tool.string() + ".args"), "ask\nWhat is RAG?\n--json\n");
    EXPECT_FALSE(fs::exists(slot(App::vexaLumo)));
}

TEST_F(VexaSuiteCommandBusDelivery, AFailedToolIsTheAnswerEvenWhenTheTargetRuns) {
    writeTool("vexalumo-cli", "echo 'model missing' >&2; exit 4");
    // With the target running, delivery through the slot would be possible. The empty slot below
    // shows that the tool's failure is not covered up by that second route, and its exit code and
    // error text become the result.
    const auto running = startRunning(App::vexaLumo);
    const auto result = bus.execute(Kind::lumoAskPrompt, App::vexaMail, App::vexaLumo, std::nullopt,
                                    std::nullopt, "hi", true, true, {tools.path().string()}, 10);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.summary, "model missing");
    EXPECT_FALSE(fs::exists(slot(App::vexaLumo)));
}

TEST_F(VexaSuiteCommandBusDelivery, AHeadlessCommandWithoutAToolGoesSilentlyToTheRunningTarget) {
    VEXA_REQUIRE_SESSION_BUS();
    const auto running = startRunning(App::vexaLumo);
    Inbox<std::optional<std::string>> notices;
    // The observer has to be in place before execute, because a notification posted earlier would
    // not reach it.
    const vexa_test::NotificationObservation observation("com.trelvin.suite.command.vexalumo",
                                                         notices);

    const auto result = bus.execute(Kind::lumoAskPrompt, App::vexaMail, App::vexaLumo, std::nullopt,
                                    std::nullopt, "What is RAG?", true, true);

    EXPECT_EQ(result, (VexaSuiteCommandResult{true, 0, "", "", Transport::liveDaemonSilentIPC(),
                                              "Sent lumoAskPrompt silently to running VexaLumo."}));
    const auto waiting = Json::parse(readFile(slot(App::vexaLumo))).get<VexaSuiteCommandEnvelope>();
    EXPECT_EQ(waiting.kind, Kind::lumoAskPrompt);
    EXPECT_EQ(waiting.sourceApp, App::vexaMail);
    EXPECT_EQ(waiting.payload, "What is RAG?");
    EXPECT_TRUE(notices.waitFor(1));
}

TEST_F(VexaSuiteCommandBusDelivery, AHeadlessCommandWithoutAToolToAStoppedTargetIsNotDelivered) {
    // The target is installed but not running, and its program would leave a trace if started. The
    // missing trace therefore shows a decision not to launch, not an inability to.
    writeFile(apps.path() / "VexaLumo", "#!/bin/sh\ntouch \"$0.started\"\n");
    fs::permissions(apps.path() / "VexaLumo", fs::perms(0755));

    const auto result = bus.execute(Kind::lumoAskPrompt, App::vexaMail, App::vexaLumo, std::nullopt,
                                    std::nullopt, "hi", true, true);

    EXPECT_EQ(result,
              (VexaSuiteCommandResult{
                  false, 127, "", "VexaLumo CLI is unavailable and VexaLumo is not running.",
                  Transport::unavailable(),
                  "VexaLumo CLI not found and app is not running in background."}));
    EXPECT_FALSE(fs::exists(slot(App::vexaLumo)));
    // A launched program would leave its trace slightly after execute returns, so the check waits
    // before looking.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(apps.path() / "VexaLumo.started")) << "a headless command launched";
}

TEST_F(VexaSuiteCommandBusDelivery, AWindowCommandReachesTheRunningTarget) {
    VEXA_REQUIRE_SESSION_BUS();
    const auto running = startRunning(App::vexaLumo);
    Inbox<std::optional<std::string>> notices;
    const vexa_test::NotificationObservation observation("com.trelvin.suite.command.vexalumo",
                                                         notices);

    // The first of the two closing flags permits launching a target that is not running. It is
    // false here, which does not matter because the target runs.
    const auto result = bus.execute(Kind::lumoToggleQuickBar, App::vexaMail, App::vexaLumo,
                                    std::nullopt, std::nullopt, std::nullopt, false, true);

    EXPECT_EQ(result, (VexaSuiteCommandResult{true, 0, "", "", Transport::liveDaemonSilentIPC(),
                                              "Dispatched lumoToggleQuickBar to VexaLumo."}));
    EXPECT_TRUE(fs::exists(slot(App::vexaLumo)));
    EXPECT_TRUE(notices.waitFor(1));
}

TEST_F(VexaSuiteCommandBusDelivery, AnOpenUICommandLaunchesAnInstalledTargetThatIsNotRunning) {
    const auto marker = apps.path() / "launched";
    writeFile(apps.path() / "VexaFinder", "#!/bin/sh\necho started > '" + marker.string() + "'\n");
    fs::permissions(apps.path() / "VexaFinder", fs::perms(0755));

    // This call and the next differ only in the first closing flag. With false the installed app
    // is not started and no command is left in its slot for a later start.
    const auto refused = bus.execute(Kind::finderOpenPath, App::vexaLumo, App::vexaFinder,
                                     std::nullopt, std::nullopt, "/srv", false, true);
    EXPECT_EQ(refused,
              (VexaSuiteCommandResult{false, 1, "", "VexaFinder is not installed or unavailable.",
                                      Transport::unavailable(), "VexaFinder is not installed."}));
    EXPECT_FALSE(fs::exists(slot(App::vexaFinder)));

    const auto launched = bus.execute(Kind::finderOpenPath, App::vexaLumo, App::vexaFinder,
                                      std::nullopt, std::nullopt, "/srv", true, true);
    EXPECT_EQ(launched, (VexaSuiteCommandResult{true, 0, "", "", Transport::guiLaunch(),
                                                "Dispatched finderOpenPath to VexaFinder."}));
    EXPECT_EQ(Json::parse(readFile(slot(App::vexaFinder))).get<VexaSuiteCommandEnvelope>().payload,
              "/srv");
    // The marker is written by the launched script in its own process, so it has to be polled for.
    EXPECT_TRUE(eventually([&] { return fs::exists(marker); }));
}

TEST_F(VexaSuiteCommandBusDelivery, AWindowCommandForAnAppThatIsNotInstalledIsUnavailable) {
    // Launching is permitted but no program is planted, so the command is refused and nothing is
    // queued for an app that could not pick it up.
    const auto result = bus.execute(Kind::mailCompose, App::vexaLumo, App::vexaMail, std::nullopt,
                                    std::nullopt, "to@example.org", true, true);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.transport, Transport::unavailable());
    EXPECT_FALSE(fs::exists(slot(App::vexaMail)));
}

TEST_F(VexaSuiteCommandBusDelivery, SendRunsATargetsToolInTheBackground) {
    const auto tool = writeTool("vexalumo-cli", "echo ok");
    // The old value is copied into a string at once, since the pointer from getenv may not survive
    // the setenv below. The narrowed PATH does not hinder the planted script: its interpreter has
    // an absolute path and printf and echo are shell built-ins.
    const char* savedPath = std::getenv("PATH");
    const std::string restore = savedPath ? savedPath : "";
    // The background run looks the tool up again, so the path stays until it has run.
    ::setenv("PATH", tools.path().c_str(), 1);

    const bool handedOn = bus.send(Kind::lumoIndexFolder, App::vexaFind, App::vexaLumo,
                                   std::nullopt, std::nullopt, "/srv/notes", true, true);

    EXPECT_TRUE(handedOn);
    // Compares the content and not just the file's existence, because the script creates the file
    // before its arguments are in it.
    EXPECT_TRUE(eventually([&] {
        return fs::exists(tool.string() + ".args") &&
               readFile(tool.string() + ".args") == "index\n/srv/notes\n--json\n";
    }));
    EXPECT_FALSE(fs::exists(slot(App::vexaLumo)));
    // PATH still holds only the tools folder, where no tool for VexaMail was planted, and no
    // VexaMail process was started, so send has no route left.
    EXPECT_FALSE(bus.send(Kind::mailSyncNow, App::vexaLumo, App::vexaMail, std::nullopt,
                          std::nullopt, std::nullopt, true, true))
        << "no tool and not running";
    ::setenv("PATH", restore.c_str(), 1);
}

TEST_F(VexaSuiteCommandBusDelivery, TheListenerTakesAWaitingCommandAtStartAndEachAnnouncedOne) {
    VEXA_REQUIRE_SESSION_BUS();
    const auto now = vexa_json::nowSeconds();
    const auto early = command(App::vexaLumo, now, Kind::lumoAskPrompt, "early");
    // Enqueued without a notification, so the listener can learn of this command only by looking
    // into the slot when it starts.
    ASSERT_TRUE(bus.enqueue(early));

    Inbox<VexaSuiteCommandEnvelope> received;
    const auto token = bus.startListening(
        App::vexaLumo, [&](const VexaSuiteCommandEnvelope& envelope) { received.put(envelope); });
    ASSERT_TRUE(received.waitFor(1)) << "the start-up pick-up";
    EXPECT_EQ(received.items().front(), early);

    // Two commands before a take: the second replaced the first.
    ASSERT_TRUE(bus.enqueue(command(App::vexaLumo, now, Kind::lumoAskPrompt, "replaced")));
    const auto latest = command(App::vexaLumo, now, Kind::lumoIndexFolder, "/srv");
    ASSERT_TRUE(bus.enqueue(latest));
    // Announced twice although one command is waiting. The second notice finds an empty slot and
    // must not deliver again, which the final comparison of the received list confirms.
    VexaDistributedNotificationCenter::defaultCenter().post(
        VexaSuiteCommandBus::notificationName(App::vexaLumo));
    VexaDistributedNotificationCenter::defaultCenter().post(
        VexaSuiteCommandBus::notificationName(App::vexaLumo));
    ASSERT_TRUE(received.waitFor(2));

    // A stale command is dropped.
    ASSERT_TRUE(bus.enqueue(command(App::vexaLumo, now - 60s, Kind::lumoAskPrompt, "stale")));
    VexaDistributedNotificationCenter::defaultCenter().post(
        VexaSuiteCommandBus::notificationName(App::vexaLumo));
    // Once the slot is empty the listener has dealt with the notice, so the wait below tests for a
    // delivery and not for a slow start.
    EXPECT_TRUE(eventually([&] { return !fs::exists(slot(App::vexaLumo)); }));
    // Expected to time out: a third item within 500 ms would be the stale command.
    EXPECT_FALSE(received.waitFor(3, 500ms));

    // The callback holds `received` by reference, so the observer is removed before that local
    // goes out of scope.
    VexaDistributedNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(received.items(), (std::vector<VexaSuiteCommandEnvelope>{early, latest}));
}

TEST(VexaSuiteCommandBusDataChanged, ADataChangedNoticeReachesItsObserver) {
    VEXA_REQUIRE_SESSION_BUS();
    Inbox<int> lumo;
    Inbox<int> other;
    const auto lumoToken =
        VexaSuiteCommandBus::observeDataChanged(App::vexaLumo, [&] { lumo.put(1); });
    const auto otherToken =
        VexaSuiteCommandBus::observeDataChanged(App::vexaRead, [&] { other.put(1); });

    VexaSuiteCLIBridge::postDataChanged(App::vexaLumo);
    EXPECT_TRUE(lumo.waitFor(1));
    VexaSuiteCLIBridge::postDataChanged(App::vexaRead);
    EXPECT_TRUE(other.waitFor(1));
    // Counted after the second notice has arrived, so that a VexaRead notice also reaching the
    // VexaLumo observer can show up as a second item.
    EXPECT_EQ(lumo.items().size(), 1u);

    VexaDistributedNotificationCenter::defaultCenter().removeObserver(lumoToken);
    VexaDistributedNotificationCenter::defaultCenter().removeObserver(otherToken);
}

TEST(VexaSuiteCommandBusDefaults, TheQueueFolderLiesInTheSuiteFolder) {
    // The shared bus resolves its folder under the home directory inside the test root. Only its
    // path is read here; the delivery tests use the fixture's own bus.
    EXPECT_EQ(VexaSuiteCommandBus::shared().commandsDirectory(), vexa_test::testRoot() / "home" /
                                                                     ".local/share" / "Trelvin" /
                                                                     "SuiteTelemetry" / "Commands");
    // The literal name is pinned because the delivery tests observe this same string.
    EXPECT_EQ(VexaSuiteCommandBus::notificationName(App::vexaLumo),
              "com.trelvin.suite.command.vexalumo");
}

}  // namespace

namespace {

// A main thread that is busy: posted work queues up until the test runs it, and a caller that
// asks to wait for its work blocks until then.
class BusyMainThread {
public:
    // The executor captures `this`, so the object must stay at its address while installed, which
    // the deleted copy operations ensure.
    BusyMainThread() {
        vexa_main_queue::installExecutor([this](vexa_main_queue::Task task, bool wait) {
            // Shared because a promise cannot be copied while std::function needs a copyable
            // callable.
            auto ran = std::make_shared<std::promise<void>>();
            auto done = ran->get_future();
            {
                std::lock_guard guard(lock_);
                queue_.push_back([task = std::move(task), ran] {
                    task();
                    ran->set_value();
                });
            }
            // Waits after the lock is released. Holding it here would keep runQueued from reaching
            // the queue, and the caller would block for good.
            if (wait) done.wait();
        });
    }
    ~BusyMainThread() {
        // The executor is removed first so that new work no longer lands in this queue. The
        // leftovers are then run, which releases callers still waiting on them.
        vexa_main_queue::installExecutor({});
        runQueued();
    }
    BusyMainThread(const BusyMainThread&) = delete;
    BusyMainThread& operator=(const BusyMainThread&) = delete;

    void runQueued() {
        std::deque<std::function<void()>> queued;
        {
            std::lock_guard guard(lock_);
            // Takes the tasks under the lock but runs them outside it, so a task may post more
            // work without deadlock. That work waits for the next call. A task must not post with
            // wait set, because the thread that would run the work is the one blocked.
            queued.swap(queue_);
        }
        for (auto& task : queued) task();
    }

private:
    std::mutex lock_;
    // Guarded by lock_, since workers add to it while the test thread empties it.
    std::deque<std::function<void()>> queue_;
};

}  // namespace

TEST_F(VexaSuiteCommandBusDelivery, DeliveriesFromAWorkerNeverWaitForABusyMainThread) {
    // Declared before the future so that it outlives it: a future from std::async blocks in its
    // destructor until the worker is done, and the worker may still use this executor.
    BusyMainThread mainThread;
    // A window kind for an app that is not installed, and a headless kind without a tool: both
    // need only the running and installed checks.
    auto outcomes = std::async(std::launch::async, [&] {
        return std::pair{bus.execute(Kind::mailCompose, App::vexaLumo, App::vexaMail, std::nullopt,
                                     std::nullopt, "to@example.org", true, true),
                         bus.execute(Kind::lumoAskPrompt, App::vexaMail, App::vexaLumo,
                                     std::nullopt, std::nullopt, "hi", false, false)};
    });
    // The queue is not run until this wait ends, so a delivery that waits for main-thread work
    // cannot be ready in time.
    const bool answered = outcomes.wait_for(kDeliveryPatience) == std::future_status::ready;
    EXPECT_TRUE(answered) << "a delivery waited for the main thread";
    // Runs even after a failed check, to release a blocked worker; otherwise the get() below could
    // hang instead of letting the failure be reported.
    mainThread.runQueued();
    const auto [window, headless] = outcomes.get();
    EXPECT_EQ(window.transport, Transport::unavailable());
    EXPECT_EQ(headless.exitCode, 127);
}
