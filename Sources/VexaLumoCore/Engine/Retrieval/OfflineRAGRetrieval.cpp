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
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

namespace {

constexpr double kK1 = 1.5;
constexpr double kB = 0.75;
constexpr double kIDFSmoothing = 0.5;
constexpr double kBM25Weight = 0.65;
constexpr double kCosineWeight = 0.35;
constexpr double kFileNameBonus = 0.04;
constexpr double kScoreCap = 1.0;
constexpr double kNormFloor = 1e-12;
constexpr double kBM25Floor = 1e-9;
constexpr double kTieTolerance = 1e-9;
constexpr std::size_t kExcerptLimit = 340;

constexpr std::string_view kGroundedHeader =
    "Use the following local offline knowledge snippets to answer accurately. Cite supporting "
    "facts inline using [1], [2], etc. Do not invent citations that are not listed below:";

using lumo_rag_scoring::logWeight;

struct ScoredCandidate {
    std::size_t matched = 0;
    double score = 0;
};

bool higherScoreFirst(const ScoredCandidate& a, const ScoredCandidate& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.matched < b.matched;
}

std::string excerptOf(std::string_view content) {
    const std::string_view trimmed = vexa_unicode::trimmed(content);
    const auto bounds = vexa_unicode::leadingGraphemeBoundaries(trimmed, kExcerptLimit + 1);
    if (bounds.size() - 1 <= kExcerptLimit) return std::string(trimmed);
    return std::string(trimmed.substr(0, bounds[kExcerptLimit - 1])) + "\u2026";
}

// The query's distinct terms in byte order (the order of every chunk's term map) with counts.
struct QueryTerms {
    std::vector<std::string> terms;
    std::vector<double> counts;
};

QueryTerms queryTermsOf(const std::vector<std::string>& tokens) {
    QueryTerms query;
    for (const auto& [term, count] : lumo_text::termFrequencies(tokens)) {
        query.terms.emplace_back(term);
        query.counts.push_back(static_cast<double>(count));
    }
    return query;
}

// What the ranking needs to know of the candidates that hold a query term, numbered in input
// order: their query-term counts (one row each, in query-term order, as `Count`, which the
// source turns into the count) and, through the source, their length, norm and texts.
template <class Count>
struct Matches {
    std::size_t candidateCount = 0;
    double lengthSum = 0;
    std::vector<std::int64_t> documentFrequency;
    std::size_t count = 0;
    std::vector<Count> termCounts;
};

template <class Source>
class Ranking {
public:
    using Count = typename Source::Count;
    // `scratch`: room the caller is done with, which the ranking takes for its own list of
    // matches rather than making another.
    Ranking(const QueryTerms& query, const Matches<Count>& matches, Source& source,
            std::vector<std::uint32_t>&& scratch = {})
        : query_(query), matches_(matches), source_(source), scratch_(std::move(scratch)) {}

    std::vector<LumoCitation> run(int topK) {
        const std::size_t termCount = query_.terms.size();
        const double documents = static_cast<double>(matches_.candidateCount);
        const double averageLength = std::max(matches_.lengthSum / documents, 1.0);
        idf_.resize(termCount);
        queryWeight_.resize(termCount);
        double querySquares = 0;
        for (std::size_t t = 0; t < termCount; ++t) {
            const double df = static_cast<double>(matches_.documentFrequency[t]);
            idf_[t] = std::log((documents - df + kIDFSmoothing) / (df + kIDFSmoothing) + 1.0);
            queryWeight_[t] = (std::log(query_.counts[t]) + 1.0) * idf_[t];
            querySquares += queryWeight_[t] * queryWeight_[t];
        }
        queryNorm_ = std::sqrt(std::max(querySquares, kNormFloor));

        // BM25 and the cosine's dot product need only the query-term counts.
        bm25_.assign(matches_.count, 0);
        dot_.assign(matches_.count, 0);
        double bestBM25 = 0;
        for (std::size_t m = 0; m < matches_.count; ++m) {
            const Count* row = this->row(m);
            const double length = static_cast<double>(std::max<std::int64_t>(source_.length(m), 1));
            for (std::size_t t = 0; t < termCount; ++t) {
                if (row[t] <= 0) continue;
                const std::int64_t tf = source_.count(m, t, row[t]);
                const double count = static_cast<double>(tf);
                bm25_[m] += idf_[t] * count * (kK1 + 1.0) /
                            (count + kK1 * ((1.0 - kB) + kB * length / averageLength));
                dot_[m] += logWeight(tf) * idf_[t] * queryWeight_[t];
            }
            bestBM25 = std::max(bestBM25, bm25_[m]);
        }
        bm25Divisor_ = std::max(bestBM25, kBM25Floor);
        std::vector<ScoredCandidate> ranked = shortlist(static_cast<std::size_t>(topK));
        rank(ranked, static_cast<std::size_t>(topK));

        std::vector<LumoCitation> citations;
        citations.reserve(ranked.size());
        for (const auto& candidate : ranked) {
            const std::size_t m = candidate.matched;
            citations.push_back(LumoCitation{vexa_json::makeUUID(), source_.fileName(m),
                                             source_.filePath(m), source_.lineOrPage(m),
                                             excerptOf(source_.content(m)), candidate.score});
        }
        return citations;
    }

private:
    const Count* row(std::size_t m) const {
        return matches_.termCounts.data() + m * query_.terms.size();
    }

    double finalScore(std::size_t m) {
        const double squares = source_.normSquares(m, query_, idf_, row(m));
        const double cosine = dot_[m] / (queryNorm_ * std::sqrt(std::max(squares, kNormFloor)));
        auto [cached, fresh] = fileNameHasTerm_.try_emplace(source_.fileNameKey(m), false);
        if (fresh) {
            for (const auto& token : lumo_text::tokenize(source_.fileNameOfKey(cached->first))) {
                if (std::binary_search(query_.terms.begin(), query_.terms.end(), token)) {
                    cached->second = true;
                    break;
                }
            }
        }
        const double bonus = cached->second ? kFileNameBonus : 0;
        const double score = std::min(
            bm25_[m] / bm25Divisor_ * kBM25Weight + cosine * kCosineWeight + bonus, kScoreCap);
        return std::isfinite(score) ? score : 0.0;
    }

    // Only candidates that can reach the best topK (or tie with the last of them) need the
    // cosine's full norm. The chunks with the highest BM25 set the bar first; a chunk whose
    // score could not reach it even with a perfect cosine and the bonus is passed over.
    std::vector<ScoredCandidate> shortlist(std::size_t topK) {
        const auto wanted = std::min(topK, matches_.count);
        // Match numbers fit 32 bits: the records or the index's chunks they number do.
        std::vector<std::uint32_t> byBM25 = std::move(scratch_);
        byBM25.resize(matches_.count);
        for (std::size_t m = 0; m < byBM25.size(); ++m) byBM25[m] = static_cast<std::uint32_t>(m);
        std::nth_element(byBM25.begin(), byBM25.begin() + static_cast<long>(wanted - 1),
                         byBM25.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return bm25_[a] > bm25_[b]; });
        std::vector<bool> scored(matches_.count, false);
        std::vector<ScoredCandidate> ranked;
        std::priority_queue<double, std::vector<double>, std::greater<>> best;
        const auto keep = [&](std::size_t m) {
            const double score = finalScore(m);
            scored[m] = true;
            ranked.push_back({m, score});
            best.push(score);
            if (best.size() > wanted) best.pop();
        };
        for (std::size_t i = 0; i < wanted; ++i) keep(byBM25[i]);
        constexpr double kBoundSlack = 1e-9;
        for (std::size_t m = 0; m < matches_.count; ++m) {
            if (scored[m]) continue;
            const double ceiling = bm25_[m] / bm25Divisor_ * kBM25Weight + kCosineWeight +
                                   kFileNameBonus + kBoundSlack;
            if (ceiling < best.top() - kTieTolerance) continue;
            keep(m);
        }
        return ranked;
    }

    // Orders tied candidates by path, then location, each compared as NFC by scalar value
    // (which is UTF-8 byte order), then by input order; only the first `kept` of them need be
    // in place, which a large group of ties spares holding every candidate's texts.
    void orderTies(std::vector<ScoredCandidate>::iterator first,
                   std::vector<ScoredCandidate>::iterator last, std::size_t kept) {
        struct Keyed {
            ScoredCandidate candidate;
            std::string path;
            std::string location;
        };
        const auto before = [](const Keyed& a, const Keyed& b) {
            if (a.path != b.path) return a.path < b.path;
            if (a.location != b.location) return a.location < b.location;
            return a.candidate.matched < b.candidate.matched;
        };
        std::vector<std::size_t> matched;
        matched.reserve(static_cast<std::size_t>(last - first));
        for (auto it = first; it != last; ++it) matched.push_back(it->matched);
        // The best `kept` so far, the last of them on top.
        std::vector<Keyed> best;
        best.reserve(kept + 1);
        source_.visitPathsAndLocations(
            matched, [&](std::size_t i, std::string_view path, std::string_view location) {
                Keyed keyed{first[static_cast<long>(i)], lumo_text::nfc(path), {}};
                if (best.size() == kept && keyed.path > best.front().path) return;
                keyed.location = lumo_text::nfc(location);
                if (best.size() == kept && !before(keyed, best.front())) return;
                best.push_back(std::move(keyed));
                std::push_heap(best.begin(), best.end(), before);
                if (best.size() > kept) {
                    std::pop_heap(best.begin(), best.end(), before);
                    best.pop_back();
                }
            });
        std::sort_heap(best.begin(), best.end(), before);
        for (const auto& entry : best) *first++ = entry.candidate;
    }

    // Sorts best first and keeps `count`. Scores within the tolerance of a group's best score
    // are one tie group; grouping from the top keeps the order total, which a pairwise
    // tolerance alone would not.
    void rank(std::vector<ScoredCandidate>& candidates, std::size_t count) {
        if (candidates.size() > count) {
            // Only candidates that can share a group with the count-th best matter.
            std::nth_element(candidates.begin(), candidates.begin() + static_cast<long>(count - 1),
                             candidates.end(), higherScoreFirst);
            const double floor = candidates[count - 1].score - kTieTolerance;
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                            [&](const auto& c) { return c.score < floor; }),
                             candidates.end());
        }
        std::sort(candidates.begin(), candidates.end(), higherScoreFirst);
        const auto cut = candidates.begin() + static_cast<long>(std::min(count, candidates.size()));
        for (auto group = candidates.begin(); group < cut;) {
            const double best = group->score;
            auto end = std::find_if(group, candidates.end(),
                                    [&](const auto& c) { return best - c.score > kTieTolerance; });
            if (end - group > 1) {
                orderTies(group, end, static_cast<std::size_t>(std::min(end, cut) - group));
            }
            group = end;
        }
        if (candidates.size() > count) candidates.resize(count);
    }

    const QueryTerms& query_;
    const Matches<Count>& matches_;
    Source& source_;
    std::vector<std::uint32_t> scratch_;
    std::vector<double> idf_;
    std::vector<double> queryWeight_;
    double queryNorm_ = 0;
    std::vector<double> bm25_;
    std::vector<double> dot_;
    double bm25Divisor_ = 0;
    // Whether a file name holds a query term, by the source's key for the name.
    std::unordered_map<typename Source::FileNameKey, bool> fileNameHasTerm_;
};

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
    double normSquares(std::size_t m, const QueryTerms& query, const std::vector<double>& idf,
                       const Count*) const {
        const std::vector<std::string>& terms = query.terms;
        double squares = 0;
        std::size_t next = 0;
        for (const auto& [term, count] : chunks[m]->termFrequencies) {
            if (count < 1) continue;
            while (next < terms.size() && terms[next] < term) ++next;
            const double weight = next < terms.size() && terms[next] == term ? idf[next] : 1.0;
            const double component = logWeight(count) * weight;
            squares += component * component;
        }
        return squares;
    }
};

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

std::vector<LumoCitation> OfflineRAGEngine::search(
    std::string_view query, std::span<const LumoRAGChunk> chunks,
    const std::optional<std::set<std::string>>& collectionIDs, int topK) const {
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
    Matches<RecordSource::Count> matches;
    matches.documentFrequency.assign(termCount, 0);
    RecordSource source;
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
