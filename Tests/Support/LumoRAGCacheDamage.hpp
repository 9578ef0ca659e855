// Damage done to a search-index cache and its chunks file where their fields lie, as a disk's rot
// or another program would leave it, for the tests and fuzz targets of what the programs then
// read: the places of a row's fields and of the sections, bytes written in place, the writer's
// record made to vouch for the files as they are, and the cache's integrity data made anew.
// Without the test framework, so that fuzz targets use it too; failures throw.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBlockSums.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"

namespace lumo_rag_cache_damage {

namespace fs = std::filesystem;

// Where the fields of the cache file lie: its 64-byte header, then the body (docs/rag-index-
// format.md): the index bytes, whose places count from their first byte, then their block sums.
inline constexpr std::size_t kHeaderBytes = 64;
inline constexpr std::size_t kBodySizeAt = 32;
inline constexpr std::size_t kBodyHashAt = 40;
inline constexpr std::size_t kIndexSizeAt = 56;
inline constexpr std::size_t kRowBytes = 110;
inline constexpr std::size_t kTextRefBytes = 13;
inline constexpr std::size_t kContentRefAt = 4 * kTextRefBytes;
inline constexpr std::size_t kRecordRefAt = 5 * kTextRefBytes;
inline constexpr std::size_t kTokenCountAt = 6 * kTextRefBytes;
inline constexpr std::size_t kNormAt = kTokenCountAt + 8;
inline constexpr std::size_t kTermCountAt = kNormAt + 8;
inline constexpr std::size_t kCollectionAt = kTermCountAt + 4;
inline constexpr std::size_t kDocumentAt = kCollectionAt + 4;
inline constexpr std::size_t kFileNameAt = kDocumentAt + 4;
inline constexpr std::size_t kTrailerBytes = 56;
inline constexpr std::size_t kTotalsBytes = 16;

template <class T>
T valueIn(std::string_view bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

inline std::string bytesOf(const fs::path& file) {
    std::optional<std::string> bytes = vexa_files::readWholeFile(file);
    if (!bytes) throw std::runtime_error("no file to damage: " + file.native());
    return std::move(*bytes);
}

// Bytes written over the file where they lie, as a disk or another program would change them.
inline void patch(const fs::path& file, std::size_t at, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + file.native());
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
    ::close(fd);
    if (written != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write " + file.native());
    }
}
template <class T>
void patchValue(const fs::path& file, std::size_t at, T value) {
    patch(file, at, std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
}

// The file's bytes replaced in place (the same file, cut or grown to their size). With
// `keepModified`, its modification time is put back, as a disk's own damage leaves it: the
// cache's header names the chunks file by its size and that time.
inline void rewriteInPlace(const fs::path& file, std::string_view bytes, bool keepModified) {
    struct stat before {};
    if (::stat(file.c_str(), &before) != 0) throw std::runtime_error("no " + file.native());
    patch(file, 0, bytes);
    fs::resize_file(file, bytes.size());
    if (keepModified) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) {
            throw std::runtime_error("cannot stamp " + file.native());
        }
    }
}

// Where the cache's sections and their entries lie, as file offsets.
struct CacheLayout {
    std::size_t chunkCount = 0;
    std::size_t collectionsAt = 0;
    std::size_t documentsAt = 0;
    std::size_t termsAt = 0;
    std::size_t totalsAt = 0;
    // The bytes of each collection id and each document key ("collection\ndocument").
    std::vector<std::size_t> collectionIDAt;
    std::vector<std::size_t> documentKeyAt;

    std::size_t row(std::size_t chunk) const { return kHeaderBytes + 16 + chunk * kRowBytes; }
    std::size_t totals(std::size_t collection) const {
        return totalsAt + collection * kTotalsBytes;
    }
};
// The index bytes of a cache file's bytes.
inline std::string_view indexBytesOf(std::string_view cacheBytes) {
    return cacheBytes.substr(kHeaderBytes, valueIn<std::uint64_t>(cacheBytes, kIndexSizeAt));
}

inline CacheLayout layoutOf(const fs::path& cache) {
    const std::string bytes = bytesOf(cache);
    const std::string_view body = indexBytesOf(bytes);
    const auto place = [&](std::size_t n) {
        return kHeaderBytes + valueIn<std::uint64_t>(body, body.size() - kTrailerBytes + n * 8);
    };
    // A count, then that many strings of a u32 length and their bytes.
    const auto strings = [&](std::size_t at) {
        std::vector<std::size_t> starts;
        const auto count = valueIn<std::uint32_t>(bytes, at);
        at += 4;
        for (std::uint32_t i = 0; i < count; ++i) {
            starts.push_back(at + 4);
            at += 4 + valueIn<std::uint32_t>(bytes, at);
        }
        return starts;
    };
    CacheLayout layout;
    layout.chunkCount = valueIn<std::uint64_t>(body, 8);
    layout.collectionsAt = kHeaderBytes + 16 + layout.chunkCount * kRowBytes;
    layout.documentsAt = place(0);
    layout.termsAt = place(2);
    layout.totalsAt = place(4);
    layout.collectionIDAt = strings(layout.collectionsAt);
    layout.documentKeyAt = strings(layout.documentsAt);
    return layout;
}

// The record made to vouch for the cache as it is now, as it would for a disk's own damage.
inline void vouchForCacheAsItIs(const fs::path& folder) {
    auto record = lumo_rag_index_cache::readRecord(folder);
    if (!record || !record->cache) throw std::runtime_error("no record of a cache to vouch for");
    record->cache = lumo_rag_index_cache::stampOf(folder / lumo_rag_index_cache::kFileName);
    lumo_rag_index_cache::writeRecord(folder, *record);
}

// The same for the chunks file, whose hash the record keeps as it noted it: a disk's damage
// keeps the file's stamp, and so the record still names the hash of what was written.
inline void vouchForChunksAsItIs(const fs::path& folder) {
    auto record = lumo_rag_index_cache::readRecord(folder);
    if (!record) throw std::runtime_error("no record to vouch for the chunks file");
    const auto stamp = lumo_rag_index_cache::stampOf(folder / "rag-chunks.json");
    if (!stamp) throw std::runtime_error("no chunks file to vouch for");
    record->chunks = *stamp;
    lumo_rag_index_cache::writeRecord(folder, *record);
}

// Every integrity datum of the cache made again for its body as it is now, so that a load that
// hashes the cache takes it: what a program that rewrote the cache consistently would leave.
// Its record no longer vouches for the file changed in place, so loads hash it. What it names
// of the chunks file stays as it was. Any check the format adds on its bytes belongs here.
inline void rehashCache(const fs::path& folder) {
    const fs::path cache = folder / lumo_rag_index_cache::kFileName;
    std::string bytes = bytesOf(cache);
    if (bytes.size() < kHeaderBytes) throw std::runtime_error("no header to rehash");
    // The index bytes as they stand now (all of the body when it was cut into them), with block
    // sums made of them anew: every check the cache has holds again.
    const std::string_view body = std::string_view(bytes).substr(kHeaderBytes);
    const std::string index(body.substr(0, valueIn<std::uint64_t>(bytes, kIndexSizeAt)));
    LumoRAGBlockSums::Writer sums;
    sums.update(index);
    const std::string blockSums = sums.finish();
    const std::string newBody = index + blockSums;
    const auto put = [&](std::size_t at, std::uint64_t value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
    };
    put(kBodySizeAt, newBody.size());
    put(kBodyHashAt, lumo_rag_index_cache::contentHash(newBody));
    put(kIndexSizeAt, index.size());
    rewriteInPlace(cache, bytes.substr(0, kHeaderBytes) + newBody, false);
}

}  // namespace lumo_rag_cache_damage
