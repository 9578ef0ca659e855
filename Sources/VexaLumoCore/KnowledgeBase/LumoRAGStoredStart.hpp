// The stored chunks file's start, which a save that keeps every stored record where it is copies
// as the start of its new file: its hash, and the size of the pieces it is sent to the disk in.
// Used by LumoRAGStore's loads and save and by ChunksFileWriter.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"

namespace lumo_rag_store {

// The stored file is sent to the disk in pieces of this size, each while the next is copied, so
// that the sync before the replace has less left to wait for.
constexpr std::size_t kWriteBackSize = 8 << 20;

// The hash of a file's first `length` bytes, which `read` copies out piece by piece.
lumo_rag_index_cache::ContentHasher hashStart(
    std::size_t length, const std::function<void(std::size_t, std::span<char>)>& read);
// The hash of the open file `fd`'s first `length` bytes.
lumo_rag_index_cache::ContentHasher hashStartOf(int fd, std::size_t length);

}  // namespace lumo_rag_store
