#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <thread>

#include "VexaKit/Utilities/VexaOrderedWork.hpp"

namespace {

// Uneven work, so results arrive out of order and workers wait on the window.
void unevenPause(std::size_t position) {
    if (position % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (position % 3 == 0) std::this_thread::yield();
}

TEST(VexaOrderedWork, HandsBackEveryResultInOrderWithinTheWindow) {
    struct Case {
        std::size_t count, workers, window;
    };
    for (const Case item :
         {Case{1, 4, 8}, Case{500, 1, 1}, Case{2000, 3, 2}, Case{2000, 8, 64}, Case{300, 16, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << item.count << " on " << item.workers << " in " << item.window);
        std::atomic<std::size_t> taken{0};
        std::atomic<bool> ranAhead{false};
        VexaOrderedWork<std::size_t> work(item.count, item.workers, item.window,
                                          [&](std::size_t position) {
                                              // `taken` lags the pool's own count by one.
                                              if (position > taken.load() + item.window) {
                                                  ranAhead = true;
                                              }
                                              unevenPause(position);
                                              return position * 3;
                                          });
        for (std::size_t position = 0; position < item.count; ++position) {
            ASSERT_EQ(work.next(), position * 3);
            taken = position + 1;
        }
        EXPECT_FALSE(ranAhead.load());
    }
}

// Weighed results hold workers back once those waiting weigh the budget, however wide the window;
// the consumer's next position is started even then, so a result heavier than the whole budget
// comes through too.
TEST(VexaOrderedWork, WeighedResultsKeepWorkersWithinTheBudget) {
    struct Case {
        std::size_t workers, weight, budget;
    };
    for (const Case item : {Case{4, 10, 30}, Case{2, 10, 1}, Case{3, 1'000, 30}, Case{1, 5, 5}}) {
        SCOPED_TRACE(testing::Message() << item.workers << " workers, each result " << item.weight
                                        << ", budget " << item.budget);
        constexpr std::size_t kCount = 300;
        std::atomic<std::size_t> taken{0};
        std::atomic<std::size_t> farthest{0};
        VexaOrderedWork<std::size_t> work(
            kCount, item.workers, kCount,
            [&](std::size_t position) {
                farthest = std::max(farthest.load(), position - std::min(position, taken.load()));
                unevenPause(position);
                return position;
            },
            [&](const std::size_t&) { return item.weight; }, item.budget);
        for (std::size_t position = 0; position < kCount; ++position) {
            // A slow consumer, so that the workers would run far ahead if nothing held them.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            ASSERT_EQ(work.next(), position);
            taken = position + 1;
        }
        // Waiting results under the budget, one per worker in hand, and `taken` a step behind.
        const std::size_t waiting = (item.budget + item.weight - 1) / item.weight;
        EXPECT_LE(farthest.load(), waiting + item.workers + 1);
    }
}

TEST(VexaOrderedWork, RethrowsAtThePositionThatThrewAndStopsWhenDropped) {
    VexaOrderedWork<int> work(1000, 4, 4, [](std::size_t position) {
        unevenPause(position);
        if (position == 5) throw std::runtime_error("five");
        return static_cast<int>(position);
    });
    for (int position = 0; position < 5; ++position) EXPECT_EQ(work.next(), position);
    EXPECT_THROW(work.next(), std::runtime_error);
    EXPECT_EQ(work.next(), 6);
    // Leaving the rest untaken ends the workers without waiting for all of it.
}

}  // namespace
