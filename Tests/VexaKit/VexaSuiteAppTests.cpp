/*
 * Checks the suite's apps from identity to launch: their strings, how an installed or running app
 * is found, and what launching does. Lookups are steered through VexaSuiteAppLocations, mostly at
 * temporary trees, where fake process folders and scripts stand in for real apps. Launching takes
 * one of two paths: a running app is sent a D-Bus Activate call, and one that is not running is
 * started from its desktop entry or executable. Started scripts report through files the tests
 * wait for, and hasNoChildren checks that launching leaves no child process behind.
 */
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaSuiteApp.hpp"
#include "VexaKit/Utilities/VexaGLibHandles.hpp"

namespace fs = std::filesystem;

// POSIX leaves it to the program to declare environ; the spawn calls below pass it on so that
// children inherit this environment.
extern char** environ;

namespace {

// One expected row of the identity table. The views point at string literals, so the rows can be
// constexpr and need no owner.
struct Identity {
    VexaSuiteApp app;
    // Serves as the raw value, the id and the JSON text at once; the identity test compares all
    // three with it.
    std::string_view raw;
    // The bundle identifier is derived from this by putting "com.trelvin." in front, so it has no
    // column of its own.
    std::string_view appID;
    std::string_view symbol;
};

// The full identity table, in declaration order.
constexpr Identity kIdentities[] = {
    {VexaSuiteApp::vexaKill, "VexaKill", "vexakill", "xmark.octagon.fill"},
    {VexaSuiteApp::rodeDOZ, "RodeDOZ", "rodedoz", "memorychip.fill"},
    {VexaSuiteApp::reriDevev, "ReriDevev", "reridevev", "waveform.path.ecg"},
    {VexaSuiteApp::vexaNet, "VexaNet", "vexanet", "antenna.radiowaves.left.and.right"},
    {VexaSuiteApp::vexaClean, "VexaClean", "vexaclean", "sparkles"},
    {VexaSuiteApp::vexaWake, "VexaWake", "vexawake", "cup.and.saucer.fill"},
    {VexaSuiteApp::vexaFocus, "VexaFocus", "vexafocus", "timer"},
    {VexaSuiteApp::vexaTask, "VexaTask", "vexatask", "checklist.checked"},
    {VexaSuiteApp::vexaMan, "VexaMan", "vexaman", "paperplane.fill"},
    {VexaSuiteApp::vexaBeam, "VexaBeam", "vexabeam", "arrow.left.arrow.right.circle.fill"},
    {VexaSuiteApp::vexaTorrent, "VexaTorrent", "vexatorrent", "arrow.down.circle.fill"},
    {VexaSuiteApp::vexaDownloader, "VexaDownloader", "vexadownloader",
     "arrow.down.to.line.circle.fill"},
    {VexaSuiteApp::vexaCam, "VexaCam", "vexacam", "camera.aperture"},
    {VexaSuiteApp::vexaVolt, "VexaVolt", "vexavolt", "bolt.batteryblock.fill"},
    {VexaSuiteApp::vexaNotch, "VexaNotch", "vexanotch", "rectangle.topthird.inset.filled"},
    {VexaSuiteApp::vexaTweak, "VexaTweak", "vexatweak", "slider.horizontal.2.square.on.square"},
    {VexaSuiteApp::vexaVoice, "VexaVoice", "vexavoice", "waveform.and.mic"},
    {VexaSuiteApp::vexaPlay, "VexaPlay", "vexaplay", "play.rectangle.on.rectangle.fill"},
    {VexaSuiteApp::vexaProxy, "VexaProxy", "vexaproxy", "network.badge.shield.half.filled"},
    {VexaSuiteApp::vexaTerm, "VexaTerm", "vexaterm", "terminal.fill"},
    {VexaSuiteApp::vexaTor, "VexaTor", "vexator", "shield.lefthalf.filled"},
    {VexaSuiteApp::vexaDNS, "VexaDNS", "vexadns", "lock.shield.fill"},
    {VexaSuiteApp::vexaFlow, "VexaFlow", "vexaflow", "point.3.connected.trianglepath.dotted"},
    {VexaSuiteApp::vexaFind, "VexaFind", "vexafind", "magnifyingglass.circle.fill"},
    {VexaSuiteApp::vexaRead, "VexaRead", "vexaread", "book.pages.fill"},
    {VexaSuiteApp::vexaWave, "VexaWave", "vexawave", "waveform.path"},
    {VexaSuiteApp::vexaCanvas, "VexaCanvas", "vexacanvas", "scribble.variable"},
    {VexaSuiteApp::vexaDesign, "VexaDesign", "vexadesign", "ruler.fill"},
    {VexaSuiteApp::vexaMusic, "VexaMusic", "vexamusic", "music.note.list"},
    {VexaSuiteApp::vexaLink, "VexaLink", "vexalink", "iphone.and.arrow.forward"},
    {VexaSuiteApp::vexaMixer, "VexaMixer", "vexamixer", "slider.horizontal.3"},
    {VexaSuiteApp::vexaLumo, "VexaLumo", "vexalumo", "brain.head.profile"},
    {VexaSuiteApp::vexaMail, "VexaMail", "vexamail", "envelope.badge.shield.half.filled.fill"},
    {VexaSuiteApp::vexaDB, "VexaDB", "vexadb", "cylinder.split.1x2.fill"},
    {VexaSuiteApp::vexaServe, "VexaServe", "vexaserve", "server.rack"},
    {VexaSuiteApp::vexaPass, "VexaPass", "vexapass", "key.viewfinder"},
    {VexaSuiteApp::vexaContainer, "VexaContainer", "vexacontainer", "shippingbox.fill"},
    {VexaSuiteApp::vexaGit, "VexaGit", "vexagit", "arrow.triangle.branch"},
    {VexaSuiteApp::vexaDisk, "VexaDisk", "vexadisk", "externaldrive.fill.badge.checkmark"},
    {VexaSuiteApp::vexaSheet, "VexaSheet", "vexasheet", "tablecells.fill"},
    {VexaSuiteApp::vexaWall, "VexaWall", "vexawall", "checkerboard.shield"},
    {VexaSuiteApp::vexaVM, "VexaVM", "vexavm", "desktopcomputer.and.macbook"},
    {VexaSuiteApp::vexaPhoto, "VexaPhoto", "vexaphoto", "camera.filters"},
    {VexaSuiteApp::vexaPhone, "VexaPhone", "vexaphone", "iphone.gen3.radiowaves.left.and.right"},
    {VexaSuiteApp::vexaRescue, "VexaRescue", "vexarescue", "externaldrive.badge.timemachine"},
    {VexaSuiteApp::vexaSMART, "VexaSMART", "vexasmart", "stethoscope"},
    {VexaSuiteApp::vexaVPN, "VexaVPN", "vexavpn", "checkmark.shield.fill"},
    {VexaSuiteApp::vexaFinder, "VexaFinder", "vexafinder", "folder.fill.badge.gearshape"},
    {VexaSuiteApp::vexaBackup, "VexaBackup", "vexabackup", "externaldrive.badge.checkmark"},
};

// The permissions are replaced, not added to: the file ends as 0700 whatever mode it was created
// with.
void writeExecutable(const fs::path& path, std::string_view contents) {
    vexa_test::writeFile(path, contents);
    fs::permissions(path, fs::perms::owner_all);
}

// A process table with one folder per given process.
struct FakeProcess {
    // Text rather than a number, so that a folder such as "self", which is no process id, can be
    // made too.
    std::string_view pid;
    std::string_view commandLine;  // NUL-separated arguments
    // Written to "comm" with a line feed after it, so a reader has to strip that before comparing.
    std::string_view shortName;
    std::string_view stat;  // empty: no stat file
};

// Builds a fake process table under root and returns locations that point at it. The other
// location fields keep their defaults, so a test that depends on installed apps has to set them
// itself. The files belong to root's owner, which must outlive the use of the result.
VexaSuiteAppLocations locationsWithProcesses(const fs::path& root,
                                             std::initializer_list<FakeProcess> processes) {
    for (const auto& process : processes) {
        const auto folder = root / "proc" / std::string(process.pid);
        fs::create_directories(folder);
        vexa_test::writeFile(folder / "cmdline", process.commandLine);
        vexa_test::writeFile(folder / "comm", std::string(process.shortName) + "\n");
        if (!process.stat.empty()) vexa_test::writeFile(folder / "stat", process.stat);
    }
    // With an empty process list the loop creates nothing, so this makes sure there is a readable
    // but empty table rather than a missing one.
    fs::create_directories(root / "proc");
    VexaSuiteAppLocations locations;
    locations.processRoot = root / "proc";
    return locations;
}

// Polls for up to 200 × 50 ms, about 10 seconds. Existence is all it checks, so scripts that write
// content first write a ".part" file and then rename it, and a file seen here is complete.
bool waitForFile(const fs::path& path) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Asks for any child without blocking. A running child gives 0 and a finished one gives its
// process id, so only -1 with ECHILD means there are none. It looks at the whole process: a child
// that another test left unreaped would make it false as well.
bool hasNoChildren() {
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// The session bus to test on: the one the test run provides, else a private dbus-daemon without
// service activation, started for the test and announced through DBUS_SESSION_BUS_ADDRESS.
class TestSessionBus {
public:
    // Always a bus of its own: on the session bus the tests share, another test's launch of the
    // same app would reach the name this test owns.
    TestSessionBus() {
        // Copied into a string, because the pointer from getenv may no longer be valid once setenv
        // replaces the variable below.
        if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previous_ = address;
        folder_.emplace();
        vexa_test::writeFile(folder_->path() / "bus.conf",
                             "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                             "<auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                             "<allow own=\"*\"/></policy>"
                             "</busconfig>\n");
        // The daemon reports its address through this pipe. If the pipe cannot be made, the
        // address stays empty, which callers take to mean that there is no bus.
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both pipe ends are close-on-exec, but dup2 clears that flag on its copy, so the daemon
        // keeps the write end as descriptor 1, the one --print-address=1 names.
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string config = "--config-file=" + (folder_->path() / "bus.conf").string();
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(config.c_str()),
                        const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"),
                        nullptr};
        // posix_spawnp returns an error number instead of setting -1, so a failure is turned into
        // the "no daemon" value that the read loop and the destructor test for.
        if (::posix_spawnp(&daemon_, "dbus-daemon", &actions, nullptr, argv, environ) != 0)
            daemon_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        // This process has closed its own write end by now, so a daemon that dies early gives end
        // of file here instead of a read that blocks for good. The address is taken byte by byte
        // up to the line feed, which is left out.
        char c = 0;
        while (daemon_ > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n') address_ += c;
        ::close(ends[0]);
        // The variable is changed only when there is an address, so a failed start leaves the
        // environment as it was.
        if (!address_.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~TestSessionBus() {
        // Without a daemon no address was read and the variable was not touched, so there is
        // nothing to restore or stop. Otherwise the daemon is also waited for, which keeps
        // hasNoChildren true for later tests.
        if (daemon_ <= 0) return;
        if (previous_)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::kill(daemon_, SIGTERM);
        ::waitpid(daemon_, nullptr, 0);
    }
    // A copy would stop the same daemon and restore the same variable a second time.
    TestSessionBus(const TestSessionBus&) = delete;
    TestSessionBus& operator=(const TestSessionBus&) = delete;

    // Empty when there is no bus to test on.
    const std::string& address() const { return address_; }

private:
    // Holds the daemon's configuration file. Members are destroyed after the destructor body, so
    // the folder goes away once the daemon has ended.
    std::optional<vexa_test::TemporaryDirectory> folder_;
    // Empty means the variable was not set at all, in which case it is unset again rather than set
    // to an empty string.
    std::optional<std::string> previous_;
    pid_t daemon_ = -1;
    // Doubles as the success flag: it is filled only from what a started daemon printed.
    std::string address_;
};

// Records the method calls that reach one connection, as "path interface.member (signature)".
struct ReceivedCalls {
    // Guards calls, which the filter appends to on GDBus's worker thread while the test thread
    // reads and clears it.
    std::mutex lock;
    // Signalled after a call is recorded, so that a test can wait for it instead of sleeping.
    std::condition_variable changed;
    std::vector<std::string> calls;

    // A static function because GDBus takes a plain C callback; the recorder itself comes back
    // through the user data pointer given when the filter was added.
    static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                gpointer self) {
        auto* received = static_cast<ReceivedCalls*>(self);
        // Outgoing messages pass through filters too, and the bus sends signals and replies. Both
        // are left out, so the peer's own RequestName call and its answer do not show up in the
        // list.
        if (incoming &&
            g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            // A message without a body has no signature and gives null here, recorded as "()".
            const char* signature = g_dbus_message_get_signature(message);
            const bool noReply =
                (g_dbus_message_get_flags(message) & G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED) != 0;
            const std::lock_guard guard(received->lock);
            received->calls.push_back(
                std::string(g_dbus_message_get_path(message)) + " " +
                g_dbus_message_get_interface(message) + "." + g_dbus_message_get_member(message) +
                " (" + (signature ? signature : "") + ")" + (noReply ? " no-reply" : ""));
            received->changed.notify_all();
        }
        // Handing the message back lets GDBus go on delivering it; returning null would drop it.
        return message;
    }
};

// What reaches the peer connection of a test. Made before any thread starts: GDBus runs the
// filter on its worker thread, reached through locks of GLib's own that ThreadSanitizer cannot
// see, so a recorder made later would look unordered with the filter's first use of it.
ReceivedCalls receivedByPeer;
}  // namespace

// Walks the cases and the table side by side, so the declaration order is checked along with the
// strings. The size check comes first and is fatal, because the loop indexes the table by the
// number of cases.
TEST(VexaSuiteAppIdentity, EveryCaseHasItsRawValueAppIDBundleIdentifierAndSymbol) {
    const auto cases = allCases<VexaSuiteApp>();
    ASSERT_EQ(cases.size(), std::size(kIdentities));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Identity& identity = kIdentities[i];
        SCOPED_TRACE(identity.raw);
        EXPECT_EQ(cases[i], identity.app);
        EXPECT_EQ(toRaw(identity.app), identity.raw);
        EXPECT_EQ(id(identity.app), identity.raw);
        EXPECT_EQ(appID(identity.app), identity.appID);
        EXPECT_EQ(bundleIdentifier(identity.app), "com.trelvin." + std::string(identity.appID));
        EXPECT_EQ(symbolName(identity.app), identity.symbol);
        EXPECT_EQ(fromRaw<VexaSuiteApp>(identity.raw), identity.app);
        // The round trip through JSON has to use the raw value as plain text, so that stored data
        // stays readable by name.
        const Json encoded = identity.app;
        EXPECT_EQ(encoded, Json(identity.raw));
        EXPECT_EQ(encoded.get<VexaSuiteApp>(), identity.app);
    }
    EXPECT_EQ(cases.front(), VexaSuiteApp::vexaKill);
    EXPECT_EQ(cases.back(), VexaSuiteApp::vexaBackup);
    EXPECT_EQ(bundleIdentifier(VexaSuiteApp::vexaLumo), "com.trelvin.vexalumo");
    // "VexaFind" is a prefix of "VexaFinder", so a lookup that compared only the beginning would
    // mix the two up.
    EXPECT_NE(fromRaw<VexaSuiteApp>("VexaFind"), fromRaw<VexaSuiteApp>("VexaFinder"));
}

// Raw values match exactly. The list holds near misses: other letter cases, added spaces, a bare
// prefix, the bundle identifier, and "vexaLumo", which is the enumerator's spelling and not the
// raw value.
TEST(VexaSuiteAppIdentity, NamesInAnotherLetterCaseOrFormDoNotResolve) {
    for (const std::string_view name : {"rodedoz", "RODEDOZ", "rodeDOZ", " RodeDOZ", "RodeDOZ ", "",
                                        "Vexa", "com.trelvin.rodedoz", "vexaLumo", "VexaSmart"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fromRaw<VexaSuiteApp>(name), std::nullopt);
        // The same unknown name is an empty optional for fromRaw but an exception when decoded
        // from JSON.
        EXPECT_THROW(Json(name).get<VexaSuiteApp>(), VexaDecodingError);
    }
    // Values that are not text fail with the same error type as unknown names, so a caller has one
    // exception to catch.
    EXPECT_THROW(Json(1).get<VexaSuiteApp>(), VexaDecodingError);
    EXPECT_THROW(Json(nullptr).get<VexaSuiteApp>(), VexaDecodingError);
}

// The usual order is the app ID with "-cli" and then the bare app ID. VexaVM has the two swapped,
// and VexaDownloader puts the short "vexadl" in front of the usual pair.
TEST(VexaSuiteAppIdentity, ToolNamesFollowTheAppIDExceptForTwoApps) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(cliBinaryNames(VexaSuiteApp::vexaLumo), (Names{"vexalumo-cli", "vexalumo"}));
    EXPECT_EQ(cliBinaryNames(VexaSuiteApp::rodeDOZ), (Names{"rodedoz-cli", "rodedoz"}));
    EXPECT_EQ(cliBinaryNames(VexaSuiteApp::vexaSMART), (Names{"vexasmart-cli", "vexasmart"}));
    EXPECT_EQ(cliBinaryNames(VexaSuiteApp::vexaVM), (Names{"vexavm", "vexavm-cli"}));
    EXPECT_EQ(cliBinaryNames(VexaSuiteApp::vexaDownloader),
              (Names{"vexadl", "vexadownloader-cli", "vexadownloader"}));
}

// Adds candidates from the weakest to the strongest and checks after each step that the new one
// wins. The order this fixes is: executables last, then RodeDOZ.desktop, then
// com.trelvin.rodedoz.desktop in the same folder, and the entry in the earlier folder first.
TEST(VexaSuiteAppInstallation, TheUsersEntryWinsOverTheSystemsAndExecutablesComeLast) {
    vexa_test::TemporaryDirectory root;
    VexaSuiteAppLocations locations;
    locations.processRoot = root.path() / "proc";
    locations.desktopEntryFolders = {root.path() / "home-apps", root.path() / "system-apps"};
    locations.executableFolders = {root.path() / "home-bin", root.path() / "system-bin"};
    // Looks the app up afresh on each call, so a file added between two checks is seen.
    const auto installed = [&] { return installedURL(VexaSuiteApp::rodeDOZ, locations); };

    // None of the folders exists yet, so missing folders have to count as empty and not as an
    // error.
    EXPECT_EQ(installed(), std::nullopt);
    EXPECT_FALSE(isInstalled(VexaSuiteApp::rodeDOZ, locations));

    // Not an installed app: the lower-case command-line tool, a file that cannot run, a folder.
    writeExecutable(root.path() / "home-bin" / "rodedoz", "#!/bin/sh\n");
    vexa_test::writeFile(root.path() / "home-bin" / "RodeDOZ", "not executable");
    fs::create_directories(root.path() / "home-apps" / "RodeDOZ.desktop");
    EXPECT_EQ(installed(), std::nullopt);

    // The earlier folder still holds a RodeDOZ file that cannot run, so the search has to go on
    // past it to the next folder.
    writeExecutable(root.path() / "system-bin" / "RodeDOZ", "#!/bin/sh\n");
    EXPECT_EQ(installed(), root.path() / "system-bin" / "RodeDOZ");

    // Any desktop entry beats an executable, even though this one is in the system folder.
    vexa_test::writeFile(root.path() / "system-apps" / "RodeDOZ.desktop", "[Desktop Entry]\n");
    EXPECT_EQ(installed(), root.path() / "system-apps" / "RodeDOZ.desktop");

    vexa_test::writeFile(root.path() / "system-apps" / "com.trelvin.rodedoz.desktop",
                         "[Desktop Entry]\n");
    EXPECT_EQ(installed(), root.path() / "system-apps" / "com.trelvin.rodedoz.desktop");

    fs::create_directories(root.path() / "home-apps");
    // The name only begins like an entry, and the folder RodeDOZ.desktop made above is still here
    // as well; neither may be taken for the entry.
    vexa_test::writeFile(root.path() / "home-apps" / "RodeDOZ.desktop.d", "");
    vexa_test::writeFile(root.path() / "home-apps" / "com.trelvin.rodedoz.desktop",
                         "[Desktop Entry]\n");
    EXPECT_EQ(installed(), root.path() / "home-apps" / "com.trelvin.rodedoz.desktop");
    EXPECT_TRUE(isInstalled(VexaSuiteApp::rodeDOZ, locations));
    EXPECT_FALSE(isInstalled(VexaSuiteApp::reriDevev, locations));
}

// Each case gets a process table with one process in it, so a wrong answer can be traced to that
// row.
TEST(VexaSuiteAppRunning, AProcessMatchesByItsNameOrBundleIdentifierInAnyLetterCase) {
    struct Case {
        FakeProcess process;
        bool running;
    };
    // The views with a length keep the NUL bytes a plain literal would stop at:
    // "/opt/rode/rodedoz" is 17 bytes, the NUL one and "--hud" five, which makes 23. Row 104 has a
    // shortened name, so it can match only by the file name in its command line. Row 107 is a
    // zombie by its state Z. In row 108 the name itself holds a parenthesis, so the state S has to
    // be read after the last one.
    const Case cases[] = {
        {{"101", "", "RodeDOZ", ""}, true},
        {{"102", std::string_view("/opt/rode/rodedoz\0--hud", 23), "rodedoz", ""}, true},
        {{"103", "", "COM.TRELVIN.RODEDOZ", ""}, true},
        {{"104", std::string_view("/usr/bin/Com.Trelvin.RodeDOZ\0", 29), "Com.Trelvin.Ro", ""},
         true},
        {{"105", "", "com.trelvin.rodedoz.helper", ""}, false},
        {{"106", "", "RodeDOZHelper", ""}, false},
        {{"107", "", "RodeDOZ", "107 (RodeDOZ) Z 1 107 107 0"}, false},
        {{"108", "", "RodeDOZ", "108 (Rode) DOZ) S 1 108 108 0"}, true},
        {{"self", "", "RodeDOZ", ""}, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.process.pid);
        vexa_test::TemporaryDirectory root;
        const auto locations = locationsWithProcesses(root.path(), {item.process});
        EXPECT_EQ(isRunning(VexaSuiteApp::rodeDOZ, locations), item.running);
        EXPECT_FALSE(isRunning(VexaSuiteApp::reriDevev, locations));
    }
    // A process table that cannot be read means "not running" and must not throw.
    VexaSuiteAppLocations missing;
    missing.processRoot = "/nonexistent/proc";
    EXPECT_FALSE(isRunning(VexaSuiteApp::rodeDOZ, missing));
}

// Runs a copy of sleep under the app's name against the real /proc, since the kernel takes a
// process's short name from the file that was executed.
TEST(VexaSuiteAppRunning, SeesALiveProcessOfThisMachineUntilItEnds) {
    vexa_test::TemporaryDirectory root;
    const auto program = root.path() / "VexaNet";
    fs::copy_file("/bin/sleep", program);
    fs::permissions(program, fs::perms::owner_all);
    VexaSuiteAppLocations locations;
    locations.processRoot = "/proc";
    // Fatal on purpose: if a process of that name were already running, the checks below would
    // prove nothing.
    ASSERT_FALSE(isRunning(VexaSuiteApp::vexaNet, locations));

    std::string path = program.string();
    std::string seconds = "30";
    char* argv[] = {path.data(), seconds.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);
    bool seen = false;
    // Allows up to 100 × 20 ms, two seconds, for the process to show up, and stops at the first
    // sighting.
    for (int attempt = 0; attempt < 100 && !seen; ++attempt) {
        seen = isRunning(VexaSuiteApp::vexaNet, locations);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(seen);
    ::kill(child, SIGKILL);
    // Dead but not yet reaped: a zombie no longer counts as running.
    for (int attempt = 0; attempt < 100 && isRunning(VexaSuiteApp::vexaNet, locations); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The child is killed but not waited for yet, so its /proc folder still exists and only its
    // state tells that it has ended.
    EXPECT_FALSE(isRunning(VexaSuiteApp::vexaNet, locations));
    int status = 0;
    ::waitpid(child, &status, 0);
    // After waitpid the process has left the table altogether, which is a different path to the
    // same answer.
    EXPECT_FALSE(isRunning(VexaSuiteApp::vexaNet, locations));
}

// The process table is empty and the folders named here are not created, so launch has nothing to
// wake and nothing to start, and has to say so without leaving a child.
TEST(VexaSuiteAppLaunch, AnAppThatNeitherRunsNorIsInstalledIsNotLaunched) {
    vexa_test::TemporaryDirectory root;
    auto locations = locationsWithProcesses(root.path(), {});
    locations.desktopEntryFolders = {root.path() / "apps"};
    locations.executableFolders = {root.path() / "bin"};
    EXPECT_FALSE(launch(VexaSuiteApp::rodeDOZ, locations));
    EXPECT_TRUE(hasNoChildren());
}

// The app is both running and installed, so the choice between the two paths is what is tested.
// The executable would leave a marker file if it were started.
TEST(VexaSuiteAppLaunch, ARunningAppIsAskedToComeForwardAndNotStartedAgain) {
    vexa_test::TemporaryDirectory root;
    auto locations = locationsWithProcesses(root.path(), {{"200", "", "RodeDOZ", ""}});
    locations.executableFolders = {root.path() / "bin"};
    const auto marker = root.path() / "started";
    writeExecutable(root.path() / "bin" / "RodeDOZ",
                    "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    EXPECT_TRUE(launch(VexaSuiteApp::rodeDOZ, locations));
    // Nothing signals that a program was not started, so the test gives a wrongly started script
    // 200 ms to leave its marker.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(hasNoChildren());
}

// Puts a peer on a private bus under the app's bundle identifier and checks the exact message that
// launch sends there. The bus has to come first, because its constructor sets the address that a
// later connection reads from the environment.
TEST(VexaSuiteAppLaunch, ARunningAppHearsActivateOnTheSessionBus) {
    TestSessionBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon could not start";
    VexaGErrorSlot error;
    // A connection of its own rather than the shared one from g_bus_get. The message bus flag
    // makes GDBus say Hello, without which the bus would not accept other calls.
    VexaGObject<GDBusConnection> peer(g_dbus_connection_new_for_address_sync(
        bus.address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
    ASSERT_TRUE(peer) << (error ? error.get()->message : "");
    // Losing the bus must end neither the process nor the other tests in it.
    g_dbus_connection_set_exit_on_close(peer.get(), FALSE);
    ReceivedCalls& received = receivedByPeer;
    {
        // The recorder is global, so calls from an earlier run of this test in the same process
        // are cleared first.
        const std::lock_guard guard(received.lock);
        received.calls.clear();
    }
    // Added before the name is requested, so no call sent to that name can arrive unrecorded.
    const guint filterID =
        g_dbus_connection_add_filter(peer.get(), &ReceivedCalls::filter, &received, nullptr);
    // The parameters are a floating variant that the call takes over, so they need no handle here;
    // the reply belongs to the caller and does.
    VexaGVariant owned(g_dbus_connection_call_sync(
        peer.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "com.trelvin.rodedoz", 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, error.out()));
    ASSERT_TRUE(owned) << (error ? error.get()->message : "");

    vexa_test::TemporaryDirectory root;
    const auto locations = locationsWithProcesses(root.path(), {{"300", "", "RodeDOZ", ""}});
    EXPECT_TRUE(launch(VexaSuiteApp::rodeDOZ, locations));
    {
        std::unique_lock lock(received.lock);
        // The predicate covers a call that arrived before the wait began. After 10 seconds the
        // wait gives up, and the comparison below fails with an empty list.
        received.changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return !received.calls.empty(); });
        // The object path is the bundle identifier with its dots turned into slashes:
        // com.trelvin.rodedoz gives /com/trelvin/rodedoz. Comparing the whole list also proves
        // that Activate was sent just once.
        EXPECT_EQ(received.calls, std::vector<std::string>{
                                      "/com/trelvin/rodedoz org.freedesktop.Application.Activate "
                                      "(a{sv}) no-reply"});
    }
    // The filter goes before the connection is closed, while the recorder it points to is still in
    // place.
    g_dbus_connection_remove_filter(peer.get(), filterID);
    g_dbus_connection_close_sync(peer.get(), nullptr, nullptr);
}

// The script records the arguments it was given, which shows how the Exec line was split and
// expanded.
TEST(VexaSuiteAppLaunch, TheDesktopEntryIsStartedDetachedWithItsArgumentsAndNoShell) {
    vexa_test::TemporaryDirectory root;
    auto locations = locationsWithProcesses(root.path(), {});
    locations.desktopEntryFolders = {root.path() / "apps"};
    // The Exec line names its program without a folder, and this folder is not on PATH, so the
    // program has to be found through these locations.
    locations.executableFolders = {root.path() / "bin"};
    const auto output = root.path() / "arguments.txt";
    // Writes its arguments after the first, one per line, into the file named first.
    writeExecutable(root.path() / "bin" / "record-arguments",
                    "#!/bin/sh\nout=\"$1\"; shift\nprintf '%s\\n' \"$@\" > \"$out.part\"\n"
                    "mv \"$out.part\" \"$out\"\n");
    // %U vanishes because there are no files to open, %c becomes the Name as part of one argument,
    // and %% becomes %. Single quotes are ordinary characters, so '$(touch x)' splits at its space
    // into two arguments. The backslashes are undone twice: the file holds four, reading the
    // entry's value leaves two, and unquoting the argument leaves one. Exec in the later action
    // group must not replace the main one.
    vexa_test::writeFile(root.path() / "apps" / "com.trelvin.rodedoz.desktop",
                         "[Desktop Entry]\nType=Application\nName=Rode Test\n"
                         "Exec=record-arguments \"" +
                             output.string() +
                             "\" \"two words\" %U --name=%c '$(touch x)' \"a\\\\\\\\b\" 100%%\n"
                             "[Desktop Action other]\nExec=false\n");
    EXPECT_TRUE(launch(VexaSuiteApp::rodeDOZ, locations));
    // The middle child has been reaped and the app belongs to init: nothing is left here.
    EXPECT_TRUE(hasNoChildren());
    ASSERT_TRUE(waitForFile(output));
    EXPECT_EQ(vexa_test::readFile(output),
              "two words\n--name=Rode Test\n'$(touch\nx)'\na\\b\n100%\n");
    EXPECT_FALSE(fs::exists(root.path() / "x"));
}

// The started script examines itself and reports three things: whether a descriptor leaked in,
// where its input comes from, and whether it leads a session.
TEST(VexaSuiteAppLaunch, TheAppRunsInItsOwnSessionWithoutThisProcesssDescriptors) {
    vexa_test::TemporaryDirectory root;
    auto locations = locationsWithProcesses(root.path(), {});
    locations.desktopEntryFolders = {root.path() / "apps"};
    locations.executableFolders = {root.path() / "bin"};
    const auto output = root.path() / "probe.txt";
    // A descriptor opened without close-on-exec, as a careless library might.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    // Below 3 it would be one of the standard streams, which the launched program has anyway, and
    // the leak check would be meaningless.
    ASSERT_GE(inheritable, 3);
    // The sixth field of /proc/<pid>/stat is the session id, equal to the process id just for a
    // session leader. Splitting at spaces finds it because the script's name, "probe", has none.
    writeExecutable(root.path() / "bin" / "probe",
                    "#!/bin/sh\nout=\"$1\"\n{\n"
                    "  if [ -e \"/proc/self/fd/$2\" ]; then echo leaked; else echo closed; fi\n"
                    "  readlink /proc/self/fd/0\n"
                    "  set -- $(cat /proc/$$/stat)\n"
                    "  if [ \"$6\" = \"$$\" ]; then echo leader; else echo member; fi\n"
                    "} > \"$out.part\"\nmv \"$out.part\" \"$out\"\n");
    // The path stands unquoted in the Exec line, so the temporary folder's path must not contain
    // spaces.
    vexa_test::writeFile(root.path() / "apps" / "RodeDOZ.desktop",
                         "[Desktop Entry]\nExec=probe " + output.string() + " " +
                             std::to_string(inheritable) + "\n");
    EXPECT_TRUE(launch(VexaSuiteApp::rodeDOZ, locations));
    ::close(inheritable);
    ASSERT_TRUE(waitForFile(output));
    EXPECT_EQ(vexa_test::readFile(output), "closed\n/dev/null\nleader\n");
}

// Without a desktop entry the executable itself is started. It is named by the raw value,
// "VexaMail", and not by the lower-case app ID.
TEST(VexaSuiteAppLaunch, AnInstalledExecutableIsStarted) {
    vexa_test::TemporaryDirectory root;
    auto locations = locationsWithProcesses(root.path(), {});
    locations.executableFolders = {root.path() / "bin"};
    const auto marker = root.path() / "started";
    writeExecutable(root.path() / "bin" / "VexaMail",
                    "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    EXPECT_TRUE(launch(VexaSuiteApp::vexaMail, locations));
    EXPECT_TRUE(waitForFile(marker));
    EXPECT_TRUE(hasNoChildren());
}

// The failure has to reach the caller as false, although the program is started through a middle
// process, and no half-started child may remain.
TEST(VexaSuiteAppLaunch, AnEntryThatCannotBeStartedGivesFalse) {
    // In order: a program that does not exist, an unknown field code, an unclosed quote, an
    // absolute path that leads nowhere, a line that expands to nothing and so names no program,
    // and %i inside a longer argument.
    for (const std::string_view exec : {"missing-program", "record %z", "record \"unclosed",
                                        "/relative/../nowhere/prog", "%U", "record %i-suffix"}) {
        SCOPED_TRACE(exec);
        vexa_test::TemporaryDirectory root;
        auto locations = locationsWithProcesses(root.path(), {});
        locations.desktopEntryFolders = {root.path() / "apps"};
        locations.executableFolders = {root.path() / "bin"};
        // This program exists and can run, so the lines that name it fail because of their
        // arguments.
        writeExecutable(root.path() / "bin" / "record", "#!/bin/sh\n");
        vexa_test::writeFile(root.path() / "apps" / "RodeDOZ.desktop",
                             "[Desktop Entry]\nExec=" + std::string(exec) + "\n");
        // Being installed depends on the entry being there; its Exec line is not judged until
        // launch.
        EXPECT_TRUE(isInstalled(VexaSuiteApp::rodeDOZ, locations));
        EXPECT_FALSE(launch(VexaSuiteApp::rodeDOZ, locations));
    }
    EXPECT_TRUE(hasNoChildren());
}
