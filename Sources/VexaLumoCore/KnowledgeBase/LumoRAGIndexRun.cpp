#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexRun.hpp"

#include <algorithm>
#include <any>
#include <span>
#include <utility>

#include "VexaKit/System/VexaHeap.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

// What the worker that chunked one file made of its new chunks: their records, encoded in runs
// of kRunChunks one after another, and copies of the chunks when the caller keeps them
// (encoding leaves only their document ids).
struct PreparedFile {
    std::vector<std::optional<LumoRAGPendingChunks::EncodedRun>> runs;
    std::size_t chunkCount = 0;
    std::vector<LumoRAGChunk> copies;
};

// A long file's chunks are encoded a run at a time, each run's texts let go before the next is
// encoded, so that its records and postings are never all made beside all of its chunks.
constexpr std::size_t kRunChunks = 1024;
// A file of this many chunks or more left tens of megabytes free on the heap of the worker that
// made them, which would keep them to the end of the run: given back at once. Only such rare
// files make it worth mapping some of that in again later.
constexpr std::size_t kChunksWorthTrimming = 2048;
// What the main heap keeps at its end when trimmed: the room it grows into in one step.
constexpr std::size_t kMainHeapKept = 64 << 20;

}  // namespace

LumoRAGIndexRun indexAndSaveRAGCollection(LumoRAGStore& store, LumoRAGIndexRequest request,
                                          LumoRAGIndexSave save) {
    LumoRAGPendingChunks pending =
        save.stored ? LumoRAGPendingChunks(std::move(*save.stored)) : LumoRAGPendingChunks();
    pending.keepRecordsBeside(store.baseDirectory());
    const bool keeps = save.keepsChunks;
    std::vector<LumoRAGChunk> kept;
    // The copies and runs of the file whose chunks are arriving, and the next chunk's place.
    std::vector<LumoRAGChunk> fileCopies;
    std::size_t nextCopy = 0;
    std::vector<std::optional<LumoRAGPendingChunks::EncodedRun>> fileRuns;
    std::size_t fileChunk = 0;
    std::size_t fileChunks = 0;
    request.prepareChunks = [&pending, keeps](std::span<LumoRAGChunk> chunks) -> std::any {
        PreparedFile prepared;
        prepared.chunkCount = chunks.size();
        if (keeps) prepared.copies.assign(chunks.begin(), chunks.end());
        for (std::size_t from = 0; from < chunks.size(); from += kRunChunks) {
            prepared.runs.push_back(
                pending.encode(chunks.subspan(from, std::min(kRunChunks, chunks.size() - from))));
        }
        if (chunks.size() >= kChunksWorthTrimming) vexa_heap::giveBackFreed(kMainHeapKept);
        return prepared;
    };
    request.onChunk = [&](LumoRAGChunk&& chunk, std::any&& made) {
        if (PreparedFile* prepared = std::any_cast<PreparedFile>(&made)) {
            fileCopies = std::move(prepared->copies);
            nextCopy = 0;
            fileRuns = std::move(prepared->runs);
            fileChunk = 0;
            fileChunks = prepared->chunkCount;
        }
        // A reused chunk arrives whole; a new one as its document id, its copy taken before
        // encoding.
        if (keeps) {
            kept.push_back(nextCopy < fileCopies.size() ? std::move(fileCopies[nextCopy++])
                                                        : chunk);
        }
        // A prepared file's chunks arrive one after another, its first with what was made.
        LumoRAGPendingChunks::EncodedRun* run = nullptr;
        if (fileChunk < fileChunks) {
            auto& encoded = fileRuns[fileChunk / kRunChunks];
            if (fileChunk % kRunChunks == 0 && encoded) run = &*encoded;
            ++fileChunk;
        }
        pending.add(std::move(chunk), run);
    };

    // Stand-ins by number are only kept as entries, unless the caller keeps every chunk.
    if (!keeps) {
        request.onNumberedChunks = [&pending](const std::string& collectionID,
                                              const std::string& documentID,
                                              std::span<const std::size_t> numbers) {
            pending.addNumbered(collectionID, documentID, numbers);
        };
    }

    LumoRAGIndexRun run;
    run.result = OfflineRAGEngine().indexURLs(request);
    run.result.chunks = std::move(kept);
    run.chunkCount = pending.size();
    // The workers are gone; what they and the merge freed stays touched, in holes the save can
    // use only in part (none in the workers' heaps): given back before the save adds its own.
    // A run that chunked no file freed little, and giving it back would break up the heap's
    // huge pages, which the save would then fault in again a small page at a time.
    if (run.result.indexedFileCount > 0) vexa_heap::giveBackFreed(kMainHeapKept);
    try {
        const LumoDataFolderLock lock(store.baseDirectory());
        store.replaceRAGCollection(run.result.collection, std::move(pending), lock,
                                   save.expectation);
        if (save.readsSavedCollections) run.savedCollections = store.loadRAGCollections();
        if (save.whileSavedUnderLock) save.whileSavedUnderLock();
    } catch (...) {
        run.saveError = std::current_exception();
    }
    return run;
}

LumoRAGReusedChunks readRAGChunksToReuse(
    LumoRAGStore& store, const std::function<bool(const LumoRAGCollection&)>& isExisting) {
    LumoRAGReusedChunks reused;
    // A folder no collection holds yet needs none of the stored chunks.
    std::vector<LumoRAGCollection> collections = store.loadRAGCollections();
    if (!std::ranges::any_of(collections, isExisting)) return reused;
    LumoRAGStoredIndex known = store.loadRAGStoredIndex(std::move(collections));
    const auto found = std::ranges::find_if(known.collections, isExisting);
    if (found != known.collections.end()) reused.existing = std::move(*found);
    const std::optional<std::uint32_t> slot =
        reused.existing ? known.chunks.collectionSlot(reused.existing->id) : std::nullopt;
    if (slot) {
        const std::size_t count = known.chunks.size();
        reused.stored.standInNumbers.assign(count, false);
        // Each document kept has as many chunks as it counts: their lists need not grow.
        reused.numbersByDocument.reserve(reused.existing->documents.size());
        for (const LumoRAGDocument& document : reused.existing->documents) {
            reused.numbersByDocument[document.id].reserve(
                static_cast<std::size_t>(document.chunkCount));
        }
        // A document's chunks mostly lie together: one look-up per run of them.
        std::vector<std::size_t>* numbers = nullptr;
        std::string_view documentID;
        for (std::size_t c = 0; c < count; ++c) {
            if (known.chunks.collectionOf(c) != *slot) continue;
            if (numbers == nullptr || known.chunks.documentID(c) != documentID) {
                documentID = known.chunks.documentID(c);
                numbers = &reused.numbersByDocument[std::string(documentID)];
            }
            numbers->push_back(c);
            reused.stored.standInNumbers[c] = true;
        }
    }
    // What the save need not read again if the file is the same then.
    reused.stored.chunks = std::move(known.chunks);
    reused.stored.chunksFileHash = known.wholeFileHash;
    return reused;
}

void LumoRAGReusedChunks::handTo(LumoRAGIndexRequest& request, LumoRAGIndexSave& save) && {
    request.existingChunkNumbers = std::move(numbersByDocument);
    request.numberedChunkID = &LumoRAGStoredChunks::standInID;
    save.stored = std::move(stored);
}
