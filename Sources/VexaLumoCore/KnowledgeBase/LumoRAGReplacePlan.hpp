// The plans of a save that puts one collection's run in its place: what it reads of the stored
// chunks, where each stand-in's record is among them, the order the records are saved in and how
// the new chunks file is made of them. Worked out before anything is written; used by
// LumoRAGStore's replace and removal.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGStoredRows.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGFileStamp.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGPendingChunks.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_rag_store {

using Entry = LumoRAGPendingChunks::Entry;

// Whether `chunks` were read as the records the chunks file holds, which a save copies as they
// are: not when the records decoder read a file the fast loader does not take.
bool readAsRecords(const LumoRAGStoredRows& chunks);
bool readAsRecords(const LumoRAGSearchIndex& chunks);

// What a replace reads of the stored chunks.
struct ReplaceReading {
    // The run made no new chunk: the files may stay as they are, which the stored chunks tell
    // without their postings.
    bool mayStayUnchanged = false;
    // Besides, the chunks file still holds the bytes the run read before it began: the chunks
    // it read are taken rather than read again.
    bool sameAsRead = false;
    // The file is read again, and no chunk of the run stands for a stored one: the stored
    // chunks mostly stay whole, at the start (a folder added after the others), and their
    // postings are kept as the cache holds them, to be copied to the new cache, not decoded.
    bool onlyAdds = false;
};

// `fileHash` is the chunks file's content hash, absent when there is none.
ReplaceReading planReading(const LumoRAGPendingChunks& pending,
                           const std::optional<std::uint64_t>& fileHash);

// The stored chunks file up to the end of its last record: the hash of those bytes when known,
// and the file's stamp.
struct StoredStart {
    std::optional<lumo_rag_index_cache::ContentHasher> hash;
    lumo_rag_index_cache::FileStamp stamp;

    std::size_t length() const { return stamp.size - LumoRAGStore::kListEnd.size(); }
};

// Where the record each stand-in of the run stands for is among the stored chunks read under
// the lock (or `decoded` from them, when they were not read as records), and the documents of
// which one is gone: those are left out of the saved collection, to be indexed again later.
class StandInPlaces {
public:
    StandInPlaces(const LumoRAGPendingChunks& pending, bool sameAsRead,
                  const LumoRAGStoredRows& stored, const std::vector<LumoRAGChunk>& decoded,
                  const std::string& collectionID);

    // The stand-in's record's number among the stored chunks; absent when it is gone.
    std::optional<std::size_t> storedAt(const Entry& entry) const {
        if (sameAsRead_) return entry.storedNumber;
        const auto found = storedByID_.find(pending_.standInID(entry));
        if (found == storedByID_.end()) return std::nullopt;
        return found->second;
    }
    // Whether the chunk is saved: none of its document's records is gone.
    bool kept(const Entry& entry) const {
        return incomplete_.empty() || !incomplete_.contains(pending_.documentID(entry));
    }
    // The ids of the documents left out.
    const std::unordered_set<std::string>& incomplete() const { return incomplete_; }

private:
    const LumoRAGPendingChunks& pending_;
    const bool sameAsRead_;
    std::unordered_map<std::string, std::size_t> storedByID_;
    std::unordered_set<std::string> incomplete_;
};

// A record of the new chunks file: its source (0 the stored chunks, 1 the run's new records) and
// its number there.
struct Copy {
    std::size_t source;
    std::size_t at;
};

// The records in the order they are saved: the stored ones of the other `collections` where they
// are, then the run's chunks that are kept; or, when those are exactly the collection's stored
// chunks in their order, every record where it is.
std::vector<Copy> saveOrder(const LumoRAGStoredRows& stored,
                            const std::vector<LumoRAGCollection>& collections,
                            const std::string& collectionID, const LumoRAGPendingChunks& pending,
                            const StandInPlaces& places);

// How the new chunks file is made from its records.
struct ChunksLayout {
    // The stored records, all in their order: a re-index that changed no chunk leaves the
    // chunks file, and so its cache, as they are.
    bool unchanged = false;
    // Every stored record first, in its order: the stored file's bytes up to the end of the last
    // one start the new file as they are, copied by the kernel, and so does their hash. Kept in
    // the cache's form, the stored postings are only taken whole, at the start.
    bool keepsStoredWhole = false;
    // Only new records, all in the order they were kept: the file they were kept in becomes the
    // chunks file, with no copy.
    bool onlyNewInOrder = false;
};

// `storedHasText`: the stored chunks hold their file's text, which an unchanged file keeps.
ChunksLayout planLayout(std::span<const Copy> order, std::size_t storedCount, std::size_t newCount,
                        bool storedHasText);

}  // namespace lumo_rag_store
