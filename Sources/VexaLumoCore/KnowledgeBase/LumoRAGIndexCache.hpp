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
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBlockSums.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGFileStamp.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGWriterRecord.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace vexa_files {
class VexaAtomicFileWriter;
}

namespace lumo_rag_index_cache {

inline constexpr std::string_view kFileName = lumo_data_files::kRAGIndex;

// The cache file mapped, holding index bytes (LumoRAGSearchIndex::writeBinary) after its header,
// and after them the sums of their blocks.
class Cached {
public:
    Cached(vexa_files::VexaMappedFile file, std::uint64_t generation, bool wasVouchedFor,
           std::size_t indexSize);
    std::string_view indexBytes() const;
    // The sums every reader of indexBytes() requires its blocks against: read unhashed, each
    // block is checked when first read.
    const LumoRAGBlockSums& blockSums() const { return sums_; }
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
    std::size_t indexSize_;
    LumoRAGBlockSums sums_;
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

}  // namespace lumo_rag_index_cache
