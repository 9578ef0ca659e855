// The index written in its binary form, the cache `.rag-index` (docs/rag-index-format.md).
#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <utility>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBinaryReader.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBinaryWriter.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGChunkTable.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexFormat.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGKeptPagesPass.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPackedPostings.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPostingVarints.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

using namespace lumo_rag_format;
using lumo_rag_postings::appendPosting;
using lumo_rag_postings::forEachPosting;

void LumoRAGSearchIndex::writeBinary(const std::function<void(std::string_view)>& emit,
                                     std::size_t pieceSize) const {
    std::string piece;
    LumoRAGBinaryWriter writer(piece, &emit, pieceSize);
    writeBinary(writer);
    writer.finish();
}

void LumoRAGSearchIndex::writeBinary(LumoRAGBinaryWriter& writer) const {
    if (onlyTerms_) throw std::logic_error("only a whole index is written");
    BinarySections sections{};
    writer.raw(kBinaryMagic);
    writer.put(static_cast<std::uint64_t>(chunks_.size()));
    // A record at a time, not a field at a time: the table is most of what is written.
    std::array<char, LumoRAGChunkTable::kRowBytes> row{};
    for (const auto& chunk : chunks_) {
        LumoRAGChunkTable::writeRow(chunk, row.data());
        writer.raw(std::string_view(row.data(), row.size()));
    }
    writer.put(static_cast<std::uint32_t>(collectionIDs_.size()));
    for (const auto& id : collectionIDs_) writer.text(id);
    sections.documents = writer.position();
    writer.put(static_cast<std::uint32_t>(documentKeys_.size()));
    for (const auto& key : documentKeys_) writer.text(key);
    sections.fileNames = writer.position();
    writer.put(static_cast<std::uint32_t>(fileNames_.size()));
    std::uint64_t fileNamesEnd = 0;
    for (const auto& name : fileNames_) {
        fileNamesEnd += name.size();
        writer.put(fileNamesEnd);
    }
    for (const auto& name : fileNames_) writer.raw(name);
    // Terms in slot order, so large counts keep their keys.
    // Postings kept in a binary form keep their terms there: only the others are gathered.
    const std::size_t keptCount = keptTermCount();
    const std::vector<std::string_view> others = termsBySlot(keptCount);
    const std::size_t termTotal = keptCount + others.size();
    const auto termAt = [&](std::size_t t) {
        return t < keptCount ? keptPostings_->terms[t] : others[t - keptCount];
    };
    // Kept lists renumbered go without the terms none of whose chunks is left.
    const bool renumbersKept = !keptSlotsNow_.empty();
    if (renumbersKept && (!others.empty() || !addedToKept_.empty() || packedPostings_)) {
        throw std::logic_error("renumbered kept postings are the only ones");
    }
    const std::size_t keptNow =
        renumbersKept
            ? keptCount - static_cast<std::size_t>(std::ranges::count(keptSlotsNow_, kLargeCount))
            : keptCount;
    const auto slotNow = [&](std::size_t t) {
        return renumbersKept ? keptSlotsNow_[t] : static_cast<std::uint32_t>(t);
    };
    std::size_t nextAdded = 0;
    std::size_t nextAddedList = 0;
    sections.terms = writer.position();
    writer.put(static_cast<std::uint32_t>(keptNow + others.size()));
    std::vector<std::uint64_t> termPlaces(keptNow + others.size());
    std::vector<Posting> unpacked;
    std::string added;
    LumoRAGKeptPagesPass keptPages(keptPostings_ ? keptPostings_->file : nullptr);
    for (std::size_t t = 0; t < termTotal; ++t) {
        const std::uint32_t slot = slotNow(t);
        if (slot == kLargeCount) continue;
        termPlaces[slot] = writer.position();
        // The list goes on from the postings kept in a binary form, then from those in
        // postings_, then from packed ones; packed ones that start it are already in its form.
        const bool keeps = keptPostings_ && t < keptPostings_->lists.size();
        std::string_view kept = keeps ? keptPostings_->lists[t] : std::string_view();
        // Copied from the stored cache, the list's bytes are checked as they are read.
        if (keeps) keptPostings_->sums.require(kept);
        std::uint64_t count = keeps ? keptPostings_->counts[t] : 0;
        const bool addsToKept =
            keeps && nextAdded < addedToKept_.size() && addedToKept_[nextAdded].first == t;
        std::uint32_t lastChunk = addsToKept ? addedToKeptLast_.at(nextAddedList++) : 0;
        added.clear();
        if (keeps && renumbersKept) {
            // Decoded and encoded again as it is written, which the Assembler checked it for:
            // only this list is held apart.
            keptPages.reach(kept);
            count = 0;
            forEachPosting(kept, keptPostings_->counts[t], keptPostings_->chunkCount,
                           [&](const Posting& posting) {
                               const std::uint32_t chunk = keptChunksNow_[posting.chunk];
                               if (chunk == kLargeCount) return;
                               appendPosting(added, lastChunk, {chunk, posting.count});
                               ++count;
                           });
            keptPages.pass(kept);
            kept = {};
        }
        if (t >= keptCount && t - keptCount < postings_.size()) {
            const std::vector<Posting>& list = postings_[t - keptCount];
            for (const Posting& posting : list) appendPosting(added, lastChunk, posting);
            count += list.size();
        }
        for (; nextAdded < addedToKept_.size() && addedToKept_[nextAdded].first == t; ++nextAdded) {
            appendPosting(added, lastChunk, addedToKept_[nextAdded].second);
            ++count;
        }
        const std::uint32_t packed = packedPostings_ ? packedPostings_->size(t) : 0;
        std::string_view packedList;
        if (packed > 0 && count == 0) {
            packedList = packedPostings_->lists[t].bytes;
        } else if (packed > 0) {
            packedPostings_->unpack(t, unpacked);
            for (const Posting& posting : unpacked) appendPosting(added, lastChunk, posting);
        }
        count += packed;
        const std::uint64_t bytes = kept.size() + added.size() + packedList.size();
        if (count > UINT32_MAX || bytes > UINT32_MAX) {
            throw std::length_error("a term's postings outgrow the binary form");
        }
        writer.text(termAt(t));
        writer.put(static_cast<std::uint32_t>(count));
        writer.put(static_cast<std::uint32_t>(bytes));
        keptPages.reach(kept);
        writer.raw(kept);
        keptPages.pass(kept);
        writer.raw(added);
        writer.raw(packedList);
    }
    sections.large = writer.position();
    writer.put(static_cast<std::uint64_t>(largeCounts_.size()));
    std::vector<std::pair<std::uint64_t, std::int64_t>> large(largeCounts_.begin(),
                                                              largeCounts_.end());
    std::ranges::sort(large);
    for (const auto& [key, value] : large) {
        writer.put(key);
        writer.put(value);
    }
    sections.totals = writer.position();
    for (const Candidates& totals : collectionTotals()) {
        writer.put(static_cast<std::uint64_t>(totals.count));
        writer.put(totals.lengthSum);
    }
    sections.directory = writer.position();
    std::vector<std::uint64_t> samples;
    std::size_t listedCount = 0;
    // By the slot it was written from, which names it in the form only once renumbered.
    const auto list = [&](std::string_view term, std::uint32_t t) {
        const std::uint32_t slot = slotNow(t);
        if (slot == kLargeCount) return;
        if (listedCount++ % kSampleEvery == 0) {
            samples.push_back(writer.position() - sections.directory);
        }
        writer.text(term);
        writer.put(termPlaces[slot]);
        writer.put(slot);
    };
    // The terms kept in a binary form are in order already, in its directory: only the others
    // are sorted, and merged in. Sorted on the terms' leading bytes first, which spares most
    // comparisons a visit to them.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byTerm(others.size());
    for (std::size_t t = keptCount; t < termTotal; ++t) {
        byTerm[t - keptCount] = {lumo_text::termOrderPrefix(termAt(t)),
                                 static_cast<std::uint32_t>(t)};
    }
    std::ranges::sort(byTerm, [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : termAt(a.second) < termAt(b.second);
    });
    std::size_t next = 0;
    // The sorted terms before `bound`; all that are left without it.
    const auto listSortedBefore = [&](std::optional<std::string_view> bound) {
        for (; next < byTerm.size(); ++next) {
            const std::uint32_t t = byTerm[next].second;
            if (bound && !(termAt(t) < *bound)) return;
            list(termAt(t), t);
        }
    };
    if (keptPostings_) {
        // Read front to back, with the texts of its entries, which are the terms', checked when
        // it was read.
        LumoRAGBinaryReader stored(keptPostings_->directory, 0);
        for (std::size_t i = 0; i < keptCount; ++i) {
            const std::string_view term = stored.text();
            keptPages.reach(term);
            (void)stored.get<std::uint64_t>();
            const auto t = stored.get<std::uint32_t>();
            listSortedBefore(term);
            if (next < byTerm.size() && termAt(byTerm[next].second) == term) {
                throw std::logic_error("a term kept in binary form has a second slot");
            }
            list(term, t);
            keptPages.pass(term);
        }
    }
    listSortedBefore(std::nullopt);
    sections.samples = writer.position();
    for (const std::uint64_t sample : samples) writer.put(sample);
    writer.put(sections);
}
