// The vault's chunks as one finished state: the chunk records, the search index built from them
// and where each document's chunks are. Built whole off the main thread and only then shown, so
// a search never meets a half-built index and a document's chunks are found without a pass over
// every chunk. Never changed once built: the next state is a new one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VexaLumoCore/Engine/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

class LumoVaultChunks {
public:
    // No chunks.
    LumoVaultChunks();
    // Takes the chunks and builds the rest from them: the time goes here, off the main thread.
    explicit LumoVaultChunks(std::vector<LumoRAGChunk> chunks);

    const std::vector<LumoRAGChunk>& chunks() const { return *chunks_; }
    std::size_t size() const { return chunks_->size(); }
    // Shared with the gateway and with searches under way, which keep it while a newer state
    // replaces this one.
    const std::shared_ptr<const LumoRAGSearchIndex>& searchIndex() const { return searchIndex_; }
    // The document's chunks in stored order.
    std::vector<LumoRAGChunk> chunksOf(std::string_view documentID) const;
    // The same without their term frequencies, which no view shows: far less to copy.
    std::vector<LumoRAGChunk> shownChunksOf(std::string_view documentID) const;

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    // Each of the document's chunks, in stored order, as `copy` makes it.
    template <class Copy>
    std::vector<LumoRAGChunk> copiedChunksOf(std::string_view documentID, Copy copy) const;

    // Shared with the search index, which reads its texts there and may outlive this.
    std::shared_ptr<const std::vector<LumoRAGChunk>> chunks_;
    std::shared_ptr<const LumoRAGSearchIndex> searchIndex_;
    // Positions in chunks_, per document id.
    std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>>
        byDocument_;
};
