/*
 * Pins how a task group ends its tasks. Destroying the group requests a stop and joins, while
 * wait() only joins, lets tasks finish undisturbed and leaves the group open for more. The tasks
 * report through atomic counters, read after the join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "VexaKit/Utilities/VexaTaskGroup.hpp"

TEST(VexaTaskGroup, DestroyingTheGroupStopsAndJoinsEveryTask) {
    // The counters live outside the block because the tasks write to them until the group's
    // destructor has joined.
    std::atomic<int> stopped{0};
    std::atomic<int> started{0};
    {
        VexaTaskGroup group;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(group.start([&](std::stop_token stop) {
                ++started;
                std::mutex lock;
                // Only condition_variable_any has a wait that takes a stop token. If the stop
                // comes before a task gets here, the wait returns at once, so late starters are
                // counted too.
                std::condition_variable_any wake;
                std::unique_lock guard(lock);
                // Would wait far longer than any test runs, unless a stop is requested.
                wake.wait(guard, stop, [] { return false; });
                if (stop.stop_requested()) ++stopped;
            }));
        }
    }
    // Every task ran to its end before the group was gone.
    EXPECT_EQ(started.load(), 3);
    EXPECT_EQ(stopped.load(), 3);
}

TEST(VexaTaskGroup, WaitReturnsOnceTasksFinishedAndTheGroupStaysUsable) {
    VexaTaskGroup group;
    std::atomic<int> ran{0};
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(group.start([&](std::stop_token) { ++ran; }));
        group.wait();
        // 4 after the first round and 8 after the second, which needs a group that accepts tasks
        // after wait().
        EXPECT_EQ(ran.load(), 4 * (round + 1));
    }
}

TEST(VexaTaskGroup, WaitLetsRunningTasksFinishWithoutAskingThemToStop) {
    VexaTaskGroup group;
    std::atomic<bool> release{false};
    std::atomic<int> stopped{0};
    std::atomic<int> finished{0};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(group.start([&](std::stop_token stop) {
            while (!release.load()) std::this_thread::yield();
            // Checked after the release, so a stop requested by wait() while the task was spinning
            // would be counted.
            if (stop.stop_requested()) ++stopped;
            ++finished;
        }));
    }
    // Released once the wait has most likely begun; the outcome holds either way.
    std::jthread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    group.wait();
    EXPECT_EQ(finished.load(), 2);
    EXPECT_EQ(stopped.load(), 0);
}
