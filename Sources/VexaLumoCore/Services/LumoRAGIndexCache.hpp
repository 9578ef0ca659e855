// The derived binary cache of the knowledge base's search index, kept beside rag-chunks.json so
// that a load need not parse the JSON. Never the source of truth: it is used only when it names
// the chunks file's size, modification time and content hash and its own bytes are whole;
// anything else makes the caller build from the JSON and write the cache again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/Utilities/VexaMappedFile.hpp"

namespace lumo_rag_index_cache {

inline constexpr std::string_view kFileName = ".rag-index";

// What the cache must agree with besides the chunks file's bytes.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`, absent when it cannot be read.
std::optional<FileStamp> stampOf(const std::filesystem::path& path);
// The same of an open file.
std::optional<FileStamp> stampOf(int fd);

// The hash of the chunks file's bytes that the cache records.
std::uint64_t contentHash(std::string_view json);

// The same hash over bytes given piece by piece.
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    // The same state, to go on from: the hash of bytes that start as these did.
    ContentHasher(const ContentHasher& other);
    ContentHasher& operator=(const ContentHasher&) = delete;

    void update(std::string_view bytes);
    std::uint64_t digest() const;

private:
    void* state_;
};

// The cache file mapped, holding index bytes (LumoRAGSearchIndex::toBinary) after its header.
class Cached {
public:
    explicit Cached(vexa_files::VexaMappedFile file) : file_(std::move(file)) {}
    std::string_view indexBytes() const;

private:
    vexa_files::VexaMappedFile file_;
};

// The cache for a chunks file with this stamp and content hash; absent when the cache is
// missing, unreadable, stale or broken.
std::optional<Cached> read(const std::filesystem::path& cacheFile, const FileStamp& stamp,
                           std::uint64_t jsonHash);

// Replaces the cache atomically with the index's bytes, which `writeIndex` hands to `append`
// piece by piece. Throws VexaFileError when it cannot be written.
using IndexWriter = std::function<void(const std::function<void(std::string_view)>& append)>;
void write(const std::filesystem::path& cacheFile, const FileStamp& stamp, std::uint64_t jsonHash,
           const IndexWriter& writeIndex);

}  // namespace lumo_rag_index_cache
