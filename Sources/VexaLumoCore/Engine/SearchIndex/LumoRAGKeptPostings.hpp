// The postings LumoRAGSearchIndex::fromBinaryKeepingPostings leaves in the cache's bytes, handed
// out apart from the index read with them, which no query reads: only the Assembler of a save
// takes them, together with that index. Used by the store's adds and removals and the chunks
// file's writer.
#pragma once

#include <memory>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGKeptLists.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

class LumoRAGKeptPostings {
public:
    LumoRAGKeptPostings() = default;
    explicit operator bool() const { return lists_ != nullptr; }

private:
    friend class LumoRAGSearchIndex;
    friend class LumoRAGIndexAssembler;
    std::shared_ptr<const LumoRAGKeptLists> lists_;
    // The text of the index they were read with, which they name the chunks of.
    const void* readWith_ = nullptr;
};

struct LumoRAGIndexWithKeptPostings {
    LumoRAGSearchIndex index;
    LumoRAGKeptPostings postings;
};
