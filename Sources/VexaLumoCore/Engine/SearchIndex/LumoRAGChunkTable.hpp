// The chunk table of the search index's binary form where it lies, with the sections its rows
// name: the one place that knows a row's layout, and the one reader of a row and of a document
// key. The mapped view, the re-index's table and the whole read all read rows through it; the
// writer writes them through it. docs/rag-index-format.md §2.2 to §2.6 and §5.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBlockSums.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"

class LumoRAGBinaryReader;

// Every field is checked where it is read against what the form holds around it: slots among
// the collections, document keys and file names; a document key's collection the row's own;
// texts inside the chunks file and, but for the record, inside the row's record; a finite norm
// of at least 0 and a length within the lengths' sum. Anything out of place throws
// LumoRAGDecodeError. A field a read does not use is not read. Copies share the
// document keys once they are read.
class LumoRAGChunkTable {
public:
    using Chunk = LumoRAGChunkRow;
    using TextRef = LumoRAGTextRef;
    using TextField = LumoRAGTextField;
    using Candidates = LumoRAGCandidates;

    // A row: its six texts in TextField order (offset u64, length u32, escaped u8), then its
    // token count, norm, term count, collection, document and file name slots.
    static constexpr std::size_t kTextBytes = 8 + 4 + 1;
    static constexpr std::size_t kTokenCountAt = 6 * kTextBytes;
    static constexpr std::size_t kNormAt = kTokenCountAt + 8;
    static constexpr std::size_t kTermCountAt = kNormAt + 8;
    static constexpr std::size_t kCollectionAt = kTermCountAt + 4;
    static constexpr std::size_t kDocumentAt = kCollectionAt + 4;
    static constexpr std::size_t kFileNameAt = kDocumentAt + 4;
    static constexpr std::size_t kRowBytes = kFileNameAt + 4;
    // The table follows the form's magic and its chunk count.
    static constexpr std::size_t kRowsAt = 16;

    // `chunk`'s row as the form holds it, into kRowBytes bytes.
    static void writeRow(const Chunk& chunk, char* into);

    LumoRAGChunkTable() = default;
    // The table of `binary`, the index bytes, describing a chunks file of `textSize` bytes. What
    // is read whole is checked now: the trailer's places in order, the chunk count and the
    // table's bytes, the collection ids (each once, ending where the document keys begin), the
    // counts of the document keys and the file names, and the collection totals (each length
    // sum at least its count, the counts adding up to the chunks).
    // With `sums` of `binary`'s blocks, every block is checked before it is read.
    LumoRAGChunkTable(std::string_view binary, std::size_t textSize, LumoRAGBlockSums sums = {});

    std::size_t size() const { return chunkCount_; }
    std::size_t textSize() const { return textSize_; }

    // The fields of row `row`, each checked; once every row was read whole (forEachChunk), only
    // the row's place is.
    std::uint32_t collection(std::size_t row) const { return collectionOf(row, false); }
    // Its key's collection is the row's too.
    std::uint32_t document(std::size_t row) const {
        if (verified()) [[likely]]
            return field<std::uint32_t>(row, kDocumentAt, true);
        const auto slot = field<std::uint32_t>(row, kDocumentAt);
        if (slot >= documentCount_) [[unlikely]]
            refuse("bad slot");
        // A key of another collection would take the chunk from its document: that document
        // would count one chunk short and drop out of every search.
        if (keys().collections[slot] != collectionOf(row, true)) [[unlikely]]
            refuse("bad document key");
        return slot;
    }
    std::uint32_t fileNameSlot(std::size_t row) const {
        if (verified()) [[likely]]
            return field<std::uint32_t>(row, kFileNameAt, true);
        const auto slot = field<std::uint32_t>(row, kFileNameAt);
        if (slot >= fileNameCount_) [[unlikely]]
            refuse("bad file name slot");
        return slot;
    }
    std::int64_t tokenCount(std::size_t row) const {
        if (verified()) [[likely]]
            return field<std::int64_t>(row, kTokenCountAt, true);
        const auto tokens = field<std::int64_t>(row, kTokenCountAt);
        // Its length is in the lengths' sum.
        if (static_cast<std::uint64_t>(tokens < 1 ? 1 : tokens) > lengthSumOfAll_) [[unlikely]]
            refuse("bad token count");
        return tokens;
    }
    double normSquares(std::size_t row) const {
        if (verified()) [[likely]]
            return field<double>(row, kNormAt, true);
        const auto norm = field<double>(row, kNormAt);
        if (!(norm >= 0) || norm == std::numeric_limits<double>::infinity()) [[unlikely]]
            refuse("bad norm");
        return norm;
    }
    std::uint32_t termCount(std::size_t row) const {
        return field<std::uint32_t>(row, kTermCountAt);
    }
    TextRef text(std::size_t row, TextField field) const { return textOf(row, field, false); }
    // Every field of the row, checked.
    Chunk chunk(std::size_t row) const;

    const std::vector<std::string>& collectionIDs() const { return collectionIDs_; }
    std::optional<std::uint32_t> collectionSlot(std::string_view id) const;
    // The form's totals per collection slot, checked as far as they can be alone.
    const std::vector<Candidates>& totals() const { return totals_; }
    std::uint64_t lengthSumOfAll() const { return lengthSumOfAll_; }

    std::size_t documentCount() const { return documentCount_; }
    // "collection id\ndocument id".
    std::string_view documentKey(std::uint32_t slot) const;
    // The document id of a row (canonical upper-case form).
    std::string_view documentID(std::size_t row) const;
    // Rows per document key.
    std::unordered_map<std::string, std::int64_t> chunksPerDocument() const;
    std::vector<std::string> documentKeys() const;

    std::string_view fileName(std::uint32_t slot) const;
    // Every name, after checking that the ends never decrease and end with the section.
    std::vector<std::string> fileNames() const;

    // Every row in turn, each checked as chunk() checks it, and the records one after another as
    // the file holds them: `visit(c, chunk)` for each. The totals they add up to must then be the
    // form's ("bad collection totals").
    template <class Visit>
    void forEachChunk(const Visit& visit) const {
        std::vector<Candidates> totals(collectionIDs_.size());
        std::size_t recordsEnd = 0;
        for (std::size_t c = 0; c < chunkCount_; ++c) {
            const Chunk row = chunk(c);
            requireAfter(row.record, recordsEnd);
            count(totals, row);
            visit(c, row);
        }
        requireTotals(totals);
        // Every row's fields and blocks were checked: later reads of a field need not be.
        keys_->rowsVerified.store(true, std::memory_order_relaxed);
    }

private:
    using Reader = LumoRAGBinaryReader;
    // The document keys as read once: where each is in the section and its collection's slot.
    struct Keys {
        std::vector<std::string_view> keys;
        std::vector<std::uint32_t> collections;
    };
    // Every row was read whole and found sound.
    bool verified() const { return keys_->rowsVerified.load(std::memory_order_relaxed); }
    const Keys& keys() const {
        if (keys_->read.load(std::memory_order_acquire) && keys_->refusal.empty()) [[likely]]
            return keys_->keys;
        return readKeys();
    }
    const Keys& readKeys() const;
    Keys readKeysNow() const;
    std::uint32_t collectionOf(std::size_t row, bool rowChecked) const {
        if (verified()) [[likely]]
            return field<std::uint32_t>(row, kCollectionAt, true);
        const auto slot = field<std::uint32_t>(row, kCollectionAt, rowChecked);
        if (slot >= collectionIDs_.size()) [[unlikely]]
            refuse("bad slot");
        return slot;
    }
    // `rowChecked`: the row's blocks were checked whole already.
    template <class T>
    T field(std::size_t row, std::size_t at, bool rowChecked = false) const {
        if (row >= chunkCount_) [[unlikely]]
            refuse("bad slot");
        const char* bytes = rows_.data() + row * kRowBytes + at;
        if (!rowChecked) sums_.require(std::string_view(bytes, sizeof(T)));
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // The file names section's bytes [at, at + length), checked.
    std::string_view fileNameBytes(std::size_t at, std::size_t length) const;
    TextRef textAt(std::size_t row, std::size_t at, bool rowChecked) const;
    TextRef textOf(std::size_t row, TextField field, bool rowChecked) const;
    // A record that begins after the one before it ended, at `recordsEnd`, which it moves on.
    static void requireAfter(const TextRef& record, std::size_t& recordsEnd);
    static void count(std::vector<Candidates>& totals, const Chunk& chunk);
    void requireTotals(const std::vector<Candidates>& totals) const;
    [[noreturn, gnu::cold, gnu::noinline]] static void refuse(const char* what);

    std::size_t chunkCount_ = 0;
    std::size_t textSize_ = 0;
    LumoRAGBlockSums sums_;

    std::string_view rows_;
    std::vector<std::string> collectionIDs_;
    std::string_view documentKeys_;  // the section, its count first
    std::size_t documentCount_ = 0;
    std::string_view fileNames_;  // the section, its count first
    std::uint32_t fileNameCount_ = 0;
    std::vector<Candidates> totals_;
    std::uint64_t lengthSumOfAll_ = 0;
    // The keys, read on first use by whichever thread comes first, and whether every row's
    // blocks were checked; shared by copies.
    struct KeysOnce {
        std::once_flag once;
        std::atomic<bool> read{false};
        Keys keys;
        // Why they could not be read, when they could not.
        std::string refusal;
        std::atomic<bool> rowsVerified{false};
    };
    std::shared_ptr<KeysOnce> keys_ = std::make_shared<KeysOnce>();
};

// Rows per document key of a table of `size` rows whose row `c` is of document `documentOf(c)`
// among `keys`: every count of chunks per document is taken this one way.
template <class DocumentOf>
std::unordered_map<std::string, std::int64_t> lumoRAGChunksPerDocument(
    std::size_t size, const std::vector<std::string_view>& keys, const DocumentOf& documentOf) {
    std::vector<std::int64_t> counts(keys.size(), 0);
    for (std::size_t c = 0; c < size; ++c) ++counts[documentOf(c)];
    std::unordered_map<std::string, std::int64_t> byKey;
    byKey.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) byKey.emplace(keys[i], counts[i]);
    return byKey;
}
