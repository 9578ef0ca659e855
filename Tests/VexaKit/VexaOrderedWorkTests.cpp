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
