// One indexing run saved: the locations walked, read and chunked into the collection, the new
// chunks streamed into pending records, and the collection replaced in the retrieval files under
// the data-folder lock. The app's vault and the command-line client both index through it.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"

// How the run's collection is saved.
struct LumoRAGIndexSave {
    // What the run took for granted about the stored collections, checked under the lock.
    LumoRAGCollectionExpectation expectation = LumoRAGCollectionExpectation::none;
    // The stored chunks the run read before it began, of which the request's existing chunks
    // are stand-ins; absent, every chunk of the collection is written as a new record.
    std::optional<LumoRAGStoredChunks> stored;
    // The result holds every chunk of the collection too, for a caller that shows them.
    bool keepsChunks = false;
    // The run reads the collections back after the save, for a caller that shows them.
    bool readsSavedCollections = true;
    // Runs on the run's thread once the save is written, while its lock is still held, so that
    // a caller notes the files as its own save left them, before any other writer changes them.
    std::function<void()> whileSavedUnderLock;
};

// What the run produced and what became of its save.
struct LumoRAGIndexRun {
    // Its chunks only when the save kept them.
    LumoRAGIndexResult result;
    std::size_t chunkCount = 0;
    // What the save threw; the files are then as they were.
    std::exception_ptr saveError;
    // The collections as the save left them, read under its lock; empty when it failed or
    // was not asked to read them.
    std::vector<LumoRAGCollection> savedCollections;
};

// What a run reuses of the stored chunks of the collection it re-indexes, read as the files are
// now: the collection as stored, and its chunks by their numbers in the stored index, per
// document, neither decoded nor their ids read. The save copies the stored records those
// numbers stand for.
struct LumoRAGReusedChunks {
    std::optional<LumoRAGCollection> existing;
    std::unordered_map<std::string, std::vector<std::size_t>> numbersByDocument;
    LumoRAGStoredChunks stored;

    // Into `request` and `save`, with the stand-in ids the numbers go by.
    void handTo(LumoRAGIndexRequest& request, LumoRAGIndexSave& save) &&;
};
// The first stored collection `isExisting` picks, with its chunks; none picked, the stored
// records' copy into the next chunks file begins at once, since a new collection goes after all
// of them.
LumoRAGReusedChunks readRAGChunksToReuse(
    LumoRAGStore& store, const std::function<bool(const LumoRAGCollection&)>& isExisting);

// Never throws for the save (see saveError); the request's onChunk and prepareChunks are the
// save's own.
LumoRAGIndexRun indexAndSaveRAGCollection(LumoRAGStore& store, LumoRAGIndexRequest request,
                                          LumoRAGIndexSave save);
