#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPreparedChunks.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

LumoRAGPreparedChunks::LumoRAGPreparedChunks(std::span<const LumoRAGChunk> chunks) {
    chunks_.reserve(chunks.size());
    std::size_t pairs = 0;
    for (const LumoRAGChunk& chunk : chunks) pairs += chunk.termFrequencies.size();
    // The run's terms in an open-addressing table of 1 + their slot in the low half and their
    // hash's top bits in the high one, or 0. It is made on the thread that indexed the chunks,
    // which keeps its buffers, and grows with the distinct terms: sized for every pair of a
    // long file it would be mostly empty, and each look-up a miss of the cache.
    thread_local std::vector<std::uint64_t> table;
    std::size_t capacity =
        std::bit_ceil(std::max<std::size_t>(64, 2 * std::min<std::size_t>(pairs, 1024)));
    table.assign(capacity, 0);
    // Views into the chunks, which outlive this, with their first bytes: most terms are eight
    // bytes or fewer, and those are told apart by their first bytes and size alone.
    struct SlotTerm {
        std::uint64_t head;
        std::uint64_t hash;
        std::string_view term;
    };
    std::vector<SlotTerm> slotTerms;
    const auto place = [&](std::uint64_t hash, std::uint32_t slot) {
        std::size_t at = hash & (capacity - 1);
        while (table[at] != 0) at = (at + 1) & (capacity - 1);
        table[at] = (hash & 0xFFFFFFFF00000000ULL) | (slot + 1);
    };
    const auto slotOf = [&](std::string_view term) -> std::uint32_t {
        const std::uint64_t head =
            lumo_text::termBytesAsNumber(term.data(), std::min<std::size_t>(term.size(), 8));
        const std::uint64_t hash = lumo_text::termHash(term);
        for (std::size_t at = hash & (capacity - 1);; at = (at + 1) & (capacity - 1)) {
            const std::uint64_t entry = table[at];
            if (entry == 0) break;
            if ((entry ^ hash) >> 32 != 0) continue;
            const auto slot = static_cast<std::uint32_t>(entry) - 1;
            const SlotTerm& known = slotTerms[slot];
            if (known.head == head && known.term.size() == term.size() &&
                (term.size() <= sizeof head || known.term == term)) {
                return slot;
            }
        }
        const auto slot = static_cast<std::uint32_t>(slotTerms.size());
        slotTerms.push_back({head, hash, term});
        terms_.append(term);
        termEnds_.push_back(static_cast<std::uint32_t>(terms_.size()));
        termHashes_.push_back(hash);
        if (2 * slotTerms.size() > capacity) {
            capacity *= 4;
            table.assign(capacity, 0);
            for (std::uint32_t each = 0; each < slotTerms.size(); ++each) {
                place(slotTerms[each].hash, each);
            }
        } else {
            place(hash, slot);
        }
        return slot;
    };
    std::vector<std::pair<std::uint32_t, LocalPosting>> met;  // by term slot, in chunk order
    met.reserve(pairs);
    std::string_view lastCollection;
    std::string_view lastDocument;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const LumoRAGChunk& chunk = chunks[c];
        if (owners_.empty() || chunk.collectionID != lastCollection ||
            chunk.documentID != lastDocument) {
            lastCollection = chunk.collectionID;
            lastDocument = chunk.documentID;
            auto collection = vexa_json::canonicalUUID(chunk.collectionID);
            auto document = vexa_json::canonicalUUID(chunk.documentID);
            const bool canonical = collection && document;
            owners_.push_back({canonical ? std::move(*collection) : chunk.collectionID,
                               canonical ? std::move(*document) : chunk.documentID, canonical});
        }
        lumo_rag_scoring::NormSum norm;
        chunk.termFrequencies.forEach([&](std::string_view term, std::int64_t count) {
            if (norm.add(count))
                met.push_back({slotOf(term), {static_cast<std::uint32_t>(c), count}});
        });
        if (fileNames_.empty() || chunk.fileName != fileNames_.back()) {
            fileNames_.push_back(chunk.fileName);
        }
        const bool canonical = owners_.back().canonical && vexa_json::isUUID(chunk.id);
        chunks_.push_back({chunk.tokenCount, norm.squares, norm.termCount,
                           static_cast<std::uint32_t>(owners_.size() - 1),
                           static_cast<std::uint32_t>(fileNames_.size() - 1), canonical});
    }
    // Grouped by term; a stable counting sort keeps each term's postings in chunk order.
    postingEnds_.assign(termEnds_.size(), 0);
    for (const auto& entry : met) ++postingEnds_[entry.first];
    std::uint32_t total = 0;
    for (auto& end : postingEnds_) end = total += end;
    std::vector<std::uint32_t> next(termEnds_.size());
    for (std::size_t t = 1; t < next.size(); ++t) next[t] = postingEnds_[t - 1];
    postings_.resize(met.size());
    for (const auto& [slot, posting] : met) {
        const std::uint32_t at = next[slot]++;
        postings_[at] = {posting.chunk, static_cast<std::uint32_t>(std::min<std::int64_t>(
                                            posting.count, LumoRAGSearchIndex::kLargeCount))};
        if (posting.count >= LumoRAGSearchIndex::kLargeCount)
            largeCounts_.emplace_back(at, posting.count);
    }
}
