// One read anew of the knowledge base for every holder of the same view whose reads let it down:
// the first to ask reads, those that ask meanwhile wait for that read, and those that ask later
// are handed what it made while any holder still keeps it. A burst of searches that meets one
// damaged cache then costs one read and one view. Held by LumoRAGStore (readViewAnew).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"

namespace lumo_rag_store {

class SharedViewRead {
public:
    // The view read anew for a holder of `failed`: by `read`, or what an earlier call made for a
    // holder of a view over the same files, unless that is `failed` itself. On any thread;
    // `read` runs on one at a time.
    std::shared_ptr<const LumoRAGQueryIndex> readAnew(
        const LumoRAGQueryIndex& failed, const std::function<LumoRAGQueryIndex()>& read);

private:
    // A mapped file as it was when it was mapped: views over the same files are one view's
    // copies, whatever became of the files since.
    struct MappedAs {
        std::uint64_t inode = 0;
        std::int64_t modified = 0;
        std::int64_t changed = 0;
        std::size_t size = 0;
        bool operator==(const MappedAs&) const = default;
    };
    struct Files {
        std::optional<MappedAs> chunks, cache;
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
