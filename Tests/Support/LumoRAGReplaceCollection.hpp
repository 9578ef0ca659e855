// A collection's replace from whole chunk records, as a run's pending chunks would hand them over:
// for tests that set up a save without running an index.
#pragma once

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "VexaLumoCore/KnowledgeBase/LumoRAGPendingChunks.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_rag_test {

// A chunk of `chunks` whose id is in `storedIDs` stands for the stored record with that id.
inline void replaceRAGCollection(
    LumoRAGStore& rag, const LumoRAGCollection& collection, const std::vector<LumoRAGChunk>& chunks,
    const std::unordered_set<std::string>& storedIDs, const LumoDataFolderLock& heldLock,
    LumoRAGCollectionExpectation expectation = LumoRAGCollectionExpectation::none) {
    LumoRAGPendingChunks pending(storedIDs);
    for (const auto& chunk : chunks) pending.add(chunk);
    rag.replaceRAGCollection(collection, std::move(pending), heldLock, expectation);
}

}  // namespace lumo_rag_test
