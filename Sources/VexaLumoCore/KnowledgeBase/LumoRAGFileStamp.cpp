/*
 * Fills a FileStamp from a path, an open descriptor or a mapped file, with the same four values in
 * each case so that stamps from different sources can be compared.
 */
#include "VexaLumoCore/KnowledgeBase/LumoRAGFileStamp.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace lumo_rag_index_cache {

namespace {

FileStamp stampOf(const struct stat& attributes) {
    return FileStamp{static_cast<std::uint64_t>(attributes.st_size),
                     nanoseconds(attributes.st_mtim), nanoseconds(attributes.st_ctim),
                     static_cast<std::uint64_t>(attributes.st_ino)};
}

}  // namespace

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    // Follows symbolic links, so the stamp is the target's.
    struct stat attributes {};
    if (::stat(path.c_str(), &attributes) != 0) return std::nullopt;
    return stampOf(attributes);
}

std::optional<FileStamp> stampOf(int fd) {
    struct stat attributes {};
    // Pipes, devices and directories give no stamp, even when fstat succeeds.
    if (::fstat(fd, &attributes) != 0 || !S_ISREG(attributes.st_mode)) return std::nullopt;
    return stampOf(attributes);
}

FileStamp stampOf(const vexa_files::VexaMappedFile& file) {
    return FileStamp{file.bytes().size(), file.modifiedNanoseconds(), file.changedNanoseconds(),
                     file.inode()};
}

}  // namespace lumo_rag_index_cache
