// The stored chunks file's start: its hash, and its copy into the new chunks file of a save that
// keeps every stored record where it is. Used by LumoRAGStore's save and ChunksFileWriter, which
// takes the copy as its own start.
#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>
#include <thread>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaLumoCore/Services/LumoRAGContentHash.hpp"
#include "VexaLumoCore/Services/LumoRAGIndexCache.hpp"

namespace lumo_rag_store {

// The stored file is sent to the disk in pieces of this size, each while the next is copied, so
// that the sync before the replace has less left to wait for.
constexpr std::size_t kWriteBackSize = 8 << 20;

// The hash of a file's first `length` bytes, which `read` copies out piece by piece.
lumo_rag_index_cache::ContentHasher hashStart(
    std::size_t length, const std::function<void(std::size_t, std::span<char>)>& read);
// The hash of the open file `fd`'s first `length` bytes.
lumo_rag_index_cache::ContentHasher hashStartOf(int fd, std::size_t length);
// The hash state of all but the list's end of a chunks file of `size` bytes that ends with `end`,
// when the record that vouches for the file keeps one that goes on to the file's hash.
std::optional<lumo_rag_index_cache::ContentHasher> hashBeforeListEnd(
    const lumo_rag_index_cache::WriterRecord& record, std::size_t size, std::string_view end);

// The stored chunks file's first bytes, copied by the kernel into a new file beside it on a
// thread of its own while the stored index is read, and hashed there unless their hash is known:
// a save that keeps every stored record at the start begins its file with them. Copied before
// the lock is held, they go into an unnamed file, which no sweep of dead writers' files can take
// and which vanishes with the process; it is named only once the save takes it.
class StoredStartCopy {
public:
    struct Copied {
        std::unique_ptr<vexa_files::VexaAtomicFileWriter> file;
        VexaFileDescriptor source;
        std::size_t length = 0;
        lumo_rag_index_cache::ContentHasher hash;
    };
    enum class Into { temporaryFile, unnamedFile };

    // `source` is the stored file open for reading; `hashed`, the hash of its first `length`
    // bytes when known. Throws VexaFileError when the new file cannot be made.
    StoredStartCopy(const std::filesystem::path& chunksFile, VexaFileDescriptor&& source,
                    std::size_t length,
                    const std::optional<lumo_rag_index_cache::ContentHasher>& hashed,
                    Into into = Into::temporaryFile);

    StoredStartCopy(const StoredStartCopy&) = delete;
    StoredStartCopy& operator=(const StoredStartCopy&) = delete;

    // How much of the stored file it copies.
    std::size_t length() const { return length_; }
    // Whether it copies the file with that stamp.
    bool copies(const lumo_rag_index_cache::FileStamp& stamp) const {
        return sourceStamp_ == std::optional(stamp);
    }

    // Waits for the copy and gives it; throws what stopped it.
    Copied finish();

private:
    // The copier's work, then its hash of what it copied.
    void copy(const std::stop_token& stop);
    lumo_rag_index_cache::ContentHasher hashOfStart() const;

    const std::filesystem::path chunksFile_;
    std::unique_ptr<vexa_files::VexaAtomicFileWriter> file_;
    VexaFileDescriptor unnamed_;  // the copy until it is named, when it is made unnamed
    VexaFileDescriptor source_;
    const std::optional<lumo_rag_index_cache::FileStamp> sourceStamp_;
    const std::size_t length_;
    std::optional<lumo_rag_index_cache::ContentHasher> hash_;
    std::exception_ptr failure_;
    std::jthread copier_;  // declared last: joined before what it uses goes
};

}  // namespace lumo_rag_store
