#include "VexaKit/UI/VexaAsyncTask.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include "VexaKit/Utilities/VexaMainQueue.hpp"

// Shared with every run and every queued step, so a late step never touches a task that is gone.
struct VexaAsyncTask::Run::Shared {
    explicit Shared(QObject* owner) : owner(owner), guard(owner) {}

    QObject* const owner;
    const QPointer<QObject> guard;
    std::atomic<Generation> generation{0};
};

void VexaAsyncTask::Run::post(Step step) const {
    // The task joins its workers before the owner's QObject part goes, so the owner is still an
    // object here; the guard and the generation are checked on its thread, when the step runs.
    QMetaObject::invokeMethod(
        shared_->owner,
        [shared = shared_, generation = generation_, step = std::move(step)] {
            if (shared->guard.isNull() || shared->generation.load() != generation) return;
            step();
        },
        Qt::QueuedConnection);
}

VexaAsyncTask::VexaAsyncTask(QObject* owner) : shared_(std::make_shared<Run::Shared>(owner)) {}

VexaAsyncTask::~VexaAsyncTask() {
    cancel();
    for (auto& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
}

void VexaAsyncTask::post(Step step) const {
    Run(shared_, shared_->generation.load(), {}).post(std::move(step));
}

VexaAsyncTask::Step VexaAsyncTask::bound(Step step) const {
    return [shared = shared_, generation = shared_->generation.load(), step = std::move(step)] {
        if (shared->guard.isNull() || shared->generation.load() != generation) return;
        step();
    };
}

void VexaAsyncTask::cancel() {
    ++shared_->generation;
    for (auto& worker : workers_) worker.thread.request_stop();
}

VexaAsyncTask::Generation VexaAsyncTask::generation() const { return shared_->generation.load(); }

bool VexaAsyncTask::isCurrent(Generation generation) const {
    return shared_->generation.load() == generation;
}

VexaAsyncTask::Generation VexaAsyncTask::launch(std::function<void(const Run&)> body) {
    workers_.remove_if([](const Worker& worker) { return worker.done->load(); });
    const Generation generation = shared_->generation.load();
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(
        {std::jthread([body = std::move(body), shared = std::shared_ptr<const Run::Shared>(shared_),
                       generation, done](std::stop_token stop) {
             body(Run(shared, generation, std::move(stop)));
             done->store(true);
         }),
         done});
    return generation;
}

namespace vexa_qt {

MainQueueExecutor::MainQueueExecutor() {
    vexa_main_queue::markCurrentThreadAsMain();
    vexa_main_queue::installExecutor([](vexa_main_queue::Task task, bool wait) {
        // postAndWait runs inline on the main thread itself, so a blocking call here always
        // comes from another thread and cannot wait on itself.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task),
                                  wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
    });
}

MainQueueExecutor::~MainQueueExecutor() { vexa_main_queue::installExecutor(nullptr); }

}  // namespace vexa_qt
