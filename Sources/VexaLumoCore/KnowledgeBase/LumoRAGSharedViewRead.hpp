// One read anew of the knowledge base for every holder of the same view whose reads let it down:
// the first to ask reads, those that ask meanwhile wait for that read, and those that ask later
// are handed what it made while any holder still keeps it. A burst of searches that meets one
// damaged cache then costs one read and one view. Held by LumoRAGStore (readViewAnew).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGFileStamp.hpp"

namespace lumo_rag_store {

class SharedViewRead {
public:
    // The view read anew for a holder of `failed`: by `read`, or what an earlier call made for a
    // holder of a view over the same files, unless that is `failed` itself. On any thread;
    // `read` runs on one at a time.
    std::shared_ptr<const LumoRAGQueryIndex> readAnew(
        const LumoRAGQueryIndex& failed, const std::function<LumoRAGQueryIndex()>& read);

private:
    // The files a view reads, as they were when it mapped them: views over the same files are
    // one view's copies, whatever became of the files since.
    struct Files {
        std::optional<lumo_rag_index_cache::FileStamp> chunks, cache;
        bool operator==(const Files&) const = default;
    };
    static Files filesOf(const LumoRAGQueryIndex& index);

    std::mutex lock_;
    std::condition_variable readDone_;
    bool reading_ = false;
    // The last read, and the files of the view it was read for.
    std::optional<Files> readFor_;
    std::weak_ptr<const LumoRAGQueryIndex> read_;
};

}  // namespace lumo_rag_store
