// LumoRAGStore's bookkeeping of the search-index cache of the chunks file and of the record that
// vouches for both: written by a load that had to parse the chunks file, and by a save once its
// chunks file is in place.
#include <unistd.h>

#include <chrono>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexAssembler.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

constexpr std::string_view kChunksFile = lumo_data_files::kRAGChunks;

template <class Index>
std::optional<lumo_rag_index_cache::FileStamp> writeCacheOf(
    const std::filesystem::path& baseDirectory, const lumo_rag_index_cache::FileStamp& stamp,
    std::uint64_t jsonHash, std::uint64_t generation, const Index& index) {
    try {
        return lumo_rag_index_cache::write(
            baseDirectory / lumo_rag_index_cache::kFileName, stamp, jsonHash, generation,
            [&](const std::function<void(std::string_view)>& append) {
                index.writeBinary(append);
                // Postings copied from a cache another program cut short meanwhile read as
                // zeros: such a cache is not written.
                index.requireFilesUnchanged();
            });
    } catch (const VexaFileError&) {
        // The cache only saves time; without it every load parses the JSON.
        return std::nullopt;
    } catch (const LumoRAGSearchIndex::DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<lumo_rag_index_cache::FileStamp> LumoRAGStore::writeChunkIndexCache(
    const lumo_rag_index_cache::FileStamp& stamp, std::uint64_t jsonHash, std::uint64_t generation,
    const LumoRAGSearchIndex& index) {
    return writeCacheOf(baseDirectory_, stamp, jsonHash, generation, index);
}

std::optional<lumo_rag_index_cache::FileStamp> LumoRAGStore::writeChunkIndexCache(
    const lumo_rag_index_cache::FileStamp& stamp, std::uint64_t jsonHash, std::uint64_t generation,
    const LumoRAGSearchIndex::Assembled& index) {
    return writeCacheOf(baseDirectory_, stamp, jsonHash, generation, index);
}

namespace {

// Flushes the file at `path` when it still has `stamp`: one another program wrote may still be
// only in memory, and a record must not outlive the bytes it vouches for.
bool syncIfStamped(const std::filesystem::path& path,
                   const lumo_rag_index_cache::FileStamp& stamp) {
    const VexaFileDescriptor fd = vexa_files::tryOpenRegularFile(path);
    return fd.isValid() && lumo_rag_index_cache::stampOf(fd.get()) == stamp &&
           ::fdatasync(fd.get()) == 0;
}

}  // namespace

void LumoRAGStore::noteWrittenFiles(const lumo_rag_index_cache::FileStamp& chunks,
                                    std::uint64_t chunksHash, std::uint64_t generation,
                                    const lumo_rag_index_cache::FileStamp& cache,
                                    const LumoDataFolderLock* heldLock) {
    try {
        std::optional<LumoDataFolderLock> lock;
        if (!heldLock) lock.emplace(baseDirectory_, std::chrono::milliseconds(0));
        const auto cacheFile = baseDirectory_ / lumo_rag_index_cache::kFileName;
        if (!syncIfStamped(baseDirectory_ / kChunksFile, chunks) ||
            !syncIfStamped(cacheFile, cache)) {
            return;
        }
        lumo_rag_index_cache::WriterRecord record{generation, chunks, chunksHash, cache, {}, 0};
        // What the status shows still holds for the same chunks.
        if (const auto old = lumo_rag_index_cache::readRecord(baseDirectory_);
            old && old->chunks == chunks && old->chunksHash == chunksHash) {
            record.summary = old->summary;
        }
        lumo_rag_index_cache::writeRecord(baseDirectory_, record);
    } catch (const VexaFileError&) {
        // Held by another, or not written: the next load hashes the files again.
    }
}
