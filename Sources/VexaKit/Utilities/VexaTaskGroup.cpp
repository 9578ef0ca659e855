#include "VexaKit/Utilities/VexaTaskGroup.hpp"

#include <atomic>
#include <system_error>
#include <utility>

VexaTaskGroup::~VexaTaskGroup() {
    std::list<Running> all;
    {
        std::lock_guard guard(lock_);
        all = takeLocked(false);
    }
    for (auto& entry : all) entry.thread.request_stop();
    // Each jthread joins as the list goes.
}

std::list<VexaTaskGroup::Running> VexaTaskGroup::takeLocked(bool onlyFinished) {
    std::list<Running> taken;
    for (auto it = running_.begin(); it != running_.end();) {
        const auto next = std::next(it);
        if (!onlyFinished || it->finished->load()) taken.splice(taken.end(), running_, it);
        it = next;
    }
    return taken;
}

bool VexaTaskGroup::start(std::function<void(std::stop_token)> task) {
    std::list<Running> finished;
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard guard(lock_);
        finished = takeLocked(true);
        try {
            running_.push_back(
                {done, std::jthread([task = std::move(task), done](std::stop_token stop) {
                     task(stop);
                     done->store(true);
                 })});
        } catch (const std::system_error&) {
            return false;
        }
    }
    // Joined outside the lock; these threads have returned from their task already.
    finished.clear();
    return true;
}

void VexaTaskGroup::wait() {
    std::list<Running> all;
    {
        std::lock_guard guard(lock_);
        all = takeLocked(false);
    }
    // Joined before the list goes: a jthread's end would ask its task to stop first.
    for (auto& entry : all) entry.thread.join();
}
