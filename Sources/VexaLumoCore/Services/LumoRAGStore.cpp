#include "VexaLumoCore/Services/LumoRAGStore.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaBackgroundSync.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaJSONDocument.hpp"
#include "VexaKit/Utilities/VexaJSONWriter.hpp"
#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Services/LumoDataFiles.hpp"
#include "VexaLumoCore/Services/LumoDataFolderLock.hpp"
#include "VexaLumoCore/Services/LumoRAGChunkRecords.hpp"
#include "VexaLumoCore/Services/LumoRAGChunksFileWriter.hpp"
#include "VexaLumoCore/Services/LumoRAGCollectionsReader.hpp"
#include "VexaLumoCore/Services/LumoRAGCollectionsWriter.hpp"
#include "VexaLumoCore/Services/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/Services/LumoRAGPendingCollections.hpp"
#include "VexaLumoCore/Services/LumoRAGStoredStartCopy.hpp"

namespace {

constexpr std::string_view kCollectionsFile = lumo_data_files::kRAGCollections;
constexpr std::string_view kChunksFile = lumo_data_files::kRAGChunks;
using lumo_persistence_detail::kPendingCollectionsFile;
using lumo_persistence_detail::PendingCollections;

// Whether the document's chunks are all present (as many as it counts, at least one) and no
// document before it, whose key is in `kept`, claimed them; its key is added to `kept` then.
bool keepsDocument(const LumoRAGCollection& collection, const LumoRAGDocument& document,
                   const std::unordered_map<std::string, std::int64_t>& chunkCounts,
                   std::unordered_set<std::string>& kept) {
    std::string key = lumoRAGDocumentKey(collection.id, document.id);
    const auto found = chunkCounts.find(key);
    const bool complete = document.chunkCount > 0 && found != chunkCounts.end() &&
                          found->second == document.chunkCount;
    // A repeated document id would claim the same chunks twice.
    return complete && kept.insert(std::move(key)).second;
}

// Keeps, per listed collection, the documents whose chunks are all present; the keys of the
// documents kept name the chunks to keep.
std::unordered_set<std::string> keepCompleteDocuments(
    std::vector<LumoRAGCollection>& collections,
    const std::unordered_map<std::string, std::int64_t>& chunkCounts) {
    std::unordered_set<std::string> kept;
    for (auto& collection : collections) {
        std::erase_if(collection.documents, [&](const LumoRAGDocument& document) {
            return !keepsDocument(collection, document, chunkCounts, kept);
        });
    }
    return kept;
}

// The chunks of the documents keepCompleteDocuments would keep, counted without copying the
// collections to cut them down.
std::uint64_t chunksOfCompleteDocuments(
    const std::vector<LumoRAGCollection>& collections,
    const std::unordered_map<std::string, std::int64_t>& chunkCounts) {
    std::unordered_set<std::string> kept;
    std::uint64_t count = 0;
    for (const auto& collection : collections) {
        for (const auto& document : collection.documents) {
            if (keepsDocument(collection, document, chunkCounts, kept)) {
                count += static_cast<std::uint64_t>(document.chunkCount);
            }
        }
    }
    return count;
}

LumoRAGIndex reconciled(LumoRAGIndex index) {
    std::unordered_map<std::string, std::int64_t> chunkCounts;
    for (const auto& chunk : index.chunks)
        ++chunkCounts[lumoRAGDocumentKey(chunk.collectionID, chunk.documentID)];
    const auto kept = keepCompleteDocuments(index.collections, chunkCounts);
    std::erase_if(index.chunks, [&](const LumoRAGChunk& chunk) {
        return !kept.contains(lumoRAGDocumentKey(chunk.collectionID, chunk.documentID));
    });
    return index;
}

}  // namespace

void LumoRAGIndex::replaceCollection(const LumoRAGCollection& collection,
                                     const std::vector<LumoRAGChunk>& collectionChunks) {
    const auto stored = std::find_if(collections.begin(), collections.end(),
                                     [&](const auto& each) { return each.id == collection.id; });
    if (stored != collections.end()) {
        *stored = collection;
    } else {
        collections.insert(collections.begin(), collection);
    }
    std::unordered_set<std::string_view> listed;
    for (const auto& each : collections) listed.insert(each.id);
    std::erase_if(chunks, [&](const LumoRAGChunk& chunk) {
        return chunk.collectionID == collection.id || !listed.contains(chunk.collectionID);
    });
    chunks.insert(chunks.end(), collectionChunks.begin(), collectionChunks.end());
}

LumoRAGIndex LumoRAGStore::loadRAGIndex() {
    return reconciled({loadRAGCollections(), loadRAGChunks()});
}

namespace {

// The hash state of all but the list's end of a chunks file of `size` bytes that ends with `end`,
// when the record that vouches for the file keeps one that goes on to the file's hash.
std::optional<lumo_rag_index_cache::ContentHasher> hashBeforeListEnd(
    const lumo_rag_index_cache::WriterRecord& record, std::size_t size, std::string_view end) {
    if (!record.chunksStartState || end != LumoRAGStore::kListEnd) return std::nullopt;
    const auto restored =
        lumo_rag_index_cache::ContentHasher::restored(*record.chunksStartState, size - end.size());
    if (!restored) return std::nullopt;
    lumo_rag_index_cache::ContentHasher whole(*restored);
    whole.update(end);
    if (whole.digest() != record.chunksHash) return std::nullopt;
    return restored;
}

}  // namespace

LumoRAGStore::LumoRAGStore(LumoDataFolder& folder)
    : folder_(folder), baseDirectory_(folder.baseDirectory()) {}

LumoRAGStore::~LumoRAGStore() = default;

void LumoRAGStore::setObserver(std::shared_ptr<LumoRAGStoreObserver> observer) {
    observer_.store(std::move(observer));
}

void LumoRAGStore::reached(LumoRAGStoreObserver::IndexSaveStep step) const {
    if (const std::shared_ptr<LumoRAGStoreObserver> observer = observer_.load()) {
        observer->indexSaveStep(step);
    }
}

void LumoRAGStore::readWholeChunks() const {
    if (const std::shared_ptr<LumoRAGStoreObserver> observer = observer_.load()) {
        observer->wholeChunksRead();
    }
}

void LumoRAGStore::copyStoredRecordsAhead() {
    copyingAhead_.reset();
    const std::filesystem::path chunksFile = baseDirectory_ / kChunksFile;
    // Not through a link: the copy is made beside the file it replaces.
    VexaFileDescriptor source(::open(chunksFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.isValid()) return;
    const std::optional<lumo_rag_index_cache::FileStamp> stamp =
        lumo_rag_index_cache::stampOf(source.get());
    if (!stamp || stamp->size < kListEnd.size()) return;
    const std::optional<lumo_rag_index_cache::WriterRecord> record =
        lumo_rag_index_cache::readRecord(baseDirectory_);
    if (!record || !record->vouchesFor(record->chunks, *stamp)) return;
    std::string end(kListEnd.size(), '\0');
    if (!vexa_files::readExactly(source.get(), stamp->size - end.size(), end)) return;
    const std::optional<lumo_rag_index_cache::ContentHasher> hashed =
        hashBeforeListEnd(*record, stamp->size, end);
    if (!hashed) return;
    try {
        copyingAhead_ = std::make_unique<lumo_persistence_detail::StoredStartCopy>(
            chunksFile, std::move(source), stamp->size - end.size(), hashed,
            lumo_persistence_detail::StoredStartCopy::Into::unnamedFile);
    } catch (const VexaFileError&) {
        // The save copies the records itself, and says what is wrong.
    }
}

std::optional<LumoRAGStore::MappedChunksFile> LumoRAGStore::mapChunksFile() {
    const std::filesystem::path chunksFile = baseDirectory_ / kChunksFile;
    std::optional<vexa_files::VexaMappedFile> contents;
    try {
        contents = vexa_files::mapWholeFile(
            chunksFile, {.populate = false, .shape = LumoDataFolder::shapeOf(kChunksFile)});
    } catch (const vexa_files::VexaFileShapeError& error) {
        folder_.noteLoad(kChunksFile, folder_.shapeProblem(kChunksFile, error));
        return std::nullopt;
    } catch (const VexaFileError& error) {
        folder_.noteLoad(kChunksFile, LumoDataFolder::Problem{error.what()});
        return std::nullopt;
    }
    if (!contents) {
        folder_.noteLoad(kChunksFile, std::nullopt);
        return std::nullopt;
    }
    // The stamp of the very file mapped, so it describes the bytes hashed.
    const lumo_rag_index_cache::FileStamp stamp = lumo_rag_index_cache::stampOf(*contents);
    std::optional<lumo_rag_index_cache::WriterRecord> record =
        lumo_rag_index_cache::readRecord(baseDirectory_);
    if (record && record->vouchesFor(record->chunks, stamp)) {
        const std::string_view bytes = contents->bytes();
        std::string end(bytes.substr(bytes.size() - std::min(bytes.size(), kListEnd.size())));
        std::optional<lumo_rag_index_cache::ContentHasher> beforeEnd =
            hashBeforeListEnd(*record, bytes.size(), end);
        return MappedChunksFile{std::move(*contents), stamp,          record->chunksHash,
                                std::move(beforeEnd), std::move(end), std::move(record)};
    }
    try {
        // The last bytes are hashed apart, so that the hash of what comes before them can go on
        // with other bytes (records added before the list closes). Read, not touched through the
        // mapping: a load through the cache then maps in only the pages of hits.
        const std::string_view bytes = contents->bytes();
        const std::size_t start = bytes.size() - std::min(bytes.size(), kListEnd.size());
        lumo_rag_index_cache::ContentHasher hasher = lumo_persistence_detail::hashStart(
            start,
            [&](std::size_t offset, std::span<char> into) { contents->copyOut(offset, into); });
        std::string end(bytes.substr(start));
        MappedChunksFile file{std::move(*contents), stamp, 0, hasher, end, std::nullopt};
        hasher.update(end);
        file.jsonHash = hasher.digest();
        return file;
    } catch (const VexaFileError& error) {
        folder_.noteLoad(kChunksFile, LumoDataFolder::Problem{error.what()});
        return std::nullopt;
    }
}

LumoRAGSearchIndex LumoRAGStore::loadChunkIndex(
    const std::optional<std::vector<std::string>>& onlyTerms) {
    std::optional<MappedChunksFile> file = mapChunksFile();
    if (!file) return {};
    return loadChunkIndex(std::move(*file), onlyTerms);
}

LumoRAGSearchIndex LumoRAGStore::loadChunkIndex(
    MappedChunksFile&& mapped, const std::optional<std::vector<std::string>>& onlyTerms,
    CacheReading reading, std::size_t chunksToFollow) {
    const bool keepPostingsInCache = reading == CacheReading::keepingPostings;
    std::optional<MappedChunksFile> file = std::move(mapped);
    auto& contents = file->contents;
    const lumo_rag_index_cache::FileStamp stamp = file->stamp;
    const std::uint64_t jsonHash = file->jsonHash;
    const lumo_rag_index_cache::WriterRecord* const record =
        file->record ? &*file->record : nullptr;
    if (auto cached = lumo_rag_index_cache::read(baseDirectory_ / lumo_rag_index_cache::kFileName,
                                                 stamp, jsonHash, record)) {
        // Checked by hashing both files: noted, so that the next load need not hash them.
        if (!cached->wasVouchedFor()) {
            noteWrittenFiles(stamp, jsonHash, cached->generation(), cached->stamp());
        }
        try {
            LumoRAGSearchIndex index;
            if (onlyTerms && !onlyTerms->empty() && !keepPostingsInCache) {
                // A query's load: the chunk table stays mapped, read only for the hits.
                const auto owner =
                    std::make_shared<lumo_rag_index_cache::Cached>(std::move(*cached));
                index = LumoRAGSearchIndex::fromBinaryForTerms(owner->indexBytes(), owner,
                                                               std::move(contents), *onlyTerms);
            } else if (reading == CacheReading::leavingChunkTable && onlyTerms &&
                       onlyTerms->empty()) {
                const auto owner =
                    std::make_shared<lumo_rag_index_cache::Cached>(std::move(*cached));
                index = LumoRAGSearchIndex::fromBinaryWithoutTerms(owner->indexBytes(), owner,
                                                                   std::move(contents));
            } else if (keepPostingsInCache) {
                const auto owner =
                    std::make_shared<lumo_rag_index_cache::Cached>(std::move(*cached));
                index = LumoRAGSearchIndex::fromBinaryKeepingPostings(
                    owner->indexBytes(), owner, std::move(contents), &owner->file(),
                    chunksToFollow);
            } else {
                if (!onlyTerms) readWholeChunks();
                index = LumoRAGSearchIndex::fromBinary(cached->indexBytes(), std::move(contents),
                                                       onlyTerms);
            }
            folder_.noteLoad(kChunksFile, std::nullopt);
            return index;
        } catch (const LumoRAGSearchIndex::DecodeError&) {
            // A cache this build cannot read is built again below.
        }
    }
    // Only a load that wants postings pays for all of them, to leave a cache for the next.
    const bool writesCache = !(onlyTerms && onlyTerms->empty());
    readWholeChunks();
    try {
        LumoRAGSearchIndex index = LumoRAGSearchIndex::fromJSON(
            std::move(contents), writesCache ? std::nullopt : onlyTerms);
        folder_.noteLoad(kChunksFile, std::nullopt);
        if (writesCache) {
            // Every cache writer holds the lock, so a save can sweep a dead one's temporary
            // file at once. A load does not wait for it: a save that holds it writes the cache.
            try {
                const LumoDataFolderLock lock(baseDirectory_, std::chrono::milliseconds(0));
                const std::uint64_t generation = lumo_rag_index_cache::newGeneration();
                if (const auto cacheStamp =
                        writeChunkIndexCache(stamp, jsonHash, generation, index)) {
                    noteWrittenFiles(stamp, jsonHash, generation, *cacheStamp, &lock);
                }
            } catch (const VexaFileError&) {
                // Held by another: this load leaves no cache.
            }
        }
        return index;
    } catch (const LumoRAGSearchIndex::DecodeError&) {
        // A shape the fast loader does not take: the records decoder decides, and names the
        // problem when there is one.
        file.reset();
        return LumoRAGSearchIndex::fromChunks(loadRAGChunks(), onlyTerms);
    }
}

std::optional<lumo_rag_index_cache::FileStamp> LumoRAGStore::writeChunkIndexCache(
    const lumo_rag_index_cache::FileStamp& stamp, std::uint64_t jsonHash, std::uint64_t generation,
    const LumoRAGSearchIndex& index) {
    try {
        std::optional<lumo_rag_index_cache::PreparedCache> prepared = prepareChunkIndexCache(
            [&] {
                return lumo_rag_index_cache::DescribedFile{stamp, jsonHash};
            },
            generation, index);
        return prepared ? prepared->install() : std::nullopt;
    } catch (const VexaFileError&) {
        return std::nullopt;
    }
}

std::optional<lumo_rag_index_cache::PreparedCache> LumoRAGStore::prepareChunkIndexCache(
    const std::function<lumo_rag_index_cache::DescribedFile()>& describedFile,
    std::uint64_t generation, const LumoRAGSearchIndex& index,
    const std::function<void()>& written) const {
    try {
        return lumo_rag_index_cache::PreparedCache(
            baseDirectory_ / lumo_rag_index_cache::kFileName, describedFile, generation,
            [&](const std::function<void(std::string_view)>& append) {
                index.writeBinary(append);
                if (written) written();
            });
    } catch (const VexaFileError&) {
        // The cache only saves time; without it every load parses the JSON.
        return std::nullopt;
    }
}

namespace {

// Flushes the file at `path` when it still has `stamp`: one another program wrote may still be
// only in memory, and a record must not outlive the bytes it vouches for.
bool syncIfStamped(const std::filesystem::path& path,
                   const lumo_rag_index_cache::FileStamp& stamp) {
    const VexaFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.isValid() && lumo_rag_index_cache::stampOf(fd.get()) == stamp &&
           ::fdatasync(fd.get()) == 0;
}

}  // namespace

void LumoRAGStore::noteWrittenFiles(const lumo_rag_index_cache::FileStamp& chunks,
                                    std::uint64_t chunksHash, std::uint64_t generation,
                                    const lumo_rag_index_cache::FileStamp& cache,
                                    const LumoDataFolderLock* heldLock) {
    try {
        std::optional<LumoDataFolderLock> lock;
        if (!heldLock) lock.emplace(baseDirectory_, std::chrono::milliseconds(0));
        const auto cacheFile = baseDirectory_ / lumo_rag_index_cache::kFileName;
        if (!syncIfStamped(baseDirectory_ / kChunksFile, chunks) ||
            !syncIfStamped(cacheFile, cache)) {
            return;
        }
        lumo_rag_index_cache::WriterRecord record{generation, chunks, chunksHash, std::nullopt,
                                                  cache,      {},     0};
        // What the status shows still holds for the same chunks, and so does their hash state.
        if (const auto old = lumo_rag_index_cache::readRecord(baseDirectory_);
            old && old->chunks == chunks && old->chunksHash == chunksHash) {
            record.summary = old->summary;
            record.chunksStartState = old->chunksStartState;
        }
        lumo_rag_index_cache::writeRecord(baseDirectory_, record);
    } catch (const VexaFileError&) {
        // Held by another, or not written: the next load hashes the files again.
    }
}

LumoRAGSearchIndex LumoRAGStore::searchableChunks(
    std::optional<MappedChunksFile>&& file, std::vector<LumoRAGCollection>&& collections,
    const std::optional<std::vector<std::string>>& onlyTerms) {
    LumoRAGSearchIndex index =
        file ? loadChunkIndex(std::move(*file), onlyTerms) : LumoRAGSearchIndex();
    index.retainDocuments(keepCompleteDocuments(collections, index.chunksPerDocument()));
    return index;
}

LumoRAGSearchIndex LumoRAGStore::loadRAGSearchIndex(
    const std::optional<std::vector<std::string>>& onlyTerms) {
    std::optional<MappedChunksFile> file = mapChunksFile();
    // The record may tell that every chunk of the file belongs to a complete listed document, as
    // of the collections file in place: then the collections need not be read at all.
    const lumo_rag_index_cache::WriterRecord* record =
        file && file->record ? &*file->record : nullptr;
    if (record && record->summary &&
        record->vouchesFor(record->summary->collections,
                           lumo_rag_index_cache::stampOf(baseDirectory_ / kCollectionsFile))) {
        const std::uint64_t searchable = record->summary->chunkCount;
        LumoRAGSearchIndex index = loadChunkIndex(std::move(*file), onlyTerms);
        if (index.size() != searchable) {
            std::vector<LumoRAGCollection> collections = loadCollections();
            index.retainDocuments(keepCompleteDocuments(collections, index.chunksPerDocument()));
        }
        return index;
    }
    std::vector<LumoRAGCollection> collections = loadCollections(&file);
    return searchableChunks(std::move(file), std::move(collections), onlyTerms);
}

std::size_t LumoRAGStore::countRAGChunks() {
    std::optional<MappedChunksFile> file = mapChunksFile();
    std::vector<LumoRAGCollection> collections = loadCollections(&file);
    // A cache that matches the file knows each document's chunks without its chunk records.
    if (const auto cached =
            file ? lumo_rag_index_cache::read(baseDirectory_ / lumo_rag_index_cache::kFileName,
                                              file->stamp, file->jsonHash,
                                              file->record ? &*file->record : nullptr)
                 : std::nullopt) {
        if (const auto counts =
                LumoRAGSearchIndex::chunksPerDocumentOfBinary(cached->indexBytes())) {
            folder_.noteLoad(kChunksFile, std::nullopt);
            std::size_t count = 0;
            for (const std::string& key : keepCompleteDocuments(collections, *counts)) {
                count += static_cast<std::size_t>(counts->at(key));
            }
            return count;
        }
    }
    return searchableChunks(std::move(file), std::move(collections), std::vector<std::string>{})
        .size();
}

LumoRAGStore::RAGCounts LumoRAGStore::countRAG() {
    namespace cache = lumo_rag_index_cache;
    const auto chunksFile = baseDirectory_ / kChunksFile;
    const auto collectionsFile = baseDirectory_ / kCollectionsFile;
    const std::optional<cache::FileStamp> chunksBefore = cache::stampOf(chunksFile);
    const std::optional<cache::FileStamp> collectionsBefore = cache::stampOf(collectionsFile);
    if (const auto record = cache::readRecord(baseDirectory_);
        record && record->summary && record->vouchesFor(record->chunks, chunksBefore) &&
        record->vouchesFor(record->summary->collections, collectionsBefore)) {
        return {record->summary->collectionCount, record->summary->chunkCount};
    }
    const RAGCounts counts{loadRAGCollections().size(), countRAGChunks()};
    // Noted for the next time when the files stayed as they were all along and the record (which
    // the count may just have written) vouches for the chunks file counted.
    if (!chunksBefore || !collectionsBefore ||
        std::filesystem::exists(baseDirectory_ / kPendingCollectionsFile)) {
        return counts;
    }
    try {
        const LumoDataFolderLock lock(baseDirectory_, std::chrono::milliseconds(0));
        std::optional<cache::WriterRecord> record = cache::readRecord(baseDirectory_);
        if (!record || !record->vouchesFor(record->chunks, cache::stampOf(chunksFile)) ||
            record->chunks != *chunksBefore ||
            cache::stampOf(collectionsFile) != collectionsBefore) {
            return counts;
        }
        record->summary =
            cache::Summary{*collectionsBefore, counts.collectionCount, counts.chunkCount};
        cache::writeRecord(baseDirectory_, *record);
    } catch (const VexaFileError&) {
        // Held by a writer, or not written: counted again next time.
    }
    return counts;
}

// The chunks are written before the collections, and the new collections are kept beside the
// pair first, naming the new chunks file and the collections file they replace. Whatever
// interrupts the pair (a kill, a full disk, a refused replace), a load then finds the old pair,
// or the new chunks file with the kept collections that go with it, or the new pair: a
// re-indexed document, whose chunks carry new ids, is never listed under its old id beside its
// new chunks. Beyond that the load keeps of each listed collection only the documents whose
// chunks are all there, so that no listed document ever lacks its chunks, also in files that
// an older version or another program left.
using lumo_persistence_detail::ChunksFileWriter;
using IndexSaveStep = LumoRAGStoreObserver::IndexSaveStep;

void LumoRAGStore::refuseOverDamagedIndexFile() const {
    if (const auto detail = folder_.undecodableInPlace({kCollectionsFile, kChunksFile})) {
        throw LumoDamagedIndexFileError(*detail, baseDirectory_);
    }
}

void LumoRAGStore::saveRAGIndex(const LumoRAGIndex& index, const LumoDataFolderLock&) {
    writeRAGIndexFiles(
        [&](ChunksFileWriter& writer) {
            for (const auto& chunk : index.chunks) writer.addNew(chunk);
        },
        {}, index.collections);
}

void LumoRAGStore::writeRAGIndexFiles(const ChunksFill& fillChunks,
                                      std::vector<LumoRAGSearchIndex>&& sources,
                                      const std::vector<LumoRAGCollection>& collections,
                                      const LumoRAGSearchIndex* chunksInPlace) {
    // The refusals come before any write, so a refused save leaves both files alone.
    refuseOverDamagedIndexFile();
    const std::string collectionsText = encodeRAGCollectionsFile(collections);
    vexa_files::requireReplaceable(baseDirectory_ / kCollectionsFile);
    if (fillChunks) folder_.prepareReplacing(kChunksFile);
    folder_.prepareReplacing(kCollectionsFile);
    // Chunks left in place are counted for the status while the collections file is synced.
    std::future<std::uint64_t> chunksInPlaceCount;
    if (!fillChunks && chunksInPlace) {
        chunksInPlaceCount = std::async(std::launch::async, [&] {
            return chunksOfCompleteDocuments(collections, chunksInPlace->chunksPerDocument());
        });
    }
    const std::filesystem::path collectionsFile = baseDirectory_ / kCollectionsFile;
    const std::filesystem::path pendingFile = baseDirectory_ / kPendingCollectionsFile;
    // A save cut short after it replaced the chunks file is finished first: the collections it
    // kept are all that tell that file's collections, and this save replaces them.
    std::optional<std::string> inPlace =
        vexa_files::readWholeFile(collectionsFile, LumoDataFolder::shapeOf(kCollectionsFile));
    if (std::optional<std::string> cut = pendingCollectionsText(inPlace, nullptr)) {
        vexa_files::atomicWriteFile(collectionsFile, *cut);
        inPlace = std::move(cut);
    }
    namespace cache = lumo_rag_index_cache;
    std::unique_ptr<ChunksFileWriter> writer;
    std::optional<ChunksFileWriter::Written> written;
    const std::uint64_t generation = cache::newGeneration();
    // The cache of the new chunks file is made while that file is synced and replaced, and put
    // in place after it, once the record that vouches for it can follow.
    std::optional<cache::PreparedCache> preparedCache;
    // The written index's chunks per document, for the status; the index itself is let go on the
    // cache's thread as soon as the cache is made, beside the syncs here.
    std::optional<std::unordered_map<std::string, std::int64_t>> writtenCounts;
    std::exception_ptr cacheFailure;
    // So is the collections file, so that once the chunks file is in place only its rename is
    // left to wait for.
    std::unique_ptr<vexa_files::VexaAtomicFileWriter> syncedCollections;
    std::exception_ptr collectionsFailure;
    std::jthread collectionsWriter;
    std::jthread cacheWriter;  // declared last: joined before what it uses goes, on every way out
    if (fillChunks) {
        PendingCollections pending{.collectionsText = collectionsText};
        if (inPlace) pending.replacedHash = cache::contentHash(*inPlace);
        const std::size_t sourceCount = sources.size();
        writer =
            std::make_unique<ChunksFileWriter>(baseDirectory_ / kChunksFile, std::move(sources));
        fillChunks(*writer);
        // The cache is written as soon as its index is made, while the stored records may still
        // be being copied into the chunks file: only its header waits for that file's stamp and
        // hash. Left unset when the file fails, the promise stops the cache.
        std::promise<cache::DescribedFile> described;
        if (std::optional<LumoRAGSearchIndex> index = writer->finishIndex(sourceCount)) {
            cacheWriter = std::jthread(
                [&, later = described.get_future(),
                 index = std::make_unique<LumoRAGSearchIndex>(std::move(*index))]() mutable {
                    std::jthread releasing;
                    const auto release = [&] {
                        writtenCounts = index->chunksPerDocument();
                        releasing =
                            std::jthread([gone = std::move(index)]() mutable { gone.reset(); });
                    };
                    try {
                        preparedCache = prepareChunkIndexCache([&] { return later.get(); },
                                                               generation, *index, release);
                    } catch (...) {
                        cacheFailure = std::current_exception();
                    }
                });
        }
        written = writer->finish();
        described.set_value({{written->size, written->modifiedNanoseconds, 0, 0}, written->hash});
        collectionsWriter = std::jthread([&] {
            try {
                auto file = std::make_unique<vexa_files::VexaAtomicFileWriter>(collectionsFile);
                file->append(collectionsText);
                file->sync();
                syncedCollections = std::move(file);
            } catch (...) {
                collectionsFailure = std::current_exception();
            }
        });
        writer->replace(*written, [&](std::uint64_t size, std::uint64_t hash) {
            reached(IndexSaveStep::chunksWritten);
            pending.chunksSize = size;
            pending.chunksHash = hash;
            vexa_files::atomicWriteFile(pendingFile,
                                        lumo_persistence_detail::encodePending(pending));
            reached(IndexSaveStep::pendingCollectionsWritten);
        });
        reached(IndexSaveStep::chunksReplaced);
    }
    if (collectionsWriter.joinable()) {
        collectionsWriter.join();
        if (collectionsFailure) std::rethrow_exception(collectionsFailure);
        syncedCollections->commit();
    } else {
        vexa_files::atomicWriteFile(collectionsFile, collectionsText);
    }

    reached(IndexSaveStep::collectionsReplaced);
    // The kept collections now name a collections file that is gone, so loads pass them by
    // even when they stay. They too are only written under the lock.
    std::error_code ignored;
    std::filesystem::remove(pendingFile, ignored);
    vexa_files::removeStaleTemporaryFiles(pendingFile, std::chrono::seconds(0));
    reached(IndexSaveStep::finished);

    // What the status shows of the files just written, from the chunks they hold.
    const auto summaryOf = [&](std::uint64_t chunkCount) -> std::optional<cache::Summary> {
        const std::optional<cache::FileStamp> collectionsStamp = cache::stampOf(collectionsFile);
        if (!collectionsStamp) return std::nullopt;
        return cache::Summary{*collectionsStamp, collections.size(), chunkCount};
    };
    const auto chunksStamp = cache::stampOf(baseDirectory_ / kChunksFile);
    std::optional<cache::WriterRecord> record;
    // The cache replaced below, held open to the end: its blocks are then freed beside those of
    // the replaced chunks file, not by the rename, which the syncs after it would wait for.
    VexaFileDescriptor replacedCache;
    if (!fillChunks) {
        // The chunks file and its cache stay as they were, and so does their record when it
        // still vouches for them; it notes the collections written now.
        record = cache::readRecord(baseDirectory_);
        if (!record || !chunksInPlace || !record->vouchesFor(record->chunks, chunksStamp)) return;
        record->summary = summaryOf(chunksInPlaceCount.get());
    } else {
        // The cache of what was just written, so that the next status or search need not parse
        // the JSON. The stamp is taken now, after the file took its place.
        if (cacheWriter.joinable()) cacheWriter.join();
        if (cacheFailure) std::rethrow_exception(cacheFailure);
        if (!written || !chunksStamp || chunksStamp->size != written->size ||
            chunksStamp->modifiedNanoseconds != written->modifiedNanoseconds) {
            return;
        }
        std::optional<cache::FileStamp> cacheStamp;
        try {
            if (preparedCache) {
                replacedCache.reset(
                    ::open((baseDirectory_ / cache::kFileName).c_str(), O_RDONLY | O_CLOEXEC));
                cacheStamp = preparedCache->install();
            }
        } catch (const VexaFileError&) {
            // The cache only saves time; without it every load parses the JSON.
        }
        record = cache::WriterRecord{
            generation,
            *chunksStamp,
            written->hash,
            written->startState,
            cacheStamp,
            writtenCounts && cacheStamp
                ? summaryOf(chunksOfCompleteDocuments(collections, *writtenCounts))
                : std::nullopt,
            0};
    }
    // Let go once every file but the record is synced, beside the record's wait for the clock
    // and its write: where the file system discards the blocks it frees, the last close of a
    // large deleted file waits on the disk. The replaced chunks file (the copy's source) goes
    // beside the replaced cache and the memory of the stored index, which takes a while to give
    // back.
    std::jthread releasingChunks;
    std::jthread releasingIndexes;
    if (writer) {
        releasingChunks =
            std::jthread([replaced = writer->takeCopiedSource()]() mutable { replaced.reset(); });
        releasingIndexes = std::jthread([replaced = std::move(writer), written = std::move(written),
                                         cacheFile = std::move(replacedCache)]() mutable {
            cacheFile.reset();
            written.reset();
            replaced.reset();
        });
    }
    try {
        // Where the chunks file and its cache stay, the record only notes the collections file
        // synced above.
        cache::writeRecord(
            baseDirectory_, *record,
            fillChunks ? cache::RecordDurability::synced : cache::RecordDurability::unsynced);
    } catch (const VexaFileError&) {
        // Without it the next load hashes the files, as it would after another program's save.
    }
}

LumoRAGStoredIndex LumoRAGStore::loadRAGStoredIndex(std::vector<LumoRAGCollection> collections) {
    LumoRAGStoredIndex stored{std::move(collections), {}, std::nullopt};
    std::optional<std::uint64_t> hash;
    if (std::optional<MappedChunksFile> file = mapChunksFile()) {
        hash = file->jsonHash;
        stored.chunks = loadChunkIndex(std::move(*file), std::vector<std::string>{},
                                       CacheReading::leavingChunkTable);
    }
    const std::size_t loaded = stored.chunks.size();
    stored.chunks.retainDocuments(
        keepCompleteDocuments(stored.collections, stored.chunks.chunksPerDocument()));
    if (stored.chunks.size() == loaded) stored.wholeFileHash = hash;
    return stored;
}

void LumoRAGStore::replaceRAGCollection(const LumoRAGCollection& collection,
                                        const std::vector<LumoRAGChunk>& collectionChunks,
                                        const std::unordered_set<std::string>& storedIDs,
                                        const LumoDataFolderLock& heldLock,
                                        LumoRAGCollectionExpectation expectation) {
    LumoRAGPendingChunks pending(storedIDs);
    for (const auto& chunk : collectionChunks) pending.add(chunk);
    replaceRAGCollection(collection, std::move(pending), heldLock, expectation);
}

void LumoRAGStore::requireExpectation(const std::vector<LumoRAGCollection>& stored,
                                      const LumoRAGCollection& collection,
                                      LumoRAGCollectionExpectation expectation) const {
    // Collections that could not be loaded tell nothing; the save fails for that reason.
    if (folder_.hasProblem(kCollectionsFile)) return;
    using Kind = LumoRAGCollectionConflictError::Kind;
    switch (expectation) {
        case LumoRAGCollectionExpectation::none:
            return;
        case LumoRAGCollectionExpectation::stillStored:
            if (std::ranges::none_of(stored,
                                     [&](const auto& each) { return each.id == collection.id; })) {
                throw LumoRAGCollectionConflictError(Kind::deleted, collection.name);
            }
            return;
        case LumoRAGCollectionExpectation::rootsUnheld:
            for (const auto& each : stored) {
                const bool holdsARoot = std::ranges::any_of(each.rootPaths, [&](const auto& root) {
                    return std::ranges::find(collection.rootPaths, root) !=
                           collection.rootPaths.end();
                });
                if (each.id != collection.id && holdsARoot) {
                    throw LumoRAGCollectionConflictError(Kind::indexedMeanwhile, collection.name,
                                                         each.name);
                }
            }
            return;
    }
}

void LumoRAGStore::replaceRAGCollection(const LumoRAGCollection& collection,
                                        LumoRAGPendingChunks&& pending,
                                        const LumoDataFolderLock& heldLock,
                                        LumoRAGCollectionExpectation expectation) {
    using Entry = LumoRAGPendingChunks::Entry;
    if (pending.awaitsRunChunks()) throw std::logic_error("an encoded run is missing chunks");
    std::optional<MappedChunksFile> file = mapChunksFile();
    LumoRAGIndex index{loadCollections(&file), {}};
    requireExpectation(index.collections, collection, expectation);
    // With every posting, as the cache of a saved file is assembled from the stored one's. A run
    // that made no new chunk may leave the files as they are, which is told without them: from
    // what the run read before it began, when the file still holds the same bytes.
    const bool mayStayUnchanged = pending.newRecordCount() == 0;
    const auto readAsRecords = [](const LumoRAGSearchIndex& chunks) {
        return chunks.size() == 0 || !chunks.recordJSON(0).empty();
    };
    const LumoRAGStoredChunks* const read = pending.storedRead();
    const bool sameAsRead = mayStayUnchanged && file && read &&
                            read->chunksFileHash == std::optional(file->jsonHash) &&
                            readAsRecords(read->chunks);
    // Matched against the file read again, the stand-ins take their chunks' own ids, from the
    // chunks the run read.
    if (!sameAsRead) pending.nameStandIns();
    // The hash of the stored file up to the end of its last record, and its stamp.
    std::optional<std::pair<std::optional<lumo_rag_index_cache::ContentHasher>,
                            lumo_rag_index_cache::FileStamp>>
        storedStart;
    LumoRAGSearchIndex stored;
    // The stored file's start, copied while its index is read when the save is likely to keep it;
    // or before, for a run that was to make a new collection.
    std::unique_ptr<lumo_persistence_detail::StoredStartCopy> begunAhead = std::move(copyingAhead_);
    std::unique_ptr<lumo_persistence_detail::StoredStartCopy> copiedAhead;
    if (sameAsRead) {
        stored = pending.takeStoredRead();
        folder_.noteLoad(kChunksFile, std::nullopt);
    } else if (file) {
        if (file->end == kListEnd) {
            storedStart.emplace(file->hashBeforeEnd, file->stamp);
        }
        // A run that only adds chunks mostly leaves the stored ones whole, at the start (a folder
        // added after the others): their postings then need not be read, only copied to the new
        // cache.
        const bool onlyAdds = std::ranges::none_of(pending.entries(), &Entry::isStored);
        // A new collection keeps every stored record where it is.
        if (!mayStayUnchanged && onlyAdds && storedStart &&
            std::ranges::none_of(index.collections, [&](const LumoRAGCollection& each) {
                return each.id == collection.id;
            })) {
            const std::filesystem::path chunksFile = baseDirectory_ / kChunksFile;
            const std::size_t length = storedStart->second.size - kListEnd.size();
            if (begunAhead && begunAhead->copies(storedStart->second) &&
                begunAhead->length() == length) {
                copiedAhead = std::move(begunAhead);
            } else if (VexaFileDescriptor source(::open(chunksFile.c_str(), O_RDONLY | O_CLOEXEC));
                       source.isValid() &&
                       lumo_rag_index_cache::stampOf(source.get()) == storedStart->second) {
                try {
                    copiedAhead = std::make_unique<lumo_persistence_detail::StoredStartCopy>(
                        chunksFile, std::move(source), length, storedStart->first);
                } catch (const VexaFileError&) {
                    // Copied by the save itself, which says what is wrong.
                }
            }
        }
        stored = loadChunkIndex(
            std::move(*file),
            mayStayUnchanged ? std::optional(std::vector<std::string>{}) : std::nullopt,
            !mayStayUnchanged && onlyAdds ? CacheReading::keepingPostings : CacheReading::decoded,
            pending.newRecordCount());
    }
    // Copied ahead for nothing: stopped now rather than beside the save.
    begunAhead.reset();
    file.reset();
    // The records decoder read a file the fast loader does not take: there is nothing to copy,
    // so the stand-ins become the decoded records.
    const bool copyable = readAsRecords(stored);
    std::vector<LumoRAGChunk> decoded = copyable ? std::vector<LumoRAGChunk>{} : loadRAGChunks();
    const bool cacheable = pending.newRecordsDescribeLoads();
    LumoRAGSearchIndex newRecords = pending.finishNewRecords();

    // This collection's stored records by id; the stand-ins of a run that read these very
    // chunks carry their numbers instead.
    std::unordered_map<std::string, std::size_t> storedByID;
    if (sameAsRead) {
        // Nothing to look up.
    } else if (copyable) {
        if (const auto slot = stored.collectionSlot(collection.id)) {
            std::vector<std::string> ids = stored.chunkIDs(*slot);
            for (std::size_t c = 0; c < ids.size(); ++c) {
                if (stored.chunk(c).collection == *slot) storedByID.emplace(std::move(ids[c]), c);
            }
        }
    } else {
        for (std::size_t c = 0; c < decoded.size(); ++c) {
            if (decoded[c].collectionID == collection.id) storedByID.emplace(decoded[c].id, c);
        }
    }
    const auto storedAt = [&](const Entry& entry) -> std::optional<std::size_t> {
        if (sameAsRead) return entry.storedNumber;
        const auto found = storedByID.find(pending.standInID(entry));
        if (found == storedByID.end()) return std::nullopt;
        return found->second;
    };
    std::unordered_set<std::string> incomplete;
    for (const Entry& entry : pending.entries()) {
        if (entry.isStored && !storedAt(entry)) incomplete.insert(pending.documentID(entry));
    }
    // Copied only to leave out what is incomplete: hundreds of documents' texts otherwise.
    std::optional<LumoRAGCollection> trimmed;
    if (!incomplete.empty()) {
        trimmed = collection;
        std::erase_if(trimmed->documents, [&](const LumoRAGDocument& document) {
            return incomplete.contains(document.id);
        });
    }
    const LumoRAGCollection& saved = trimmed ? *trimmed : collection;
    const auto kept = [&](const Entry& entry) {
        return incomplete.empty() || !incomplete.contains(pending.documentID(entry));
    };

    if (!copyable) {
        index.chunks = decoded;
        std::vector<LumoRAGChunk> chunks;
        for (const Entry& entry : pending.entries()) {
            if (!kept(entry)) continue;
            chunks.push_back(
                entry.isStored ? decoded[storedByID.at(pending.standInID(entry))]
                               : Json::parse(pending.record(newRecords.chunk(entry.record).record))
                                     .get<LumoRAGChunk>());
        }
        index.replaceCollection(saved, chunks);
        saveRAGIndex(index, heldLock);
        return;
    }

    index.replaceCollection(saved, {});
    std::unordered_set<std::string_view> listed;
    for (const auto& each : index.collections) listed.insert(each.id);
    // The records in the order they are saved, by source (0 stored, 1 new) and number.
    struct Copy {
        std::size_t source;
        std::size_t at;
    };
    std::vector<Copy> order;
    order.reserve(stored.size() + pending.entries().size());
    // Told once per collection slot rather than once per chunk.
    std::vector<std::optional<bool>> slotKept;
    for (std::size_t c = 0; c < stored.size(); ++c) {
        const std::uint32_t slot = stored.collectionOf(c);
        if (slot >= slotKept.size()) slotKept.resize(slot + 1);
        if (!slotKept[slot]) {
            const std::string& owner = stored.collectionID(slot);
            slotKept[slot] = owner != collection.id && listed.contains(owner);
        }
        if (*slotKept[slot]) order.push_back({0, c});
    }
    for (const Entry& entry : pending.entries()) {
        if (!kept(entry)) continue;
        order.push_back(entry.isStored ? Copy{0, *storedAt(entry)} : Copy{1, entry.record});
    }
    // A re-index that changed no chunk leaves the chunks file, and so its cache, as they are.
    bool unchanged = !stored.sourceText().empty() && order.size() == stored.size();
    for (std::size_t k = 0; unchanged && k < order.size(); ++k) {
        unchanged = order[k].source == 0 && order[k].at == k;
    }
    if (unchanged) {
        writeRAGIndexFiles(nullptr, {}, index.collections, &stored);
        return;
    }
    // Kept in the cache's form, the stored postings are only taken whole, at the start.
    bool keepsStoredWhole = order.size() >= stored.size();
    for (std::size_t k = 0; keepsStoredWhole && k < stored.size(); ++k) {
        keepsStoredWhole = order[k].source == 0 && order[k].at == k;
    }
    if (mayStayUnchanged || (stored.keepsPostingsInBinary() && !keepsStoredWhole)) {
        // The same file read again under the same lock: the same chunks, numbered the same.
        const std::size_t count = stored.size();
        stored = loadChunkIndex(std::nullopt);
        if (stored.size() != count) throw VexaFileError("The chunks file changed during the save");
    }
    // Every stored record kept at the start, in order: the stored file's bytes up to the end of
    // the last one start the new file as they are, copied by the kernel, and so does their hash.
    const std::size_t storedCount = stored.size();
    // Copied ahead for nothing: the save copies what it keeps itself.
    if (!keepsStoredWhole || storedCount == 0) copiedAhead.reset();
    VexaFileDescriptor storedFile;
    if (!copiedAhead && keepsStoredWhole && storedCount > 0 && storedStart) {
        storedFile.reset(::open((baseDirectory_ / kChunksFile).c_str(), O_RDONLY | O_CLOEXEC));
        if (storedFile.isValid() &&
            lumo_rag_index_cache::stampOf(storedFile.get()) != storedStart->second) {
            storedFile.reset();
        }
    }
    // Only new records, all in the order they were kept: the file they were kept in becomes the
    // chunks file, with no copy.
    bool onlyNewInOrder = !order.empty() && order.size() == newRecords.size();
    for (std::size_t k = 0; onlyNewInOrder && k < order.size(); ++k) {
        onlyNewInOrder = order[k].source == 1 && order[k].at == k;
    }
    const std::optional<LumoRAGPendingChunks::RecordsFile> keptAsFile =
        onlyNewInOrder ? pending.recordsAsChunksFile() : std::nullopt;
    std::vector<LumoRAGSearchIndex> sources;
    sources.push_back(std::move(stored));
    sources.push_back(std::move(newRecords));
    writeRAGIndexFiles(
        [&](ChunksFileWriter& writer) {
            if (!cacheable) writer.forgoCache();
            std::size_t from = 0;
            if (keptAsFile) {
                try {
                    writer.adoptStart(1, keptAsFile->fd, keptAsFile->size, keptAsFile->hasher);
                    from = order.size();
                } catch (const VexaFileError&) {
                    // Not linked into the folder (another file system, no /proc): copied below.
                }
            } else if (copiedAhead) {
                writer.takeStoredStart(*copiedAhead);
                from = storedCount;
            } else if (storedFile.isValid()) {
                const std::size_t length = storedStart->second.size - kListEnd.size();
                // A file the record vouched for was not read: its bytes are hashed only now,
                // beside the kernel's copy of them.
                std::future<lumo_rag_index_cache::ContentHasher> hashing;
                if (!storedStart->first) {
                    hashing = std::async(std::launch::async, [&, fd = storedFile.get()] {
                        return lumo_persistence_detail::hashStartOf(fd, length);
                    });
                }
                writer.copyStoredStart(std::move(storedFile), length, [&] {
                    return hashing.valid() ? hashing.get() : *storedStart->first;
                });
                from = storedCount;
            }
            for (const Copy& copy : std::span(order).subspan(from)) {
                writer.addCopied(copy.source, copy.at,
                                 copy.source == 0
                                     ? writer.source(0).recordJSON(copy.at)
                                     : pending.record(writer.source(1).chunk(copy.at).record));
            }
        },
        std::move(sources), index.collections);
}

void LumoRAGStore::removeRAGCollection(const std::string& id, const LumoDataFolderLock& heldLock) {
    std::optional<MappedChunksFile> file = mapChunksFile();
    std::vector<LumoRAGCollection> collections = loadCollections(&file);
    std::erase_if(collections, [&](const LumoRAGCollection& each) { return each.id == id; });
    // With every posting, as the cache of the saved file is assembled from the stored one's.
    LumoRAGSearchIndex stored;
    if (file) stored = loadChunkIndex(std::move(*file), std::nullopt);
    file.reset();
    if (stored.size() > 0 && stored.recordJSON(0).empty()) {
        // The records decoder read a file the fast loader does not take: there is nothing to
        // copy, so the records are saved decoded.
        LumoRAGIndex index = loadRAGIndex();
        std::erase_if(index.collections,
                      [&](const LumoRAGCollection& each) { return each.id == id; });
        std::erase_if(index.chunks,
                      [&](const LumoRAGChunk& each) { return each.collectionID == id; });
        saveRAGIndex(index, heldLock);
        return;
    }
    std::unordered_set<std::string_view> listed;
    for (const auto& each : collections) listed.insert(each.id);
    std::vector<std::size_t> kept;
    kept.reserve(stored.size());
    for (std::size_t c = 0; c < stored.size(); ++c) {
        if (listed.contains(stored.collectionID(stored.collectionOf(c)))) kept.push_back(c);
    }
    // No chunk of it stored: the chunks file, and so its cache, stay as they are.
    if (!stored.sourceText().empty() && kept.size() == stored.size()) {
        writeRAGIndexFiles(nullptr, {}, collections, &stored);
        return;
    }
    std::vector<LumoRAGSearchIndex> sources;
    sources.push_back(std::move(stored));
    writeRAGIndexFiles(
        [&](ChunksFileWriter& writer) {
            for (const std::size_t c : kept) {
                writer.addCopied(0, c, writer.source(0).recordJSON(c));
            }
        },
        std::move(sources), collections);
}

std::vector<LumoRAGCollection> LumoRAGStore::loadRAGCollections() { return loadCollections(); }

std::optional<std::string> LumoRAGStore::pendingCollectionsText(
    const std::optional<std::string>& collectionsFile,
    const std::optional<MappedChunksFile>* chunks) {
    std::optional<std::string> kept;
    try {
        // Its first line and the collections file's text.
        kept =
            vexa_files::readWholeFile(baseDirectory_ / kPendingCollectionsFile,
                                      {.maxBytes = LumoDataFolder::maxRAGCollectionsBytes + 128});
    } catch (const VexaFileError&) {
        // Something else in its place: no save of ours left it.
        return std::nullopt;
    }
    if (!kept) return std::nullopt;
    std::optional<PendingCollections> pending =
        lumo_persistence_detail::decodePending(std::move(*kept));
    if (!pending) return std::nullopt;
    const std::optional<std::uint64_t>& replaced = pending->replacedHash;
    const bool replacesWhatIsInPlace =
        collectionsFile
            ? replaced && *replaced == lumo_rag_index_cache::contentHash(*collectionsFile)
            : !replaced;
    if (!replacesWhatIsInPlace) return std::nullopt;
    const auto goesWith = [&](const std::optional<MappedChunksFile>& file) {
        return file && file->stamp.size == pending->chunksSize &&
               file->jsonHash == pending->chunksHash;
    };
    // Only after a cut save is the chunks file hashed here, to tell whether they go with it.
    if (!(chunks ? goesWith(*chunks) : goesWith(mapChunksFile()))) return std::nullopt;
    return std::move(pending->collectionsText);
}

std::vector<LumoRAGCollection> LumoRAGStore::loadCollections(
    const std::optional<MappedChunksFile>* chunks) {
    bool failed = false;
    std::optional<std::string> contents = folder_.readForLoad(kCollectionsFile, failed);
    if (failed) return {};
    if (std::optional<std::string> pending = pendingCollectionsText(contents, chunks)) {
        contents = std::move(pending);
    }
    if (contents) {
        const std::lock_guard guard(collectionsMemoLock_);
        if (collectionsMemo_ && collectionsMemo_->first == *contents) {
            folder_.noteLoad(kCollectionsFile, std::nullopt);
            return collectionsMemo_->second;
        }
    }
    std::optional<std::vector<LumoRAGCollection>> collections =
        contents ? readPlainRAGCollections(*contents) : std::nullopt;
    if (collections) {
        folder_.noteLoad(kCollectionsFile, std::nullopt);
    } else {
        collections =
            folder_.decodeLoaded<std::vector<LumoRAGCollection>>(kCollectionsFile, contents);
    }
    if (!contents || !collections) return collections.value_or(std::vector<LumoRAGCollection>{});
    const std::lock_guard guard(collectionsMemoLock_);
    collectionsMemo_.emplace(std::move(*contents), *collections);
    return std::move(*collections);
}

void LumoRAGStore::saveRAGCollections(const std::vector<LumoRAGCollection>& collections) {
    folder_.save(kCollectionsFile, LumoDataFolder::encodeList(collections));
}

std::vector<LumoRAGChunk> LumoRAGStore::loadRAGChunks() {
    // Decoded from the page cache: a large knowledge base's text is not copied first.
    bool failed = false;
    const std::optional<vexa_files::VexaMappedFile> file =
        folder_.readForLoad<vexa_files::VexaMappedFile>(kChunksFile, failed);
    if (failed) return {};
    if (file) readWholeChunks();
    return folder_
        .decodeLoaded<std::vector<LumoRAGChunk>>(kChunksFile,
                                                 file ? std::optional(file->bytes()) : std::nullopt)
        .value_or(std::vector<LumoRAGChunk>{});
}

void LumoRAGStore::saveRAGChunks(const std::vector<LumoRAGChunk>& chunks) {
    folder_.saveText(kChunksFile, lumo_persistence_detail::encodeChunksFile(chunks));
}
