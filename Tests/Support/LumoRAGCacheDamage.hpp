// Damage done to a search-index cache where its fields lie, as a disk's rot or another program
// would leave it, for the tests of what the programs then read: the places of a row's fields,
// bytes written in place, and the writer's record made to vouch for the cache as it is.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "Support/VexaTestSupport.hpp"
#include "VexaLumoCore/Services/LumoRAGIndexCache.hpp"

namespace lumo_rag_cache_damage {

namespace fs = std::filesystem;

// Where the fields of the cache file lie: its 56-byte header, then the body (docs/rag-index-
// format.md), whose places count from its first byte.
inline constexpr std::size_t kHeaderBytes = 56;
inline constexpr std::size_t kRowBytes = 110;
inline constexpr std::size_t kContentRefAt = 4 * 13;
inline constexpr std::size_t kTokenCountAt = 6 * 13;
inline constexpr std::size_t kNormAt = kTokenCountAt + 8;
inline constexpr std::size_t kCollectionAt = kNormAt + 8 + 4;
inline constexpr std::size_t kDocumentAt = kCollectionAt + 4;
inline constexpr std::size_t kFileNameAt = kDocumentAt + 4;

template <class T>
T valueIn(std::string_view bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Bytes written over the file where they lie, as a disk or another program would change them.
inline void patch(const fs::path& file, std::size_t at, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}
template <class T>
void patchValue(const fs::path& file, std::size_t at, T value) {
    patch(file, at, std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
}

struct CacheLayout {
    std::size_t chunkCount = 0;
    std::size_t collectionsAt = 0;  // file offsets
    std::size_t totalsAt = 0;

    std::size_t row(std::size_t chunk) const { return kHeaderBytes + 16 + chunk * kRowBytes; }
};
inline CacheLayout layoutOf(const fs::path& cache) {
    const std::string bytes = vexa_test::readFile(cache);
    const std::string_view body = std::string_view(bytes).substr(kHeaderBytes);
    CacheLayout layout;
    layout.chunkCount = valueIn<std::uint64_t>(body, 8);
    layout.collectionsAt = kHeaderBytes + 16 + layout.chunkCount * kRowBytes;
    layout.totalsAt = kHeaderBytes + valueIn<std::uint64_t>(body, body.size() - 56 + 32);
    return layout;
}

// The record made to vouch for the cache as it is now, as it would for a disk's own damage.
inline void vouchForCacheAsItIs(const fs::path& folder) {
    auto record = lumo_rag_index_cache::readRecord(folder);
    ASSERT_TRUE(record && record->cache);
    record->cache = lumo_rag_index_cache::stampOf(folder / ".rag-index");
    lumo_rag_index_cache::writeRecord(folder, *record);
}

}  // namespace lumo_rag_cache_damage
