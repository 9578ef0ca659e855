// What a load of the knowledge base works from: the chunks file mapped with its stamp and hash,
// and what the load of its index is for.
// Used by LumoRAGStore's loads and saves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGFileStamp.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGWriterRecord.hpp"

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

// What a load of the chunks' index is for, which tells what a parse of the file keeps when the
// cache cannot be used, and whether it makes the cache again. Each purpose has its own load in
// LumoRAGStore, which tells what it reads of the cache.
struct ChunkIndexLoad {
    enum class Purpose {
        // Every term's postings (loadWholeIndex).
        whole,
        // The postings of `terms` only (loadQueryIndex).
        query,
        // The postings of any term a search asks for later (loadQueryIndex for a view).
        view,
        // No postings: a count, and the save's reading of a file its run may leave unchanged
        // (loadChunksAlone).
        chunks,
        // No postings: a re-index's (loadStoredRows).
        reindex,
        // Every term's postings: an add's or a removal's (loadKeepingPostings).
        add,
    };
    Purpose purpose = Purpose::whole;
    std::vector<std::string> terms;

    // A load that wants postings pays for all of them where it must parse the JSON, and
    // leaves a cache for the next.
    bool remakesCache() const {
        return purpose == Purpose::whole || purpose == Purpose::query ||
               purpose == Purpose::view || purpose == Purpose::add;
    }
};

}  // namespace lumo_rag_store
