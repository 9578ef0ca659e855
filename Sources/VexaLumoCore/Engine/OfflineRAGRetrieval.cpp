// Retrieval: hybrid BM25 and cosine ranking of chunks, citations and the grounded context.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/LumoTokenizer.hpp"
#include "VexaLumoCore/Engine/OfflineRAGEngine.hpp"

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

// ln n + 1 for the small counts that make up nearly every term map, so norms need no logarithm.
double logWeight(std::int64_t count) {
    static const std::array<double, 1024> table = [] {
        std::array<double, 1024> values{};
        for (std::size_t n = 1; n < values.size(); ++n) {
            values[n] = std::log(static_cast<double>(n)) + 1.0;
        }
        return values;
    }();
    if (count > 0 && count < static_cast<std::int64_t>(table.size())) {
        return table[static_cast<std::size_t>(count)];
    }
    return std::log(static_cast<double>(count)) + 1.0;
}

struct ScoredCandidate {
    const LumoRAGChunk* chunk = nullptr;
    double score = 0;
    std::size_t order = 0;
};

bool higherScoreFirst(const ScoredCandidate& a, const ScoredCandidate& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.order < b.order;
}

// Orders tied candidates by path, then location, each compared as NFC by scalar value (which
// is UTF-8 byte order), then by input order.
void orderTies(std::vector<ScoredCandidate>::iterator first,
               std::vector<ScoredCandidate>::iterator last) {
    struct Keyed {
        ScoredCandidate candidate;
        std::string path;
        std::string location;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it) {
        keyed.push_back(
            {*it, lumo_text::nfc(it->chunk->filePath), lumo_text::nfc(it->chunk->lineOrPage)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.path != b.path) return a.path < b.path;
        if (a.location != b.location) return a.location < b.location;
        return a.candidate.order < b.candidate.order;
    });
    for (auto& entry : keyed) *first++ = entry.candidate;
}

// Sorts best first and keeps `count`. Scores within the tolerance of a group's best score are
// one tie group; grouping from the top keeps the order total, which a pairwise tolerance alone
// would not.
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
    for (auto group = candidates.begin(); group != candidates.end();) {
        const double best = group->score;
        auto end = std::find_if(group, candidates.end(),
                                [&](const auto& c) { return best - c.score > kTieTolerance; });
        if (end - group > 1) orderTies(group, end);
        group = end;
    }
    if (candidates.size() > count) candidates.resize(count);
}

std::string excerptOf(std::string_view content) {
    const std::string_view trimmed = vexa_unicode::trimmed(content);
    const auto bounds = vexa_unicode::leadingGraphemeBoundaries(trimmed, kExcerptLimit + 1);
    if (bounds.size() - 1 <= kExcerptLimit) return std::string(trimmed);
    return std::string(trimmed.substr(0, bounds[kExcerptLimit - 1])) + "\u2026";
}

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

    // Query terms in byte order, the order of every chunk's term map.
    const auto queryCounts = lumo_text::termFrequencies(queryTokens);
    std::vector<std::string> terms;
    std::vector<double> queryTermCounts;
    for (const auto& [term, count] : queryCounts) {
        terms.push_back(term);
        queryTermCounts.push_back(static_cast<double>(count));
    }
    const std::size_t termCount = terms.size();

    // One pass over the candidates: corpus size and length, document frequencies, and the
    // query-term counts of every chunk that holds a query term.
    std::size_t candidateCount = 0;
    double lengthSum = 0;
    std::vector<std::int64_t> documentFrequency(termCount, 0);
    std::vector<const LumoRAGChunk*> matched;
    std::vector<std::int64_t> matchedCounts;
    std::vector<std::int64_t> counts(termCount);
    for (const auto& chunk : chunks) {
        if (filtered && !wantedCollections.contains(chunk.collectionID)) continue;
        ++candidateCount;
        lengthSum += static_cast<double>(std::max<std::int64_t>(chunk.tokenCount, 1));
        bool any = false;
        for (std::size_t t = 0; t < termCount; ++t) {
            const auto found = chunk.termFrequencies.find(terms[t]);
            counts[t] = found == chunk.termFrequencies.end() ? 0 : found->second;
            if (counts[t] > 0) {
                ++documentFrequency[t];
                any = true;
            }
        }
        if (any) {
            matched.push_back(&chunk);
            matchedCounts.insert(matchedCounts.end(), counts.begin(), counts.end());
        }
    }
    if (candidateCount == 0 || matched.empty()) return {};

    const double documents = static_cast<double>(candidateCount);
    const double averageLength = std::max(lengthSum / documents, 1.0);
    std::vector<double> idf(termCount);
    std::vector<double> queryWeight(termCount);
    double querySquares = 0;
    for (std::size_t t = 0; t < termCount; ++t) {
        const double df = static_cast<double>(documentFrequency[t]);
        idf[t] = std::log((documents - df + kIDFSmoothing) / (df + kIDFSmoothing) + 1.0);
        queryWeight[t] = (std::log(queryTermCounts[t]) + 1.0) * idf[t];
        querySquares += queryWeight[t] * queryWeight[t];
    }
    const double queryNorm = std::sqrt(std::max(querySquares, kNormFloor));

    // BM25 and the cosine's dot product need only the query-term counts found above.
    std::vector<double> bm25(matched.size(), 0);
    std::vector<double> dot(matched.size(), 0);
    double bestBM25 = 0;
    for (std::size_t m = 0; m < matched.size(); ++m) {
        const std::int64_t* tf = matchedCounts.data() + m * termCount;
        const double length =
            static_cast<double>(std::max<std::int64_t>(matched[m]->tokenCount, 1));
        for (std::size_t t = 0; t < termCount; ++t) {
            if (tf[t] <= 0) continue;
            const double count = static_cast<double>(tf[t]);
            bm25[m] += idf[t] * count * (kK1 + 1.0) /
                       (count + kK1 * ((1.0 - kB) + kB * length / averageLength));
            dot[m] += logWeight(tf[t]) * idf[t] * queryWeight[t];
        }
        bestBM25 = std::max(bestBM25, bm25[m]);
    }
    const double bm25Divisor = std::max(bestBM25, kBM25Floor);

    std::unordered_map<std::string_view, bool> fileNameHasTerm;
    const auto finalScore = [&](std::size_t m) {
        const LumoRAGChunk& chunk = *matched[m];
        // Norm over the whole term map: query terms weigh their idf, all others 1. Both lists
        // are in byte order, so one merge walk finds the query terms.
        double squares = 0;
        std::size_t next = 0;
        for (const auto& [term, count] : chunk.termFrequencies) {
            if (count < 1) continue;
            while (next < termCount && terms[next] < term) ++next;
            const double weight = next < termCount && terms[next] == term ? idf[next] : 1.0;
            const double component = logWeight(count) * weight;
            squares += component * component;
        }
        const double cosine = dot[m] / (queryNorm * std::sqrt(std::max(squares, kNormFloor)));

        auto [cached, fresh] = fileNameHasTerm.try_emplace(chunk.fileName, false);
        if (fresh) {
            for (const auto& token : lumo_text::tokenize(chunk.fileName)) {
                if (std::binary_search(terms.begin(), terms.end(), token)) {
                    cached->second = true;
                    break;
                }
            }
        }
        const double bonus = cached->second ? kFileNameBonus : 0;
        const double score = std::min(
            bm25[m] / bm25Divisor * kBM25Weight + cosine * kCosineWeight + bonus, kScoreCap);
        return std::isfinite(score) ? score : 0.0;
    };

    // Only candidates that can reach the best topK (or tie with the last of them) need the
    // cosine's full norm. The chunks with the highest BM25 set the bar first; a chunk whose
    // score could not reach it even with a perfect cosine and the bonus is passed over.
    const auto wanted = std::min(static_cast<std::size_t>(topK), matched.size());
    std::vector<std::size_t> byBM25(matched.size());
    for (std::size_t m = 0; m < byBM25.size(); ++m) byBM25[m] = m;
    std::nth_element(byBM25.begin(), byBM25.begin() + static_cast<long>(wanted - 1), byBM25.end(),
                     [&](std::size_t a, std::size_t b) { return bm25[a] > bm25[b]; });
    std::vector<bool> scored(matched.size(), false);
    std::vector<ScoredCandidate> ranked;
    std::priority_queue<double, std::vector<double>, std::greater<>> best;
    const auto keep = [&](std::size_t m) {
        const double score = finalScore(m);
        scored[m] = true;
        ranked.push_back({matched[m], score, m});
        best.push(score);
        if (best.size() > wanted) best.pop();
    };
    for (std::size_t i = 0; i < wanted; ++i) keep(byBM25[i]);
    constexpr double kBoundSlack = 1e-9;
    for (std::size_t m = 0; m < matched.size(); ++m) {
        if (scored[m]) continue;
        const double ceiling =
            bm25[m] / bm25Divisor * kBM25Weight + kCosineWeight + kFileNameBonus + kBoundSlack;
        if (ceiling < best.top() - kTieTolerance) continue;
        keep(m);
    }
    rank(ranked, static_cast<std::size_t>(topK));

    std::vector<LumoCitation> citations;
    citations.reserve(ranked.size());
    for (const auto& candidate : ranked) {
        const LumoRAGChunk& chunk = *candidate.chunk;
        citations.push_back(LumoCitation{vexa_json::makeUUID(), chunk.fileName, chunk.filePath,
                                         chunk.lineOrPage, excerptOf(chunk.content),
                                         candidate.score});
    }
    return citations;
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
