#include "VexaLumoCore/KnowledgeBase/LumoRAGSearch.hpp"

#include <memory>

#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

namespace lumo_rag_search {

Unreadable distrust(LumoRAGStore& store, const LumoRAGQueryIndex& index,
                    const LumoRAGSearchIndex::DecodeError& error) {
    if (const vexa_files::VexaMappedFile* cache = index.cacheFile()) store.distrustCache(*cache);
    const vexa_files::VexaMappedFile* chunks = index.chunksFile();
    return {error.what(), chunks != nullptr && !chunks->isUnchanged()};
}

Answer search(LumoRAGStore& store, const OfflineRAGEngine& engine, const LumoRAGQueryIndex& index,
              std::string_view query, const std::optional<std::set<std::string>>& collectionIDs,
              int topK, const std::function<LumoRAGQueryIndex()>& readAnew) {
    Answer answer;
    answer.hits = engine.search(
        query, index, collectionIDs, topK,
        [&](const LumoRAGQueryIndex& failed, const LumoRAGSearchIndex::DecodeError& error) {
            answer.unreadable = distrust(store, failed, error);
            return std::make_shared<const LumoRAGQueryIndex>(readAnew());
        });
    return answer;
}

Answer search(LumoRAGStore& store, const OfflineRAGEngine& engine, std::string_view query,
              const std::optional<std::set<std::string>>& collectionIDs, int topK) {
    // Read with the collections, so that chunks no listed collection owns are never cited, and
    // with postings for the query's own terms only.
    std::vector<std::string> terms;
    for (const auto& [term, count] : lumo_text::termFrequencies(lumo_text::tokenize(query))) {
        terms.emplace_back(term);
    }
    const auto load = [&] { return store.loadRAGQueryIndex(terms); };
    return search(store, engine, load(), query, collectionIDs, topK, load);
}

}  // namespace lumo_rag_search
