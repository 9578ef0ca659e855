/*
 * Runs a search over one index and, if its reads throw DecodeError, lets the engine call back for
 * another index to answer from. That callback distrusts the failed index's cache before reading
 * again, since the store's loads pass over a distrusted cache and would otherwise take the same
 * damaged one.
 */
#include "VexaLumoCore/KnowledgeBase/LumoRAGSearch.hpp"

#include <memory>
#include <utility>

#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

namespace lumo_rag_search {

Unreadable distrust(LumoRAGStore& store, const LumoRAGQueryIndex& index,
                    const LumoRAGSearchIndex::DecodeError& error) {
    if (const vexa_files::VexaMappedFile* cache = index.cacheFile()) store.distrustCache(*cache);
    // With no chunks file mapped there is nothing that could have changed, so the flag stays
    // false.
    const vexa_files::VexaMappedFile* chunks = index.chunksFile();
    return {error.what(), chunks != nullptr && !chunks->isUnchanged()};
}

OfflineRAGEngine::ReadAnew distrustThenReadAnew(LumoRAGStore& store, ReadAnew readAnew,
                                                std::function<void(const Unreadable&)> told) {
    // The store is captured by reference and must outlive the returned step; the two callbacks are
    // moved in, and an empty `told` is skipped.
    return [&store, readAnew = std::move(readAnew), told = std::move(told)](
               const LumoRAGQueryIndex& failed, const LumoRAGSearchIndex::DecodeError& error) {
        const Unreadable unreadable = distrust(store, failed, error);
        if (told) told(unreadable);
        return readAnew(failed);
    };
}

ReadAnew sharedViewReadAnew(LumoRAGStore& store) {
    return [&store](const LumoRAGQueryIndex& failed) { return store.readViewAnew(failed); };
}

Answer search(LumoRAGStore& store, const OfflineRAGEngine& engine, const LumoRAGQueryIndex& index,
              std::string_view query, const std::optional<std::set<std::string>>& collectionIDs,
              int topK, const ReadAnew& readAnew) {
    Answer answer;
    answer.hits =
        engine.search(query, index, collectionIDs, topK,
                      distrustThenReadAnew(store, readAnew, [&](const Unreadable& unreadable) {
                          // Set only if the engine calls the step, so it stays empty when the
                          // first index answers.
                          answer.unreadable = unreadable;
                      }));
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
    // The temporary index from `load()` lives until this whole statement ends, so the reference
    // passed on stays valid throughout the search. A second read uses the same terms.
    return search(store, engine, load(), query, collectionIDs, topK, [&](const LumoRAGQueryIndex&) {
        return std::make_shared<const LumoRAGQueryIndex>(load());
    });
}

}  // namespace lumo_rag_search
