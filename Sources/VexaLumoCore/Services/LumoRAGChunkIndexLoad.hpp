// What a load of the knowledge base works from: the chunks file mapped with its stamp and hash,
// and what the load of its index is for, which tells how much of the cache it reads and keeps.
// Used by LumoRAGStore's loads and saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Services/LumoRAGContentHash.hpp"
#include "VexaLumoCore/Services/LumoRAGFileStamp.hpp"
#include "VexaLumoCore/Services/LumoRAGWriterRecord.hpp"

namespace lumo_rag_store {

// The chunks file as a load mapped it.
struct MappedChunksFile {
    vexa_files::VexaMappedFile contents;
    lumo_rag_index_cache::FileStamp stamp;
    std::uint64_t jsonHash = 0;
    // The hash of all but the file's last few bytes, and those bytes. The hash is absent
    // when the file was not read (the record vouched for its content hash).
    std::optional<lumo_rag_index_cache::ContentHasher> hashBeforeEnd;
    std::string end;
    // The record that vouched for the file, which may vouch for its cache too.
    std::optional<lumo_rag_index_cache::WriterRecord> record;
};

// What a load of the chunks' index is for: how much of the cache it reads and keeps, and
// whether it makes the cache again when the cache cannot be used.
struct ChunkIndexLoad {
    enum class Purpose {
        // Every term's postings, decoded.
        whole,
        // The postings of `terms` only, the chunk table left in the cache (loadQueryIndex).
        query,
        // No postings, the chunk table decoded: a count, and the save's reading of a file
        // its run may leave unchanged.
        chunks,
        // No postings, the chunk table left in the cache and checked there: a re-index's.
        reindex,
        // An add's or a removal's: the postings left in the cache's bytes, as
        // LumoRAGSearchIndex::fromBinaryKeepingPostings takes them, the table with room
        // for `chunksToFollow` more chunks.
        add,
    };
    Purpose purpose = Purpose::whole;
    std::vector<std::string> terms;
    std::size_t chunksToFollow = 0;

    // A load that wants postings pays for all of them where it must parse the JSON, and
    // leaves a cache for the next.
    bool remakesCache() const {
        return purpose == Purpose::whole || purpose == Purpose::query || purpose == Purpose::add;
    }
};

}  // namespace lumo_rag_store
