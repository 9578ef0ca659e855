// LumoRAGStore's save of both retrieval files, which every index save ends in.
//
// The chunks are written before the collections, and the new collections are kept beside the
// pair first, naming the new chunks file and the collections file they replace. Whatever
// interrupts the pair (a kill, a full disk, a refused replace), a load then finds the old pair,
// or the new chunks file with the kept collections that go with it, or the new pair: a
// re-indexed document, whose chunks carry new ids, is never listed under its old id beside its
// new chunks. Beyond that the load keeps of each listed collection only the documents whose
// chunks are all there, so that no listed document ever lacks its chunks, also in files that
// an older version or another program left.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <unordered_map>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGChunksFileWriter.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGCollectionsWriter.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGCompleteDocuments.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGPendingCollections.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace {

constexpr std::string_view kCollectionsFile = lumo_data_files::kRAGCollections;
constexpr std::string_view kChunksFile = lumo_data_files::kRAGChunks;
using lumo_rag_store::ChunksFileWriter;
using lumo_rag_store::chunksOfCompleteDocuments;
using lumo_rag_store::kPendingCollectionsFile;
using lumo_rag_store::PendingCollections;
using IndexSaveStep = LumoRAGStoreObserver::IndexSaveStep;
namespace cache = lumo_rag_index_cache;

}  // namespace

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
        {}, {}, std::nullopt, index.collections);
}

void LumoRAGStore::writeRAGIndexFiles(const ChunksFill& fillChunks,
                                      std::vector<LumoRAGSearchIndex>&& sources,
                                      LumoRAGSearchIndex::KeptPostings&& firstPostings,
                                      std::optional<LumoRAGSearchIndex::Appended>&& appended,
                                      const std::vector<LumoRAGCollection>& collections,
                                      const ChunksPerDocument& chunksInPlace) {
    // The refusals come before any write, so a refused save leaves both files alone.
    refuseOverDamagedIndexFile();
    const std::string collectionsText = encodeRAGCollectionsFile(collections);
    vexa_files::requireReplaceable(baseDirectory_ / kCollectionsFile);
    if (fillChunks) folder_.prepareReplacing(kChunksFile);
    folder_.prepareReplacing(kCollectionsFile);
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
    // What a load reads back next decodes to what was just encoded (a caller that shows the
    // collections reads them after every save): kept as the save returns, once what it built to
    // write the chunks (declared after this) is let go. Copied among that, the copy's thousands
    // of small pieces would each keep a page of the heap resident after it is freed.
    struct MemoOnReturn {
        LumoRAGStore& store;
        const std::string& text;
        const std::vector<LumoRAGCollection>& collections;
        bool written = false;
        ~MemoOnReturn() {
            if (!written) return;
            const std::lock_guard guard(store.collectionsMemoLock_);
            try {
                store.collectionsMemo_.emplace(text, collections);
            } catch (const std::bad_alloc&) {
                // Left empty: the next load decodes the file.
            }
        }
    } memo{*this, collectionsText, collections};
    std::unique_ptr<ChunksFileWriter> writer;
    std::optional<ChunksFileWriter::Written> written;
    const std::uint64_t generation = cache::newGeneration();
    // The index of the new chunks file, for its cache once the file is in place.
    std::optional<LumoRAGSearchIndex::Assembled> writtenIndex;
    if (fillChunks) {
        PendingCollections pending{.collectionsText = collectionsText};
        if (inPlace) pending.replacedHash = cache::contentHash(*inPlace);
        writer =
            std::make_unique<ChunksFileWriter>(baseDirectory_ / kChunksFile, std::move(sources),
                                               std::move(firstPostings), std::move(appended));
        fillChunks(*writer);
        writtenIndex = writer->finishIndex();
        written = writer->finish();
        writer->replace(*written, [&](std::uint64_t size, std::uint64_t hash) {
            reached(IndexSaveStep::chunksWritten);
            pending.chunksSize = size;
            pending.chunksHash = hash;
            vexa_files::atomicWriteFile(pendingFile, lumo_rag_store::encodePending(pending));
            reached(IndexSaveStep::pendingCollectionsWritten);
        });
        reached(IndexSaveStep::chunksReplaced);
    }
    vexa_files::atomicWriteFile(collectionsFile, collectionsText);
    memo.written = true;

    reached(IndexSaveStep::collectionsReplaced);
    // The kept collections now name a collections file that is gone, so loads pass them by
    // even when they stay. They too are only written under the lock.
    std::error_code ignored;
    std::filesystem::remove(pendingFile, ignored);
    vexa_files::removeStaleTemporaryFiles(pendingFile, std::chrono::seconds(0));
    reached(IndexSaveStep::finished);

    // Both files are in place. What follows leaves the cache and the record that vouches for
    // the files, which only save the next load time.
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
        record->summary = summaryOf(chunksOfCompleteDocuments(collections, chunksInPlace()));
    } else {
        // The cache of what was just written, so that the next status or search need not parse
        // the JSON. The stamp is taken now, after the file took its place.
        if (!written || !chunksStamp || chunksStamp->size != written->size ||
            chunksStamp->modifiedNanoseconds != written->modifiedNanoseconds) {
            return;
        }
        std::optional<cache::FileStamp> cacheStamp;
        std::optional<std::unordered_map<std::string, std::int64_t>> writtenCounts;
        if (writtenIndex) {
            // Nothing is held of what is not a cache (a FIFO, a folder); the write then replaces
            // it, or fails, as a load's does.
            replacedCache = vexa_files::tryOpenRegularFile(baseDirectory_ / cache::kFileName);
            cacheStamp = writeChunkIndexCache({written->size, written->modifiedNanoseconds, 0, 0},
                                              written->hash, generation, *writtenIndex);
            // Its chunks per document are all the status needs of it.
            writtenCounts = writtenIndex->chunksPerDocument();
            writtenIndex.reset();
        }
        record = cache::WriterRecord{
            generation,
            *chunksStamp,
            written->hash,
            cacheStamp,
            writtenCounts && cacheStamp
                ? summaryOf(chunksOfCompleteDocuments(collections, *writtenCounts))
                : std::nullopt,
            0};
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
