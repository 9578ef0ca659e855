/*
 * Reads and checks the chunk rows of an index's binary form in place, keeping views into the given
 * bytes, which must therefore outlive the table and its copies. The constructor settles the
 * section bounds, counts, collection ids and totals that later checks lean on. Rows are then read
 * field by field or whole, and a full pass adds them up against the stored totals and sets a
 * shared flag that lets later field reads skip most checks. Document keys are parsed on first use,
 * and file names are looked up by slot or read together.
 */
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGChunkTable.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBinaryReader.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexFormat.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"

namespace {

namespace format = lumo_rag_format;
using lumo_rag_scoring::lengthOf;

// The test against this is `>=`, so the largest accepted count is 4294967294 and every row number
// fits in 32 bits.
constexpr std::uint64_t kMostChunks = UINT32_MAX;

}  // namespace

void LumoRAGChunkTable::refuse(const char* what) { lumo_rag_decode::fail(what); }

// Fields go out back to back without padding: six texts of 13 bytes end at 78, and the numbers
// after them bring the row to 110 bytes, which is kRowBytes. The order here must stay that of
// RowBytes and of the k...At offsets.
void LumoRAGChunkTable::writeRow(const Chunk& chunk, char* into) {
    std::size_t at = 0;
    // The argument's type decides how many bytes are written, so a changed field type in the row
    // would shift everything after it. memcpy is needed as most fields lie unaligned, such as the
    // token count at 78.
    const auto place = [&](auto value) {
        std::memcpy(into + at, &value, sizeof value);
        at += sizeof value;
    };
    for (const TextRef* ref : {&chunk.id, &chunk.filePath, &chunk.fileName, &chunk.lineOrPage,
                               &chunk.content, &chunk.record}) {
        place(static_cast<std::uint64_t>(ref->offset));
        place(ref->length);
        place(static_cast<std::uint8_t>(ref->escaped ? 1 : 0));
    }
    place(chunk.tokenCount);
    place(chunk.normSquares);
    place(chunk.termCount);
    place(chunk.collection);
    place(chunk.document);
    place(chunk.fileNameSlot);
}

LumoRAGChunkTable::LumoRAGChunkTable(std::string_view binary, std::size_t textSize,
                                     LumoRAGBlockSums sums)
    : textSize_(textSize), sums_(std::move(sums)) {
    const format::BinarySections sections = format::sectionsOf(binary, &sums_);
    const auto section = [&](std::uint64_t from, std::uint64_t to) {
        return binary.substr(from, to - from);
    };
    // The table itself is passed over here: each row is checked when it is read.
    Reader front(binary.substr(format::kBinaryMagic.size()), textSize, &sums_);
    chunkCount_ = front.count(front.get<std::uint64_t>(), kRowBytes);
    if (chunkCount_ >= kMostChunks) refuse("too many chunks");
    rows_ = front.takeUnchecked(chunkCount_ * kRowBytes);
    collectionIDs_.resize(front.count(front.get<std::uint32_t>(), 4));
    for (auto& id : collectionIDs_) id = front.text();
    // What the reader has consumed must end exactly where the document keys begin, so no stray
    // bytes lie between the two sections and neither runs into the other.
    if (binary.size() - front.left() != sections.documents) refuse("bad sections");
    // A search filtered to an id must find every chunk that has it.
    std::unordered_set<std::string_view> ids;
    for (const std::string& id : collectionIDs_) {
        if (!ids.insert(id).second) refuse("repeated collection id");
    }
    documentKeys_ = section(sections.documents, sections.fileNames);
    // Only the count is taken here; the keys themselves wait for readKeys(). Rows can be held to
    // this count without parsing any key.
    Reader keys(documentKeys_, 0, &sums_);
    documentCount_ = keys.count(keys.get<std::uint32_t>(), 4);
    fileNames_ = section(sections.fileNames, sections.terms);
    const std::string_view nameCount = fileNameBytes(0, 4);
    std::memcpy(&fileNameCount_, nameCount.data(), sizeof fileNameCount_);
    // The subtraction cannot wrap, as fileNameBytes(0, 4) has just refused a section shorter than
    // 4 bytes. Dividing avoids an overflowing product: a section of 30 bytes leaves 26, room for
    // at most 3 ends of 8 bytes.
    if (fileNameCount_ > (fileNames_.size() - 4) / 8) refuse("bad file names");

    // What every search sums: each chunk in one collection, each length at least 1, the whole
    // within 64 bits. Each row's own length is held to them as it is read.
    const std::string_view totals = section(sections.totals, sections.directory);
    if (totals.size() != collectionIDs_.size() * format::kBinaryTotalsBytes) {
        refuse("bad collection totals");
    }
    sums_.require(totals);
    totals_.resize(collectionIDs_.size());
    std::uint64_t chunks = 0;
    for (std::size_t slot = 0; slot < totals_.size(); ++slot) {
        Candidates& each = totals_[slot];
        each.count = format::valueAt<std::uint64_t>(totals, slot * format::kBinaryTotalsBytes);
        each.lengthSum =
            format::valueAt<std::uint64_t>(totals, slot * format::kBinaryTotalsBytes + 8);
        if (each.lengthSum < each.count || __builtin_add_overflow(chunks, each.count, &chunks) ||
            __builtin_add_overflow(lengthSumOfAll_, each.lengthSum, &lengthSumOfAll_)) {
            refuse("bad collection totals");
        }
    }
    // This holds the totals only to the chunk count. Whether they match the rows is found out by
    // requireTotals() after a full pass.
    if (chunks != chunkCount_) refuse("bad collection totals");
}

LumoRAGChunkTable::TextRef LumoRAGChunkTable::textAt(std::size_t row, std::size_t at,
                                                     bool rowChecked) const {
    const auto offset = field<std::uint64_t>(row, at, rowChecked);
    const auto length = field<std::uint32_t>(row, at + 8, rowChecked);
    const auto escaped = field<std::uint8_t>(row, at + 12, rowChecked);
    // The offset is tested first so that `textSize_ - offset` cannot wrap. With a file of 100
    // bytes and an offset of 90, a length of 10 passes and 11 is refused.
    if (offset > textSize_ || length > textSize_ - offset || escaped > 1) [[unlikely]]
        refuse("bad text");
    return {static_cast<std::size_t>(offset), length, escaped == 1};
}

LumoRAGChunkTable::TextRef LumoRAGChunkTable::textOf(std::size_t row, TextField field,
                                                     bool rowChecked) const {
    constexpr std::size_t kRecordAt = static_cast<std::size_t>(TextField::record) * kTextBytes;
    const std::size_t at = static_cast<std::size_t>(field) * kTextBytes;
    // Once all rows are verified, the block sums are skipped and the containment test below is
    // too, since chunk() has already made it for this row.
    const TextRef ref = textAt(row, at, rowChecked || verified());
    if (verified()) return ref;
    if (field == TextField::record) {
        if (ref.escaped) [[unlikely]]
            refuse("bad record");
        return ref;
    }
    // Between the quotes of a string inside the row's own record. A form made of records
    // rather than of a chunks file has no record to hold them.
    const TextRef record = textAt(row, kRecordAt, rowChecked);
    // Two bytes at each end are left for the record's brace and the string's quote. A record at
    // 100 of length 50 ends at 150, so a text must begin at 102 or later and end by 148.
    if (record.length > 0 && (ref.offset < record.offset + 2 ||
                              ref.offset + ref.length + 2 > record.offset + record.length))
        [[unlikely]]
        refuse("bad text");
    return ref;
}

namespace {

// A row as the form lays it out, to be copied out of it whole.
struct [[gnu::packed]] RowBytes {
    // Packed, so a text takes 13 bytes; natural alignment would pad it to 16 and move every later
    // field.
    struct [[gnu::packed]] Text {
        std::uint64_t offset;
        std::uint32_t length;
        std::uint8_t escaped;
    };
    Text texts[6];
    std::int64_t tokenCount;
    double normSquares;
    std::uint32_t termCount, collection, document, fileNameSlot;
};
// This catches a change of size only. Two fields of equal width swapped would still pass, so the
// order has to be kept in step with writeRow() by hand.
static_assert(sizeof(RowBytes) == LumoRAGChunkTable::kRowBytes);

}  // namespace

LumoRAGChunkTable::Chunk LumoRAGChunkTable::chunk(std::size_t row) const {
    if (row >= chunkCount_) refuse("bad slot");
    // Its blocks checked once for all its fields, which are then read from one copy of it: a
    // whole read reads every row so.
    const std::string_view bytes = rows_.substr(row * kRowBytes, kRowBytes);
    sums_.require(bytes);
    RowBytes read;
    std::memcpy(&read, bytes.data(), sizeof read);
    // Each test of every text folded into one, so that a sound row takes no branch for them.
    bool sound = true;
    // The tests are joined with `&`, so all are evaluated. For an offset past the file `textSize_
    // - raw.offset` wraps, which does no harm because the first test has already made `sound`
    // false.
    const auto text = [&](const RowBytes::Text& raw) {
        sound &=
            (raw.offset <= textSize_) & (raw.length <= textSize_ - raw.offset) & (raw.escaped <= 1);
        return TextRef{static_cast<std::size_t>(raw.offset), raw.length, raw.escaped == 1};
    };
    Chunk chunk;
    chunk.id = text(read.texts[0]);
    chunk.filePath = text(read.texts[1]);
    chunk.fileName = text(read.texts[2]);
    chunk.lineOrPage = text(read.texts[3]);
    chunk.content = text(read.texts[4]);
    chunk.record = text(read.texts[5]);
    const RowBytes::Text& record = read.texts[5];
    sound &= record.escaped == 0;
    // Between the quotes of a string inside the record, but in a form made of records.
    if (record.length > 0) {
        const std::uint64_t from = record.offset + 2;
        const std::uint64_t to = record.offset + record.length;
        // The sums here may wrap for a huge offset, but such an offset has already failed the test
        // against the file's size, and `sound` never turns true again.
        for (int t = 0; t < 5; ++t) {
            const RowBytes::Text& inside = read.texts[t];
            sound &= (inside.offset >= from) & (inside.offset + inside.length + 2 <= to);
        }
    }
    if (!sound) refuse("bad text");
    chunk.tokenCount = read.tokenCount;
    if (lengthOf(chunk.tokenCount) > lengthSumOfAll_) refuse("bad token count");
    chunk.normSquares = read.normSquares;
    // Written as a negated `>=` so that NaN, which fails every comparison, is refused along with
    // negative values.
    if (!(chunk.normSquares >= 0) || chunk.normSquares == std::numeric_limits<double>::infinity()) {
        refuse("bad norm");
    }
    chunk.termCount = read.termCount;
    chunk.collection = read.collection;
    chunk.document = read.document;
    chunk.fileNameSlot = read.fileNameSlot;
    if (chunk.collection >= collectionIDs_.size() || chunk.document >= documentCount_) {
        refuse("bad slot");
    }
    // The slot test above must come first, as it keeps this index inside the keys. The first row
    // read this way also triggers the parsing of the document keys.
    if (keys().collections[chunk.document] != chunk.collection) refuse("bad document key");
    if (chunk.fileNameSlot >= fileNameCount_) refuse("bad file name slot");
    return chunk;
}

// Records may touch but not overlap: one at 10 of length 20 moves the end to 30, so the next may
// begin at 30 but not at 29. An empty record leaves the end where it was.
void LumoRAGChunkTable::requireAfter(const TextRef& record, std::size_t& recordsEnd) {
    if (record.length == 0) return;
    // Chunk i is the i-th record of the file: none begins before the last one ended.
    if (record.offset < recordsEnd) refuse("bad record");
    recordsEnd = record.offset + record.length;
}

// Indexes without a check of its own, so the chunk must come from chunk(), which has bounded its
// collection slot.
void LumoRAGChunkTable::count(std::vector<Candidates>& totals, const Chunk& chunk) {
    ++totals[chunk.collection].count;
    totals[chunk.collection].lengthSum += lengthOf(chunk.tokenCount);
}

void LumoRAGChunkTable::requireTotals(const std::vector<Candidates>& totals) const {
    for (std::size_t slot = 0; slot < totals.size(); ++slot) {
        if (totals[slot].count != totals_[slot].count ||
            totals[slot].lengthSum != totals_[slot].lengthSum) {
            refuse("bad collection totals");
        }
    }
}

// The constructor refuses repeated ids, so the first match is the only one.
std::optional<std::uint32_t> LumoRAGChunkTable::collectionSlot(std::string_view id) const {
    const auto found = std::ranges::find(collectionIDs_, id);
    if (found == collectionIDs_.end()) return std::nullopt;
    return static_cast<std::uint32_t>(found - collectionIDs_.begin());
}

const LumoRAGChunkTable::Keys& LumoRAGChunkTable::readKeys() const {
    KeysOnce& state = *keys_;
    // Nothing is thrown out of the once: a refusal is kept, and given to every reader.
    std::call_once(state.once, [&] {
        // Only a decode error is kept. Another exception, such as std::bad_alloc, leaves the once
        // flag unset, and the next caller tries again.
        try {
            state.keys = readKeysNow();
        } catch (const LumoRAGDecodeError& error) {
            state.refusal = error.what();
        }
        // Pairs with the acquire load in keys(), so a thread that sees true also sees the finished
        // keys or refusal. It is set after a refusal too; keys() then finds the refusal and comes
        // back here to throw it.
        state.read.store(true, std::memory_order_release);
    });
    if (!state.refusal.empty()) throw LumoRAGDecodeError(state.refusal);
    return state.keys;
}

// The keys are kept as views into the section, each beside the slot of its collection, so that a
// row's collection can be compared by number instead of by string.
LumoRAGChunkTable::Keys LumoRAGChunkTable::readKeysNow() const {
    std::unordered_map<std::string_view, std::uint32_t> slots;
    for (std::uint32_t slot = 0; slot < collectionIDs_.size(); ++slot) {
        slots.emplace(collectionIDs_[slot], slot);
    }
    Reader in(documentKeys_, 0, &sums_);
    Keys keys;
    keys.keys.resize(in.count(in.get<std::uint32_t>(), 4));
    keys.collections.resize(keys.keys.size());
    for (std::size_t k = 0; k < keys.keys.size(); ++k) {
        const std::string_view key = in.text();
        const std::size_t newline = key.find('\n');
        // The first newline ends the collection id: "A\nB" belongs to collection A and
        // documentID() gives B. Refusing a key without one lets documentID() search for it without
        // testing the result.
        if (newline == std::string_view::npos) refuse("bad document key");
        // Keys are made of the ids of the chunks' own collections.
        const auto found = slots.find(key.substr(0, newline));
        if (found == slots.end()) refuse("bad document key");
        keys.keys[k] = key;
        keys.collections[k] = found->second;
    }
    if (!in.atEnd()) refuse("bad sections");
    return keys;
}

std::string_view LumoRAGChunkTable::documentKey(std::uint32_t slot) const {
    const Keys& read = keys();
    if (slot >= read.keys.size()) refuse("bad slot");
    return read.keys[slot];
}

std::string_view LumoRAGChunkTable::documentID(std::size_t row) const {
    const std::string_view key = keys().keys[document(row)];
    return key.substr(key.find('\n') + 1);
}

// A key that no row names is still listed, with a count of 0.
std::unordered_map<std::string, std::int64_t> LumoRAGChunkTable::chunksPerDocument() const {
    return lumoRAGChunksPerDocument(chunkCount_, keys().keys,
                                    [&](std::size_t c) { return document(c); });
}

std::vector<std::string> LumoRAGChunkTable::documentKeys() const {
    const Keys& read = keys();
    return {read.keys.begin(), read.keys.end()};
}

std::string_view LumoRAGChunkTable::fileNameBytes(std::size_t at, std::size_t length) const {
    if (at > fileNames_.size() || length > fileNames_.size() - at) refuse("bad file names");
    const std::string_view bytes = fileNames_.substr(at, length);
    sums_.require(bytes);
    return bytes;
}

std::string_view LumoRAGChunkTable::fileName(std::uint32_t slot) const {
    // One name read by its slot without the others: its end and the one before it.
    if (slot >= fileNameCount_) refuse("bad file name slot");
    // The names' bytes follow the 4-byte count and the 8-byte ends. With 3 names they begin at 28;
    // if the ends are 5, 9 and 12, slot 1 is bytes 5 to 9 of them, at 33 to 37 in the section.
    const std::size_t bytesAt = 4 + std::size_t{fileNameCount_} * 8;
    const auto endAt = [&](std::uint32_t name) {
        std::uint64_t end;
        std::memcpy(&end, fileNameBytes(4 + std::size_t{name} * 8, 8).data(), sizeof end);
        return end;
    };
    const std::uint64_t from = slot == 0 ? 0 : endAt(slot - 1);
    const std::uint64_t to = endAt(slot);
    // The constructor's bound on the name count keeps `bytesAt` within the section, so this
    // subtraction cannot wrap. Only the two ends in use are compared; the order of all of them is
    // checked in fileNames().
    if (from > to || to > fileNames_.size() - bytesAt) refuse("bad file names");
    return fileNameBytes(bytesAt + from, to - from);
}

std::vector<std::string> LumoRAGChunkTable::fileNames() const {
    Reader names(fileNames_, 0, &sums_);
    std::vector<std::uint64_t> ends(names.count(names.get<std::uint32_t>(), 8));
    names.copy(ends.data(), ends.size() * 8);
    // The last end bounds the others only when they are in order.
    if (!std::ranges::is_sorted(ends)) refuse("bad file names");
    const std::string_view bytes = names.take(ends.empty() ? 0 : ends.back());
    // The last end must reach the section's end exactly, so bytes that belong to no name are
    // refused.
    if (!names.atEnd()) refuse("bad sections");
    std::vector<std::string> all(ends.size());
    std::uint64_t from = 0;
    // The step makes the end of the name just copied the start of the next and moves `n` on in one
    // go. Two equal ends give an empty name.
    for (std::size_t n = 0; n < ends.size(); from = ends[n++]) {
        all[n] = bytes.substr(from, ends[n] - from);
    }
    return all;
}
