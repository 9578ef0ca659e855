#include "LumoVaultChunks.hpp"

#include <utility>

LumoVaultChunks::LumoVaultChunks() : LumoVaultChunks(std::vector<LumoRAGChunk>()) {}

LumoVaultChunks::LumoVaultChunks(std::vector<LumoRAGChunk> chunks)
    : chunks_(std::make_shared<const std::vector<LumoRAGChunk>>(std::move(chunks))),
      searchIndex_(std::make_shared<const LumoRAGSearchIndex>(
          LumoRAGSearchIndex::fromSharedChunks(chunks_))) {
    for (std::size_t at = 0; at < chunks_->size(); ++at) {
        byDocument_[(*chunks_)[at].documentID].push_back(static_cast<std::uint32_t>(at));
    }
}

template <class Copy>
std::vector<LumoRAGChunk> LumoVaultChunks::copiedChunksOf(std::string_view documentID,
                                                          Copy copy) const {
    std::vector<LumoRAGChunk> found;
    const auto positions = byDocument_.find(documentID);
    if (positions == byDocument_.end()) return found;
    found.reserve(positions->second.size());
    for (const std::uint32_t at : positions->second) found.push_back(copy((*chunks_)[at]));
    return found;
}

std::vector<LumoRAGChunk> LumoVaultChunks::chunksOf(std::string_view documentID) const {
    return copiedChunksOf(documentID, [](const LumoRAGChunk& chunk) { return chunk; });
}

std::vector<LumoRAGChunk> LumoVaultChunks::shownChunksOf(std::string_view documentID) const {
    return copiedChunksOf(documentID, [](const LumoRAGChunk& chunk) {
        return LumoRAGChunk{.id = chunk.id,
                            .collectionID = chunk.collectionID,
                            .documentID = chunk.documentID,
                            .filePath = chunk.filePath,
                            .fileName = chunk.fileName,
                            .lineOrPage = chunk.lineOrPage,
                            .content = chunk.content,
                            .tokenCount = chunk.tokenCount};
    });
}
