// Building an index from chunk records, and what every form answers: a chunk's
// fields and texts, its collection and document, the postings of a term.
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <utility>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGChunkTable.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGChunkText.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexBuilder.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPackedPostings.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"

using lumo_rag_build::TermCount;
using lumo_rag_decode::fail;
using lumo_rag_scoring::lengthOf;

LumoRAGSearchIndex LumoRAGSearchIndex::fromChunks(std::span<const LumoRAGChunk> chunks,
                                                  const KeptTerms& kept) {
    LumoRAGSearchIndex index;
    // It grows to its whole size here, where every chunk is held too: once, not by doubling.
    std::size_t textSize = 0;
    for (const auto& record : chunks) {
        textSize += record.id.size() + record.filePath.size() + record.fileName.size() +
                    record.lineOrPage.size() + record.content.size();
    }
    index.ownText_.reserve(textSize);
    index.chunks_.reserve(chunks.size());
    LumoRAGIndexBuilder builder(index, kept.limit());
    // Shared by all rounds: assign() replaces the last chunk's terms but can reuse their storage.
    std::vector<TermCount> terms;
    for (const LumoRAGChunk& record : chunks) {
        Chunk chunk;
        chunk.id = builder.own(record.id);
        chunk.filePath = builder.own(record.filePath);
        chunk.fileName = builder.own(record.fileName);
        chunk.lineOrPage = builder.own(record.lineOrPage);
        chunk.content = builder.own(record.content);
        chunk.tokenCount = record.tokenCount;
        terms.assign(record.termFrequencies.begin(), record.termFrequencies.end());
        builder.add(chunk, record.collectionID, record.documentID, record.fileName, terms);
    }
    return index;
}

// The field's numeric value picks the entry, so this array must list the references in the order
// of the TextField values; 5, for example, picks the record. A new field needs its place in both.
// `index` is not checked and must be below size().
LumoRAGSearchIndex::TextRef LumoRAGSearchIndex::textRef(std::size_t index, TextField field) const {
    const Chunk& chunk = chunks_[index];
    const std::array<const TextRef*, 6> refs{&chunk.id,         &chunk.filePath, &chunk.fileName,
                                             &chunk.lineOrPage, &chunk.content,  &chunk.record};
    return *refs[static_cast<std::size_t>(field)];
}

// at() throws std::out_of_range for a slot that names no file.
std::string_view LumoRAGSearchIndex::fileName(std::uint32_t slot) const {
    return fileNames_.at(slot);
}

// Counts the chunks afresh, one entry for each collection slot. lengthOf() takes a token count
// below 1 as 1, so two chunks with 0 and 10 tokens give a count of 2 and a length sum of 11.
std::vector<LumoRAGSearchIndex::Candidates> LumoRAGSearchIndex::collectionTotals() const {
    std::vector<Candidates> totals(collectionIDs_.size());
    for (const Chunk& chunk : chunks_) {
        ++totals[chunk.collection].count;
        totals[chunk.collection].lengthSum += lengthOf(chunk.tokenCount);
    }
    return totals;
}

// Adds up the stored totals without visiting the chunks, so collectionTotals_ must be renewed
// whenever chunks_ changes.
LumoRAGSearchIndex::Candidates LumoRAGSearchIndex::candidates(
    const std::vector<bool>& wanted) const {
    const auto isWanted = [&](std::size_t slot) {
        // An empty `wanted` means every collection, and a slot past its end is not wanted. With
        // three collections, {false, true} takes slot 1 alone.
        return wanted.empty() || (slot < wanted.size() && wanted[slot]);
    };
    Candidates sum;
    for (std::size_t slot = 0; slot < collectionTotals_.size(); ++slot) {
        if (!isWanted(slot)) continue;
        sum.count += collectionTotals_[slot].count;
        sum.lengthSum += collectionTotals_[slot].lengthSum;
    }
    return sum;
}

std::string LumoRAGSearchIndex::text(const TextRef& ref) const {
    // The reference counts from the start of textStore(). Only texts with escapes need decoding;
    // the others are copied as they lie.
    const std::string_view raw = textStore().substr(ref.offset, ref.length);
    if (!ref.escaped) return std::string(raw);
    return lumo_rag_chunk_text::decoded(raw, true);
}

std::string LumoRAGSearchIndex::text(std::size_t index, TextField field) const {
    const TextRef ref = textRef(index, field);
    // A text the index owns needs no check of its place, since no other program can change it.
    if (!mappedText_) return text(ref);
    // Read where the load found it in the mapping, which lets it be read whatever another
    // program did to the file since.
    lumo_rag_chunk_text::requireInPlace(textStore(), 0, ref, field);
    return lumo_rag_chunk_text::decoded(textStore().substr(ref.offset, ref.length), ref.escaped);
}

// Parses the chunk's whole JSON again rather than putting it together from the index's fields.
// JSON syntax and conversion errors both end in fail(), so a caller does not have to handle the
// JSON library's exceptions.
LumoRAGChunk LumoRAGSearchIndex::record(std::size_t index) const {
    try {
        return Json::parse(text(index, TextField::record)).get<LumoRAGChunk>();
    } catch (const Json::exception&) {
        fail("bad record");
    }
}

void LumoRAGSearchIndex::requireFilesUnchanged() const {
    if (mappedText_ && !mappedText_->isUnchanged()) {
        fail("the chunks file changed while it was read");
    }
    // Either file may be absent: an index with neither a mapped text nor a kept cache file passes
    // without a check.
    const vexa_files::VexaMappedFile* cache = keptPostings_ ? keptPostings_->file : nullptr;
    if (cache && !cache->isUnchanged()) fail("the search-index cache changed while it was read");
}

void LumoRAGSearchIndex::visitTextPairs(std::span<const std::uint32_t> chunks,
                                        std::array<TextField, 2> fields,
                                        const TextPairVisitor& visit) const {
    // Two buffers, because the first text must stay readable while the second is decoded. The next
    // round reuses both, so a visitor must copy what it wants to keep.
    std::string firstRoom, secondRoom;
    const std::string_view store = textStore();
    const auto read = [&](std::size_t chunk, TextField field, std::string& room) {
        const TextRef ref = textRef(chunk, field);
        if (mappedText_) lumo_rag_chunk_text::requireInPlace(store, 0, ref, field);
        return lumo_rag_chunk_text::decodedView(store.substr(ref.offset, ref.length), ref.escaped,
                                                room);
    };
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const std::string_view first = read(chunks[i], fields[0], firstRoom);
        // The visitor gets the position in `chunks`, not the chunk's number: for chunks {7, 3} it
        // is called with 0 and then 1.
        visit(i, first, read(chunks[i], fields[1], secondRoom));
    }
}

std::vector<std::string> LumoRAGSearchIndex::chunkIDs(std::uint32_t collection) const {
    const auto wanted = [&](std::size_t c) { return collectionOf(c) == collection; };
    const auto idOf = [&](std::size_t c) { return textRef(c, TextField::id); };
    if (!mappedText_) {
        // The result is indexed by chunk number, with an empty string for chunks of other
        // collections. If only chunk 1 of three belongs to it, the result is empty, id, empty.
        std::vector<std::string> ids(size());
        for (std::size_t c = 0; c < ids.size(); ++c) {
            if (wanted(c)) ids[c] = text(idOf(c));
        }
        return ids;
    }
    return lumo_rag_chunk_text::idsOf(*mappedText_, size(), wanted, idOf,
                                      [&](const TextRef& ref) { return text(ref); });
}

std::optional<std::uint32_t> LumoRAGSearchIndex::collectionSlot(std::string_view id) const {
    // A slot is the position in collectionIDs_, found by exact comparison, so `id` must be spelled
    // as it is stored there.
    const auto found = std::find(collectionIDs_.begin(), collectionIDs_.end(), id);
    if (found == collectionIDs_.end()) return std::nullopt;
    return static_cast<std::uint32_t>(found - collectionIDs_.begin());
}

std::string_view LumoRAGSearchIndex::documentID(std::size_t index) const {
    // Takes what follows the key's first newline: a key of C, newline, D gives D. The view points
    // into documentKeys_ and lasts no longer than that string.
    const std::string_view key = documentKeys_[documentOf(index)];
    return key.substr(key.find('\n') + 1);
}

std::size_t LumoRAGSearchIndex::termCount() const {
    // The packed terms are not added to the others; the larger count wins. With 5 kept terms, 2
    // posting lists and 4 packed terms the answer is 7.
    return std::max(keptTermCount() + postings_.size(),
                    packedPostings_ ? packedPostings_->termEnds.size() : 0);
}

std::vector<std::string_view> LumoRAGSearchIndex::termsBySlot(std::size_t from) const {
    // Entry 0 stands for slot `from`. The min keeps the unsigned subtraction from wrapping: of 7
    // terms, `from` 5 leaves 2 entries and `from` 9 leaves none.
    std::vector<std::string_view> terms(termCount() - std::min(from, termCount()));
    if (keptPostings_) {
        for (std::size_t t = from; t < keptPostings_->terms.size(); ++t) {
            terms[t - from] = keptPostings_->terms[t];
        }
    } else if (packedPostings_) {
        const std::size_t kept = std::min(termCount(), packedPostings_->termEnds.size());
        for (std::size_t t = from; t < kept; ++t) {
            terms[t - from] = packedPostings_->term(static_cast<std::uint32_t>(t));
        }
    }
    // termSlots_ is a map without slot order, so each term is put at its own slot, and those
    // before `from` are passed over.
    for (const auto& [term, termSlot] : termSlots_) {
        if (termSlot >= from) terms[termSlot - from] = term;
    }
    return terms;
}

bool LumoRAGSearchIndex::coversTerm(std::string_view term) const {
    // Without onlyTerms_ the index answers for any term.
    return !onlyTerms_ || onlyTerms_->contains(term);
}

const std::vector<LumoRAGSearchIndex::Posting>* LumoRAGSearchIndex::postings(
    std::string_view term) const {
    // Tells two cases apart: a term the index was not loaded for throws, as an answer of no
    // postings could be wrong, while a covered term that no chunk holds gives nullptr.
    if (!coversTerm(term)) throw std::logic_error("the index holds no postings for this term");
    const auto found = termSlots_.find(term);
    return found == termSlots_.end() ? nullptr : &postings_[found->second];
}

std::int64_t LumoRAGSearchIndex::largeCount(const Posting& posting, std::string_view term) const {
    // The key has the term's slot in its upper 32 bits and the chunk in its lower 32, so slot 2
    // and chunk 5 give 2 * 2^32 + 5. The term must be in termSlots_, since the lookup is not
    // checked; at() throws if no large count was kept for the posting.
    return largeCounts_.at((std::uint64_t{termSlots_.find(term)->second} << 32) | posting.chunk);
}

std::unordered_map<std::string, std::int64_t> LumoRAGSearchIndex::chunksPerDocument() const {
    const std::vector<std::string_view> keys(documentKeys_.begin(), documentKeys_.end());
    return lumoRAGChunksPerDocument(size(), keys, [&](std::size_t c) { return documentOf(c); });
}

LumoRAGSearchIndex::DocumentSlots LumoRAGSearchIndex::documentSlots() const {
    DocumentSlots slots;
    slots.keys = documentKeys_;
    slots.ofChunk.resize(size());
    for (std::size_t c = 0; c < slots.ofChunk.size(); ++c) {
        const std::uint32_t document = documentOf(c);
        // Checked here so that a caller can use each entry of `ofChunk` as an index into `keys`.
        if (document >= slots.keys.size()) fail("bad slot");
        slots.ofChunk[c] = document;
    }
    return slots;
}

// Drops the chunks of other documents and closes the gaps in the numbering, then carries the new
// numbers into the postings and large counts. Document and collection slots stay as they are, even
// those left without chunks.
void LumoRAGSearchIndex::retainDocuments(const std::unordered_set<std::string>& documentKeys) {
    std::vector<bool> keptDocument(documentKeys_.size());
    for (std::size_t i = 0; i < documentKeys_.size(); ++i) {
        keptDocument[i] = documentKeys.contains(documentKeys_[i]);
    }
    constexpr auto kDropped = std::numeric_limits<std::uint32_t>::max();
    // Maps old chunk numbers to new ones and must be filled before chunks_ shrinks. If chunk 1 of
    // three is dropped, it holds 0, kDropped, 1.
    std::vector<std::uint32_t> renumbered(chunks_.size(), kDropped);
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        if (keptDocument[chunks_[i].document]) renumbered[i] = next++;
    }
    if (next == chunks_.size()) return;
    std::erase_if(chunks_, [&](const Chunk& chunk) { return !keptDocument[chunk.document]; });
    // Has to follow the erase, as it counts the chunks that are left.
    collectionTotals_ = collectionTotals();
    // Postings are dropped while they still carry old numbers, then renumbered. The new numbers
    // rise with the old, so each list keeps its order. A list that becomes empty stays in place,
    // because termSlots_ refers to lists by position.
    for (auto& list : postings_) {
        std::erase_if(list, [&](const Posting& p) { return renumbered[p.chunk] == kDropped; });
        for (auto& posting : list) posting.chunk = renumbered[posting.chunk];
    }
    std::unordered_map<std::uint64_t, std::int64_t> large;
    for (const auto& [key, value] : largeCounts_) {
        const auto chunk = renumbered[key & 0xFFFFFFFFU];
        // Keeps the term slot in the upper half and swaps only the chunk in the lower: slot 2 with
        // chunk 2 becomes slot 2 with chunk 1 in the case above. A new map is built because the
        // keys themselves change.
        if (chunk != kDropped) large.emplace((key & ~std::uint64_t{0xFFFFFFFFU}) | chunk, value);
    }
    largeCounts_ = std::move(large);
}
