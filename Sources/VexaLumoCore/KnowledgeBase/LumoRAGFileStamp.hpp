// What tells one version of a retrieval file from another without reading it, as the cache's
// header and the writers' record note it. Used by the store, the cache and the record.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>

#include "VexaKit/Utilities/VexaMappedFile.hpp"

namespace lumo_rag_index_cache {

// What tells one version of a file from another without reading it. The cache's header keeps
// the size and modification time of the chunks file it was made from; the record keeps all.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileStamp&) const = default;
};

// A file time as a stamp holds it.
inline std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The stamp of the file at `path`, absent when it cannot be read.
std::optional<FileStamp> stampOf(const std::filesystem::path& path);
// The same of an open file.
std::optional<FileStamp> stampOf(int fd);
// The same of the file mapped, from the descriptor its bytes came from.
FileStamp stampOf(const vexa_files::VexaMappedFile& file);

}  // namespace lumo_rag_index_cache
