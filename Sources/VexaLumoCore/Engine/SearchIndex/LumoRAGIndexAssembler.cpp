// The Assembler of an index save, which takes the stored index's chunks and postings over and
// adds the new ones, or leaves some out.
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexAssembler.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <utility>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexBuilder.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGKeptPagesPass.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPostingVarints.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"

using lumo_rag_build::canonicalIDs;
using lumo_rag_build::CanonicalIDs;
using lumo_rag_decode::fail;
using lumo_rag_postings::forEachPosting;
using lumo_rag_scoring::lengthOf;

LumoRAGIndexAssembler::LumoRAGIndexAssembler(std::vector<LumoRAGSearchIndex>&& loaded,
                                             std::optional<LumoRAGIndexAppended>&& appended)
    : LumoRAGIndexAssembler(std::move(loaded), LumoRAGKeptPostings(), std::move(appended)) {}

LumoRAGIndexAssembler::LumoRAGIndexAssembler(std::vector<LumoRAGSearchIndex>&& loaded,
                                             LumoRAGKeptPostings&& firstPostings,
                                             std::optional<LumoRAGIndexAppended>&& appended)
    : sources_(std::move(loaded)),
      kept_(std::move(firstPostings.lists_)),
      loadedCount_(sources_.size()),
      index_(std::make_unique<LumoRAGSearchIndex>()),
      builder_(std::make_unique<LumoRAGIndexBuilder>(*index_, std::nullopt)) {
    if (kept_ && (sources_.empty() || sources_[0].mappedText_.get() != firstPostings.readWith_ ||
                  sources_[0].size() != kept_->chunkCount)) {
        throw std::logic_error("kept postings go with the index they were read with");
    }
    if (appended) sources_.push_back(std::move(appended->index_));
    for (std::size_t s = 0; s < sources_.size(); ++s) {
        const LumoRAGSearchIndex& source = sources_[s];
        if (source.onlyTerms_ && !keepsPostings(s)) {
            throw std::logic_error("copied records need every term's postings");
        }
        toNew_.emplace_back(source.chunks_.size(), kLargeCount);
        chunksAtMost_ += source.chunks_.size();
    }
}

void LumoRAGIndexAssembler::reserveChunks() {
    // A save mostly keeps what its sources hold. Only once a chunk is added one by one: a source
    // taken whole brings its own table, and a table made for nothing would fault in a first
    // index's largest block again, at the end of the save.
    if (index_->chunks_.capacity() == 0) index_->chunks_.reserve(chunksAtMost_);
}

LumoRAGIndexAssembler::~LumoRAGIndexAssembler() = default;

const LumoRAGSearchIndex& LumoRAGIndexAssembler::loaded(std::size_t at) const {
    if (at >= loadedCount_) throw std::out_of_range("not a loaded source");
    return sources_[at];
}

LumoRAGTextRef LumoRAGIndexAssembler::appendedRecord(std::size_t chunk) const {
    if (sources_.size() == loadedCount_) throw std::out_of_range("no appended records");
    return sources_.back().chunks_.at(chunk).record;
}

void LumoRAGIndexAssembler::addCopied(std::size_t source, std::size_t storedChunk,
                                      std::size_t recordOffset) {
    const LumoRAGSearchIndex& from = sources_.at(source);
    Chunk chunk = from.chunks_.at(storedChunk);
    reserveChunks();
    const std::size_t start = chunk.record.offset;
    for (TextRef* ref : {&chunk.id, &chunk.filePath, &chunk.fileName, &chunk.lineOrPage,
                         &chunk.content, &chunk.record}) {
        ref->offset = ref->offset - start + recordOffset;
    }
    toNew_[source][storedChunk] =
        builder_->addBuilt(chunk, from.collectionIDs_[chunk.collection],
                           from.documentKeys_[chunk.document], from.fileNames_[chunk.fileNameSlot]);
}

void LumoRAGIndexAssembler::addWhole(std::size_t source) {
    LumoRAGSearchIndex& from = sources_.at(source);
    LumoRAGSearchIndex& index = *index_;
    if (!index.chunks_.empty()) throw std::logic_error("a source is taken whole only first");
    // Copied one by one, the names would get their slots as the chunks first use them: the
    // table is taken as it stands only when its own slots are already so.
    const auto slotsAsMet = [&](std::uint32_t Chunk::*slot, std::size_t names) {
        std::size_t met = 0;
        for (const Chunk& chunk : from.chunks_) {
            if (chunk.*slot > met) return false;
            if (chunk.*slot == met) ++met;
        }
        return met == names;
    };
    if (!slotsAsMet(&Chunk::collection, from.collectionIDs_.size()) ||
        !slotsAsMet(&Chunk::document, from.documentKeys_.size()) ||
        !slotsAsMet(&Chunk::fileNameSlot, from.fileNames_.size())) {
        for (std::size_t c = 0; c < from.size(); ++c) {
            addCopied(source, c, from.chunk(c).record.offset);
        }
        return;
    }
    index.chunks_ = std::move(from.chunks_);
    // Room for the chunks the other sources add, as the table had before it was taken over.
    index.chunks_.reserve(chunksAtMost_);
    index.collectionTotals_.assign(from.collectionIDs_.size(), {});
    for (const Chunk& chunk : index.chunks_) {
        ++index.collectionTotals_[chunk.collection].count;
        index.collectionTotals_[chunk.collection].lengthSum += lengthOf(chunk.tokenCount);
    }
    index.collectionIDs_ = std::move(from.collectionIDs_);
    index.documentKeys_ = std::move(from.documentKeys_);
    index.fileNames_ = std::move(from.fileNames_);
    builder_->adoptNames();
    std::vector<std::uint32_t>& toNew = toNew_[source];
    for (std::size_t c = 0; c < toNew.size(); ++c) toNew[c] = static_cast<std::uint32_t>(c);
}

void LumoRAGIndexAssembler::addNew(const LumoRAGChunk& record, const LumoRAGRecordSpans& spans) {
    const std::optional<CanonicalIDs> ids = canonicalIDs(record);
    if (!ids) fail("not a UUID");
    reserveChunks();
    LumoRAGSearchIndex::addRecord(*builder_, record, spans, ids->collection, ids->document);
}

void LumoRAGIndexAssembler::releaseText(std::size_t source) {
    LumoRAGSearchIndex& from = sources_.at(source);
    from.mappedText_.reset();
    std::string().swap(from.ownText_);
}

void LumoRAGIndexAssembler::takeKeptRenumbered(std::size_t source) {
    LumoRAGSearchIndex& from = sources_[source];
    LumoRAGSearchIndex& index = *index_;
    const LumoRAGKeptLists& kept = *kept_;
    const std::vector<std::uint32_t>& chunksNow = toNew_[source];
    // Every list decoded and checked here as a whole load checks it, so that its write, which
    // decodes it again, cannot fail. A term keeps its order among those left, as the term by
    // term pass over decoded lists would give it, and its large counts their new keys.
    std::vector<std::uint32_t> slotsNow(kept.lists.size(), kLargeCount);
    std::uint32_t nextSlot = 0;
    LumoRAGKeptPagesPass pages(kept.file);
    for (std::size_t t = 0; t < kept.lists.size(); ++t) {
        bool left = false;
        pages.reach(kept.lists[t]);
        kept.sums.require(kept.lists[t]);
        forEachPosting(kept.lists[t], kept.counts[t], kept.chunkCount, [&](const Posting& posting) {
            const std::uint32_t chunk = chunksNow[posting.chunk];
            left = left || chunk != kLargeCount;
            if (posting.count != kLargeCount) return;
            const auto large = from.largeCounts_.find((std::uint64_t{t} << 32) | posting.chunk);
            if (large == from.largeCounts_.end()) fail("missing large count");
            if (chunk != kLargeCount) {
                index.largeCounts_[(std::uint64_t{nextSlot} << 32) | chunk] = large->second;
            }
        });
        pages.pass(kept.lists[t]);
        if (left) slotsNow[t] = nextSlot++;
    }
    index.keptChunksNow_ = chunksNow;
    index.keptSlotsNow_ = std::move(slotsNow);
    index.keptPostings_ = std::move(kept_);
    from = LumoRAGSearchIndex();
}

LumoRAGIndexAssembled LumoRAGIndexAssembler::finish() {
    LumoRAGSearchIndex& index = *index_;
    const auto contributes = [&](std::size_t s) {
        return std::ranges::any_of(toNew_[s], [](std::uint32_t c) { return c != kLargeCount; });
    };
    // Most saves keep the first source that gives any chunk whole, in order and at the start (a
    // first index; a folder added after the others): its postings then are the result's as they
    // stand, with the same slots the term-by-term pass below would give them.
    std::size_t first = 0;
    while (first < sources_.size() && !contributes(first)) ++first;
    if (first < sources_.size() && index.postings_.empty()) {
        LumoRAGSearchIndex& from = sources_[first];
        const std::vector<std::uint32_t>& toNew = toNew_[first];
        bool asItStands =
            keepsPostings(first) ||
            (from.packedPostings_
                 ? from.packedPostings_->slotCount() == from.termCount() &&
                       std::ranges::none_of(from.packedPostings_->lists,
                                            [](const auto& list) { return list.size == 0; })
                 : std::ranges::none_of(from.postings_,
                                        [](const auto& list) { return list.empty(); }));
        for (std::size_t c = 0; asItStands && c < toNew.size(); ++c) asItStands = toNew[c] == c;
        if (asItStands) {
            // Postings kept in a binary form bring their terms with them, and no map.
            index.termSlots_ = std::move(from.termSlots_);
            index.postings_ = std::move(from.postings_);
            index.largeCounts_ = std::move(from.largeCounts_);
            if (keepsPostings(first)) index.keptPostings_ = std::move(kept_);
            // Packed postings keep their own terms, which leaves the map that the sources
            // after it would look their terms up in empty: they come only from the appended
            // records, the last source.
            index.packedPostings_ = std::move(from.packedPostings_);
            from = LumoRAGSearchIndex();
        }
    }
    // A deletion: the first source gives every chunk, but not all of its own, in its order.
    if (first < sources_.size() && keepsPostings(first)) {
        bool renumbers = true;
        for (std::size_t s = first + 1; renumbers && s < sources_.size(); ++s) {
            renumbers = !contributes(s);
        }
        std::optional<std::uint32_t> previous;
        for (const std::uint32_t c : toNew_[first]) {
            if (c == kLargeCount) continue;
            renumbers = renumbers && (!previous || c > *previous);
            previous = c;
        }
        if (renumbers) takeKeptRenumbered(first);
    }
    // A source that gives no chunk gives no posting either.
    for (std::size_t s = 0; s < sources_.size(); ++s) {
        if (keepsPostings(s) && contributes(s)) {
            throw std::logic_error(
                "postings kept in binary form are only taken whole or alone, in their order");
        }
    }
    // A term's slot in the result: a term the postings kept in a binary form hold keeps its own,
    // and the others get theirs after the last, in the order they come.
    const auto slotAdding = [&](std::string_view term) {
        if (index.keptPostings_) {
            if (const auto kept = index.keptPostings_->slotOf(term)) return *kept;
        }
        auto found = index.termSlots_.find(term);
        if (found == index.termSlots_.end()) {
            const std::size_t slot = index.keptTermCount() + index.postings_.size();
            found =
                index.termSlots_.emplace(std::string(term), static_cast<std::uint32_t>(slot)).first;
            index.postings_.emplace_back();
        }
        return found->second;
    };
    const auto addPosting = [&](std::uint32_t slot, const Posting& posting) {
        if (slot < index.keptTermCount()) {
            index.addedToKept_.emplace_back(slot, posting);
        } else {
            index.postings_[slot - index.keptTermCount()].push_back(posting);
        }
    };
    // The sources' postings in the new numbering, term by term in slot order so that the result
    // does not depend on hashing; each list is let go once moved.
    for (std::size_t s = 0; s < sources_.size(); ++s) {
        LumoRAGSearchIndex& from = sources_[s];
        // Taken whole or giving no chunk, as checked above.
        if (keepsPostings(s)) {
            from = LumoRAGSearchIndex();
            continue;
        }
        const std::vector<std::uint32_t>& toNew = toNew_[s];
        const std::vector<std::string_view> terms = from.termsBySlot();
        std::vector<Posting> list;
        for (std::size_t t = 0; t < terms.size(); ++t) {
            if (from.packedPostings_) {
                from.packedPostings_->unpack(t, list);
            } else {
                list = std::move(from.postings_[t]);
            }
            std::optional<std::uint32_t> newSlot;
            for (const auto& posting : list) {
                const std::uint32_t chunk = toNew[posting.chunk];
                if (chunk == kLargeCount) continue;
                if (!newSlot) newSlot = slotAdding(terms[t]);
                addPosting(*newSlot, {chunk, posting.count});
                if (posting.count == kLargeCount) {
                    index.largeCounts_[(std::uint64_t{*newSlot} << 32) | chunk] =
                        from.largeCounts_.at((std::uint64_t{t} << 32) | posting.chunk);
                }
            }
        }
        from = LumoRAGSearchIndex();
    }
    const auto byChunk = [](const Posting& a, const Posting& b) { return a.chunk < b.chunk; };
    for (auto& list : index.postings_) {
        if (!std::is_sorted(list.begin(), list.end(), byChunk)) {
            std::sort(list.begin(), list.end(), byChunk);
        }
    }
    std::ranges::sort(index.addedToKept_, [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : byChunk(a.second, b.second);
    });
    // Only the kept lists that postings are added to are decoded, and checked as a whole load
    // checks them: the others are written back as they are. Throws DecodeError.
    index.addedToKeptLast_.clear();
    for (std::size_t a = 0; a < index.addedToKept_.size(); ++a) {
        const std::uint32_t slot = index.addedToKept_[a].first;
        if (a > 0 && index.addedToKept_[a - 1].first == slot) continue;
        const LumoRAGKeptLists& kept = *index.keptPostings_;
        kept.sums.require(kept.lists[slot]);
        index.addedToKeptLast_.push_back(forEachPosting(
            kept.lists[slot], kept.counts[slot], kept.chunkCount, [&](const Posting& posting) {
                if (posting.count == kLargeCount &&
                    !index.largeCounts_.contains((std::uint64_t{slot} << 32) | posting.chunk)) {
                    fail("missing large count");
                }
            }));
    }
    LumoRAGIndexAssembled result(std::move(index));
    builder_.reset();
    index_.reset();
    return result;
}
