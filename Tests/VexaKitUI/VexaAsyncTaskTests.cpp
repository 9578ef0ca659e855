#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Support/VexaQtTestSupport.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"

namespace {

using TaskRun = VexaAsyncTask::Run;
using namespace std::chrono_literals;

// A gate the test opens for work that waits on it; a stop request opens it too.
class Gate {
public:
    // False when `stop` fired first.
    bool wait(const std::stop_token& stop) {
        std::unique_lock held(lock_);
        return wake_.wait(held, stop, [this] { return open_; });
    }
    void open() {
        {
            const std::lock_guard guard(lock_);
            open_ = true;
        }
        wake_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable_any wake_;
    bool open_ = false;
};

// What reached the owner, in order, and on which thread.
struct Owner : QObject {
    std::vector<std::string> received;
    std::vector<QThread*> threads;
    VexaAsyncTask task{this};

    void note(std::string what) {
        received.push_back(std::move(what));
        threads.push_back(QThread::currentThread());
    }
};

class VexaAsyncTaskTest : public testing::Test {
protected:
    static void SetUpTestSuite() { vexa_test::ensureCoreApplication(); }

    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
    }
};

TEST_F(VexaAsyncTaskTest, StepsThenTheResultOrTheErrorArriveOnTheOwnersThreadInOrder) {
    struct Case {
        const char* name;
        bool fails;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"value", false, {"step 1", "step 2", "result 42"}},
        {"error", true, {"step 1", "step 2", "error broken"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Owner owner;
        std::thread::id workerThread;
        owner.task.start(
            [&, fails = item.fails](const TaskRun& run) {
                workerThread = std::this_thread::get_id();
                run.post([&owner] { owner.note("step 1"); });
                run.post([&owner] { owner.note("step 2"); });
                if (fails) throw std::runtime_error("broken");
                return 42;
            },
            [&owner](int value) { owner.note("result " + std::to_string(value)); },
            [&owner](const std::exception_ptr& error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::runtime_error& failure) {
                    owner.note(std::string("error ") + failure.what());
                }
            });
        ASSERT_TRUE(QTest::qWaitFor([&] { return owner.received.size() == 3; }, 10000));
        EXPECT_EQ(owner.received, item.want);
        EXPECT_NE(workerThread, std::this_thread::get_id());
        for (QThread* thread : owner.threads) EXPECT_EQ(thread, QThread::currentThread());
    }
}

TEST_F(VexaAsyncTaskTest, CancelDropsWhatEarlierRunsDeliverAndAsksThemToStop) {
    Owner owner;
    Gate gate;
    std::atomic<bool> sawStop = false;
    const auto first = owner.task.start(
        [&](const TaskRun& run) {
            sawStop = !gate.wait(run.stopToken());
            run.post([&owner] { owner.note("old step"); });
        },
        [&owner] { owner.note("old result"); }, [&owner](const std::exception_ptr&) {});
    owner.task.cancel();
    EXPECT_FALSE(owner.task.isCurrent(first));
    const auto second = owner.task.start([](const TaskRun&) { return 7; },
                                         [&owner](int) { owner.note("new result"); },
                                         [](const std::exception_ptr&) {});
    EXPECT_TRUE(owner.task.isCurrent(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !owner.received.empty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawStop.load(); }, 10000));
    settle();
    EXPECT_EQ(owner.received, std::vector<std::string>{"new result"});
}

TEST_F(VexaAsyncTaskTest, AnOwnerThatIsGoneGetsNothingAndItsEndStopsAndJoinsTheWorkers) {
    std::vector<std::string> received;
    std::atomic<bool> finished = false;
    std::atomic<bool> stopped = false;
    // Made before the owner, so it outlives the worker that waits on it.
    Gate never;
    {
        Owner owner;
        // Done before the owner goes; its result is still queued then.
        owner.task.start([](const TaskRun&) { return 1; },
                         [&received](int) { received.push_back("result"); },
                         [](const std::exception_ptr&) {});
        // Still running when the owner goes: its end waits for it.
        owner.task.start(
            [&](const TaskRun& run) {
                stopped = !never.wait(run.stopToken());
                run.post([&received] { received.push_back("late step"); });
                finished = true;
            },
            [&received] { received.push_back("late result"); }, [](const std::exception_ptr&) {});
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(finished && stopped);
    settle();
    EXPECT_EQ(received, std::vector<std::string>{});
}

// A step bound to the task, kept by another object: it runs while the task is as it was bound,
// and does nothing once the task is cancelled or gone, though it names the task.
TEST_F(VexaAsyncTaskTest, ABoundStepRunsOnlyWhileItsTaskIsAsItWasBound) {
    struct Case {
        const char* name;
        bool cancels;
        bool endsOwner;
        bool runs;
    };
    const Case cases[] = {
        {"as bound", false, false, true},
        {"cancelled", true, false, false},
        {"the task gone", false, true, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        auto owner = std::make_unique<Owner>();
        Owner* const named = owner.get();
        bool ran = false;
        const VexaAsyncTask::Step kept = owner->task.bound([&ran, named] {
            ran = true;
            named->task.cancel();
        });
        if (item.cancels) owner->task.cancel();
        if (item.endsOwner) owner.reset();
        kept();
        EXPECT_EQ(ran, item.runs);
    }
}

// The executor the app installs: work posted from any thread runs on the main thread, a post
// returns at once, a posted wait returns once the main thread ran it.
TEST_F(VexaAsyncTaskTest, TheMainQueueExecutorRunsPostedWorkOnTheMainThread) {
    std::vector<std::string> ran;
    std::vector<QThread*> threads;
    const auto record = [&](std::string what) {
        return [&ran, &threads, what] {
            ran.push_back(what);
            threads.push_back(QThread::currentThread());
        };
    };
    {
        const vexa_qt::MainQueueExecutor executor;
        EXPECT_TRUE(vexa_main_queue::isMainThread());
        // The main thread is not in its event loop while the worker posts: a post that waited
        // for it would never return.
        std::thread([&] { vexa_main_queue::post(record("posted")); }).join();
        EXPECT_EQ(ran, std::vector<std::string>{});

        std::atomic<bool> waited = false;
        std::thread worker([&] {
            vexa_main_queue::postAndWait(record("waited for"));
            waited = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return waited.load(); }, 10000));
        worker.join();
        EXPECT_EQ(ran, (std::vector<std::string>{"posted", "waited for"}));
        for (QThread* thread : threads) EXPECT_EQ(thread, QThread::currentThread());
    }
    // Removed again: without an executor the work runs inline on the caller.
    std::thread([&] { vexa_main_queue::post(record("inline")); }).join();
    EXPECT_EQ(ran.back(), "inline");
    EXPECT_NE(threads.back(), QThread::currentThread());
}

}  // namespace
