// The files of the data folder that the app and the command-line client share, named in one
// place, and which of them only a holder of the data-folder lock writes.
#pragma once

#include <array>
#include <string_view>

namespace lumo_data_files {

inline constexpr std::string_view kSettings = "settings.json";
inline constexpr std::string_view kConversations = "conversations.json";
inline constexpr std::string_view kRAGCollections = "rag-collections.json";
inline constexpr std::string_view kRAGChunks = "rag-chunks.json";
inline constexpr std::string_view kMCPServers = "mcp-servers.json";
inline constexpr std::string_view kArenaHistory = "arena-history.json";
// The knowledge base's own: its search-index cache, the record of the cache and the chunks file,
// and the collections an index save keeps while it replaces them.
inline constexpr std::string_view kRAGIndex = ".rag-index";
inline constexpr std::string_view kRAGRecord = ".rag-stamp";
inline constexpr std::string_view kRAGPendingCollections = ".rag-collections.pending";

// Written only under the data-folder lock: the knowledge base, its search-index cache, the
// record of both and the collections an index save keeps while it replaces them.
inline constexpr std::array<std::string_view, 5> kWrittenUnderLock = {
    kRAGCollections, kRAGChunks, kRAGIndex, kRAGRecord, kRAGPendingCollections};
// Saved whenever they change, without the lock.
inline constexpr std::array<std::string_view, 4> kWrittenWithoutLock = {kSettings, kConversations,
                                                                        kMCPServers, kArenaHistory};

}  // namespace lumo_data_files
