// Background threads that one owner starts and always joins, so no thread outlives what it
// works for. Each task gets a stop token; destroying the group requests a stop and joins every
// thread still running. Used by the command bus and the file-manager reveal.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

class VexaTaskGroup {
public:
    VexaTaskGroup() = default;
    ~VexaTaskGroup();
    VexaTaskGroup(const VexaTaskGroup&) = delete;
    VexaTaskGroup& operator=(const VexaTaskGroup&) = delete;

    // Runs `task` on a new thread; it must not throw. Threads of tasks that have finished are
    // joined first, so a long-lived owner does not pile them up. False when no thread could be
    // started.
    bool start(std::function<void(std::stop_token)> task);

    // Blocks until every task started so far has finished.
    void wait();

private:
    struct Running {
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };

    std::list<Running> takeLocked(bool onlyFinished);

    std::mutex lock_;
    std::list<Running> running_;
};
