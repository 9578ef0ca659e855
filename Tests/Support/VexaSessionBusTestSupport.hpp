// Helpers for tests that deliver through the D-Bus session bus (notifications, the command and
// telemetry buses): the check that a bus is there, an inbox that handlers fill from any thread, and
// a notification observer that removes itself.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VexaKit/System/VexaDistributedNotifications.hpp"

namespace vexa_test {

// Far beyond any delivery on a local bus; only reached when something is lost.
inline constexpr std::chrono::seconds kDeliveryPatience{20};

inline bool hasSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr && *address != '\0';
}

// What handlers deliver, from whichever thread they run on.
template <class T>
class Inbox {
public:
    void put(T value) {
        std::lock_guard guard(lock_);
        items_.push_back(std::move(value));
        arrived_.notify_all();
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds limit = kDeliveryPatience) {
        std::unique_lock guard(lock_);
        return arrived_.wait_for(guard, limit, [&] { return items_.size() >= count; });
    }
    std::vector<T> items() {
        std::lock_guard guard(lock_);
        return items_;
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<T> items_;
};

// Puts each notice's object into the inbox while it lives.
class NotificationObservation {
public:
    using Center = VexaDistributedNotificationCenter;

    NotificationObservation(std::string name, Inbox<std::optional<std::string>>& inbox)
        : token_(Center::defaultCenter().addObserver(
              std::move(name),
              [&inbox](const std::optional<std::string>& object) { inbox.put(object); })) {}
    ~NotificationObservation() { Center::defaultCenter().removeObserver(token_); }
    NotificationObservation(const NotificationObservation&) = delete;
    NotificationObservation& operator=(const NotificationObservation&) = delete;

private:
    Center::ObserverToken token_;
};

}  // namespace vexa_test

// Skips the test when there is no session bus to deliver through.
#define VEXA_REQUIRE_SESSION_BUS()                                                            \
    if (!vexa_test::hasSessionBus())                                                          \
    GTEST_SKIP() << "needs a D-Bus session bus: run through scripts/run-tests, which starts " \
                    "a private one"
