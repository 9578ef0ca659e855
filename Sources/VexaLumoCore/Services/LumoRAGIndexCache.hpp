// The derived binary cache of the knowledge base's search index, kept beside rag-chunks.json so
// that a load need not parse the JSON. Never the source of truth: the cache is used only when it
// names the chunks file's size, modification time and content hash and its own bytes are whole
// (hashed, or vouched for by the record); anything else makes the caller build from the JSON and
// write the cache again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Services/LumoRAGFileStamp.hpp"
#include "VexaLumoCore/Services/LumoRAGWriterRecord.hpp"

namespace vexa_files {
class VexaAtomicFileWriter;
}

namespace lumo_rag_index_cache {

inline constexpr std::string_view kFileName = ".rag-index";

// The cache file mapped, holding index bytes (LumoRAGSearchIndex::toBinary) after its header.
class Cached {
public:
    Cached(vexa_files::VexaMappedFile file, std::uint64_t generation, bool wasVouchedFor)
        : file_(std::move(file)), generation_(generation), wasVouchedFor_(wasVouchedFor) {}
    std::string_view indexBytes() const;
    // The mapping that holds them.
    const vexa_files::VexaMappedFile& file() const { return file_; }
    // The generation its header names, and the stamp of the file mapped.
    std::uint64_t generation() const { return generation_; }
    FileStamp stamp() const { return stampOf(file_); }
    // Taken on the record's word, its body unhashed.
    bool wasVouchedFor() const { return wasVouchedFor_; }

private:
    vexa_files::VexaMappedFile file_;
    std::uint64_t generation_;
    bool wasVouchedFor_;
};

// The cache for a chunks file with this stamp and content hash; absent when the cache is
// missing, unreadable, stale or broken. Its body is hashed unless `record` vouches for the cache
// file as it is.
std::optional<Cached> read(const std::filesystem::path& cacheFile, const FileStamp& stamp,
                           std::uint64_t jsonHash, const WriterRecord* record = nullptr);

// Replaces the cache atomically with the index's bytes, which `writeIndex` hands to `append`
// piece by piece, and gives the stamp of the file written. It is synced, so that a record
// written after it vouches for bytes that are on the disk. Throws VexaFileError when it cannot
// be written.
using IndexWriter = std::function<void(const std::function<void(std::string_view)>& append)>;
std::optional<FileStamp> write(const std::filesystem::path& cacheFile, const FileStamp& stamp,
                               std::uint64_t jsonHash, std::uint64_t generation,
                               const IndexWriter& writeIndex);

// The chunks file a cache is made for: its stamp and content hash.
struct DescribedFile {
    FileStamp stamp;
    std::uint64_t jsonHash = 0;
};

// The same cache written beside its place and synced, but put in place only by `install`: it
// can be made while the chunks file it describes is still being synced and replaced. Dropped
// uninstalled, it leaves the cache in place as it was.
class PreparedCache {
public:
    // Throws VexaFileError when it cannot be written.
    PreparedCache(const std::filesystem::path& cacheFile, const FileStamp& stamp,
                  std::uint64_t jsonHash, std::uint64_t generation, const IndexWriter& writeIndex);
    // The same with the chunks file told by `describedFile` once the index is written, so that
    // the index can be written while that file is still being made. Throws what it throws.
    PreparedCache(const std::filesystem::path& cacheFile,
                  const std::function<DescribedFile()>& describedFile, std::uint64_t generation,
                  const IndexWriter& writeIndex);
    ~PreparedCache();
    PreparedCache(PreparedCache&&) noexcept;
    PreparedCache& operator=(PreparedCache&&) noexcept;

    // Replaces the cache; the stamp of the file installed. Throws VexaFileError.
    std::optional<FileStamp> install();

private:
    std::filesystem::path cacheFile_;
    std::unique_ptr<vexa_files::VexaAtomicFileWriter> file_;
};

}  // namespace lumo_rag_index_cache
