// The derived binary cache of the knowledge base's search index, kept beside rag-chunks.json so
// that a load need not parse the JSON, and the record this project's writers keep of both files.
// Never the source of truth: the cache is used only when it names the chunks file's size,
// modification time and content hash and its own bytes are whole (hashed, or vouched for by the
// record); anything else makes the caller build from the JSON and write the cache again.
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

namespace vexa_files {
class VexaAtomicFileWriter;
}

namespace lumo_rag_index_cache {

inline constexpr std::string_view kFileName = ".rag-index";
inline constexpr std::string_view kRecordFileName = ".rag-stamp";

// What tells one version of a file from another without reading it. The cache's header keeps
// the size and modification time of the chunks file it was made from; the record keeps all.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`, absent when it cannot be read.
std::optional<FileStamp> stampOf(const std::filesystem::path& path);
// The same of an open file.
std::optional<FileStamp> stampOf(int fd);
// The same of the file mapped, from the descriptor its bytes came from.
FileStamp stampOf(const vexa_files::VexaMappedFile& file);

// What the status shows, as of the collections file with this stamp.
struct Summary {
    FileStamp collections;
    std::uint64_t collectionCount = 0;
    std::uint64_t chunkCount = 0;
};

// Written by every save of the retrieval files and by a load that rebuilds or checks the cache:
// the stamps of the chunks file, the cache and the collections file as it left them, and the
// chunks file's content hash. Another program's change to one of them changes its stamp, so
// that file is then read and hashed as if there were no record.
struct WriterRecord {
    // Shared with the cache's header: a cache written by another writer is not vouched for.
    std::uint64_t generation = 0;
    FileStamp chunks;
    std::uint64_t chunksHash = 0;
    // The hash state of the chunks file's bytes before its closing "\n]\n" (savedState), so that
    // a save that keeps them at the start of its file need not hash them again.
    std::optional<std::string> chunksStartState;
    std::optional<FileStamp> cache;
    std::optional<Summary> summary;
    // The record file's own change time, set when it is read.
    std::int64_t writtenNanoseconds = 0;

    // Whether a file with the stamp `now` is the one the record noted as `noted`. A file changed
    // within the same clock tick as the record was written could keep every field of its stamp,
    // so a record written in that tick vouches for nothing.
    bool vouchesFor(const FileStamp& noted, const std::optional<FileStamp>& now) const {
        return now && *now == noted && noted.changedNanoseconds < writtenNanoseconds;
    }
};

// The record in `folder`, absent when there is none or it cannot be read whole.
std::optional<WriterRecord> readRecord(const std::filesystem::path& folder);
// Whether writing the record waits for the disk. A record written once the files it vouches for
// are synced need not: one a crash loses or tears is no record, and loads then hash the files.
enum class RecordDurability { synced, unsynced };
// Replaces the record, stamped after the stamps it notes so that it can vouch for them: where
// the file system's stamps are no finer than its clock's tick, once that tick is over. Throws
// VexaFileError.
void writeRecord(const std::filesystem::path& folder, const WriterRecord& record,
                 RecordDurability durability = RecordDurability::synced);
// A new generation for a cache and the record that goes with it.
std::uint64_t newGeneration();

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

    // The state reached, as text that a later run of this build can go on from; absent when the
    // hash library in use is not the version this build was made with.
    std::optional<std::string> savedState() const;
    // The state `saved` tells after `length` bytes; absent when it is not one this build saved
    // after that many (another version of the hash library's, torn, or another program's).
    static std::optional<ContentHasher> restored(std::string_view saved, std::uint64_t length);

private:
    void* state_;
};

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
