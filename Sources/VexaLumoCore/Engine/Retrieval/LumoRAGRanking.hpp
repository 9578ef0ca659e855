// The ranking of the chunks that hold a query's terms: BM25 and the cosine of log-weighted
// term counts, a bonus for a file name that holds a query term, ties ordered by path and
// location. A source gives the ranking each match's counts, length, norm and texts; the search
// over the index is the engine's, and tests rank plain records the same way.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"

namespace lumo_rag_ranking {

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

struct ScoredCandidate {
    std::size_t matched = 0;
    double score = 0;
};

inline bool higherScoreFirst(const ScoredCandidate& a, const ScoredCandidate& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.matched < b.matched;
}

inline std::string excerptOf(std::string_view content) {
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

inline QueryTerms queryTermsOf(const std::vector<std::string>& tokens) {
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
                dot_[m] += lumo_rag_scoring::logWeight(tf) * idf_[t] * queryWeight_[t];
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

}  // namespace lumo_rag_ranking
