// The knowledge base in the data folder: the collections and chunks files, saved together so that
// an interruption never parts a collection from its chunks, with the search-index cache of the
// chunks and the record that vouches for both. Held by LumoPersistenceStore, which hands it out
// as rag(); the index run and retrieval read it.
//
// Threads. Loads may run on any thread, several at once: each maps the files anew, and they
// share only the collections memo (collectionsMemoLock_), the distrusted caches
// (distrustedLock_), the data folder's record of load problems (under its own lock) and the
// observer (an atomic shared pointer, so that work under way keeps the one it began with).
// Searches whose cache cannot be used read the chunks file anew one at a time (rereading_, under
// rereadLock_): the others wait on rereadDone_ for that read, then take the cache it wrote. Index
// saves take the data-folder lock as proof that no other save runs, in this process or another.
// What a load returns owns its mappings: it outlives later saves, which replace the files by
// renaming and so leave the mapped ones as they were. Another program's change to a mapped file
// in place is told by the reader's checks (LumoRAGMappedIndex), never read as the old file.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexAppender.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGStoredRows.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoDamagedIndexFileError.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGChunkIndexLoad.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGCollectionConflictError.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGPendingChunks.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGSharedViewRead.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStoreObserver.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"
#include "VexaLumoCore/Storage/LumoDataFolder.hpp"

class LumoDataFolderLock;
namespace lumo_rag_store {
class ChunksFileWriter;
}  // namespace lumo_rag_store

// The knowledge base: both retrieval files taken together.
struct LumoRAGIndex {
    std::vector<LumoRAGCollection> collections;
    std::vector<LumoRAGChunk> chunks;

    // The collection replaces the one with its id in place, or goes first; its chunks replace
    // all of its earlier ones at the end. Chunks of collections that are not listed are dropped.
    void replaceCollection(const LumoRAGCollection& collection,
                           const std::vector<LumoRAGChunk>& collectionChunks);

    bool operator==(const LumoRAGIndex&) const = default;
};

// Both retrieval files made consistent like LumoRAGIndex, with the chunks left as the records
// rag-chunks.json holds (no postings) instead of decoded: what an index run reads to reuse them.
struct LumoRAGStoredIndex {
    std::vector<LumoRAGCollection> collections;
    LumoRAGStoredRows chunks;
    // The content hash of the chunks file they were read from, when `chunks` still holds every
    // chunk of it, numbered as there.
    std::optional<std::uint64_t> wholeFileHash;
};

// What the run whose collection a save replaces took for granted about the stored collections,
// checked in the files as they are under the lock before anything is written; a save whose
// ground is gone throws LumoRAGCollectionConflictError.
enum class LumoRAGCollectionExpectation {
    // Nothing: the collection replaces the one with its id, or goes first.
    none,
    // A re-index: the collection with its id is still stored.
    stillStored,
    // A new collection: no stored collection holds one of its root paths.
    rootsUnheld,
};

class LumoRAGStore {
public:
    explicit LumoRAGStore(LumoDataFolder& folder);
    ~LumoRAGStore();

    // Told from now on of this store's index save steps and whole reads of the chunks file, on
    // the threads that do the work; none by default. Held shared, so that work under way when
    // it is replaced or cleared still has it.
    void setObserver(std::shared_ptr<LumoRAGStoreObserver> observer);

    // The data folder the files are in, whose lock index saves take.
    const std::filesystem::path& baseDirectory() const { return baseDirectory_; }

    // Loads never fail and saves throw, as LumoPersistenceStore says of its own.
    std::vector<LumoRAGCollection> loadRAGCollections();
    std::vector<LumoRAGChunk> loadRAGChunks();
    // Both retrieval files, made consistent with each other: every listed collection keeps
    // exactly the documents whose chunks are all present, and no other chunk is returned. The
    // collections of a save cut short after it replaced the chunks file are taken as it meant
    // them (as every load of the collections does).
    LumoRAGIndex loadRAGIndex();
    // An index save refuses with LumoDamagedIndexFileError, writing nothing, while either
    // retrieval file's latest load found it undecodable: what it held cannot be carried over,
    // and replacing either file would part the other collections from their chunks. It finishes
    // on disk a save cut short earlier, then leaves the old pair or the new one as loads read
    // them, wherever it is interrupted.
    // Saves both retrieval files so that an interruption at any point leaves what loadRAGIndex
    // turns into a consistent index. Takes the data-folder lock as proof that no other index save
    // runs meanwhile (taking it swept away what dead writers left).
    void saveRAGIndex(const LumoRAGIndex& index, const LumoDataFolderLock& heldLock);
    // The knowledge base as retrieval reads it, made consistent like loadRAGIndex, without
    // building chunk records, with every term's postings. Where the cache cannot be used, the
    // chunks file is parsed and the cache written again when the lock is free at once.
    LumoRAGSearchIndex loadRAGSearchIndex();
    // The same as a search of `terms` reads it: only their postings are read, and the cache's
    // chunk table is left mapped, read only for the hits; the cache is written again as above.
    LumoRAGQueryIndex loadRAGQueryIndex(const std::vector<std::string>& terms);
    // The same for a holder that keeps it and searches it for any terms (the app): no term's
    // postings are read now, and where the cache had to be made again, the view is read back
    // from the new cache rather than kept whole in memory.
    LumoRAGQueryIndex loadRAGQueryView();
    // The same for a holder of such a view whose reads let it down (its cache distrusted
    // first), shared between every holder of a view over the same files that asks while it is
    // read or later, while any of them still holds it: one read for a burst of searches that
    // meet the same damage (lumo_rag_store::SharedViewRead).
    std::shared_ptr<const LumoRAGQueryIndex> readViewAnew(const LumoRAGQueryIndex& failed);
    // With the collections a loadRAGCollections() just gave, which need not be read again.
    LumoRAGStoredIndex loadRAGStoredIndex(std::vector<LumoRAGCollection> collections);
    // Reads both retrieval files again and saves them with one collection replaced, as
    // LumoRAGIndex::replaceCollection and saveRAGIndex would, but copies the stored records of
    // every other chunk as they are. A stand-in among `chunks` stands for the stored record with
    // its id, copied too; when that record is gone from the file, its document is left out of
    // the saved collection, to be indexed again later.
    void replaceRAGCollection(
        const LumoRAGCollection& collection, LumoRAGPendingChunks&& chunks,
        const LumoDataFolderLock& heldLock,
        LumoRAGCollectionExpectation expectation = LumoRAGCollectionExpectation::none);
    // Reads both retrieval files again and saves them without the collection and its chunks, as
    // erasing it from loadRAGIndex() and saveRAGIndex would, but copies the stored records of
    // every other chunk as they are rather than decoding them.
    void removeRAGCollection(const std::string& id, const LumoDataFolderLock& heldLock);
    // A cache whose reads let a holder down (a view over it met damage, or its files changed
    // under it) is passed over by every later load of this store, so that they answer from
    // rag-chunks.json and make the cache again; it is removed at once when the lock is free.
    // On any thread.
    void distrustCache(const vexa_files::VexaMappedFile& cacheFile);
    void distrustCache(const lumo_rag_index_cache::FileStamp& cache);
    // The number of chunks a search can return (loadRAGSearchIndex().size()), not kept.
    std::size_t countRAGChunks();
    // loadRAGCollections().size() and countRAGChunks(), from the record the last save left
    // while both files are still as it left them, without reading either.
    struct RAGCounts {
        std::size_t collectionCount = 0;
        std::size_t chunkCount = 0;
    };
    RAGCounts countRAG();

    // How a chunks file written here ends: its list closes on a line of its own.
    static constexpr std::string_view kListEnd = "\n]\n";

private:
    // Tests write one retrieval file alone, which no save of the programs does:
    // Tests/Support/LumoRAGStoreTestAccess.hpp.
    friend struct LumoRAGStoreTestAccess;

    using MappedChunksFile = lumo_rag_store::MappedChunksFile;
    class ReplaceSave;

    // The chunks file mapped and hashed; absent (and noted) when it is missing or unreadable.
    std::optional<MappedChunksFile> mapChunksFile();
    using ChunkIndexLoad = lumo_rag_store::ChunkIndexLoad;
    // The loads of the chunks' index, each for one purpose, from the cache when it can be used
    // and parsed from the file otherwise. Every term's postings:
    LumoRAGSearchIndex loadWholeIndex();
    LumoRAGSearchIndex loadWholeIndex(MappedChunksFile&& file);
    // None, the chunk table decoded: a count, and the save's reading of a file its run may leave
    // unchanged.
    LumoRAGSearchIndex loadChunksAlone(MappedChunksFile&& file);
    // An add's or a removal's: from the cache, the stored postings are kept apart in its bytes;
    // parsed from the file, the index holds them all. The table has room for `chunksToFollow`
    // more chunks.
    LumoRAGSearchIndex::WithKeptPostings loadKeepingPostings(MappedChunksFile&& file,
                                                             std::size_t chunksToFollow = 0);
    // A re-index's: no postings, the chunk table left in the cache and checked there.
    LumoRAGStoredRows loadStoredRows(MappedChunksFile&& file);
    // What they share: `fromCache(cached, contents)` reads the index from a usable cache; a
    // cache it finds damaged is distrusted, and the file is parsed for `load` instead.
    template <class Loaded, class FromCache>
    Loaded loadChunkIndex(MappedChunksFile&& file, const ChunkIndexLoad& load,
                          const FromCache& fromCache);
    // For a single search of `terms`, or, `asView`, for a holder that searches it for any.
    LumoRAGQueryIndex loadQueryIndex(MappedChunksFile&& file, const std::vector<std::string>& terms,
                                     bool asView);
    // The chunks file read anew for searches whose cache cannot be used, one read at a time: the
    // first parses it and writes the cache, and searches that come meanwhile wait for that one
    // and then read the cache it wrote, rather than each parse the file beside it. `asView`: the
    // result is read back from the new cache when there is one.
    LumoRAGQueryIndex readAnewForSearch(MappedChunksFile&& file, const ChunkIndexLoad& load,
                                        bool asView);
    // The view of `file` through its cache, when the cache describes it and this build reads
    // it; the file's mapping is taken only then.
    std::optional<LumoRAGQueryIndex> cachedQueryIndex(MappedChunksFile& file);
    // The cache of the file when it describes it and was not distrusted; one checked by hashing
    // is noted in the record.
    std::optional<lumo_rag_index_cache::Cached> usableCache(const MappedChunksFile& file);
    // The same without the note.
    std::optional<lumo_rag_index_cache::Cached> trustedCache(const MappedChunksFile& file);
    bool isDistrusted(const lumo_rag_index_cache::FileStamp& cache) const;
    // The index parsed from the file for `load`, the cache made again where it asks for that.
    // The lock is waited for `lockWait` to write the cache: a load does not wait for a save that
    // holds it, which writes the cache itself.
    LumoRAGSearchIndex parsedChunkIndex(
        MappedChunksFile&& file, const ChunkIndexLoad& load,
        std::chrono::milliseconds lockWait = std::chrono::milliseconds(0));
    static constexpr std::chrono::milliseconds kRereadLockWait{2000};
    // The stamp of the cache written, absent when it could not be: of the index a load parsed,
    // or of the one a save assembled.
    std::optional<lumo_rag_index_cache::FileStamp> writeChunkIndexCache(
        const lumo_rag_index_cache::FileStamp& stamp, std::uint64_t jsonHash,
        std::uint64_t generation, const LumoRAGSearchIndex& index);
    std::optional<lumo_rag_index_cache::FileStamp> writeChunkIndexCache(
        const lumo_rag_index_cache::FileStamp& stamp, std::uint64_t jsonHash,
        std::uint64_t generation, const LumoRAGSearchIndex::Assembled& index);
    // Writes the record of the chunks file and its cache as they are now, checked or written
    // here, under the lock (taken if it is free when `heldLock` is null); a record that cannot
    // be written is left out.
    void noteWrittenFiles(const lumo_rag_index_cache::FileStamp& chunks, std::uint64_t chunksHash,
                          std::uint64_t generation, const lumo_rag_index_cache::FileStamp& cache,
                          const LumoDataFolderLock* heldLock = nullptr);
    // The chunks of the file that a search can return, loaded by `loadFile`: those of its
    // complete listed documents, the collections read only where the record does not tell that
    // every chunk is one of them.
    template <class Index, class LoadFile>
    Index searchable(LoadFile&& loadFile);
    // The collections as loadRAGCollections gives them; `chunks`, when given, is the chunks file
    // as the caller mapped it (absent: there is none), needed only after a cut save.
    std::vector<LumoRAGCollection> loadCollections(
        const std::optional<MappedChunksFile>* chunks = nullptr);
    // The collections text a save cut short meant for the chunks file in place: when one was
    // kept, names these chunks and still replaces `collectionsFile` (the bytes in place).
    std::optional<std::string> pendingCollectionsText(
        const std::optional<std::string>& collectionsFile,
        const std::optional<MappedChunksFile>* chunks);
    // The removal itself; removeRAGCollection makes it again when it was misled.
    void removeCollectionFromFiles(const std::string& id, const LumoDataFolderLock& heldLock);
    // After a save was misled (lumo_rag_store::SaveMisled): the cache in place is passed over,
    // and the record's word for the chunks file as it is now is no longer taken.
    void passOverMisleadingFiles();
    // Throws LumoDamagedIndexFileError when either retrieval file's latest load found it
    // undecodable and it is still in place.
    void refuseOverDamagedIndexFile() const;
    // Throws LumoRAGCollectionConflictError when `stored`, the collections just loaded under the
    // lock, do not bear out `expectation` for `collection`.
    void requireExpectation(const std::vector<LumoRAGCollection>& stored,
                            const LumoRAGCollection& collection,
                            LumoRAGCollectionExpectation expectation) const;
    using ChunksFill = std::function<void(lumo_rag_store::ChunksFileWriter&)>;
    using ChunksPerDocument = std::function<std::unordered_map<std::string, std::int64_t>()>;
    // Both retrieval files, chunks first (no fill: the chunks file holds them already, whose
    // chunks per document `chunksInPlace` counts when given; written by the fill otherwise,
    // copying records of `sources`, the first's postings in `firstPostings` when they were kept
    // apart), then the search-index cache of the chunks written and the record of all three.
    void writeRAGIndexFiles(const ChunksFill& fillChunks, std::vector<LumoRAGSearchIndex>&& sources,
                            LumoRAGSearchIndex::KeptPostings&& firstPostings,
                            std::optional<LumoRAGSearchIndex::Appended>&& appended,
                            const std::vector<LumoRAGCollection>& collections,
                            const ChunksPerDocument& chunksInPlace = {});

    // The observer's calls, when one is set.
    void reached(LumoRAGStoreObserver::IndexSaveStep step) const;
    void readWholeChunks() const;

    LumoDataFolder& folder_;
    const std::filesystem::path& baseDirectory_;  // the folder's
    std::atomic<std::shared_ptr<LumoRAGStoreObserver>> observer_;
    // The collections file's bytes as last decoded, and what they decoded to: a save reads the
    // file again under the lock, and the same bytes need not be decoded again.
    std::mutex collectionsMemoLock_;
    std::optional<std::pair<std::string, std::vector<LumoRAGCollection>>> collectionsMemo_;
    // Whether a search reads the chunks file anew (readAnewForSearch), which the others wait for.
    std::mutex rereadLock_;
    std::condition_variable rereadDone_;
    bool rereading_ = false;
    // The view read anew for holders of views that let them down (readViewAnew).
    lumo_rag_store::SharedViewRead viewReadAnew_;
    // The caches distrusted, and the chunks files the record's word is not taken for, by the
    // stamps of the files.
    mutable std::mutex distrustedLock_;
    std::vector<lumo_rag_index_cache::FileStamp> distrusted_;
    std::vector<lumo_rag_index_cache::FileStamp> distrustedChunks_;
};
