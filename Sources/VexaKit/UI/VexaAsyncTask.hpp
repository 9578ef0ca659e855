// The one way a QObject (a store, a view model) runs blocking engine work off the main thread
// and gets the outcome back on its own thread, and the executor that lets the kit's main queue
// reach the GUI thread. Stores hold one task per kind of operation.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

// Each run gets a worker thread of its own, owned by the task and joined. A run carries the
// task's generation from when it started; cancel() moves the generation on, so whatever an
// earlier run delivers afterwards is dropped, as is anything that arrives once the owner is gone.
// Make the task a member of its owner (after the state its callbacks touch): its end stops and
// joins every worker before the owner goes.
class VexaAsyncTask {
public:
    using Generation = std::uint64_t;
    using Step = std::function<void()>;

    // What the work of one run sees: its stop token, and a way to send steps home.
    class Run {
    public:
        const std::stop_token& stopToken() const { return stop_; }
        Generation generation() const { return generation_; }
        // Queues `step` for the owner's thread; it runs only if the owner still exists and the
        // run is still current then.
        void post(Step step) const;

    private:
        friend class VexaAsyncTask;
        struct Shared;
        Run(std::shared_ptr<const Shared> shared, Generation generation, std::stop_token stop)
            : shared_(std::move(shared)), generation_(generation), stop_(std::move(stop)) {}

        std::shared_ptr<const Shared> shared_;
        Generation generation_;
        std::stop_token stop_;
    };

    // `owner` receives every delivery on its thread.
    explicit VexaAsyncTask(QObject* owner);
    // Cancels and joins every run.
    ~VexaAsyncTask();
    VexaAsyncTask(const VexaAsyncTask&) = delete;
    VexaAsyncTask& operator=(const VexaAsyncTask&) = delete;

    // Runs `work(const Run&)` on a new worker and returns at once. Its value (nothing, for void
    // work) goes to `onResult`; what it throws goes to `onError` as an exception_ptr. Both run
    // on the owner's thread, under the same conditions as Run::post.
    template <class Work, class OnResult, class OnError>
    Generation start(Work work, OnResult onResult, OnError onError) {
        using Result = std::invoke_result_t<Work&, const Run&>;
        return launch([work = std::move(work), onResult = std::move(onResult),
                       onError = std::move(onError)](const Run& run) mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work(run);
                    run.post([onResult] { onResult(); });
                } else {
                    // Handed on, not copied: a result may be large.
                    run.post(
                        [onResult, value = work(run)]() mutable { onResult(std::move(value)); });
                }
            } catch (...) {
                run.post([onError, error = std::current_exception()] { onError(error); });
            }
        });
    }

    // Queues `step` for the owner's thread from any thread, as a run started now would post
    // it: for work that runs on a thread of its own (the data-file writer) and reports home.
    void post(Step step) const;
    // `step` bound to the task as it is now, for another object to keep and call later on the
    // owner's thread: it does nothing once the task was cancelled or is gone (whose end cancels
    // it) or the owner is, so it may reach the task and what the owner holds.
    Step bound(Step step) const;
    // Makes every run started so far stale and asks it to stop; returns at once.
    void cancel();
    // The generation runs started now carry.
    Generation generation() const;
    // Whether `generation` is still the task's: nothing cancelled the run that carries it.
    bool isCurrent(Generation generation) const;

private:
    Generation launch(std::function<void(const Run&)> body);

    std::shared_ptr<Run::Shared> shared_;
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> workers_;
};

namespace vexa_qt {

// Installs the executor that runs the kit's main-queue work on the Qt application's thread,
// and removes it again when the returned guard goes (before the application object does).
class MainQueueExecutor {
public:
    MainQueueExecutor();
    ~MainQueueExecutor();
    MainQueueExecutor(const MainQueueExecutor&) = delete;
    MainQueueExecutor& operator=(const MainQueueExecutor&) = delete;
};

}  // namespace vexa_qt
