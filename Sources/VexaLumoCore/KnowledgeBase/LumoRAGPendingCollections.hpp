// The collections file an index save keeps beside the retrieval files while it replaces them,
// naming the chunks file they go with: the save writes it, and every load of the collections
// takes it in the place of the collections file when it still goes with the chunks in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace lumo_rag_store {

// The collections an index save is about to install, kept while it replaces the two files.
inline constexpr std::string_view kPendingCollectionsFile = lumo_data_files::kRAGPendingCollections;

// The pending collections file: one line "<chunks size> <chunks hash> <replaced hash or ->" in
// decimal and hexadecimal, then the collections file's text as it is to be written.
struct PendingCollections {
    std::uint64_t chunksSize = 0;
    std::uint64_t chunksHash = 0;
    std::optional<std::uint64_t> replacedHash;  // absent: no collections file was in place
    std::string collectionsText;
};

std::string encodePending(const PendingCollections& pending);
// Absent when the text is not in that form.
std::optional<PendingCollections> decodePending(std::string&& text);

}  // namespace lumo_rag_store
