#include "LumoVaultChunks.hpp"

#include <utility>

LumoVaultChunks::LumoVaultChunks()
    : searchIndex_(std::make_shared<const LumoRAGSearchIndex>(LumoRAGSearchIndex::fromChunks({}))) {
}

LumoVaultChunks::LumoVaultChunks(std::vector<LumoRAGChunk> chunks)
    : chunks_(std::move(chunks)),
      searchIndex_(
          std::make_shared<const LumoRAGSearchIndex>(LumoRAGSearchIndex::fromChunks(chunks_))) {
    for (std::size_t at = 0; at < chunks_.size(); ++at) {
        byDocument_[chunks_[at].documentID].push_back(static_cast<std::uint32_t>(at));
    }
}

std::vector<LumoRAGChunk> LumoVaultChunks::chunksOf(std::string_view documentID) const {
    std::vector<LumoRAGChunk> found;
    const auto positions = byDocument_.find(documentID);
    if (positions == byDocument_.end()) return found;
    found.reserve(positions->second.size());
    for (const std::uint32_t at : positions->second) found.push_back(chunks_[at]);
    return found;
}
