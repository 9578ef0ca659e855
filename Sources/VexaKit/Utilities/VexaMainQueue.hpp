// Hands work to the program's main thread. The desktop app installs its event-loop executor at
// start-up; without one (command-line client, engine tests) work runs inline on the caller.
#pragma once

#include <functional>

namespace vexa_main_queue {

using Task = std::function<void()>;
// Runs `task` on the main thread; `wait` says whether the caller blocks until it has run.
using Executor = std::function<void(Task task, bool wait)>;

// Installs or (with an empty executor) removes the main-thread executor.
void installExecutor(Executor executor);

// Queues `task` for the main thread and returns at once (inline without an executor).
void post(Task task);
// Runs `task` on the main thread and returns after it ran; inline when already there or
// without an executor, so it never deadlocks.
void postAndWait(Task task);

// Marks the calling thread as the main thread (the app calls it once at start-up).
void markCurrentThreadAsMain();
bool isMainThread();

}  // namespace vexa_main_queue
