/*
 * Answers searches from two mapped files, reading the binary cache for rows, terms and postings
 * and the JSON file for texts and records. The constructor cuts the cache into sections and checks
 * their sizes; findTerm then seeks a term through the samples and the directory, and postings and
 * largeCount build on the entry it returns. Callers number chunks by the view while the files
 * number them by the form, so reads go through formChunkOf, and postings are turned back through
 * viewChunk_. retainDocuments changes that numbering, so chunk numbers and postings obtained
 * before it must not be used after it.
 */
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGMappedIndex.hpp"

#include <stdexcept>
#include <utility>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBinaryReader.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGChunkText.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexFormat.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPostingVarints.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"

using lumo_rag_decode::fail;
using namespace lumo_rag_format;
using lumo_rag_postings::forEachPosting;
using lumo_rag_scoring::lengthOf;

LumoRAGMappedIndex::LumoRAGMappedIndex(std::shared_ptr<const vexa_files::VexaMappedFile> cache,
                                       std::string_view binary,
                                       std::shared_ptr<const vexa_files::VexaMappedFile> json,
                                       LumoRAGBlockSums sums)
    : cache_(std::move(cache)), json_(std::move(json)), binary_(binary), sums_(std::move(sums)) {
    if (!cache_ || !json_) throw std::invalid_argument("a mapped index maps both files");
    textSize_ = json_->bytes().size();
    table_ = LumoRAGChunkTable(binary, textSize_, sums_);
    totals_ = table_.totals();
    const BinarySections sections = sectionsOf(binary, &sums_);
    const std::uint64_t end = binary.size() - kBinarySectionsBytes;
    const auto section = [&](std::uint64_t from, std::uint64_t to) {
        return binary.substr(from, to - from);
    };
    LumoRAGBinaryReader terms(section(sections.terms, sections.large), 0, &sums_);
    termCount_ = terms.count(terms.get<std::uint32_t>(), 8);
    termsAt_ = sections.terms;
    largeAt_ = sections.large;
    large_ = section(sections.large, sections.totals);
    sums_.require(large_.substr(0, 8));
    // The section is an 8-byte count followed by 16-byte entries, so 3 entries make 56 bytes and
    // (56 - 8) / 16 gives 3 again. The size is tested first, which keeps valueAt from reading a
    // count out of a shorter section.
    if (large_.size() < 8 || (large_.size() - 8) % 16 != 0 ||
        valueAt<std::uint64_t>(large_, 0) != (large_.size() - 8) / 16) {
        fail("bad sections");
    }
    directory_ = section(sections.directory, sections.samples);
    samples_ = section(sections.samples, end);
    // One 8-byte sample stands for each run of kSampleEvery terms, rounded up for a short last
    // run: were kSampleEvery 4, 9 terms would need 3 samples.
    if (samples_.size() % 8 != 0 ||
        samples_.size() / 8 != (termCount_ + kSampleEvery - 1) / kSampleEvery) {
        fail("bad term samples");
    }
}

std::string LumoRAGMappedIndex::text(std::size_t chunk, TextField field) const {
    return lumo_rag_chunk_text::read(*json_, textRef(chunk, field), field);
}

void LumoRAGMappedIndex::visitTextPairs(std::span<const std::uint32_t> chunks,
                                        std::array<TextField, 2> fields,
                                        const TextPairVisitor& visit) const {
    lumo_rag_chunk_text::visitPairs(
        *json_, chunks, fields,
        [&](std::uint32_t chunk, TextField field) { return textRef(chunk, field); }, visit);
}

LumoRAGChunk LumoRAGMappedIndex::record(std::size_t chunk) const {
    const std::string text = this->text(chunk, TextField::record);
    LumoRAGChunk record;
    try {
        record = Json::parse(text).get<LumoRAGChunk>();
    } catch (const Json::exception&) {
        fail("bad record");
    }
    // The record the row names, not another one that happens to lie there.
    const auto canonical = [](const std::string& id) {
        // An id that is not a UUID is compared as it stands, while a UUID matches the table's
        // canonical form however the record spells it.
        return vexa_json::canonicalUUID(id).value_or(id);
    };
    if (canonical(record.collectionID) != collectionID(collectionOf(chunk)) ||
        canonical(record.documentID) != table_.documentID(formChunkOf(chunk))) {
        fail("bad record");
    }
    return record;
}

LumoRAGMappedIndex::Candidates LumoRAGMappedIndex::candidates(
    const std::vector<bool>& wanted) const {
    Candidates sum;
    for (std::size_t slot = 0; slot < totals_.size(); ++slot) {
        // An empty `wanted` takes in every collection, but a short one leaves out the slots past
        // its end: with three collections, {true, false} sums slot 0 alone.
        if (!wanted.empty() && (slot >= wanted.size() || !wanted[slot])) continue;
        sum.count += totals_[slot].count;
        sum.lengthSum += totals_[slot].lengthSum;
    }
    return sum;
}

std::optional<LumoRAGMappedIndex::TermEntry> LumoRAGMappedIndex::findTerm(
    std::string_view term) const {
    const auto directoryAt = [&](std::uint64_t offset) {
        if (offset > directory_.size()) fail("bad term samples");
        return LumoRAGBinaryReader(directory_.substr(offset), textSize_, &sums_);
    };
    const auto sampleAt = [&](std::size_t sample) {
        sums_.require(samples_.substr(sample * 8, 8));
        return valueAt<std::uint64_t>(samples_, sample * 8);
    };
    // The last sample not after the term, then the entries after it up to the next.
    const std::size_t sampleCount = samples_.size() / 8;
    std::size_t low = 0;
    std::size_t high = sampleCount;
    // Afterwards `low` is the number of samples whose term is not after the one sought, so the run
    // to walk starts at sample low - 1. Zero means the term sorts before the first sample, or that
    // there are none.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (directoryAt(sampleAt(middle)).text() <= term) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == 0) return std::nullopt;
    LumoRAGBinaryReader walk = directoryAt(sampleAt(low - 1));
    for (std::size_t i = 0; i < kSampleEvery && !walk.atEnd(); ++i) {
        const std::string_view listed = walk.text();
        // Both fields are read before the terms are compared, because the walk has to pass the
        // whole entry to reach the next one.
        const auto place = walk.get<std::uint64_t>();
        const auto slot = walk.get<std::uint32_t>();
        if (listed > term) break;
        if (listed != term) continue;
        // The place must fall within the terms section, and the reader below ends at largeAt_, so
        // a damaged entry cannot run on into the large counts.
        if (slot >= termCount_ || place < termsAt_ || place >= largeAt_) {
            fail("bad term directory");
        }
        LumoRAGBinaryReader entry(binary_.substr(place, largeAt_ - place), textSize_, &sums_);
        if (entry.text() != term) fail("bad term directory");
        const auto postingCount = entry.get<std::uint32_t>();
        const std::string_view list = entry.take(entry.get<std::uint32_t>());
        // A posting takes at least two bytes, one for its gap and one for its count, so a 5-byte
        // list holds 2 at most. This also bounds what postings() reserves on the strength of a
        // stored count.
        if (postingCount > list.size() / 2) fail("bad posting");
        return TermEntry{slot, postingCount, list};
    }
    return std::nullopt;
}

// The result points at the caller's `unpacked`, which is left untouched when null is returned. In
// a narrowed view, a term held only by dropped chunks gives an empty list rather than null.
const std::vector<LumoRAGMappedIndex::Posting>* LumoRAGMappedIndex::postings(
    std::string_view term, std::vector<Posting>& unpacked) const {
    const std::optional<TermEntry> entry = findTerm(term);
    if (!entry) return nullptr;
    unpacked.clear();
    unpacked.reserve(entry->postingCount);
    if (!retained_) {
        forEachPosting(entry->list, entry->postingCount, table_.size(),
                       [&](const Posting& posting) { unpacked.push_back(posting); });
        return &unpacked;
    }
    // The list names chunks of the form, so it is checked against the whole table before
    // viewChunk_ is indexed. Kept chunks are numbered in form order, so the postings stay in
    // increasing order.
    forEachPosting(entry->list, entry->postingCount, table_.size(), [&](const Posting& posting) {
        if (const std::uint32_t now = viewChunk_[posting.chunk]; now != kLargeCount) {
            unpacked.push_back({now, posting.count});
        }
    });
    return &unpacked;
}

std::int64_t LumoRAGMappedIndex::largeCount(const Posting& posting, std::string_view term) const {
    const std::optional<TermEntry> entry = findTerm(term);
    if (!entry) fail("missing large count");
    // Entries are sought by term slot in the high half and form chunk in the low half: slot 2 and
    // chunk 5 give 8589934597. The posting carries a view number, hence formChunkOf.
    const std::uint64_t key =
        (std::uint64_t{entry->slot} << 32) | static_cast<std::uint32_t>(formChunkOf(posting.chunk));
    const std::size_t count = (large_.size() - 8) / 16;
    const auto keyAt = [&](std::size_t at) {
        // The sum is required for all 16 bytes, so the count beside the key is covered too when it
        // is read after the search.
        sums_.require(large_.substr(8 + at * 16, 16));
        return valueAt<std::uint64_t>(large_, 8 + at * 16);
    };
    std::size_t from = 0;
    std::size_t to = count;
    while (from < to) {
        const std::size_t middle = from + (to - from) / 2;
        (keyAt(middle) < key ? from = middle + 1 : to = middle);
    }
    if (from == count || keyAt(from) != key) fail("missing large count");
    const auto value = valueAt<std::int64_t>(large_, 8 + from * 16 + 8);
    // A smaller count would have fitted in the posting itself; kLargeCount is the first that does
    // not, since it serves as the marker.
    if (value < kLargeCount) fail("bad large count");
    return value;
}

std::string LumoRAGMappedIndex::documentID(std::size_t chunk) const {
    return std::string(table_.documentID(formChunkOf(chunk)));
}

std::unordered_map<std::string, std::int64_t> LumoRAGMappedIndex::chunksPerDocument() const {
    if (!retained_) return table_.chunksPerDocument();
    std::vector<std::string_view> keys(table_.documentCount());
    for (std::uint32_t slot = 0; slot < keys.size(); ++slot) keys[slot] = table_.documentKey(slot);
    return lumoRAGChunksPerDocument(size(), keys,
                                    [&](std::size_t c) { return table_.document(formChunkOf(c)); });
}

LumoRAGMappedIndex::DocumentSlots LumoRAGMappedIndex::documentSlots() const {
    DocumentSlots slots;
    // The keys remain those of all the form's documents, even after some were dropped, so the
    // table's document slots still index them.
    slots.keys = table_.documentKeys();
    slots.ofChunk.resize(size());
    for (std::size_t c = 0; c < slots.ofChunk.size(); ++c) {
        slots.ofChunk[c] = table_.document(formChunkOf(c));
    }
    return slots;
}

// Everything is worked out in locals through the current view and moved in at the end, so a
// failure midway leaves the view as it was. A second call narrows further, and dropped chunks do
// not come back.
void LumoRAGMappedIndex::retainDocuments(const std::unordered_set<std::string>& documentKeys) {
    std::vector<bool> keptDocument(table_.documentCount());
    for (std::uint32_t slot = 0; slot < keptDocument.size(); ++slot) {
        keptDocument[slot] = documentKeys.contains(std::string(table_.documentKey(slot)));
    }
    std::vector<std::uint32_t> formChunk;
    formChunk.reserve(size());
    for (std::size_t c = 0; c < size(); ++c) {
        if (keptDocument[table_.document(formChunkOf(c))]) {
            formChunk.push_back(static_cast<std::uint32_t>(formChunkOf(c)));
        }
    }
    if (formChunk.size() == size()) return;
    // The totals of what is left, as a search sums them.
    std::vector<Candidates> totals(table_.collectionIDs().size());
    // Keeping chunks 1 and 3 of a form of 4 makes formChunk {1, 3} and viewChunk {kLargeCount, 0,
    // kLargeCount, 1}.
    std::vector<std::uint32_t> viewChunk(table_.size(), kLargeCount);
    for (std::uint32_t now = 0; now < formChunk.size(); ++now) {
        const std::uint32_t slot = table_.collection(formChunk[now]);
        const std::uint64_t length = lengthOf(table_.tokenCount(formChunk[now]));
        // No chunk may be longer than its collection's current total, and the new sum must not
        // wrap, since either would skew the totals that candidates() hands out.
        if (length > totals_[slot].lengthSum ||
            __builtin_add_overflow(totals[slot].lengthSum, length, &totals[slot].lengthSum)) {
            fail("bad token count");
        }
        ++totals[slot].count;
        viewChunk[formChunk[now]] = now;
    }
    retained_ = true;
    totals_ = std::move(totals);
    formChunk_ = std::move(formChunk);
    viewChunk_ = std::move(viewChunk);
}

// This vouches only for reads already made, so it belongs after them and before their results are
// relied on.
void LumoRAGMappedIndex::requireFilesUnchanged() const {
    if (!json_->isUnchanged()) fail("the chunks file changed while it was read");
    if (!cache_->isUnchanged()) fail("the search-index cache changed while it was read");
}
