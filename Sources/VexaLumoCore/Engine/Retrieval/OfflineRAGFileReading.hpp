// Reading a file to index with its SHA-256 in one pass through the descriptor its checks opened,
// with the run's buffers kept for the next file. Used by OfflineRAGEngine's indexing sources.
#pragma once

#include <sys/stat.h>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGListedFile.hpp"

namespace offline_rag_indexing {

// Buffers for reading files, kept for the next file while a run lasts: most files of a re-run
// are unchanged, and a buffer freed after each one goes back to the system, to be cleared again
// for the next.
class ReadBuffers {
public:
    std::string take() {
        const std::lock_guard hold(lock_);
        if (buffers_.empty()) return {};
        std::string buffer = std::move(buffers_.back());
        buffers_.pop_back();
        return buffer;
    }
    void giveBack(std::string&& buffer) {
        const std::lock_guard hold(lock_);
        buffers_.push_back(std::move(buffer));
    }

private:
    std::mutex lock_;
    std::vector<std::string> buffers_;
};

// The whole file with its SHA-256, read in one streamed pass through a descriptor that is
// checked to still name a regular file inside the root; absent on any failure.
struct FileContent {
    std::string bytes;
    std::string sha256;
};

// `fd` is the file at `canonical` opened by openRegularFile, which filled `attributes` and
// `reachedWithoutLinks`; the bytes are read into `buffer`.
std::optional<FileContent> readWithDigest(const VexaFileDescriptor& fd,
                                          const struct stat& attributes, bool reachedWithoutLinks,
                                          const std::string& canonical, const Candidate& file,
                                          std::string&& buffer);

// What a file read only for its digest showed.
struct FileDigest {
    std::string sha256;
    bool startsWithNulByte = false;
};

// readWithDigest without keeping the bytes: they pass through one small buffer, which stays in
// the core's cache between the copy and the hash.
std::optional<FileDigest> digestWithoutKeeping(const VexaFileDescriptor& fd,
                                               const struct stat& attributes,
                                               bool reachedWithoutLinks,
                                               const std::string& canonical, const Candidate& file);

}  // namespace offline_rag_indexing
