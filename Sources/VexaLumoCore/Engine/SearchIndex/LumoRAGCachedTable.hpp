// The stored chunks as a re-index reads them: the chunk table left where it lies in the cache's
// bytes, checked whole as a whole load checks it, with only the collection ids and document keys
// read out, and no postings. An unchanged re-index of a large knowledge base so copies none of
// the table. Once some of its documents are left out, it is taken out into an index of its own
// (decoded()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBlockSums.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGChunkTable.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"

class LumoRAGSearchIndex;

class LumoRAGCachedTable {
public:
    using Chunk = LumoRAGChunkRow;
    using TextRef = LumoRAGTextRef;

    // `binary`: the index bytes (docs/rag-index-format.md), kept by `binaryOwner`, describing
    // `json`; with `binaryFile`, the mapping that holds them, which requireFilesUnchanged() then
    // checks too. Throws DecodeError for anything out of place; `json` is taken only then.
    // With `sums` of the binary form's blocks, each block is checked before it is read.
    LumoRAGCachedTable(std::string_view binary, std::shared_ptr<const void> binaryOwner,
                       vexa_files::VexaMappedFile&& json,
                       const vexa_files::VexaMappedFile* binaryFile = nullptr,
                       LumoRAGBlockSums sums = {});

    std::size_t size() const { return table_.size(); }
    // A copy of the chunk's row, checked.
    Chunk chunk(std::size_t index) const { return table_.chunk(index); }
    std::uint32_t collectionOf(std::size_t index) const { return table_.collection(index); }
    std::optional<std::uint32_t> collectionSlot(std::string_view id) const {
        return table_.collectionSlot(id);
    }
    const std::string& collectionID(std::uint32_t slot) const {
        return table_.collectionIDs().at(slot);
    }
    // The document id of a chunk (canonical upper-case form).
    std::string_view documentID(std::size_t index) const { return table_.documentID(index); }
    std::string_view fileName(std::uint32_t slot) const { return table_.fileName(slot); }
    // The text, copied out of the chunks file rather than read through its mapping; decoded.
    std::string text(const TextRef& ref) const;
    // The chunk's record as rag-chunks.json holds it.
    std::string_view recordJSON(std::size_t index) const;
    std::string_view sourceText() const { return text_->bytes(); }
    // As LumoRAGSearchIndex::chunkIDs gives them.
    std::vector<std::string> chunkIDs(std::uint32_t collection) const;
    // Counted from the table's document slots, without copying it out.
    std::unordered_map<std::string, std::int64_t> chunksPerDocument() const {
        return table_.chunksPerDocument();
    }
    // Whether every one of its documents is among `documentKeys`.
    bool holdsOnly(const std::unordered_set<std::string>& documentKeys) const;
    // Throws DecodeError unless the chunks file and the cache were read as they were mapped.
    void requireFilesUnchanged() const;
    // The pages read of both files given back; they are read again when needed.
    void releasePages() const;
    // Its chunks taken out of the table into an index without postings, as a load of the cache
    // for no terms gives them.
    LumoRAGSearchIndex decoded() &&;

private:
    std::shared_ptr<const void> owner_;
    // The owner's mapping that holds the table, when known.
    const vexa_files::VexaMappedFile* file_ = nullptr;
    std::shared_ptr<const vexa_files::VexaMappedFile> text_;
    LumoRAGChunkTable table_;
};
