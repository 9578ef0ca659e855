/*
 * Tests VexaGlobalHotkeyManager against a real X server. The fixture starts an Xvfb server for
 * each test and names it in DISPLAY, which the clients then connect to. Key presses come from
 * xdotool; the manager queues the matching actions for the main thread, and MainQueuePump runs
 * them on the test's thread. OtherClient is a second X connection that shows from outside which
 * keys are grabbed. Since a pump is the target of the queue, tests declare it before the manager
 * so that it is destroyed after it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Support/VexaXvfbServer.hpp"
#include "VexaKit/System/VexaGlobalHotkey.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using vexa_test::spawn;
using vexa_test::waitFor;
using vexa_test::XvfbServer;

// Key code first, then the modifier bits. 6144 is 4096 + 2048, and the tests below trigger it with
// ctrl+alt.
constexpr VexaHotkeyDescriptor kControlOptionM{46, 6144};
constexpr VexaHotkeyDescriptor kControlOptionN{45, 6144};
constexpr VexaHotkeyDescriptor kControlOptionB{11, 6144};
// Generous bounds so a loaded machine never fails a test; nothing here measures speed.
constexpr auto kPatience = 30s;

// Stands in for the app's event loop: actions queued for the main thread run here, on the
// test's thread, while a test waits.
class MainQueuePump {
public:
    MainQueuePump() {
        // The executor may be called from another thread, so it only stores the task under the
        // lock and wakes the waiter. It captures this, so the pump must stay in place while it is
        // installed.
        vexa_main_queue::installExecutor([this](vexa_main_queue::Task task, bool) {
            std::lock_guard guard(lock_);
            tasks_.push_back(std::move(task));
            ready_.notify_all();
        });
    }
    // Replaces the executor with an empty one, so that nothing queued later reaches a destroyed
    // pump.
    ~MainQueuePump() { vexa_main_queue::installExecutor({}); }

    // Runs queued tasks until `done` holds; false when it did not within the patience.
    bool runUntil(const std::function<bool()>& done) {
        // One deadline covers the whole call, however many tasks run meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        // The condition is checked again before each task, so tasks behind the one that fulfils it
        // stay queued for the next call.
        while (!done()) {
            std::unique_lock guard(lock_);
            if (!ready_.wait_until(guard, deadline, [&] { return !tasks_.empty(); })) return false;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            // The lock must be free while the task runs: a task that queues another would
            // otherwise lock the same non-recursive mutex again and hang.
            guard.unlock();
            task();
        }
        return true;
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<vexa_main_queue::Task> tasks_;
};

// Another X client, to hold keys the manager then cannot have.
class OtherClient {
public:
    // A null name makes Xlib read DISPLAY, so a client can only be created once the fixture has
    // set it.
    OtherClient() : display_(XOpenDisplay(nullptr)) {
        if (!display_) throw std::runtime_error("cannot open the display");
    }
    ~OtherClient() { XCloseDisplay(display_); }

    // Grabs the key with Control and Alt; false when another client holds it.
    bool grabControlAlt(KeySym symbol) {
        denied = false;
        // Xlib's default handler ends the process on an error, and a refused grab arrives as an
        // error. The handler is process-wide, so the previous one is put back afterwards.
        const XErrorHandler previous = XSetErrorHandler(&OtherClient::recordDenied);
        XGrabKey(display_, XKeysymToKeycode(display_, symbol), ControlMask | Mod1Mask,
                 DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
        // XGrabKey only queues a request. The round trip brings any refusal back before the flag
        // is read and the old handler returns.
        XSync(display_, False);
        XSetErrorHandler(previous);
        return !denied;
    }

    void ungrabControlAlt(KeySym symbol) {
        XUngrabKey(display_, XKeysymToKeycode(display_, symbol), ControlMask | Mod1Mask,
                   DefaultRootWindow(display_));
        // Makes sure the server has released the key before another connection tries to take it.
        XSync(display_, False);
    }

private:
    // Xlib takes a plain function without a context pointer, which is why the result goes through
    // a static flag. BadAccess is the code for a key that another client holds.
    static int recordDenied(Display*, XErrorEvent* event) {
        if (event->error_code == BadAccess) denied = true;
        return 0;
    }
    static inline bool denied = false;
    Display* display_;
};

void pressKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{"xdotool", "key"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    const int status = waitFor(spawn(arguments));
    // A fatal assertion leaves just this function, not the test that called it.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
}

class VexaGlobalHotkeyManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // A fresh server for each test means that no grab or lock-key state carries over from the
        // one before.
        server_.emplace();
        setenv("DISPLAY", server_->name().c_str(), 1);
    }
    void TearDown() override {
        // Managers of a test are gone before its server stops.
        unsetenv("DISPLAY");
        server_.reset();
    }

    std::optional<XvfbServer> server_;
};

}  // namespace

TEST(VexaGlobalHotkeyDescriptor, CodesBothKeysAndRequiresThem) {
    EXPECT_EQ(Json(kControlOptionM), Json::parse(R"({"keyCode":46,"carbonModifiers":6144})"));
    EXPECT_EQ(Json::parse(R"({"keyCode":46,"carbonModifiers":6144})").get<VexaHotkeyDescriptor>(),
              kControlOptionM);
    // Each key is required, and a negative number or a string is refused as well.
    for (const char* bad : {R"({"keyCode":46})", R"({"carbonModifiers":6144})",
                            R"({"keyCode":-1,"carbonModifiers":6144})",
                            R"({"keyCode":"46","carbonModifiers":6144})"}) {
        EXPECT_THROW(Json::parse(bad).get<VexaHotkeyDescriptor>(), VexaDecodingError) << bad;
    }
    // The two constants share the bit 256: 768 is 512 + 256 and 2304 is 2048 + 256.
    EXPECT_EQ(VexaHotkeyDescriptor::cmdShiftFlag, 768u);
    EXPECT_EQ(VexaHotkeyDescriptor::cmdOptionFlag, 2304u);
    EXPECT_NE(std::hash<VexaHotkeyDescriptor>{}(kControlOptionM),
              std::hash<VexaHotkeyDescriptor>{}(kControlOptionN));
}

TEST_F(VexaGlobalHotkeyManagerTest, PressFiresTheActionOnceOnTheMainQueue) {
    MainQueuePump pump;
    const auto testThread = std::this_thread::get_id();
    std::atomic<int> mPresses = 0, nPresses = 0;
    std::atomic<bool> ranOnMainQueue = false;
    {
        VexaGlobalHotkeyManager manager;
        EXPECT_EQ(manager.registerHotkey(kControlOptionM,
                                         [&] {
                                             ranOnMainQueue =
                                                 std::this_thread::get_id() == testThread;
                                             ++mPresses;
                                         }),
                  1u);
        // IDs count up from 1 in order of registration.
        EXPECT_EQ(manager.registerHotkey(kControlOptionN, [&] { ++nPresses; }), 2u);

        // Events arrive in order: once N has fired, every M press has too.
        pressKeys({"ctrl+alt+m", "ctrl+alt+n"});
        ASSERT_TRUE(pump.runUntil([&] { return nPresses == 1; }));
        EXPECT_EQ(mPresses, 1);
        EXPECT_TRUE(ranOnMainQueue);

        // Caps Lock and Num Lock do not stop the combination.
        pressKeys({"Caps_Lock", "Num_Lock", "ctrl+alt+m", "Caps_Lock", "Num_Lock", "ctrl+alt+n"});
        // N serves as the end marker: waiting for it makes the check on M meaningful without a
        // fixed sleep.
        ASSERT_TRUE(pump.runUntil([&] { return nPresses == 2; }));
        // Only one M press came in this round, so the count goes from 1 to 2 in spite of the lock
        // keys.
        EXPECT_EQ(mPresses, 2);

        // Other modifiers make another combination.
        pressKeys({"ctrl+alt+shift+m", "ctrl+m", "ctrl+alt+n"});
        ASSERT_TRUE(pump.runUntil([&] { return nPresses == 3; }));
        // Neither the press with Shift added nor the one without Alt may count, so M stays at 2.
        EXPECT_EQ(mPresses, 2);
    }
}

TEST_F(VexaGlobalHotkeyManagerTest, HeldCombinationFiresOnceWhileTheKeyRepeats) {
    MainQueuePump pump;
    std::atomic<int> mPresses = 0, nPresses = 0;
    VexaGlobalHotkeyManager manager;
    ASSERT_TRUE(manager.registerHotkey(kControlOptionM, [&] { ++mPresses; }));
    ASSERT_TRUE(manager.registerHotkey(kControlOptionN, [&] { ++nPresses; }));
    // Held past the server's repeat delay (660 ms by default), so the key repeats meanwhile.
    const int status = waitFor(spawn({"xdotool", "keydown", "ctrl+alt+m", "sleep", "1.5", "keyup",
                                      "m", "alt", "ctrl", "key", "ctrl+alt+n"}));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // N is pressed after M is released, so repeats of M would have been queued ahead of it and
    // would have been counted by now.
    ASSERT_TRUE(pump.runUntil([&] { return nPresses == 1; }));
    EXPECT_EQ(mPresses, 1);
}

TEST_F(VexaGlobalHotkeyManagerTest, KeyHeldByAnotherClientFailsAndUsesUpItsID) {
    OtherClient other;
    ASSERT_TRUE(other.grabControlAlt(XK_m));
    VexaGlobalHotkeyManager manager;

    EXPECT_EQ(manager.registerHotkey(kControlOptionN, [] {}), 1u);
    // The refused attempt still consumes ID 2, which is why B gets 3 below. Only granted IDs
    // appear in registeredIDs.
    EXPECT_EQ(manager.registerHotkey(kControlOptionM, [] {}), std::nullopt);
    EXPECT_EQ(manager.registeredIDs(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(manager.registerHotkey(kControlOptionB, [] {}), 3u);

    // The failed attempt left the other client's grab alone.
    other.ungrabControlAlt(XK_m);
    // Taking the key again works only if the manager kept no grab on it after its failure.
    EXPECT_TRUE(other.grabControlAlt(XK_m));
    other.ungrabControlAlt(XK_m);
    EXPECT_EQ(manager.registerHotkey(kControlOptionM, [] {}), 4u);
    // Nor can it take a key this manager holds.
    EXPECT_FALSE(other.grabControlAlt(XK_m));
}

TEST_F(VexaGlobalHotkeyManagerTest, SameCombinationTwiceOrUnknownKeysFail) {
    VexaGlobalHotkeyManager manager;
    EXPECT_EQ(manager.registerHotkey(kControlOptionM, [] {}), 1u);
    EXPECT_EQ(manager.registerHotkey(kControlOptionM, [] {}), std::nullopt);
    EXPECT_EQ(manager.registerHotkey({999, 6144}, [] {}), std::nullopt);        // no such key
    EXPECT_EQ(manager.registerHotkey({46, 6144 | 1024}, [] {}), std::nullopt);  // Caps Lock bit
    EXPECT_EQ(manager.registerHotkey({46, 1}, [] {}), std::nullopt);
    EXPECT_EQ(manager.registeredIDs(), (std::vector<std::uint32_t>{1}));
    // One success and four refusals used up IDs 1 to 5.
    EXPECT_EQ(manager.nextID(), 6u);
}

TEST_F(VexaGlobalHotkeyManagerTest, UnregisterReleasesTheKeyAndItsAction) {
    MainQueuePump pump;
    std::atomic<int> mPresses = 0, nPresses = 0;
    VexaGlobalHotkeyManager manager;
    const auto m = manager.registerHotkey(kControlOptionM, [&] { ++mPresses; });
    ASSERT_TRUE(m);
    ASSERT_TRUE(manager.registerHotkey(kControlOptionN, [&] { ++nPresses; }));

    manager.unregister(42);  // never returned: nothing changes
    EXPECT_EQ(manager.registeredIDs(), (std::vector<std::uint32_t>{1, 2}));

    manager.unregister(*m);
    EXPECT_EQ(manager.registeredIDs(), (std::vector<std::uint32_t>{2}));
    // The ID list shows only the manager's own records; a grab from a second connection proves
    // that the server has let the key go.
    OtherClient other;
    EXPECT_TRUE(other.grabControlAlt(XK_m));
    // Freed again before the presses, so that the other client's grab is not what keeps M from
    // firing.
    other.ungrabControlAlt(XK_m);

    pressKeys({"ctrl+alt+m", "ctrl+alt+n"});
    ASSERT_TRUE(pump.runUntil([&] { return nPresses == 1; }));
    EXPECT_EQ(mPresses, 0);
}

TEST_F(VexaGlobalHotkeyManagerTest, UnregisterAllReleasesEveryKeyAndTheIDsGoOn) {
    VexaGlobalHotkeyManager manager;
    ASSERT_EQ(manager.registerHotkey(kControlOptionM, [] {}), 1u);
    ASSERT_EQ(manager.registerHotkey(kControlOptionN, [] {}), 2u);
    manager.unregisterAll();
    EXPECT_TRUE(manager.registeredIDs().empty());

    OtherClient other;
    EXPECT_TRUE(other.grabControlAlt(XK_m));
    // This grab on N is kept, while M is given back below so that the manager can register it
    // again under the next ID, 3.
    EXPECT_TRUE(other.grabControlAlt(XK_n));
    other.ungrabControlAlt(XK_m);
    EXPECT_EQ(manager.registerHotkey(kControlOptionM, [] {}), 3u);
}

TEST_F(VexaGlobalHotkeyManagerTest, ActionReleasedBeforeItsQueuedTaskRunsDoesNothing) {
    MainQueuePump pump;
    std::atomic<int> mPresses = 0, nPresses = 0;
    VexaGlobalHotkeyManager manager;
    const auto m = manager.registerHotkey(kControlOptionM, [&] { ++mPresses; });
    ASSERT_TRUE(manager.registerHotkey(kControlOptionN, [&] {
        ++nPresses;
        // Unregistering from inside an action must work too. It runs on the test's thread, within
        // the pump.
        if (nPresses == 1) manager.unregister(*m);  // runs before M's queued task
    }));
    // No action runs until the pump starts, and the queue keeps the order N, M, N. The first N
    // drops M's action, so M's task must find nothing to call, and the second N marks the end.
    pressKeys({"ctrl+alt+n", "ctrl+alt+m", "ctrl+alt+n"});
    ASSERT_TRUE(pump.runUntil([&] { return nPresses == 2; }));
    EXPECT_EQ(mPresses, 0);
}

TEST_F(VexaGlobalHotkeyManagerTest, ManagerDestroyedWithKeysReleasesThem) {
    OtherClient other;
    {
        VexaGlobalHotkeyManager manager;
        ASSERT_TRUE(manager.registerHotkey(kControlOptionM, [] {}));
        // Confirms that the key is held while the manager lives; otherwise the grab after the
        // block would prove nothing about the destructor.
        EXPECT_FALSE(other.grabControlAlt(XK_m));
    }
    EXPECT_TRUE(other.grabControlAlt(XK_m));
}

TEST_F(VexaGlobalHotkeyManagerTest, NoDisplayFailsCleanlyAndALaterDisplayWorks) {
    const std::string display = server_->name();
    VexaGlobalHotkeyManager manager;
    unsetenv("DISPLAY");
    // A failed connection must not stick: the same manager tries again on each registration. The
    // two failures use up IDs 1 and 2, so the first success gets 3.
    EXPECT_EQ(manager.registerHotkey(kControlOptionM, [] {}), std::nullopt);
    setenv("DISPLAY", "unix:/nonexistent/socket", 1);
    EXPECT_EQ(manager.registerHotkey(kControlOptionM, [] {}), std::nullopt);
    EXPECT_TRUE(manager.registeredIDs().empty());

    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(manager.registerHotkey(kControlOptionM, [] {}), 3u);
}

TEST_F(VexaGlobalHotkeyManagerTest, ServerThatGoesAwayFailsLaterRegistrations) {
    VexaGlobalHotkeyManager manager;
    ASSERT_EQ(manager.registerHotkey(kControlOptionM, [] {}), 1u);
    // From here the manager's connection is dead. A new registration has to report failure and the
    // test process has to survive it.
    server_->stop();
    EXPECT_EQ(manager.registerHotkey(kControlOptionN, [] {}), std::nullopt);
    // The records must be cleared even though no server is left to release the grab.
    manager.unregisterAll();
    EXPECT_TRUE(manager.registeredIDs().empty());
}
