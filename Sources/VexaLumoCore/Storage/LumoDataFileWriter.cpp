#include "VexaLumoCore/Storage/LumoDataFileWriter.hpp"

#include <algorithm>
#include <utility>

LumoDataFileWriter::LumoDataFileWriter()
    : thread_([this](std::stop_token stop) { serve(std::move(stop)); }) {}

LumoDataFileWriter::~LumoDataFileWriter() {
    thread_.request_stop();
    thread_.join();
}

void LumoDataFileWriter::write(std::string fileName, Save save, Done done) {
    {
        const std::lock_guard guard(lock_);
        const auto queued = std::find_if(pending_.begin(), pending_.end(),
                                         [&](const Job& job) { return job.fileName == fileName; });
        if (queued != pending_.end()) {
            queued->save = std::move(save);
            queued->done = std::move(done);
        } else {
            pending_.push_back({std::move(fileName), std::move(save), std::move(done)});
        }
    }
    changed_.notify_all();
}

void LumoDataFileWriter::waitUntilWritten() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return pending_.empty() && !busy_; });
}

void LumoDataFileWriter::serve(std::stop_token stop) {
    std::unique_lock guard(lock_);
    for (;;) {
        // A stop ends the thread only once nothing is pending: quitting waits for the last save.
        changed_.wait(guard, stop, [&] { return !pending_.empty(); });
        if (pending_.empty()) return;
        Job job = std::move(pending_.front());
        pending_.erase(pending_.begin());
        busy_ = true;
        guard.unlock();
        std::exception_ptr error;
        try {
            job.save();
        } catch (...) {
            // Handed to whoever asked for the save, who tells the user.
            error = std::current_exception();
        }
        if (job.done) job.done(error);
        // Dropped before the lock: a snapshot may be large, and its last owner frees it here.
        job = {};
        guard.lock();
        busy_ = false;
        changed_.notify_all();
    }
}
