/*
 * Keeps one process-wide executor and main thread id under a single mutex, and picks per call
 * between handing a task over and running it inline.
 */
#include "VexaKit/Utilities/VexaMainQueue.hpp"

#include <memory>
#include <mutex>
#include <thread>

namespace vexa_main_queue {

namespace {
std::mutex lock;
std::shared_ptr<const Executor> executor;
std::thread::id mainThread;

// The copy keeps the executor alive if it is replaced meanwhile, and lets it run unlocked, so a
// task may post again.
std::shared_ptr<const Executor> currentExecutor() {
    std::lock_guard guard(lock);
    return executor;
}
}  // namespace

void installExecutor(Executor newExecutor) {
    std::lock_guard guard(lock);
    executor = newExecutor ? std::make_shared<const Executor>(std::move(newExecutor)) : nullptr;
}

void markCurrentThreadAsMain() {
    std::lock_guard guard(lock);
    mainThread = std::this_thread::get_id();
}

bool isMainThread() {
    std::lock_guard guard(lock);
    // Until a thread is marked, the default id equals no running thread's.
    return mainThread == std::this_thread::get_id();
}

void post(Task task) {
    const auto installed = currentExecutor();
    if (!installed) {
        task();
        return;
    }
    (*installed)(std::move(task), false);
}

void postAndWait(Task task) {
    const auto installed = currentExecutor();
    if (!installed || isMainThread()) {
        task();
        return;
    }
    (*installed)(std::move(task), true);
}

}  // namespace vexa_main_queue
