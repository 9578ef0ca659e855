/*
 * Hashes the first bytes of a file through one buffer of at most 262,144 bytes, so memory use does
 * not grow with the file. hashStartOf supplies the reads from an open descriptor; a failed read
 * throws out through the loop, so no hash of a partial start is returned.
 */
#include "VexaLumoCore/KnowledgeBase/LumoRAGStoredStart.hpp"

#include <fcntl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"

namespace lumo_rag_store {

lumo_rag_index_cache::ContentHasher hashStart(
    std::size_t length, const std::function<void(std::size_t, std::span<char>)>& read) {
    lumo_rag_index_cache::ContentHasher hasher;
    std::vector<char> buffer(std::min<std::size_t>(length, 262'144));
    for (std::size_t done = 0; done < length;) {
        // The last piece is cut to what is left: 600,000 bytes are read as 262,144, 262,144 and
        // 75,712.
        const std::span piece(buffer.data(), std::min(buffer.size(), length - done));
        read(done, piece);
        hasher.update(std::string_view(piece.data(), piece.size()));
        done += piece.size();
    }
    return hasher;
}

lumo_rag_index_cache::ContentHasher hashStartOf(int fd, std::size_t length) {
    return hashStart(length, [&](std::size_t offset, std::span<char> into) {
        if (!vexa_files::readExactly(fd, offset, into)) {
            throw VexaFileError("Cannot read the chunks file being extended");
        }
    });
}

}  // namespace lumo_rag_store
