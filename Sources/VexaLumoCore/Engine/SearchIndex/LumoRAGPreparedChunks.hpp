// What a run of chunks to append to an index needs of them, worked out on the workers that made
// them. Used by the pending records of an index run and by the builder that appends them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

// What appending a run of chunks needs of them, worked out wherever they were made: their
// ids, norms and postings, each term once. Appending it is then little more than copying,
// and the chunks' terms and texts may go.
class LumoRAGPreparedChunks {
public:
    explicit LumoRAGPreparedChunks(std::span<const LumoRAGChunk> chunks);
    std::size_t size() const { return chunks_.size(); }

private:
    friend class LumoRAGIndexBuilder;
    friend class LumoRAGIndexAppender;
    struct ChunkFacts {
        std::int64_t tokenCount;
        double normSquares;
        std::uint32_t termCount;
        std::uint32_t owner;     // in owners_
        std::uint32_t fileName;  // in fileNames_
        bool canonical;          // its own and its owners' ids are UUIDs
    };
    struct Owner {
        std::string collectionID;  // canonical when both ids are UUIDs
        std::string documentID;
        bool canonical;
    };
    struct LocalPosting {
        std::uint32_t chunk;  // in this run
        std::int64_t count;
    };

    std::vector<ChunkFacts> chunks_;
    std::vector<Owner> owners_;
    std::vector<std::string> fileNames_;  // a new one where it changes from the last chunk's
    // The terms in the order a chunk-by-chunk pass meets them first, back to back.
    std::string terms_;
    std::vector<std::uint32_t> termEnds_;
    std::vector<std::uint64_t> termHashes_;  // lumo_text::termHash() of each
    // Each term's postings in chunk order, the terms one after another; a count too large
    // for a posting is kept by its posting's place.
    std::vector<LumoRAGPosting> postings_;
    std::vector<std::uint32_t> postingEnds_;
    std::vector<std::pair<std::uint32_t, std::int64_t>> largeCounts_;
};
