// The index read back from its binary form (docs/rag-index-format.md): whole, for some terms or
// none, or for an add that keeps the stored postings in their bytes. Everything read is checked
// against the chunks file it describes; anything out of place is a DecodeError.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBinaryReader.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGChunkTable.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexFormat.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGKeptPostings.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPostingVarints.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

using lumo_rag_decode::fail;
using namespace lumo_rag_format;
using lumo_rag_postings::forEachPosting;

LumoRAGSearchIndex LumoRAGSearchIndex::fromBinary(std::string_view binary, std::string&& json,
                                                  const KeptTerms& kept,
                                                  const LumoRAGBlockSums& sums) {
    LumoRAGSearchIndex index;
    readBinary(index, binary, json.size(), kept.limit(), nullptr, nullptr, 0, sums);
    index.ownText_ = std::move(json);
    return index;
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromBinary(std::string_view binary,
                                                  vexa_files::VexaMappedFile&& json,
                                                  const KeptTerms& kept,
                                                  const LumoRAGBlockSums& sums) {
    LumoRAGSearchIndex index;
    readBinary(index, binary, json.bytes().size(), kept.limit(), nullptr, nullptr, 0, sums);
    index.mappedText_ = std::make_shared<const vexa_files::VexaMappedFile>(std::move(json));
    return index;
}

LumoRAGSearchIndex::WithKeptPostings LumoRAGSearchIndex::fromBinaryKeepingPostings(
    std::string_view binary, std::shared_ptr<const void> binaryOwner,
    vexa_files::VexaMappedFile&& json, const vexa_files::VexaMappedFile* binaryFile,
    std::size_t chunksToFollow, const LumoRAGBlockSums& sums) {
    WithKeptPostings read;
    LumoRAGSearchIndex& index = read.index;
    readBinary(index, binary, json.bytes().size(), std::nullopt, std::move(binaryOwner), binaryFile,
               chunksToFollow, sums);
    index.mappedText_ = std::make_shared<const vexa_files::VexaMappedFile>(std::move(json));
    read.postings.lists_ = std::move(index.keptPostings_);
    read.postings.readWith_ = index.mappedText_.get();
    // Asked for a term, it says it holds none rather than that there is none.
    index.onlyTerms_.emplace();
    return read;
}

std::optional<std::unordered_map<std::string, std::int64_t>>
LumoRAGSearchIndex::chunksPerDocumentOfBinary(std::string_view binary,
                                              const LumoRAGBlockSums& sums) {
    try {
        // Texts are not read here, so their offsets need no bound.
        return LumoRAGChunkTable(binary, std::numeric_limits<std::size_t>::max(), sums)
            .chunksPerDocument();
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

void LumoRAGSearchIndex::readBinary(LumoRAGSearchIndex& index, std::string_view binary,
                                    std::size_t textSize,
                                    const std::optional<std::vector<std::string>>& onlyTerms,
                                    std::shared_ptr<const void> postingsOwner,
                                    const vexa_files::VexaMappedFile* postingsFile,
                                    std::size_t chunksToFollow, const LumoRAGBlockSums& sums) {
    if (!binary.starts_with(kBinaryMagic)) fail("not an index");
    LumoRAGBinaryReader in(binary.substr(kBinaryMagic.size()), textSize, &sums);
    if (onlyTerms) index.onlyTerms_.emplace(onlyTerms->begin(), onlyTerms->end());
    // Postings left in a mapping are read once here, front to back, and the pages read are let
    // go a step at a time, the chunk table's and the names' too once copied out: a large cache
    // need not be in memory whole, nor beside the table copied from it. The terms are copied
    // out as well, back to back, for the directory's checks and the look-ups of an add, which
    // read them in no order of slots.
    const bool letsPagesGo = postingsOwner && postingsFile;
    const std::size_t binaryAt =
        postingsFile ? static_cast<std::size_t>(binary.data() - postingsFile->bytes().data()) : 0;
    std::size_t droppedTo = 0;
    const auto letGoBefore = [&](std::size_t place) {
        constexpr std::size_t kStep = 1 << 20;
        if (!letsPagesGo || place < droppedTo + kStep) return;
        postingsFile->dropPages(binaryAt + droppedTo, binaryAt + place);
        droppedTo = place;
    };

    // The chunk table and the names its rows give, each row checked as the view checks it and
    // the records in the file's order.
    const LumoRAGChunkTable table(binary, textSize, sums);
    const std::size_t chunkCount = table.size();
    // Moved, the table would be held twice for a moment, and its new place faulted in again.
    index.chunks_.reserve(chunkCount + std::min<std::size_t>(chunksToFollow, kLargeCount));
    index.chunks_.resize(chunkCount);
    table.forEachChunk([&](std::size_t c, const Chunk& chunk) {
        index.chunks_[c] = chunk;
        letGoBefore(LumoRAGChunkTable::kRowsAt + (c + 1) * LumoRAGChunkTable::kRowBytes);
    });
    index.collectionIDs_ = table.collectionIDs();
    index.documentKeys_ = table.documentKeys();
    index.fileNames_ = table.fileNames();
    index.collectionTotals_ = table.totals();

    // Terms keep their slots among the kept ones; large counts follow them. The sections before
    // them were each read to their end, so the terms begin where the trailer places them.
    const BinarySections sections = sectionsOf(binary, &sums);
    const std::uint64_t termsPlace = sections.terms;
    in.takeUnchecked(termsPlace - kBinaryMagic.size());
    const bool noTerms = index.onlyTerms_ && index.onlyTerms_->empty();
    // The terms, their large counts and their directory hold nothing an index without postings
    // keeps: passed over unread (on a large index, most of the form).
    if (noTerms && !postingsOwner) return;
    const std::size_t termCount = in.count(in.get<std::uint32_t>(), 8);
    std::vector<std::uint32_t> keptSlot(termCount, kLargeCount);
    std::shared_ptr<LumoRAGKeptLists> kept;
    if (postingsOwner) {
        kept = std::make_shared<LumoRAGKeptLists>();
        kept->owner = std::move(postingsOwner);
        kept->file = postingsFile;
        kept->sums = sums;
        kept->lists.reserve(termCount);
        kept->counts.reserve(termCount);
        kept->chunkCount = chunkCount;
        kept->terms.reserve(termCount);
        kept->sortedSlots.reserve(termCount);
    } else if (!index.onlyTerms_) {
        // All of them: the table is not rehashed as it fills.
        index.termSlots_.reserve(termCount);
    }
    if (!index.onlyTerms_ && !kept) index.postings_.reserve(termCount);
    letGoBefore(termsPlace);
    std::vector<std::size_t> keptTermEnds;
    if (kept) keptTermEnds.reserve(termCount);
    std::vector<std::uint64_t> termPlaces(termCount);
    for (std::size_t t = 0; t < termCount; ++t) {
        termPlaces[t] = binary.size() - in.left();
        const std::string_view term = in.text();
        const auto postingCount = in.get<std::uint32_t>();
        // Postings nobody searches are passed over unread: a query reads only its own terms'. A
        // list decoded here is checked here; a kept one when an Assembler reads it.
        const bool covered = !noTerms && index.coversTerm(term);
        const std::uint32_t listBytes = in.get<std::uint32_t>();
        const std::string_view list =
            kept || !covered ? in.takeUnchecked(listBytes) : in.take(listBytes);
        // Every posting takes two bytes at least.
        if (postingCount > list.size() / 2) fail("bad posting");
        if (!covered) continue;
        std::vector<Posting> postings;
        if (kept) {
            kept->lists.push_back(list);
            kept->counts.push_back(postingCount);
            kept->termBytes.append(term);
            keptTermEnds.push_back(kept->termBytes.size());
        } else {
            postings.reserve(postingCount);
            forEachPosting(list, postingCount, chunkCount,
                           [&](const Posting& posting) { postings.push_back(posting); });
        }
        if (kept) {
            // Told apart by the directory below, which lists each slot once in strictly
            // increasing order.
            keptSlot[t] = static_cast<std::uint32_t>(kept->lists.size() - 1);
            letGoBefore(binary.size() - in.left());
            continue;
        }
        keptSlot[t] = static_cast<std::uint32_t>(index.postings_.size());
        if (!index.termSlots_.emplace(std::string(term), keptSlot[t]).second) {
            fail("repeated term");
        }
        index.postings_.push_back(std::move(postings));
    }
    if (kept) {
        std::size_t start = 0;
        for (const std::size_t end : keptTermEnds) {
            kept->terms.push_back(std::string_view(kept->termBytes).substr(start, end - start));
            start = end;
        }
    }
    const std::uint64_t largePlace = binary.size() - in.left();
    const std::size_t largeCount = in.count(in.get<std::uint64_t>(), 16);
    std::uint64_t lastKey = 0;
    for (std::size_t i = 0; i < largeCount; ++i) {
        const auto key = in.get<std::uint64_t>();
        const auto value = in.get<std::int64_t>();
        // In key order, which a query's lookup relies on.
        if (i > 0 && key <= lastKey) fail("large counts out of order");
        lastKey = key;
        const std::uint64_t termSlot = key >> 32;
        const std::uint64_t chunk = key & 0xFFFFFFFFU;
        if (termSlot >= termCount || chunk >= chunkCount || value < kLargeCount) {
            fail("bad large count");
        }
        if (keptSlot[termSlot] == kLargeCount) continue;
        index.largeCounts_[(std::uint64_t{keptSlot[termSlot]} << 32) | chunk] = value;
    }
    // What a query reads in place of the whole, compared with the rows above.
    const std::uint64_t totalsPlace = binary.size() - in.left();
    in.skip(index.collectionIDs_.size() * kBinaryTotalsBytes);
    const std::uint64_t directoryPlace = binary.size() - in.left();
    std::vector<bool> listed(termCount, false);
    std::string_view lastTerm;
    std::vector<std::uint64_t> samples;
    for (std::size_t i = 0; i < termCount; ++i) {
        if (i % kSampleEvery == 0) samples.push_back(binary.size() - in.left() - directoryPlace);
        const std::string_view term = in.text();
        const auto place = in.get<std::uint64_t>();
        const auto termSlot = in.get<std::uint32_t>();
        if (termSlot >= termCount || listed[termSlot] || termPlaces[termSlot] != place) {
            fail("bad term directory");
        }
        // The slot's entry lies at `place`: a kept term is the one copied from there.
        if (kept ? kept->terms[termSlot] != term
                 : LumoRAGBinaryReader(binary.substr(place), textSize, &sums).text() != term) {
            fail("bad term directory");
        }
        listed[termSlot] = true;
        if (i > 0 && term <= lastTerm) fail("term directory out of order");
        lastTerm = term;
        if (kept) {
            kept->sortedSlots.push_back(termSlot);
            letGoBefore(binary.size() - in.left());
        }
    }
    const std::uint64_t samplesPlace = binary.size() - in.left();
    if (kept) kept->directory = binary.substr(directoryPlace, samplesPlace - directoryPlace);
    for (const std::uint64_t sample : samples) {
        if (in.get<std::uint64_t>() != sample) fail("bad term samples");
    }
    in.skip(kBinarySectionsBytes);
    if (sections.large != largePlace || sections.totals != totalsPlace ||
        sections.directory != directoryPlace || sections.samples != samplesPlace) {
        fail("bad sections");
    }
    if (!in.atEnd()) fail("bytes after the index");
    const auto checkLarge = [&](std::size_t t, const Posting& posting) {
        if (posting.count == kLargeCount &&
            !index.largeCounts_.contains((std::uint64_t{t} << 32) | posting.chunk)) {
            fail("missing large count");
        }
    };
    for (std::size_t t = 0; t < index.postings_.size(); ++t) {
        for (const auto& posting : index.postings_[t]) checkLarge(t, posting);
    }
    // Everything else was copied out, and the postings are read again only when written.
    if (kept && postingsFile) postingsFile->dropPages(0, postingsFile->bytes().size());
    index.keptPostings_ = std::move(kept);
}
