// A search over plain chunk records, with no index: the reference that tests and benchmarks
// hold the index's search to. Header-only.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoRAGRanking.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_rag_record_search {

// Chunk records: the norm walks the whole term map.
struct RecordSource {
    std::vector<const LumoRAGChunk*> chunks;

    using Count = std::int64_t;
    static std::int64_t count(std::size_t, std::size_t, Count count) { return count; }

    std::int64_t length(std::size_t m) const { return chunks[m]->tokenCount; }
    const std::string& fileName(std::size_t m) const { return chunks[m]->fileName; }
    // The records outlive the ranking.
    using FileNameKey = std::string_view;
    FileNameKey fileNameKey(std::size_t m) const { return chunks[m]->fileName; }
    static std::string_view fileNameOfKey(FileNameKey key) { return key; }
    const std::string& filePath(std::size_t m) const { return chunks[m]->filePath; }
    const std::string& lineOrPage(std::size_t m) const { return chunks[m]->lineOrPage; }
    const std::string& content(std::size_t m) const { return chunks[m]->content; }
    template <class Visit>
    void visitPathsAndLocations(std::span<const std::size_t> matched, Visit&& visit) const {
        for (std::size_t i = 0; i < matched.size(); ++i) {
            visit(i, chunks[matched[i]]->filePath, chunks[matched[i]]->lineOrPage);
        }
    }

    // Query terms weigh their idf, all others 1. Both lists are in byte order, so one merge
    // walk finds the query terms.
    double normSquares(std::size_t m, const lumo_rag_ranking::QueryTerms& query,
                       const std::vector<double>& idf, const Count*) const {
        const std::vector<std::string>& terms = query.terms;
        double squares = 0;
        std::size_t next = 0;
        for (const auto& [term, count] : chunks[m]->termFrequencies) {
            if (count < 1) continue;
            while (next < terms.size() && terms[next] < term) ++next;
            const double weight = next < terms.size() && terms[next] == term ? idf[next] : 1.0;
            const double component = lumo_rag_scoring::logWeight(count) * weight;
            squares += component * component;
        }
        return squares;
    }
};

}  // namespace lumo_rag_record_search

// The best `topK` of the records for the query, best first, ranked as the engine ranks its
// index: what a search of an index made of the same records must answer. `collectionIDs`
// absent or empty searches every record.
inline std::vector<LumoCitation> lumoRAGRecordSearch(
    std::string_view query, std::span<const LumoRAGChunk> chunks,
    const std::optional<std::set<std::string>>& collectionIDs, int topK) {
    using namespace lumo_rag_ranking;
    const std::vector<std::string> queryTokens = lumo_text::tokenize(query);
    if (queryTokens.empty() || topK < 1) return {};

    const bool filtered = collectionIDs && !collectionIDs->empty();
    std::unordered_set<std::string> wantedCollections;
    if (filtered) {
        // Chunks carry upper-case ids; callers may pass either case.
        for (const auto& id : *collectionIDs) {
            wantedCollections.insert(vexa_json::canonicalUUID(id).value_or(id));
        }
    }
    const QueryTerms queryTerms = queryTermsOf(queryTokens);
    const std::size_t termCount = queryTerms.terms.size();

    // One pass over the candidates: corpus size and length, document frequencies, and the
    // query-term counts of every chunk that holds a query term.
    Matches<lumo_rag_record_search::RecordSource::Count> matches;
    matches.documentFrequency.assign(termCount, 0);
    lumo_rag_record_search::RecordSource source;
    std::vector<std::int64_t> counts(termCount);
    for (const auto& chunk : chunks) {
        if (filtered && !wantedCollections.contains(chunk.collectionID)) continue;
        ++matches.candidateCount;
        matches.lengthSum += static_cast<double>(std::max<std::int64_t>(chunk.tokenCount, 1));
        bool any = false;
        for (std::size_t t = 0; t < termCount; ++t) {
            const auto found = chunk.termFrequencies.find(queryTerms.terms[t]);
            counts[t] = found == chunk.termFrequencies.end() ? 0 : found->second;
            if (counts[t] > 0) {
                ++matches.documentFrequency[t];
                any = true;
            }
        }
        if (any) {
            source.chunks.push_back(&chunk);
            matches.termCounts.insert(matches.termCounts.end(), counts.begin(), counts.end());
        }
    }
    matches.count = source.chunks.size();
    if (matches.candidateCount == 0 || matches.count == 0) return {};
    return Ranking(queryTerms, matches, source).run(topK);
}
