// LumoRAGStore's loads: the collections and chunks files read each alone, or made consistent
// together (as an index, a search index or counts), and the caches its readers distrust. Its
// saves, each of both files, are in LumoRAGStoreSave.cpp and LumoRAGStoreReplace.cpp, the
// cache's bookkeeping in LumoRAGStoreCache.cpp.
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"

#include <algorithm>
#include <chrono>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGKeptPostings.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGChunkRecords.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGCollectionsReader.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGCompleteDocuments.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGPendingCollections.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStoredStart.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

constexpr std::string_view kCollectionsFile = lumo_data_files::kRAGCollections;
constexpr std::string_view kChunksFile = lumo_data_files::kRAGChunks;
using lumo_rag_store::keepCompleteDocuments;
using lumo_rag_store::kPendingCollectionsFile;
using lumo_rag_store::PendingCollections;
// A usable cache, shared by what a load reads from it.
using CachedIndex = std::shared_ptr<lumo_rag_index_cache::Cached>;

// The index as loadRAGIndex gives it: each listed collection keeps the documents whose chunks
// are all present, and only their chunks are kept.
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

std::vector<LumoRAGCollection> LumoRAGStore::loadRAGCollections() { return loadCollections(); }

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
    std::optional<PendingCollections> pending = lumo_rag_store::decodePending(std::move(*kept));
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
    const auto isDistrustedChunks = [&] {
        const std::lock_guard guard(distrustedLock_);
        return std::ranges::find(distrustedChunks_, stamp) != distrustedChunks_.end();
    };
    if (record && record->vouchesFor(record->chunks, stamp) && !isDistrustedChunks()) {
        const std::string_view bytes = contents->bytes();
        std::string end(bytes.substr(bytes.size() - std::min(bytes.size(), kListEnd.size())));
        // Not read: the hash of its records is taken only by a save that copies them.
        return MappedChunksFile{std::move(*contents), stamp,          record->chunksHash,
                                std::nullopt,         std::move(end), std::move(record)};
    }
    try {
        // The last bytes are hashed apart, so that the hash of what comes before them can go on
        // with other bytes (records added before the list closes). Read, not touched through the
        // mapping: a load through the cache then maps in only the pages of hits.
        const std::string_view bytes = contents->bytes();
        const std::size_t start = bytes.size() - std::min(bytes.size(), kListEnd.size());
        lumo_rag_index_cache::ContentHasher hasher = lumo_rag_store::hashStart(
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

LumoRAGSearchIndex LumoRAGStore::loadWholeIndex() {
    std::optional<MappedChunksFile> file = mapChunksFile();
    if (!file) return {};
    return loadWholeIndex(std::move(*file));
}

std::optional<lumo_rag_index_cache::Cached> LumoRAGStore::trustedCache(
    const MappedChunksFile& file) {
    auto cached =
        lumo_rag_index_cache::read(baseDirectory_ / lumo_rag_index_cache::kFileName, file.stamp,
                                   file.jsonHash, file.record ? &*file.record : nullptr);
    if (cached && isDistrusted(cached->stamp())) return std::nullopt;
    return cached;
}

std::optional<lumo_rag_index_cache::Cached> LumoRAGStore::usableCache(
    const MappedChunksFile& file) {
    auto cached = trustedCache(file);
    // Checked by hashing both files: noted, so that the next load need not hash them.
    if (cached && !cached->wasVouchedFor()) {
        noteWrittenFiles(file.stamp, file.jsonHash, cached->generation(), cached->stamp());
    }
    return cached;
}

bool LumoRAGStore::isDistrusted(const lumo_rag_index_cache::FileStamp& cache) const {
    const std::lock_guard guard(distrustedLock_);
    return std::find(distrusted_.begin(), distrusted_.end(), cache) != distrusted_.end();
}

void LumoRAGStore::distrustCache(const vexa_files::VexaMappedFile& cacheFile) {
    distrustCache(lumo_rag_index_cache::stampOf(cacheFile));
}

void LumoRAGStore::distrustCache(const lumo_rag_index_cache::FileStamp& stamp) {
    {
        const std::lock_guard guard(distrustedLock_);
        if (std::find(distrusted_.begin(), distrusted_.end(), stamp) == distrusted_.end()) {
            distrusted_.push_back(stamp);
        }
    }
    // Of no use to any program: gone, unless a writer holds the lock, which writes a new one.
    try {
        const LumoDataFolderLock lock(baseDirectory_, std::chrono::milliseconds(0));
        const auto path = baseDirectory_ / lumo_rag_index_cache::kFileName;
        if (lumo_rag_index_cache::stampOf(path) == stamp) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } catch (const VexaFileError&) {
        // Held by another: it is passed over here all the same.
    }
}

template <class Loaded, class FromCache>
Loaded LumoRAGStore::loadChunkIndex(MappedChunksFile&& file, const ChunkIndexLoad& load,
                                    const FromCache& fromCache) {
    if (auto cached = usableCache(file)) {
        const auto owner = std::make_shared<lumo_rag_index_cache::Cached>(std::move(*cached));
        bool contentsTaken = false;
        try {
            Loaded read = fromCache(owner, std::move(file.contents));
            contentsTaken = true;
            // Checked as it was read: a cache cut short meanwhile reads as zeros from there on.
            if (!owner->file().isUnchanged()) {
                throw LumoRAGSearchIndex::DecodeError(
                    "the search-index cache changed while it was read");
            }
            folder_.noteLoad(kChunksFile, std::nullopt);
            return read;
        } catch (const LumoRAGSearchIndex::DecodeError&) {
            // A cache this build cannot read is built again below, never taken again here.
            distrustCache(owner->file());
            if (contentsTaken) {
                std::optional<MappedChunksFile> again = mapChunksFile();
                if (!again) return Loaded();
                return Loaded{parsedChunkIndex(std::move(*again), load)};
            }
        }
    }
    return Loaded{parsedChunkIndex(std::move(file), load)};
}

LumoRAGSearchIndex LumoRAGStore::loadWholeIndex(MappedChunksFile&& file) {
    return loadChunkIndex<LumoRAGSearchIndex>(
        std::move(file), {ChunkIndexLoad::Purpose::whole},
        [&](const CachedIndex& cached, vexa_files::VexaMappedFile&& contents) {
            readWholeChunks();
            return LumoRAGSearchIndex::fromBinary(cached->indexBytes(), std::move(contents),
                                                  LumoRAGSearchIndex::KeptTerms::every(),
                                                  cached->blockSums());
        });
}

LumoRAGSearchIndex LumoRAGStore::loadChunksAlone(MappedChunksFile&& file) {
    return loadChunkIndex<LumoRAGSearchIndex>(
        std::move(file), {ChunkIndexLoad::Purpose::chunks},
        [](const CachedIndex& cached, vexa_files::VexaMappedFile&& contents) {
            return LumoRAGSearchIndex::fromBinary(cached->indexBytes(), std::move(contents),
                                                  LumoRAGSearchIndex::KeptTerms::none(),
                                                  cached->blockSums());
        });
}

LumoRAGSearchIndex::WithKeptPostings LumoRAGStore::loadKeepingPostings(MappedChunksFile&& file,
                                                                       std::size_t chunksToFollow) {
    return loadChunkIndex<LumoRAGSearchIndex::WithKeptPostings>(
        std::move(file), {ChunkIndexLoad::Purpose::add},
        [&](const CachedIndex& cached, vexa_files::VexaMappedFile&& contents) {
            return LumoRAGSearchIndex::fromBinaryKeepingPostings(
                cached->indexBytes(), cached, std::move(contents), &cached->file(), chunksToFollow,
                cached->blockSums());
        });
}

LumoRAGStoredRows LumoRAGStore::loadStoredRows(MappedChunksFile&& file) {
    return loadChunkIndex<LumoRAGStoredRows>(
        std::move(file), {ChunkIndexLoad::Purpose::reindex},
        [](const CachedIndex& cached, vexa_files::VexaMappedFile&& contents) {
            return LumoRAGStoredRows(LumoRAGCachedTable(cached->indexBytes(), cached,
                                                        std::move(contents), &cached->file(),
                                                        cached->blockSums()));
        });
}

std::optional<LumoRAGQueryIndex> LumoRAGStore::cachedQueryIndex(MappedChunksFile& file) {
    auto cached = usableCache(file);
    if (!cached) return std::nullopt;
    const auto owner = std::make_shared<lumo_rag_index_cache::Cached>(std::move(*cached));
    auto json = std::make_shared<vexa_files::VexaMappedFile>(std::move(file.contents));
    try {
        // The chunk table stays mapped, read only for the hits.
        LumoRAGQueryIndex index(LumoRAGMappedIndex(
            std::shared_ptr<const vexa_files::VexaMappedFile>(owner, &owner->file()),
            owner->indexBytes(), json, owner->blockSums()));
        folder_.noteLoad(kChunksFile, std::nullopt);
        return index;
    } catch (const LumoRAGSearchIndex::DecodeError&) {
        // A cache this build cannot read is built again from the file.
        distrustCache(owner->file());
        file.contents = std::move(*json);
        return std::nullopt;
    }
}

LumoRAGQueryIndex LumoRAGStore::loadQueryIndex(MappedChunksFile&& file,
                                               const std::vector<std::string>& terms, bool asView) {
    if (std::optional<LumoRAGQueryIndex> index = cachedQueryIndex(file)) {
        return std::move(*index);
    }
    return readAnewForSearch(std::move(file),
                             asView ? ChunkIndexLoad{ChunkIndexLoad::Purpose::view}
                                    : ChunkIndexLoad{ChunkIndexLoad::Purpose::query, terms},
                             asView);
}

std::shared_ptr<const LumoRAGQueryIndex> LumoRAGStore::readViewAnew(
    const LumoRAGQueryIndex& failed) {
    return viewReadAnew_.readAnew(failed, [&] { return loadRAGQueryView(); });
}

LumoRAGQueryIndex LumoRAGStore::readAnewForSearch(MappedChunksFile&& mapped,
                                                  const ChunkIndexLoad& load, bool asView) {
    std::optional<MappedChunksFile> file = std::move(mapped);
    const auto remap = [&] {
        file.reset();
        if (std::optional<MappedChunksFile> again = mapChunksFile())
            file.emplace(std::move(*again));
        return file.has_value();
    };
    bool waited = false;
    while (true) {
        std::unique_lock guard(rereadLock_);
        if (rereading_) {
            // Another search reads the file anew: the cache it writes serves this one too.
            rereadDone_.wait(guard, [&] { return !rereading_; });
            guard.unlock();
            waited = true;
            if (!remap()) return LumoRAGQueryIndex();
            if (std::optional<LumoRAGQueryIndex> index = cachedQueryIndex(*file)) {
                return std::move(*index);
            }
            continue;
        }
        rereading_ = true;
        guard.unlock();
        struct Done {
            LumoRAGStore& store;
            ~Done() {
                {
                    const std::lock_guard guard(store.rereadLock_);
                    store.rereading_ = false;
                }
                store.rereadDone_.notify_all();
            }
        } done{*this};
        if (waited) {
            // The search before this one wrote no cache: a writer held the lock, and writes one
            // once it is done. Read after it rather than beside it.
            try {
                const LumoDataFolderLock lock(baseDirectory_);
            } catch (const VexaFileError&) {
                // Held for longer than any save takes: read the file all the same.
            }
            if (!remap()) return LumoRAGQueryIndex();
            if (std::optional<LumoRAGQueryIndex> index = cachedQueryIndex(*file)) {
                return std::move(*index);
            }
        }
        // Other searches wait for the cache it writes: a holder of the lock for a moment (a
        // search's distrust, a record's note) is waited out.
        LumoRAGQueryIndex parsed(parsedChunkIndex(std::move(*file), load, kRereadLockWait));
        if (!asView) return parsed;
        // The parse wrote the cache unless another writer held the lock: its view then costs a
        // fraction of the parsed index, which goes.
        if (std::optional<MappedChunksFile> again = mapChunksFile()) {
            if (std::optional<LumoRAGQueryIndex> index = cachedQueryIndex(*again)) {
                return std::move(*index);
            }
        }
        return parsed;
    }
}

LumoRAGSearchIndex LumoRAGStore::parsedChunkIndex(MappedChunksFile&& mapped,
                                                  const ChunkIndexLoad& load,
                                                  std::chrono::milliseconds lockWait) {
    std::optional<MappedChunksFile> file = std::move(mapped);
    const bool remakesCache = load.remakesCache();
    // Without postings, the chunks alone.
    const LumoRAGSearchIndex::KeptTerms kept = remakesCache ? LumoRAGSearchIndex::KeptTerms::every()
                                                            : LumoRAGSearchIndex::KeptTerms::none();
    readWholeChunks();
    try {
        LumoRAGSearchIndex index = LumoRAGSearchIndex::fromJSON(std::move(file->contents), kept);
        // Cut short or written in place meanwhile, what was parsed is not the file: the records
        // decoder reads what it holds now.
        index.requireFilesUnchanged();
        folder_.noteLoad(kChunksFile, std::nullopt);
        if (remakesCache) {
            // Every cache writer holds the lock, so a save can sweep a dead one's temporary
            // file at once. A load does not wait for it: a save that holds it writes the cache.
            try {
                const LumoDataFolderLock lock(baseDirectory_, lockWait);
                const std::uint64_t generation = lumo_rag_index_cache::newGeneration();
                if (const auto cacheStamp =
                        writeChunkIndexCache(file->stamp, file->jsonHash, generation, index)) {
                    noteWrittenFiles(file->stamp, file->jsonHash, generation, *cacheStamp, &lock);
                }
            } catch (const VexaFileError&) {
                // Held by another: this load leaves no cache.
            }
        }
        return index;
    } catch (const LumoRAGSearchIndex::DecodeError&) {
        // A shape the fast loader does not take: the records decoder decides, and names the
        // problem when there is one. A view is searched later for terms no one knows yet, so it
        // keeps every term's postings.
        file.reset();
        return LumoRAGSearchIndex::fromChunks(loadRAGChunks(),
                                              load.purpose == ChunkIndexLoad::Purpose::query
                                                  ? LumoRAGSearchIndex::KeptTerms::only(load.terms)
                                                  : kept);
    }
}

template <class Index, class LoadFile>
Index LumoRAGStore::searchable(LoadFile&& loadFile) {
    // A view reads its document slots only now: a cache they belie is distrusted, and the load
    // made again then answers from the chunks file.
    bool distrusted = false;
    const auto retain = [&](Index& index, std::vector<LumoRAGCollection> collections) {
        try {
            index.retainDocuments(keepCompleteDocuments(collections, index.chunksPerDocument()));
        } catch (const LumoRAGSearchIndex::DecodeError&) {
            if constexpr (std::is_same_v<Index, LumoRAGQueryIndex>) {
                if (const vexa_files::VexaMappedFile* cache = index.cacheFile()) {
                    distrustCache(*cache);
                    distrusted = true;
                }
            }
            throw;
        }
    };
    const auto load = [&]() -> Index {
        std::optional<MappedChunksFile> file = mapChunksFile();
        // The record may tell that every chunk of the file belongs to a complete listed document,
        // as of the collections file in place: then the collections need not be read at all.
        const lumo_rag_index_cache::WriterRecord* record =
            file && file->record ? &*file->record : nullptr;
        if (record && record->summary &&
            record->vouchesFor(record->summary->collections,
                               lumo_rag_index_cache::stampOf(baseDirectory_ / kCollectionsFile))) {
            const std::uint64_t searchable = record->summary->chunkCount;
            Index index = loadFile(std::move(*file));
            if (index.size() != searchable) retain(index, loadCollections());
            return index;
        }
        std::vector<LumoRAGCollection> collections = loadCollections(&file);
        Index index = file ? loadFile(std::move(*file)) : Index();
        retain(index, std::move(collections));
        return index;
    };
    try {
        return load();
    } catch (const LumoRAGSearchIndex::DecodeError&) {
        if (!distrusted) throw;
    }
    return load();
}

LumoRAGSearchIndex LumoRAGStore::loadRAGSearchIndex() {
    return searchable<LumoRAGSearchIndex>(
        [&](MappedChunksFile&& file) { return loadWholeIndex(std::move(file)); });
}

LumoRAGQueryIndex LumoRAGStore::loadRAGQueryIndex(const std::vector<std::string>& terms) {
    return searchable<LumoRAGQueryIndex>(
        [&](MappedChunksFile&& file) { return loadQueryIndex(std::move(file), terms, false); });
}

LumoRAGQueryIndex LumoRAGStore::loadRAGQueryView() {
    return searchable<LumoRAGQueryIndex>(
        [&](MappedChunksFile&& file) { return loadQueryIndex(std::move(file), {}, true); });
}

std::size_t LumoRAGStore::countRAGChunks() {
    std::optional<MappedChunksFile> file = mapChunksFile();
    std::vector<LumoRAGCollection> collections = loadCollections(&file);
    // A cache that matches the file knows each document's chunks without its chunk records.
    if (const auto cached = file ? trustedCache(*file) : std::nullopt) {
        const auto counts = LumoRAGSearchIndex::chunksPerDocumentOfBinary(cached->indexBytes(),
                                                                          cached->blockSums());
        if (!counts || !cached->file().isUnchanged()) {
            // Counted from a cache that does not read as it should: the count reads the file.
            distrustCache(cached->file());
        } else {
            folder_.noteLoad(kChunksFile, std::nullopt);
            std::size_t count = 0;
            for (const std::string& key : keepCompleteDocuments(collections, *counts)) {
                count += static_cast<std::size_t>(counts->at(key));
            }
            return count;
        }
    }
    LumoRAGSearchIndex index = file ? loadChunksAlone(std::move(*file)) : LumoRAGSearchIndex();
    index.retainDocuments(keepCompleteDocuments(collections, index.chunksPerDocument()));
    return index.size();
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

LumoRAGStoredIndex LumoRAGStore::loadRAGStoredIndex(std::vector<LumoRAGCollection> collections) {
    LumoRAGStoredIndex stored{std::move(collections), {}, std::nullopt};
    std::optional<std::uint64_t> hash;
    if (std::optional<MappedChunksFile> file = mapChunksFile()) {
        hash = file->jsonHash;
        stored.chunks = loadStoredRows(std::move(*file));
    }
    const std::size_t loaded = stored.chunks.size();
    stored.chunks.retainDocuments(
        keepCompleteDocuments(stored.collections, stored.chunks.chunksPerDocument()));
    if (stored.chunks.size() == loaded) stored.wholeFileHash = hash;
    return stored;
}
