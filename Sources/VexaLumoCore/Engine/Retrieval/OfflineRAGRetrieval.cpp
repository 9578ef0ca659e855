// Retrieval: hybrid BM25 and cosine ranking of chunks, citations and the grounded context.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <optional>
#include <queue>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoRAGRanking.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

namespace {

constexpr std::string_view kGroundedHeader =
    "Use the following local offline knowledge snippets to answer accurately. Cite supporting "
    "facts inline using [1], [2], etc. Do not invent citations that are not listed below:";

using lumo_rag_scoring::logWeight;
using namespace lumo_rag_ranking;

// The compact index: the norm with every term weighing 1 was summed when it was built; only
// the query terms' share is weighed again. Each match's fields are read one by one, as a
// query's load keeps its chunks in the mapped table.
template <class Index>
struct IndexSource {
    using Field = LumoRAGSearchIndex::TextField;
    const Index& index;
    std::vector<std::uint32_t> chunks;

    // A match's count of a query term as its posting has it: a count too large for a posting is
    // the index's to tell.
    using Count = std::uint32_t;
    std::int64_t count(std::size_t m, std::size_t t, Count count) const {
        return index.count({chunks[m], count}, terms[t]);
    }
    const std::vector<std::string>& terms;

    std::int64_t length(std::size_t m) const { return index.tokenCount(chunks[m]); }
    std::string text(std::size_t m, Field field) const { return index.text(chunks[m], field); }
    std::string fileName(std::size_t m) const { return text(m, Field::fileName); }
    // A scored match's file name is read from the index's few distinct names, not from the
    // chunks file at every match.
    using FileNameKey = std::uint32_t;
    FileNameKey fileNameKey(std::size_t m) const { return index.fileNameSlot(chunks[m]); }
    std::string_view fileNameOfKey(FileNameKey slot) const { return index.fileName(slot); }
    std::string filePath(std::size_t m) const { return text(m, Field::filePath); }
    std::string lineOrPage(std::size_t m) const { return text(m, Field::lineOrPage); }
    std::string content(std::size_t m) const { return text(m, Field::content); }
    template <class Visit>
    void visitPathsAndLocations(std::span<const std::size_t> matched, Visit&& visit) const {
        std::vector<std::uint32_t> of;
        of.reserve(matched.size());
        for (const std::size_t m : matched) of.push_back(chunks[m]);
        index.visitTextPairs(of, {Field::filePath, Field::lineOrPage}, visit);
    }

    double normSquares(std::size_t m, const QueryTerms& query, const std::vector<double>& idf,
                       const Count* row) const {
        double others = index.normSquares(chunks[m]);
        double weighed = 0;
        std::uint32_t present = 0;
        for (std::size_t t = 0; t < query.terms.size(); ++t) {
            if (row[t] < 1) continue;
            const double component = logWeight(count(m, t, row[t]));
            others -= component * component;
            weighed += component * idf[t] * component * idf[t];
            ++present;
        }
        // Every other term adds at least 1, so what is left of the sum is either exactly none
        // or far above its rounding error; a stored norm or count that says otherwise is not
        // this chunk's.
        const std::uint32_t terms = index.termCount(chunks[m]);
        if (present > terms || (present < terms && others < 0.5 * (terms - present))) {
            throw LumoRAGSearchIndex::DecodeError("bad norm");
        }
        return (present == terms ? 0.0 : others) + weighed;
    }
};

}  // namespace

namespace {

// The ranking over an index, whole or the view of the mapped cache: the same reads of both.
template <class Index>
std::vector<LumoCitation> searchIndex(std::string_view query, const Index& index,
                                      const std::optional<std::set<std::string>>& collectionIDs,
                                      int topK) {
    const std::vector<std::string> queryTokens = lumo_text::tokenize(query);
    if (queryTokens.empty() || topK < 1) return {};

    // The wanted collections by slot; a chunk is a candidate when its slot is wanted.
    std::vector<bool> wanted;
    if (collectionIDs && !collectionIDs->empty()) {
        for (const auto& id : *collectionIDs) {
            const auto slot = index.collectionSlot(vexa_json::canonicalUUID(id).value_or(id));
            if (!slot) continue;
            if (wanted.size() <= *slot) wanted.resize(*slot + 1, false);
            wanted[*slot] = true;
        }
        if (wanted.empty()) return {};
    }
    const auto isCandidate = [&](std::uint32_t chunk) {
        if (wanted.empty()) return true;
        const auto slot = index.collectionOf(chunk);
        return slot < wanted.size() && wanted[slot];
    };

    const QueryTerms queryTerms = queryTermsOf(queryTokens);
    const std::size_t termCount = queryTerms.terms.size();
    Matches<typename IndexSource<Index>::Count> matches;
    // Summed as whole numbers: the same sum as adding each chunk's length in turn.
    const LumoRAGSearchIndex::Candidates candidates = index.candidates(wanted);
    matches.candidateCount = candidates.count;
    matches.lengthSum = static_cast<double>(candidates.lengthSum);
    if (matches.candidateCount == 0) return {};

    // The matched chunks in input order, then their counts from the query terms' postings.
    std::vector<const std::vector<LumoRAGSearchIndex::Posting>*> postings(termCount);
    std::vector<std::vector<LumoRAGSearchIndex::Posting>> unpacked(termCount);
    const auto forEachPosting = [&](std::size_t t, auto&& visit) {
        if (!postings[t]) return;
        for (const auto& posting : *postings[t]) {
            if (posting.count < 1 || !isCandidate(posting.chunk)) continue;
            visit(posting);
        }
    };
    IndexSource<Index> source{index, {}, queryTerms.terms};
    std::vector<std::uint32_t> slot(index.size(), UINT32_MAX);
    matches.documentFrequency.assign(termCount, 0);
    for (std::size_t t = 0; t < termCount; ++t) {
        postings[t] = index.postings(queryTerms.terms[t], unpacked[t]);
        forEachPosting(t, [&](const LumoRAGSearchIndex::Posting& posting) {
            ++matches.documentFrequency[t];
            if (slot[posting.chunk] == UINT32_MAX) {
                slot[posting.chunk] = 0;
                source.chunks.push_back(posting.chunk);
            }
        });
    }
    if (source.chunks.empty()) return {};
    // The totals count every candidate that holds a term, or they are not this index's.
    for (const std::int64_t frequency : matches.documentFrequency) {
        if (static_cast<std::uint64_t>(frequency) > matches.candidateCount) {
            throw LumoRAGSearchIndex::DecodeError("bad collection totals");
        }
    }
    // In input order: sorted when few, read off the marks when sorting would cost more.
    if (source.chunks.size() * std::bit_width(source.chunks.size()) < slot.size()) {
        std::sort(source.chunks.begin(), source.chunks.end());
    } else {
        source.chunks.clear();
        for (std::uint32_t c = 0; c < slot.size(); ++c) {
            if (slot[c] != UINT32_MAX) source.chunks.push_back(c);
        }
    }
    for (std::size_t m = 0; m < source.chunks.size(); ++m) {
        slot[source.chunks[m]] = static_cast<std::uint32_t>(m);
    }
    matches.count = source.chunks.size();
    matches.termCounts.assign(matches.count * termCount, 0);
    for (std::size_t t = 0; t < termCount; ++t) {
        forEachPosting(t, [&](const LumoRAGSearchIndex::Posting& posting) {
            matches.termCounts[slot[posting.chunk] * termCount + t] = posting.count;
        });
    }
    // The slots, one per chunk of the index, are room enough for the ranking's list of matches.
    return Ranking(queryTerms, matches, source, std::move(slot)).run(topK);
}

}  // namespace

std::vector<LumoCitation> OfflineRAGEngine::search(
    std::string_view query, const LumoRAGSearchIndex& index,
    const std::optional<std::set<std::string>>& collectionIDs, int topK) const {
    std::vector<LumoCitation> citations = searchIndex(query, index, collectionIDs, topK);
    // Texts read from a file another program changed meanwhile may not be the hits' own.
    index.requireFilesUnchanged();
    return citations;
}

std::vector<LumoCitation> OfflineRAGEngine::search(
    std::string_view query, const LumoRAGQueryIndex& index,
    const std::optional<std::set<std::string>>& collectionIDs, int topK) const {
    std::vector<LumoCitation> citations = index.visit(
        [&](const auto& form) { return searchIndex(query, form, collectionIDs, topK); });
    index.requireFilesUnchanged();
    return citations;
}

std::vector<LumoCitation> OfflineRAGEngine::search(
    std::string_view query, const LumoRAGQueryIndex& index,
    const std::optional<std::set<std::string>>& collectionIDs, int topK,
    const ReadAnew& readAnew) const {
    try {
        return search(query, index, collectionIDs, topK);
    } catch (const LumoRAGSearchIndex::DecodeError& error) {
        // The index read anew passes over the cache that let this one down: a second failure
        // is the chunks file's own, and is told.
        const std::shared_ptr<const LumoRAGQueryIndex> anew =
            readAnew ? readAnew(index, error) : nullptr;
        if (!anew) throw;
        return search(query, *anew, collectionIDs, topK);
    }
}

std::string OfflineRAGEngine::buildGroundedContext(const std::vector<LumoCitation>& citations) {
    if (citations.empty()) return {};
    std::string text(kGroundedHeader);
    text += "\n\n";
    for (std::size_t i = 0; i < citations.size(); ++i) {
        const LumoCitation& citation = citations[i];
        text += fmt::format("[{}] {} ({}) \u2014 {}\n", i + 1, citation.documentTitle,
                            citation.lineOrPage, citation.filePath);
        text += citation.excerpt;
        text += "\n\n";
    }
    // The lines are joined with "\n", so the last entry's empty line adds no final break.
    text.pop_back();
    return text;
}
