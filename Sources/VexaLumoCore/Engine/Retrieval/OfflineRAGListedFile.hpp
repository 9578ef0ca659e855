// A file a folder walk listed, with the root it was found under, and what became of it once
// read and chunked. Used by OfflineRAGEngine's indexing sources.
#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"

namespace offline_rag_indexing {

// The earlier chunks of one document: whole, then held by number.
struct EarlierChunks {
    std::vector<const LumoRAGChunk*> whole;
    const std::vector<std::size_t>* numbers = nullptr;

    bool empty() const { return whole.empty() && (numbers == nullptr || numbers->empty()); }
};

// What became of one listed file; worked out on any thread.
struct FileOutcome {
    enum class Kind {
        unacceptable,  // left its root, or its size is no longer accepted
        unreadable,    // its checksum could not be computed
        reused,        // unchanged since the earlier run
        chunked,       // read afresh; `chunks` may be empty
        stopped,       // the run was stopped before this file
    };
    Kind kind = Kind::stopped;
    // For an unacceptable or unreadable file, or one chunked into nothing: why it is told of.
    std::optional<LumoRAGLeftOutReason> leftOut;
    std::string canonical;
    std::int64_t size = 0;
    std::string sha256;
    std::string documentID;
    std::vector<LumoRAGChunk> chunks;
    std::any prepared;  // what the run's caller made of the chunks
    const LumoRAGDocument* reused = nullptr;
    const EarlierChunks* reusedChunks = nullptr;
};

// A listed file with the root it was found under.
struct Candidate {
    std::filesystem::path location;
    std::string canonical;
    std::string rootPath;
    bool singleFileRoot = false;
    // The walk saw a regular file at the canonical path.
    bool listedRegular = false;
    // Settled by the walk's check, which read the file: unchanged since the earlier run.
    std::optional<FileOutcome> unchanged;
};

// Listed under a folder that was canonical, and not a link itself.
inline bool listedByItsCanonicalPath(const Candidate& file) {
    return file.location.native() == file.canonical;
}

}  // namespace offline_rag_indexing
