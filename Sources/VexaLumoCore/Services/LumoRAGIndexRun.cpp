#include "VexaLumoCore/Services/LumoRAGIndexRun.hpp"

#include <any>
#include <span>
#include <utility>

#include "VexaLumoCore/Services/LumoDataFolderLock.hpp"

namespace {

// What the worker that chunked one file made of its new chunks: their records, and copies of
// the chunks when the caller keeps them (encoding leaves only their ids).
struct PreparedFile {
    std::optional<LumoRAGPendingChunks::EncodedRun> encoded;
    std::vector<LumoRAGChunk> copies;
};

}  // namespace

LumoRAGIndexRun indexAndSaveRAGCollection(LumoPersistenceStore& store, LumoRAGIndexRequest request,
                                          LumoRAGIndexSave save) {
    LumoRAGPendingChunks pending =
        save.stored ? LumoRAGPendingChunks(std::move(*save.stored)) : LumoRAGPendingChunks();
    pending.keepRecordsBeside(store.baseDirectory());
    const bool keeps = save.keepsChunks;
    std::vector<LumoRAGChunk> kept;
    // The copies of the file whose chunks are arriving, and the next one to take.
    std::vector<LumoRAGChunk> fileCopies;
    std::size_t nextCopy = 0;
    request.prepareChunks = [&pending, keeps](std::span<LumoRAGChunk> chunks) -> std::any {
        PreparedFile prepared;
        if (keeps) prepared.copies.assign(chunks.begin(), chunks.end());
        prepared.encoded = pending.encode(chunks);
        return prepared;
    };
    request.onChunk = [&](LumoRAGChunk&& chunk, std::any&& made) {
        PreparedFile* prepared = std::any_cast<PreparedFile>(&made);
        if (prepared) {
            fileCopies = std::move(prepared->copies);
            nextCopy = 0;
        }
        // A reused chunk arrives whole; a new one as its ids, its copy taken before encoding.
        if (keeps) {
            kept.push_back(nextCopy < fileCopies.size() ? std::move(fileCopies[nextCopy++])
                                                        : chunk);
        }
        pending.add(std::move(chunk),
                    prepared && prepared->encoded ? &*prepared->encoded : nullptr);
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
    try {
        const LumoDataFolderLock lock(store.baseDirectory());
        store.replaceRAGCollection(run.result.collection, std::move(pending), lock,
                                   save.expectation);
        if (save.readsSavedCollections) run.savedCollections = store.loadRAGCollections();
    } catch (...) {
        run.saveError = std::current_exception();
    }
    return run;
}
