// What an index save relies on of the stored rows that the cache gave it, checked against the
// chunks file before the save writes anything. The save copies the records the rows point at into
// the new chunks file, keeps the rows in the new cache and drops the chunks of the collection it
// replaces, all by what the rows say; the cache is only derived data, so none of that is taken
// on its word. Used by LumoRAGStore's replace and removal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"

namespace lumo_rag_store {

// A save found the cache, or the record that vouched for the chunks file, at odds with the chunks
// file: it wrote nothing, and goes on from the chunks file alone.
struct SaveMisled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a save takes of a stored row, and so checks of it.
enum class RowUse : std::uint8_t {
    // Every field: its record is copied and its row kept, or its id told whether a stand-in of
    // the run stands for it.
    whole,
    // Its collection alone: it is left out for being of the collection the row names.
    collection,
};

// A stored row as the save reads it, with the names its slots give.
struct StoredRow {
    LumoRAGChunkRow chunk;
    std::string_view collectionID;
    std::string_view documentID;
    std::string_view fileName;
};

// Throws SaveMisled unless the rows `rowAt(0)` … `rowAt(rowCount - 1)` describe the records of
// `file`, read front to back (copied out, not through the mapping): the list's framing before,
// between and after their records, so that each is one element of the list and no element goes
// undescribed; every field of each row taken whole (its texts where its record holds them, its
// ids, file name, token count, norm and term count, as a load of the record makes them); the
// collection of the others. With `hash`, the file's content hash must be it too: the record vouched
// for the file without reading it.
void requireRowsDescribeRecords(const vexa_files::VexaMappedFile& file, std::size_t rowCount,
                                const std::function<StoredRow(std::size_t)>& rowAt,
                                const std::function<RowUse(std::size_t)>& useOf,
                                std::optional<std::uint64_t> hash);

// The same over rows read from an index or a stored table, whose chunks file it is.
template <class Rows>
void requireRowsDescribeRecords(const Rows& rows, const vexa_files::VexaMappedFile& file,
                                const std::function<RowUse(std::size_t)>& useOf,
                                std::optional<std::uint64_t> hash) {
    requireRowsDescribeRecords(
        file, rows.size(),
        [&](std::size_t c) {
            StoredRow row{rows.chunk(c), {}, rows.documentID(c), {}};
            row.collectionID = rows.collectionID(row.chunk.collection);
            row.fileName = rows.fileName(row.chunk.fileNameSlot);
            return row;
        },
        useOf, hash);
}

// What the plans of a save take of the stored rows (each row's collection, document and id),
// hashed in the rows' order. A plan made from one read of the rows stands on the rows of another
// read, which the save checks and copies from, only where the two give the same hash: a cache
// can mislead a read of its rows alone and fail a whole read, which then reads the chunks file.
template <class Rows>
std::uint64_t plannedFieldsHash(const Rows& rows) {
    lumo_rag_index_cache::ContentHasher hasher;
    // The ids' hashes by slot: the two reads may number their slots apart.
    std::vector<std::optional<std::uint64_t>> collections;
    std::vector<std::optional<std::uint64_t>> documents;
    const auto idOfSlot = [](std::vector<std::optional<std::uint64_t>>& ids, std::uint32_t slot,
                             const auto& id) {
        if (slot >= ids.size()) ids.resize(slot + 1);
        if (!ids[slot]) ids[slot] = lumo_rag_index_cache::contentHash(id());
        return *ids[slot];
    };
    std::string pending;
    const auto put = [&](const auto& value) {
        pending.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    put(std::uint64_t{rows.size()});
    for (std::size_t c = 0; c < rows.size(); ++c) {
        const LumoRAGChunkRow chunk = rows.chunk(c);
        put(idOfSlot(collections, chunk.collection,
                     [&] { return std::string_view(rows.collectionID(chunk.collection)); }));
        put(idOfSlot(documents, chunk.document, [&] { return rows.documentID(c); }));
        put(static_cast<std::uint64_t>(chunk.id.offset));
        put(static_cast<std::uint32_t>(chunk.id.length));
        put(static_cast<std::uint8_t>(chunk.id.escaped));
        if (pending.size() >= 1 << 16) {
            hasher.update(pending);
            pending.clear();
        }
    }
    hasher.update(pending);
    return hasher.digest();
}

}  // namespace lumo_rag_store
