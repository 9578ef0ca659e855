// The record this project's writers keep of the retrieval files in `.rag-stamp`, which vouches
// for them so that a load need not hash them, and the wait past the clock's tick that lets it.
// Used by the store, the cache and the client's status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "VexaLumoCore/KnowledgeBase/LumoRAGFileStamp.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace lumo_rag_index_cache {

inline constexpr std::string_view kRecordFileName = lumo_data_files::kRAGRecord;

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

}  // namespace lumo_rag_index_cache
