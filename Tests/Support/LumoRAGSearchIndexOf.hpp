// The search index an owner hands the gateway in its context, made from chunk records held in
// memory as the vault makes it for a state the files do not hold. For the tests that serve a
// gateway from chunks of their own.
#pragma once

#include <memory>
#include <span>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_rag_test {

inline std::shared_ptr<const LumoRAGQueryIndex> searchIndexOf(
    std::span<const LumoRAGChunk> chunks) {
    return std::make_shared<const LumoRAGQueryIndex>(LumoRAGSearchIndex::fromChunks(chunks));
}

}  // namespace lumo_rag_test
