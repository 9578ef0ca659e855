// Runs one function over positions 0 … count-1 on a few worker threads of its own and hands
// the results back in position order, so the consumer merges them exactly as a serial loop
// would. Workers stay at most a window ahead of the consumer, which bounds memory; results of
// uneven size can be bounded by their weight too.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

template <class Result>
class VexaOrderedWork {
public:
    using Work = std::function<Result(std::size_t position)>;
    using Weigh = std::function<std::size_t(const Result&)>;

    // `workers` threads start at once; `window` results may wait for the consumer at most. With
    // `weigh`, no worker starts on a position after the consumer's next one either while the
    // results waiting for the consumer weigh `budget` or more.
    VexaOrderedWork(std::size_t count, std::size_t workers, std::size_t window, Work work,
                    Weigh weigh = {}, std::size_t budget = 0)
        : count_(count),
          window_(std::max<std::size_t>(window, 1)),
          work_(std::move(work)),
          weigh_(std::move(weigh)),
          budget_(budget),
          slots_(count) {
        workers = std::min(std::max<std::size_t>(workers, 1), count);
        threads_.reserve(workers);
        for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { run(); });
    }

    // Stops handing out positions and waits for the work in progress; results not taken are
    // dropped.
    ~VexaOrderedWork() {
        {
            const std::lock_guard lock(lock_);
            closed_ = true;
        }
        space_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

    VexaOrderedWork(const VexaOrderedWork&) = delete;
    VexaOrderedWork& operator=(const VexaOrderedWork&) = delete;

    // The result at the next position, in order from 0; waits for it. Rethrows what the work
    // threw for that position.
    Result next() {
        std::unique_lock lock(lock_);
        const std::size_t position = taken_;
        consumerWaits_ = true;
        filled_.wait(lock, [&] { return slots_[position].has_value(); });
        consumerWaits_ = false;
        Slot slot = std::move(*slots_[position]);
        slots_[position].reset();
        ++taken_;
        // One more position fits in the window: one waiting worker may take it; the weight that
        // brings the waiting results back under the budget may make room for several.
        const bool wasOverBudget = weigh_ && waitingWeight_ >= budget_;
        waitingWeight_ -= slot.weight;
        const bool roomForSeveral = wasOverBudget && waitingWeight_ < budget_;
        const bool wakeWorker = idleWorkers_ > 0;
        lock.unlock();
        if (wakeWorker && roomForSeveral) {
            space_.notify_all();
        } else if (wakeWorker) {
            space_.notify_one();
        }
        if (slot.error) std::rethrow_exception(slot.error);
        return std::move(*slot.result);
    }

private:
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        std::size_t weight = 0;
    };

    void run() {
        for (;;) {
            std::size_t position = 0;
            {
                std::unique_lock lock(lock_);
                ++idleWorkers_;
                // The consumer's next position is always handed out, whatever waits.
                space_.wait(lock, [&] {
                    return closed_ || handedOut_ >= count_ ||
                           (handedOut_ < taken_ + window_ &&
                            (handedOut_ == taken_ || !weigh_ || waitingWeight_ < budget_));
                });
                --idleWorkers_;
                if (closed_ || handedOut_ >= count_) return;
                position = handedOut_++;
            }
            Slot slot;
            try {
                slot.result.emplace(work_(position));
                if (weigh_) slot.weight = weigh_(*slot.result);
            } catch (...) {
                slot.error = std::current_exception();
            }
            bool wakeConsumer = false;
            {
                const std::lock_guard lock(lock_);
                waitingWeight_ += slot.weight;
                slots_[position].emplace(std::move(slot));
                wakeConsumer = consumerWaits_ && position == taken_;
            }
            if (wakeConsumer) filled_.notify_one();
        }
    }

    const std::size_t count_;
    const std::size_t window_;
    const Work work_;
    const Weigh weigh_;
    const std::size_t budget_;
    std::size_t waitingWeight_ = 0;  // of the results the consumer has not taken
    std::mutex lock_;
    // Each side is woken only when it waits and the other did what it waits for: waking every
    // thread on every result costs more than the merge itself.
    std::condition_variable filled_;  // the consumer's
    std::condition_variable space_;   // the workers'
    bool consumerWaits_ = false;
    std::size_t idleWorkers_ = 0;
    std::vector<std::optional<Slot>> slots_;
    std::size_t handedOut_ = 0;
    std::size_t taken_ = 0;
    bool closed_ = false;
    std::vector<std::jthread> threads_;
};
