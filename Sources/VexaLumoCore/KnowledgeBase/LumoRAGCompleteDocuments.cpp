#include "VexaLumoCore/KnowledgeBase/LumoRAGCompleteDocuments.hpp"

#include <utility>

namespace lumo_rag_store {

namespace {

// Whether the document's chunks are all present (as many as it counts, at least one) and no
// document before it, whose key is in `kept`, claimed them; its key is added to `kept` then.
bool keepsDocument(const LumoRAGCollection& collection, const LumoRAGDocument& document,
                   const std::unordered_map<std::string, std::int64_t>& chunkCounts,
                   std::unordered_set<std::string>& kept) {
    std::string key = lumoRAGDocumentKey(collection.id, document.id);
    const auto found = chunkCounts.find(key);
    const bool complete = document.chunkCount > 0 && found != chunkCounts.end() &&
                          found->second == document.chunkCount;
    // A repeated document id would claim the same chunks twice.
    return complete && kept.insert(std::move(key)).second;
}

}  // namespace

std::unordered_set<std::string> keepCompleteDocuments(
    std::vector<LumoRAGCollection>& collections,
    const std::unordered_map<std::string, std::int64_t>& chunkCounts) {
    std::unordered_set<std::string> kept;
    for (auto& collection : collections) {
        std::erase_if(collection.documents, [&](const LumoRAGDocument& document) {
            return !keepsDocument(collection, document, chunkCounts, kept);
        });
    }
    return kept;
}

std::uint64_t chunksOfCompleteDocuments(
    const std::vector<LumoRAGCollection>& collections,
    const std::unordered_map<std::string, std::int64_t>& chunkCounts) {
    std::unordered_set<std::string> kept;
    std::uint64_t count = 0;
    for (const auto& collection : collections) {
        for (const auto& document : collection.documents) {
            if (keepsDocument(collection, document, chunkCounts, kept)) {
                count += static_cast<std::uint64_t>(document.chunkCount);
            }
        }
    }
    return count;
}

}  // namespace lumo_rag_store
