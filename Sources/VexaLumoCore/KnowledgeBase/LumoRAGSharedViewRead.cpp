/*
 * Lets threads whose failed views cover the same files share one fresh read. The lock guards the
 * flag and the last result but is released during the read itself; woken waiters check that result
 * again before reading themselves.
 */
#include "VexaLumoCore/KnowledgeBase/LumoRAGSharedViewRead.hpp"

#include <utility>

namespace lumo_rag_store {

SharedViewRead::Files SharedViewRead::filesOf(const LumoRAGQueryIndex& index) {
    const auto stamp = [](const vexa_files::VexaMappedFile* file) {
        return file ? std::optional(lumo_rag_index_cache::stampOf(*file)) : std::nullopt;
    };
    return {stamp(index.chunksFile()), stamp(index.cacheFile())};
}

std::shared_ptr<const LumoRAGQueryIndex> SharedViewRead::readAnew(
    const LumoRAGQueryIndex& failed, const std::function<LumoRAGQueryIndex()>& read) {
    const Files files = filesOf(failed);
    // An index of records read into memory reads no file that could tell it from another.
    const bool shareable = files.chunks || files.cache;
    std::unique_lock guard(lock_);
    while (true) {
        if (shareable && readFor_ == files) {
            // Null once no holder keeps the view, which leads to a new read.
            std::shared_ptr<const LumoRAGQueryIndex> made = read_.lock();
            if (made && made.get() != &failed) return made;
        }
        if (!reading_) break;
        readDone_.wait(guard);
    }
    reading_ = true;
    guard.unlock();
    // Clears the flag even when `read` throws, or waiters would never wake.
    struct Done {
        SharedViewRead& shared;
        ~Done() {
            {
                const std::lock_guard guard(shared.lock_);
                shared.reading_ = false;
            }
            shared.readDone_.notify_all();
        }
    } done{*this};
    auto made = std::make_shared<const LumoRAGQueryIndex>(read());
    // Declared after `done`, so it is destroyed first: the mutex is free when `Done` locks it, and
    // waiters wake to a stored result.
    const std::lock_guard relock(lock_);
    readFor_ = files;
    read_ = made;
    return made;
}

}  // namespace lumo_rag_store
