/*
 * Checks suite notifications against a real session bus: posts made here come back to observers
 * here, and other processes can send and see the same signals. Observers put what they receive
 * into an Inbox, which the tests wait on because delivery is asynchronous. To show that something
 * did not arrive, a test posts a marker afterwards and relies on the bus keeping the order. The
 * last two tests replace process-wide state, the main queue executor and the bus variables, and
 * put it back at the end.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Support/VexaSessionBusTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/System/VexaDistributedNotifications.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"

namespace {

using namespace std::chrono_literals;
using Center = VexaDistributedNotificationCenter;
using vexa_test::kDeliveryPatience;
using Inbox = vexa_test::Inbox<std::optional<std::string>>;
using Observation = vexa_test::NotificationObservation;

// Our own notices come back through the bus in the order they were sent, so once this marker
// has arrived every notice posted before it has been delivered too.
void postMarkerAndWait(const std::string& name) {
    Inbox markers;
    // The observer must be registered before the post, or the marker could pass unheard. It is
    // declared after the inbox so that it is destroyed first and cannot deliver into a dead one.
    Observation observation(name + ".marker", markers);
    Center::defaultCenter().post(name + ".marker");
    ASSERT_TRUE(markers.waitFor(1));
}

TEST(VexaDistributedNotifications, ObserversReceiveTheNameTheyAskedForWithItsObject) {
    VEXA_REQUIRE_SESSION_BUS();
    Inbox wanted;
    Inbox other;
    Observation wantedObservation("com.trelvin.test.wanted", wanted);
    Observation otherObservation("com.trelvin.test.other", other);

    Center::defaultCenter().post("com.trelvin.test.wanted", "studio");
    Center::defaultCenter().post("com.trelvin.test.wanted");
    ASSERT_TRUE(wanted.waitFor(2));
    // The wait above says nothing about the other inbox; once the marker is through, a misdirected
    // notice would already be there.
    postMarkerAndWait("com.trelvin.test.other");

    // A post without an object arrives as an absent value, not as an empty string.
    EXPECT_EQ(wanted.items(), (std::vector<std::optional<std::string>>{"studio", std::nullopt}));
    EXPECT_TRUE(other.items().empty());
}

TEST(VexaDistributedNotifications, ANoticeSentByAnotherProcessIsDelivered) {
    VEXA_REQUIRE_SESSION_BUS();
    const auto dbusSend = VexaBinaryLocator::locate("dbus-send", std::nullopt);
    ASSERT_TRUE(dbusSend) << "dbus-send is part of the test dependencies";
    // A name of this test's own: tests running beside it post the suite's names on the same bus.
    const std::string name = "com.trelvin.test.fromAnotherProcess" + std::to_string(::getpid());
    Inbox inbox;
    Observation observation(name, inbox);

    // The signal carries two strings, the notice's name and then its object, on the path and
    // interface that the center listens to.
    const auto result = VexaProcessRunner::run(
        *dbusSend,
        {"--session", "--type=signal", "/com/trelvin/DistributedNotifications",
         "com.trelvin.DistributedNotifications.Posted", "string:" + name, "string:mini"});
    // Checked first, so a failed send shows its own message and not just a timeout.
    ASSERT_EQ(result.exitCode, 0) << result.stderrString();

    ASSERT_TRUE(inbox.waitFor(1));
    EXPECT_EQ(inbox.items().front(), "mini");
}

TEST(VexaDistributedNotifications, APostIsTheBusSignalThatOtherProcessesSee) {
    VEXA_REQUIRE_SESSION_BUS();
    const auto dbusMonitor = VexaBinaryLocator::locate("dbus-monitor", std::nullopt);
    ASSERT_TRUE(dbusMonitor) << "dbus-monitor is part of the test dependencies";
    const auto monitor = VexaChildProcess::launch(
        *dbusMonitor,
        {"--session", "type='signal',interface='com.trelvin.DistributedNotifications'"});

    // The monitor needs a moment to attach: post until it has printed the notice.
    std::string printed;
    const auto giveUp = std::chrono::steady_clock::now() + kDeliveryPatience;
    const std::string expectedName = "string \"com.trelvin.suite.focusDockHover\"";
    while (printed.find(expectedName) == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp) {
        // Signals sent before the monitor has attached are lost to it, so each round posts again.
        Center::defaultCenter().post("com.trelvin.suite.focusDockHover", "studio");
        pollfd readable{monitor->standardOutput().get(), POLLIN, 0};
        // Collects output until the pipe has been quiet for 200 ms, then returns to the outer
        // loop. A read of zero or less means end of output or an error and also stops the
        // collecting.
        while (::poll(&readable, 1, 200) > 0) {
            char buffer[4096];
            const ssize_t count = ::read(readable.fd, buffer, sizeof buffer);
            if (count <= 0) break;
            printed.append(buffer, static_cast<std::size_t>(count));
        }
    }
    EXPECT_NE(printed.find("path=/com/trelvin/DistributedNotifications; "
                           "interface=com.trelvin.DistributedNotifications; member=Posted"),
              std::string::npos)
        << printed;
    // The monitor prints one argument per line, so this also fixes the order: name first, object
    // second.
    EXPECT_NE(printed.find(expectedName + "\n   string \"studio\""), std::string::npos) << printed;
}

TEST(VexaDistributedNotifications, ARemovedObserverHearsNothingMore) {
    VEXA_REQUIRE_SESSION_BUS();
    // Lives longer than its observation, so a notice delivered after the removal would be recorded
    // here.
    Inbox removed;
    { Observation observation("com.trelvin.test.removed", removed); }
    Center::defaultCenter().post("com.trelvin.test.removed");
    Inbox kept;
    // A second observer of the same name proves that the notice did travel, so the empty inbox is
    // due to the removal.
    Observation keptObservation("com.trelvin.test.removed", kept);
    Center::defaultCenter().post("com.trelvin.test.removed");
    ASSERT_TRUE(kept.waitFor(1));
    postMarkerAndWait("com.trelvin.test.removed");
    EXPECT_TRUE(removed.items().empty());
}

TEST(VexaDistributedNotifications, HandlersRunThroughTheMainQueue) {
    VEXA_REQUIRE_SESSION_BUS();
    std::mutex lock;
    std::condition_variable queued;
    std::deque<vexa_main_queue::Task> tasks;
    // Stands in for a main loop. Work the caller waits for runs at once, since nothing else would
    // run it; the rest is stored until the test takes it. The lock is needed because handlers may
    // be queued from another thread.
    vexa_main_queue::installExecutor([&](vexa_main_queue::Task task, bool wait) {
        if (wait) {
            task();
            return;
        }
        std::lock_guard guard(lock);
        tasks.push_back(std::move(task));
        queued.notify_all();
    });
    std::optional<std::thread::id> handlerThread;
    const auto token = Center::defaultCenter().addObserver(
        "com.trelvin.test.mainqueue",
        [&](const std::optional<std::string>&) { handlerThread = std::this_thread::get_id(); });

    Center::defaultCenter().post("com.trelvin.test.mainqueue");
    vexa_main_queue::Task task;
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(queued.wait_for(guard, kDeliveryPatience, [&] { return !tasks.empty(); }));
        // The task is taken out under the lock but run after its release, so a handler that queues
        // more work cannot deadlock.
        task = std::move(tasks.front());
        tasks.pop_front();
    }
    EXPECT_FALSE(handlerThread) << "the handler ran before the main queue ran it";
    task();
    EXPECT_EQ(handlerThread, std::this_thread::get_id());

    Center::defaultCenter().removeObserver(token);
    // The installed executor refers to this test's local variables, so it must be gone before they
    // are.
    vexa_main_queue::installExecutor({});
}

TEST(VexaDistributedNotificationsWithoutBus, PostingDoesNothingAndObservingSaysItCannotListen) {
    // Each test case runs in its own process under CTest; the variables are put back for a run
    // of the whole program by hand.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied into strings, because the pointers from getenv may become invalid once the
    // environment changes.
    const std::optional<std::string> savedAddress =
        address ? std::optional<std::string>(address) : std::nullopt;
    const std::optional<std::string> savedRuntime =
        runtime ? std::optional<std::string>(runtime) : std::nullopt;
    // Unsetting the address is not enough: a client can also find the bus through a socket in the
    // runtime folder, so that variable points to an empty one.
    vexa_test::TemporaryDirectory emptyRuntime;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", emptyRuntime.path().c_str(), 1);

    // Stands outside the try block: posting without a bus must return quietly, and an exception
    // here fails the test.
    Center::defaultCenter().post("com.trelvin.suite.telemetryUpdated");
    try {
        Center::defaultCenter().addObserver("com.trelvin.suite.telemetryUpdated",
                                            [](const std::optional<std::string>&) {});
        ADD_FAILURE() << "observing without a bus should fail";
    } catch (const VexaDistributedNotificationError& error) {
        EXPECT_EQ(error.localizedDescription(VexaLanguage::en),
                  "Cannot listen for suite notifications: the session bus is not available.");
        EXPECT_EQ(error.localizedDescription(VexaLanguage::tr),
                  "Uygulama bildirimleri dinlenemiyor: oturum veri yolu kullanılamıyor.");
    }

    if (savedAddress) ::setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress->c_str(), 1);
    // The runtime variable was overwritten, so it has to be unset if it was absent before; the
    // address was merely removed and needs no such branch.
    if (savedRuntime) {
        ::setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
