// The offline retrieval engine: indexes local folders and files into a collection of chunks,
// ranks chunks for a question with BM25 and a TF-IDF cosine, and words the grounded-context
// prompt. Stateless; used by the app's view model, the gateway and the command-line client.
#pragma once

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VexaLumoCore/Engine/Retrieval/LumoRAGLeftOutFiles.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

class LumoRAGQueryIndex;
class LumoRAGSearchIndex;

// What one indexing run produced. Never stored.
struct LumoRAGIndexResult {
    LumoRAGCollection collection;
    // Every chunk of the collection after the run, reused and new, in processing order.
    std::vector<LumoRAGChunk> chunks;
    std::int64_t indexedFileCount = 0;
    std::int64_t skippedUnchangedCount = 0;
    std::int64_t skippedSecurityOrSizeCount = 0;
    // Of those skipped, the ones to tell the user of, with why.
    LumoRAGLeftOutFiles leftOut;
    // The run was stopped early. Files it did not reach keep their earlier documents and chunks,
    // so storing the result loses nothing that was indexed before.
    bool cancelled = false;

    bool operator==(const LumoRAGIndexResult&) const = default;
};

// What one indexing run is asked to do.
struct LumoRAGIndexRequest {
    using ProgressHandler = std::function<void(const LumoRAGIndexProgress&)>;

    // Files and folders to index, in order.
    std::vector<std::filesystem::path> urls;
    std::string collectionName;
    // The stored collection on a re-run; absent for a new collection.
    std::optional<LumoRAGCollection> existingCollection;
    // May hold chunks of any collections; only the existing collection's are reused. The caller
    // keeps them alive for the run.
    std::span<const LumoRAGChunk> existingChunks;
    // The existing collection's chunks held by number alone (after any of existingChunks of the
    // same document): per document id, the numbers of its chunks in order. A reused one is
    // handed on carrying only its ids, numberedChunkID(number) as its own; a re-run that reads
    // nothing else of its chunks makes no chunk for those it reuses until then.
    std::unordered_map<std::string, std::vector<std::size_t>> existingChunkNumbers;
    std::function<std::string(std::size_t)> numberedChunkID;
    // With onChunk: when set, the chunks held by number of each reused document go to it at
    // once (the collection's id, the document's and the numbers, in order) instead of to onChunk
    // one stand-in at a time, in the same place among the chunks.
    std::function<void(const std::string&, const std::string&, std::span<const std::size_t>)>
        onNumberedChunks;
    int chunkChars = 900;
    int chunkOverlap = 160;
    // Called on the indexing thread, in file-list order, once per listed file whose outcome was
    // settled; a file that could not be read for its checksum gets no call.
    ProgressHandler onProgress;
    // Ends the run between files.
    std::stop_token stop;
    // When set, every chunk of the result is handed to it on the indexing thread, in the order
    // `chunks` would hold them, and the result's `chunks` stays empty: a caller that stores them
    // as it goes need not hold them all at once. The second argument is what prepareChunks made
    // of the chunk's file, with the file's first chunk; it is empty for every other chunk.
    std::function<void(LumoRAGChunk&&, std::any&&)> onChunk;
    // With onChunk: the caller's work on the new chunks of one file that needs no order
    // (encoding them, say), run on the worker that made them, on several files at once. It may
    // change the chunks, and onChunk gets them as it leaves them.
    std::function<std::any(std::span<LumoRAGChunk>)> prepareChunks;
    // Threads that check, read and chunk files; 0 picks a few, 1 works on the calling thread
    // alone.
    // The result is the same for any count.
    int workerCount = 0;
};

class OfflineRAGEngine {
public:
    using ProgressHandler = LumoRAGIndexRequest::ProgressHandler;

    static const std::unordered_set<std::string>& supportedExtensions();
    static const std::unordered_set<std::string>& skippedDirectoryNames();
    static constexpr std::int64_t maxFileSizeBytes = 15'728'640;

    // Absolute against the current folder, without "." or ".." segments and without doubled or
    // trailing "/": the form a location is indexed under.
    static std::filesystem::path standardizedPath(const std::filesystem::path& location);
    // Standardized, then every symbolic link resolved, then standardized again: the form kept
    // in a collection's root paths. A broken link at the end stays unresolved.
    static std::string canonicalPath(const std::filesystem::path& location);
    // A canonical path as a collection's root paths hold it and as it is looked up there: JSON
    // text, so ill-formed UTF-8 becomes U+FFFD; the same folder then always gives the same text.
    static std::string rootPathText(std::string_view canonical);

    // Loads the digest library, which takes a few milliseconds, once per
    // process: a caller with other work first does it on a thread of its own beside that work,
    // so a run's workers need not wait for it.
    static void prepareDigest();
    // The same for the collation that orders a collection's documents by file name: set up on
    // any thread, it is then made at once on the run's own.
    static void prepareFileNameOrder();

    OfflineRAGEngine() = default;

    // Indexes files and folders synchronously on the calling thread; never throws for a problem
    // with one location or file (it is counted or ignored).
    LumoRAGIndexResult indexURLs(const LumoRAGIndexRequest& request) const;

    // The best `topK` chunks for the query, best first, over the compact index, which must hold
    // postings for the query's terms. `collectionIDs` absent or empty searches every chunk.
    std::vector<LumoCitation> search(std::string_view query, const LumoRAGSearchIndex& index,
                                     const std::optional<std::set<std::string>>& collectionIDs,
                                     int topK) const;
    // The same over the index as a search reads it, either form; throws
    // LumoRAGDecodeError when its files do not read as it describes them.
    std::vector<LumoCitation> search(std::string_view query, const LumoRAGQueryIndex& index,
                                     const std::optional<std::set<std::string>>& collectionIDs,
                                     int topK) const;

    // What reads the knowledge base anew once the files of `failed` let its search down
    // (`error` tells how), for the search to be answered from; null when it cannot be.
    using ReadAnew = std::function<std::shared_ptr<const LumoRAGQueryIndex>(
        const LumoRAGQueryIndex& failed, const LumoRAGDecodeError& error)>;
    // The same, answered from `readAnew`'s index where the reads of `index` fail; throws
    // DecodeError when there is none, or when its reads fail too.
    std::vector<LumoCitation> search(std::string_view query, const LumoRAGQueryIndex& index,
                                     const std::optional<std::set<std::string>>& collectionIDs,
                                     int topK, const ReadAnew& readAnew) const;

    // The prompt text that asks a model to answer from the numbered citations; empty for none.
    static std::string buildGroundedContext(const std::vector<LumoCitation>& citations);
};
