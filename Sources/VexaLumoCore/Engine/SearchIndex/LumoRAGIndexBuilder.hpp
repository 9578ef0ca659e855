// Builds an index chunk by chunk: slots for collections, documents, file names and terms, and
// each term's postings placed once a run of chunks is complete. Used by every way an index is
// made from records or JSON, and by the appender and assembler of index saves. Included only by
// the index's own sources.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaTextMap.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPackedPostings.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPreparedChunks.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_rag_build {

// A term of a chunk with how often the chunk holds it.
using TermCount = std::pair<std::string_view, std::int64_t>;

// The same checks and canonical ids as a load of the record.
struct CanonicalIDs {
    std::string collection;
    std::string document;
};

inline std::optional<CanonicalIDs> canonicalIDs(const LumoRAGChunk& record) {
    auto collection = vexa_json::canonicalUUID(record.collectionID);
    auto document = vexa_json::canonicalUUID(record.documentID);
    if (!collection || !document || !vexa_json::isUUID(record.id)) return std::nullopt;
    return CanonicalIDs{std::move(*collection), std::move(*document)};
}

}  // namespace lumo_rag_build

class LumoRAGIndexBuilder {
public:
    using Chunk = LumoRAGChunkRow;
    using TextRef = LumoRAGTextRef;
    using RecordSpans = LumoRAGRecordSpans;

    // Where the postings go: the index's lists, or packedPostings(), packed as they come.
    enum class Packing { none, asTheyCome };

    LumoRAGIndexBuilder(LumoRAGSearchIndex& index,
                        const std::optional<std::vector<std::string>>& onlyTerms,
                        Packing packing = Packing::none)
        : index_(index),
          packed_(packing == Packing::asTheyCome ? std::make_shared<LumoRAGPackedPostings>()
                                                 : nullptr) {
        if (onlyTerms) index_.onlyTerms_.emplace(onlyTerms->begin(), onlyTerms->end());
    }

    std::shared_ptr<const LumoRAGPackedPostings> packedPostings() const { return packed_; }

    // `terms` in byte order, each once; `fileName` decoded.
    void add(Chunk chunk, std::string_view collectionID, std::string_view documentID,
             std::string_view fileName, std::span<const lumo_rag_build::TermCount> terms) {
        placeWaitingPostings();
        const auto chunkIndex = static_cast<std::uint32_t>(index_.size());
        setOwner(chunk, collectionID, documentID);
        chunk.fileNameSlot = fileNameSlot(fileName);
        lumo_rag_scoring::NormSum norm;
        for (const auto& [term, count] : terms) {
            if (!norm.add(count)) continue;
            if (const auto termSlot = slotOfTerm(term)) addPosting(*termSlot, chunkIndex, count);
        }
        chunk.normSquares = norm.squares;
        chunk.termCount = norm.termCount;
        push(chunk);
    }

    // Chunk by chunk as add() would take them, with the work that needs no index done already.
    // Their postings wait until placeWaitingPostings(), which packs them.
    void addPrepared(LumoRAGPreparedChunks&& run, std::span<const RecordSpans> spans) {
        if (spans.size() != run.size()) throw std::logic_error("one span set per prepared chunk");
        if (!packed_) throw std::logic_error("prepared chunks are packed");
        const auto base = static_cast<std::uint32_t>(index_.chunks_.size());
        for (std::size_t c = 0; c < run.size(); ++c) {
            const LumoRAGPreparedChunks::ChunkFacts& facts = run.chunks_[c];
            const LumoRAGPreparedChunks::Owner& owner = run.owners_[facts.owner];
            Chunk chunk;
            setOwner(chunk, owner.collectionID, owner.documentID);
            chunk.fileNameSlot = fileNameSlot(run.fileNames_[facts.fileName]);
            chunk.record = spans[c].record;
            chunk.id = spans[c].id;
            chunk.filePath = spans[c].filePath;
            chunk.fileName = spans[c].fileName;
            chunk.lineOrPage = spans[c].lineOrPage;
            chunk.content = spans[c].content;
            chunk.tokenCount = facts.tokenCount;
            chunk.normSquares = facts.normSquares;
            chunk.termCount = facts.termCount;
            push(chunk);
        }
        WaitingRun waiting{base,
                           {},
                           std::move(run.postings_),
                           std::move(run.postingEnds_),
                           std::move(run.largeCounts_)};
        const std::size_t termTotal = run.termEnds_.size();
        waiting.slots.reserve(termTotal);
        std::uint32_t termStart = 0;
        for (std::size_t t = 0; t < termTotal; ++t) {
            const std::uint32_t termEnd = run.termEnds_[t];
            const std::string_view term =
                std::string_view(run.terms_).substr(termStart, termEnd - termStart);
            termStart = termEnd;
            waiting.slots.push_back(slotOfTerm(term, run.termHashes_[t]).value_or(kNoSlot));
        }
        waitingPostings_ += waiting.postings.size();
        waiting_.push_back(std::move(waiting));
        if (waitingPostings_ >= kWaitingAtMost) placeWaitingPostings();
    }

    // Packs the waiting postings into their terms' lists, run by run, so each list stays in
    // chunk order.
    void placeWaitingPostings() {
        for (WaitingRun& run : waiting_) {
            std::uint32_t from = 0;
            for (std::size_t t = 0; t < run.slots.size(); ++t) {
                const std::uint32_t to = run.postingEnds[t];
                if (run.slots[t] != kNoSlot) {
                    packed_->add(run.slots[t], std::span(run.postings).subspan(from, to - from),
                                 run.base);
                }
                from = to;
            }
            for (const auto& [at, count] : run.largeCounts) {
                const auto t = static_cast<std::size_t>(
                    std::ranges::upper_bound(run.postingEnds, at) - run.postingEnds.begin());
                if (run.slots[t] == kNoSlot) continue;
                index_.largeCounts_[(std::uint64_t{run.slots[t]} << 32) |
                                    (run.base + run.postings[at].chunk)] = count;
            }
            run = WaitingRun{};
        }
        waiting_.clear();
        waitingPostings_ = 0;
    }

    // A chunk whose norms are known already; its postings are the caller's.
    std::uint32_t addBuilt(Chunk chunk, std::string_view collectionID,
                           std::string_view documentKeyText, std::string_view fileName) {
        chunk.collection = slot(collections_, index_.collectionIDs_, collectionID);
        chunk.document = slot(documents_, index_.documentKeys_, documentKeyText);
        chunk.fileNameSlot = fileNameSlot(fileName);
        push(chunk);
        return static_cast<std::uint32_t>(index_.chunks_.size() - 1);
    }

    // The index took over a chunk table with its names: they keep their slots.
    void adoptNames() {
        const auto fill = [](Slots& slots, const std::vector<std::string>& names) {
            slots.clear();
            for (std::size_t at = 0; at < names.size(); ++at) {
                slots.emplace(names[at], static_cast<std::uint32_t>(at));
            }
        };
        fill(collections_, index_.collectionIDs_);
        fill(documents_, index_.documentKeys_);
        fill(fileNames_, index_.fileNames_);
        hasFileName_ = false;
    }

    TextRef own(std::string_view text) {
        const TextRef ref{index_.ownText_.size(), static_cast<std::uint32_t>(text.size()), false};
        index_.ownText_.append(text);
        return ref;
    }

private:
    using Posting = LumoRAGPosting;
    using Candidates = LumoRAGCandidates;
    using Slots = VexaTextMap<std::uint32_t>;
    static constexpr std::uint32_t kLargeCount = LumoRAGSearchIndex::kLargeCount;
    static constexpr std::uint32_t kNoSlot = UINT32_MAX;
    // Waiting postings are plain and were made on the workers' heaps: held to the end, they would
    // be most of the run's memory. Those still waiting when the last file is in are placed after
    // the workers are done, while nothing else runs, so only a few files' worth wait.
    static constexpr std::size_t kWaitingAtMost = 1 << 16;
    static constexpr std::size_t kChunksAtFirst = 1024;

    // Most terms fit in `head`, so a lookup mostly reads this entry alone.
    struct KnownTerm {
        std::uint64_t head;  // the first bytes, zeros past the end
        std::uint32_t slot;
        std::uint32_t check;  // termCheck of the term
    };

    struct WaitingRun {
        std::uint32_t base = 0;            // the run's first chunk
        std::vector<std::uint32_t> slots;  // per term of the run
        std::vector<Posting> postings;     // chunks counted from the run's first
        std::vector<std::uint32_t> postingEnds;
        std::vector<std::pair<std::uint32_t, std::int64_t>> largeCounts;
    };

    void push(const Chunk& chunk) {
        // The chunk table is a first index's largest block, of a size known only at its end:
        // grown by half again rather than doubled, so that less of it lies past its last chunk,
        // which on the index command's huge-page heap is touched as far as the page reaches.
        std::vector<Chunk>& chunks = index_.chunks_;
        if (chunks.size() == chunks.capacity()) {
            chunks.reserve(chunks.size() + chunks.size() / 2 + kChunksAtFirst);
        }
        chunks.push_back(chunk);
        std::vector<Candidates>& totals = index_.collectionTotals_;
        if (totals.size() <= chunk.collection) totals.resize(chunk.collection + 1);
        ++totals[chunk.collection].count;
        totals[chunk.collection].lengthSum += lumo_rag_scoring::lengthOf(chunk.tokenCount);
    }

    // A document's chunks mostly come one after another.
    void setOwner(Chunk& chunk, std::string_view collectionID, std::string_view documentID) {
        if (index_.size() == 0 || collectionID != lastCollectionID_ ||
            documentID != lastDocumentID_) {
            lastCollectionID_ = collectionID;
            lastDocumentID_ = documentID;
            lastCollection_ = slot(collections_, index_.collectionIDs_, collectionID);
            lastDocument_ = slot(documents_, index_.documentKeys_,
                                 lumoRAGDocumentKey(collectionID, documentID));
        }
        chunk.collection = lastCollection_;
        chunk.document = lastDocument_;
    }

    // A document's chunks mostly share their file name.
    std::uint32_t fileNameSlot(std::string_view fileName) {
        if (!hasFileName_ || fileName != lastFileName_) {
            hasFileName_ = true;
            lastFileName_ = fileName;
            lastFileNameSlot_ = slot(fileNames_, index_.fileNames_, fileName);
        }
        return lastFileNameSlot_;
    }

    // Absent for a term the index keeps no postings for.
    std::optional<std::uint32_t> slotOfTerm(std::string_view term) {
        return slotOfTerm(term, lumo_text::termHash(term));
    }
    // `hash` is lumo_text::termHash(term).
    std::optional<std::uint32_t> slotOfTerm(std::string_view term, std::size_t hash) {
        if (index_.onlyTerms_ && !index_.onlyTerms_->contains(term)) return std::nullopt;
        if (10 * (knownCount() + 1) > 7 * known_.size()) growKnown();
        const KnownTerm wanted = knownTerm(term, hash, kNoSlot);
        const std::size_t mask = known_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            KnownTerm& entry = known_[at];
            if (entry.slot == kNoSlot) {
                // Packed postings keep their terms with them, back to back, and need no list
                // of the index's own: rather than a map's node, a string and an empty list each.
                std::uint32_t termSlot = 0;
                if (packed_) {
                    termSlot = packed_->appendTerm(term);
                } else {
                    termSlot = static_cast<std::uint32_t>(index_.postings_.size());
                    const auto [found, added] =
                        index_.termSlots_.emplace(std::string(term), termSlot);
                    if (!added) {
                        throw std::logic_error("a term with a slot the builder did not give");
                    }
                    termOfSlot_.push_back(&found->first);
                    index_.postings_.emplace_back();
                }
                entry = wanted;
                entry.slot = termSlot;
                return termSlot;
            }
            if (entry.head == wanted.head && entry.check == wanted.check &&
                (term.size() <= sizeof entry.head || termOfSlot(entry.slot) == term)) {
                return entry.slot;
            }
        }
    }

    // The terms the table holds, and the one in a slot.
    std::size_t knownCount() const {
        return packed_ ? packed_->termEnds.size() : termOfSlot_.size();
    }
    std::string_view termOfSlot(std::uint32_t termSlot) const {
        return packed_ ? packed_->term(termSlot) : std::string_view(*termOfSlot_[termSlot]);
    }

    static KnownTerm knownTerm(std::string_view term, std::size_t hash, std::uint32_t slot) {
        KnownTerm entry{0, slot, 0};
        const std::uint64_t head =
            lumo_text::termBytesAsNumber(term.data(), std::min(term.size(), sizeof entry.head));
        std::memcpy(&entry.head, &head, sizeof head);
        entry.check = lumo_rag_terms::termCheck(term, hash);
        return entry;
    }

    // Room for every term at most 70% full; the first time, the index's own terms.
    void growKnown() {
        if (known_.empty() && !index_.termSlots_.empty()) {
            termOfSlot_.resize(index_.postings_.size());
            for (const auto& [term, termSlot] : index_.termSlots_) termOfSlot_[termSlot] = &term;
        }
        std::size_t capacity = std::max<std::size_t>(known_.size(), 1024);
        while (7 * capacity < 10 * (knownCount() + 1)) capacity *= 2;
        known_.assign(capacity, KnownTerm{0, kNoSlot, 0});
        const std::size_t mask = capacity - 1;
        for (std::size_t slot = 0; slot < knownCount(); ++slot) {
            const std::string_view term = termOfSlot(static_cast<std::uint32_t>(slot));
            const std::size_t hash = lumo_text::termHash(term);
            std::size_t at = hash & mask;
            while (known_[at].slot != kNoSlot) at = (at + 1) & mask;
            known_[at] = knownTerm(term, hash, static_cast<std::uint32_t>(slot));
        }
    }

    static std::uint32_t keptCount(std::int64_t count) {
        return static_cast<std::uint32_t>(std::min<std::int64_t>(count, kLargeCount));
    }

    void addPosting(std::uint32_t termSlot, std::uint32_t chunk, std::int64_t count) {
        if (count >= kLargeCount) {
            index_.largeCounts_[(std::uint64_t{termSlot} << 32) | chunk] = count;
        }
        const std::uint32_t kept = keptCount(count);
        if (packed_) {
            packed_->add(termSlot, chunk, kept);
        } else {
            index_.postings_[termSlot].push_back({chunk, kept});
        }
    }

    static std::uint32_t slot(Slots& slots, std::vector<std::string>& names,
                              std::string_view name) {
        const auto found = slots.find(name);
        if (found != slots.end()) return found->second;
        const auto next = static_cast<std::uint32_t>(names.size());
        names.emplace_back(name);
        slots.emplace(std::string(name), next);
        return next;
    }

    LumoRAGSearchIndex& index_;
    const std::shared_ptr<LumoRAGPackedPostings> packed_;
    Slots collections_;
    Slots documents_;
    Slots fileNames_;
    std::string lastCollectionID_;
    std::string lastDocumentID_;
    std::string lastFileName_;
    std::uint32_t lastCollection_ = 0;
    std::uint32_t lastDocument_ = 0;
    std::uint32_t lastFileNameSlot_ = 0;
    bool hasFileName_ = false;
    std::vector<WaitingRun> waiting_;
    std::size_t waitingPostings_ = 0;
    // The index's terms by slot and their slots in an open-addressing table by termHash: every
    // chunk's terms are looked up, and the index's own map would visit a node or two for each.
    // The terms are the map's keys, which stay where they are while it grows, or those of the
    // packed postings.
    std::vector<KnownTerm> known_;
    std::vector<const std::string*> termOfSlot_;
};
