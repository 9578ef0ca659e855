#include "VexaLumoCore/KnowledgeBase/LumoRAGWriterRecord.hpp"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <random>
#include <thread>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

namespace lumo_rag_index_cache {

namespace {

Json encodeStamp(const FileStamp& stamp) {
    return Json{{"size", stamp.size},
                {"modified", stamp.modifiedNanoseconds},
                {"changed", stamp.changedNanoseconds},
                {"inode", stamp.inode}};
}

FileStamp decodeStamp(const Json& json) {
    return FileStamp{json.at("size").get<std::uint64_t>(), json.at("modified").get<std::int64_t>(),
                     json.at("changed").get<std::int64_t>(), json.at("inode").get<std::uint64_t>()};
}

// The file system stamps files from the coarse clock: once it has passed `changed`, every file
// made from now on is stamped later. Looked at in short steps: the tick it waits for is due at
// any moment, and a step as long as a tick would mostly be overslept (every save waits here).
void waitPast(std::int64_t changed) {
    constexpr auto kStep = std::chrono::microseconds(100);
    constexpr int kMostTries = 500;
    for (int tries = 0; tries < kMostTries; ++tries) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (nanoseconds(now) > changed) return;
        std::this_thread::sleep_for(kStep);
    }
}

}  // namespace

std::optional<WriterRecord> readRecord(const std::filesystem::path& folder) {
    try {
        const std::optional<vexa_files::VexaMappedFile> file =
            vexa_files::mapWholeFile(folder / kRecordFileName, {.shape = {.maxBytes = 1 << 16}});
        if (!file) return std::nullopt;
        const Json json = Json::parse(file->bytes());
        WriterRecord record;
        record.generation = json.at("generation").get<std::uint64_t>();
        record.chunks = decodeStamp(json.at("chunks"));
        record.chunksHash = json.at("chunks").at("hash").get<std::uint64_t>();
        if (const auto cache = json.find("cache"); cache != json.end()) {
            record.cache = decodeStamp(*cache);
        }
        if (const auto summary = json.find("collections"); summary != json.end()) {
            record.summary =
                Summary{decodeStamp(*summary), summary->at("collectionCount").get<std::uint64_t>(),
                        summary->at("chunkCount").get<std::uint64_t>()};
        }
        record.writtenNanoseconds = file->changedNanoseconds();
        return record;
    } catch (const std::exception&) {
        // Torn, or another program's: loads then hash as if there were none.
        return std::nullopt;
    }
}

void writeRecord(const std::filesystem::path& folder, const WriterRecord& record,
                 RecordDurability durability) {
    Json json{{"generation", record.generation}, {"chunks", encodeStamp(record.chunks)}};
    json["chunks"]["hash"] = record.chunksHash;
    std::int64_t latest = record.chunks.changedNanoseconds;
    if (record.cache) {
        json["cache"] = encodeStamp(*record.cache);
        latest = std::max(latest, record.cache->changedNanoseconds);
    }
    if (record.summary) {
        Json summary = encodeStamp(record.summary->collections);
        summary["collectionCount"] = record.summary->collectionCount;
        summary["chunkCount"] = record.summary->chunkCount;
        json["collections"] = std::move(summary);
        latest = std::max(latest, record.summary->collections.changedNanoseconds);
    }
    using Writer = vexa_files::VexaAtomicFileWriter;
    const std::filesystem::path path = folder / kRecordFileName;
    Writer writer(path);
    writer.append(json.dump() + "\n");
    writer.commit(durability == RecordDurability::synced ? Writer::Durability::synced
                                                         : Writer::Durability::unsynced);
    // A file system that stamps changes finer than the clock's tick stamps the record later than
    // the files it notes; elsewhere it may share their tick, and it is stamped again once that
    // tick is over (a change of its mode to the same mode). A crash that loses that stamp leaves
    // a record that vouches for less, and loads then hash those files.
    struct stat written {};
    if (::stat(path.c_str(), &written) != 0) return;
    if (nanoseconds(written.st_ctim) > latest) return;
    waitPast(latest);
    if (::chmod(path.c_str(), written.st_mode & 07777) != 0) {
        throw VexaFileError("The index record could not be stamped: " + path.native());
    }
}

std::uint64_t newGeneration() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) | device();
}

}  // namespace lumo_rag_index_cache
