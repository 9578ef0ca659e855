// The rule that keeps the knowledge base consistent: a listed document counts only while all of
// its chunks are present. Every load of LumoRAGStore applies it, and a save counts by it what
// the status shows.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_rag_store {

// `chunkCounts` are the chunks present per document, by lumoRAGDocumentKey. A document is kept
// when they are as many as it counts, at least one, and no document before it with the same key
// claimed them.

// Keeps, per listed collection, the documents whose chunks are all present; the keys of the
// documents kept name the chunks to keep.
std::unordered_set<std::string> keepCompleteDocuments(
    std::vector<LumoRAGCollection>& collections,
    const std::unordered_map<std::string, std::int64_t>& chunkCounts);
// The chunks of the documents keepCompleteDocuments would keep, counted without copying the
// collections to cut them down.
std::uint64_t chunksOfCompleteDocuments(
    const std::vector<LumoRAGCollection>& collections,
    const std::unordered_map<std::string, std::int64_t>& chunkCounts);

}  // namespace lumo_rag_store
