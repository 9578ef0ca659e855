// The work of an index run on one listed file, on any thread: checked, read, compared with the
// earlier run and chunked. Used by OfflineRAGEngine's indexing sources.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <unordered_map>

#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileReading.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileSafety.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGListedFile.hpp"

namespace offline_rag_indexing {

// The part of indexing one file that needs no state of the run: safe to call from several
// threads at once, as it only reads the earlier collection.
struct FileWork {
    const std::string& collectionID;
    const std::unordered_map<std::string, const LumoRAGDocument*>& earlierByPath;
    const std::unordered_map<std::string, EarlierChunks>& earlierChunks;
    int chunkChars;
    int chunkOverlap;
    const std::function<std::any(std::span<LumoRAGChunk>)>& prepareChunks;
    ReadBuffers& buffers;

    // What became of `file`, settled at the path its location leads to now.
    FileOutcome operator()(const Candidate& file, const std::stop_token& stop) const;
    // What became of `file` found at `resolved`, the path it leads to.
    FileOutcome settle(const Candidate& file, std::string resolved,
                       const std::stop_token& stop) const;

    // What the walk's check of a file makes of it.
    struct Checked {
        FileVerdict verdict;
        // Settled at once: unchanged since the earlier run.
        std::optional<FileOutcome> unchanged;
    };

    // The walk's check of a text file it listed as regular at its canonical path, which the
    // earlier run holds: most such files are unchanged, so the check reads and hashes the whole
    // file through the one descriptor it opens, and settles it unless it changed. The check's
    // answer is the one isSafeFileAt gives.
    Checked checkEarlierTextFile(const Candidate& file) const;

    bool holdsEarlier(const std::string& canonical) const {
        return earlierByPath.contains(canonical);
    }

private:
    // Makes `outcome` (of a file read at its canonical path) a reused one when the earlier run
    // holds that path with the same digest and its chunks are present.
    bool reuses(FileOutcome& outcome, const std::string& sha256) const;
};

}  // namespace offline_rag_indexing
