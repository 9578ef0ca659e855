#include "VexaLumoCore/Services/LumoRAGIndexCache.hpp"

#include <sys/stat.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"

namespace lumo_rag_index_cache {

namespace {

constexpr std::string_view kMagic = "VXRAGC01";

// Magic, then the chunks file's size, modification time and hash, then the length and hash of
// the index bytes that follow.
struct Header {
    char magic[8];
    std::uint64_t jsonSize;
    std::int64_t jsonModified;
    std::uint64_t jsonHash;
    std::uint64_t bodySize;
    std::uint64_t bodyHash;
};
static_assert(sizeof(Header) <= vexa_files::VexaFileShape::kStartBytes);

}  // namespace

std::uint64_t contentHash(std::string_view json) { return XXH3_64bits(json.data(), json.size()); }

ContentHasher::ContentHasher() : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    XXH3_64bits_reset(static_cast<XXH3_state_t*>(state_));
}

ContentHasher::ContentHasher(const ContentHasher& other) : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    XXH3_copyState(static_cast<XXH3_state_t*>(state_),
                   static_cast<const XXH3_state_t*>(other.state_));
}

ContentHasher::~ContentHasher() { XXH3_freeState(static_cast<XXH3_state_t*>(state_)); }

void ContentHasher::update(std::string_view bytes) {
    XXH3_64bits_update(static_cast<XXH3_state_t*>(state_), bytes.data(), bytes.size());
}

std::uint64_t ContentHasher::digest() const {
    return XXH3_64bits_digest(static_cast<const XXH3_state_t*>(state_));
}

namespace {

FileStamp stampOf(const struct stat& attributes) {
    return FileStamp{static_cast<std::uint64_t>(attributes.st_size),
                     static_cast<std::int64_t>(attributes.st_mtim.tv_sec) * 1'000'000'000 +
                         attributes.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    struct stat attributes {};
    if (::stat(path.c_str(), &attributes) != 0) return std::nullopt;
    return stampOf(attributes);
}

std::optional<FileStamp> stampOf(int fd) {
    struct stat attributes {};
    if (::fstat(fd, &attributes) != 0 || !S_ISREG(attributes.st_mode)) return std::nullopt;
    return stampOf(attributes);
}

std::string_view Cached::indexBytes() const { return file_.bytes().substr(sizeof(Header)); }

std::optional<Cached> read(const std::filesystem::path& cacheFile, const FileStamp& stamp,
                           std::uint64_t jsonHash) {
    std::optional<vexa_files::VexaMappedFile> file;
    // The body is hashed as it is read, so a load touches only the mapped pages it uses.
    ContentHasher bodyHasher;
    std::size_t headerLeft = sizeof(Header);
    // A cache of another chunks file, or no cache at all, is told from its header alone.
    const auto describesTheChunksFile = [&](std::string_view start) {
        if (start.size() < sizeof(Header)) return false;
        Header header;
        std::memcpy(&header, start.data(), sizeof header);
        return std::string_view(header.magic, sizeof header.magic) == kMagic &&
               header.jsonSize == stamp.size && header.jsonModified == stamp.modifiedNanoseconds &&
               header.jsonHash == jsonHash;
    };
    try {
        file = vexa_files::mapWholeFile(
            cacheFile, {.populate = false,
                        .eachPiece =
                            [&](std::string_view piece) {
                                const std::size_t skipped = std::min(headerLeft, piece.size());
                                headerLeft -= skipped;
                                bodyHasher.update(piece.substr(skipped));
                            },
                        .shape = {.startFits = describesTheChunksFile}});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!file || file->bytes().size() < sizeof(Header)) return std::nullopt;
    Header header;
    std::memcpy(&header, file->bytes().data(), sizeof header);
    const std::string_view body = file->bytes().substr(sizeof header);
    if (std::string_view(header.magic, sizeof header.magic) != kMagic ||
        header.jsonSize != stamp.size || header.jsonModified != stamp.modifiedNanoseconds ||
        header.jsonHash != jsonHash || header.bodySize != body.size() ||
        header.bodyHash != bodyHasher.digest()) {
        return std::nullopt;
    }
    return Cached(std::move(*file));
}

void write(const std::filesystem::path& cacheFile, const FileStamp& stamp, std::uint64_t jsonHash,
           const IndexWriter& writeIndex) {
    Header header{};
    std::memcpy(header.magic, kMagic.data(), sizeof header.magic);
    header.jsonSize = stamp.size;
    header.jsonModified = stamp.modifiedNanoseconds;
    header.jsonHash = jsonHash;
    const auto headerBytes = [&] {
        return std::string_view(reinterpret_cast<const char*>(&header), sizeof header);
    };
    vexa_files::VexaAtomicFileWriter file(cacheFile);
    // The body's size and hash are known once it is written: the header goes in after it.
    file.append(headerBytes());
    ContentHasher bodyHasher;
    writeIndex([&](std::string_view piece) {
        bodyHasher.update(piece);
        file.append(piece);
    });
    header.bodySize = file.size() - sizeof header;
    header.bodyHash = bodyHasher.digest();
    file.overwrite(0, headerBytes());
    // Derived and checked on every read (the chunks file's stamp and hash, the body's hash), so
    // it is not synced: a torn one after a crash is ignored and made again.
    file.commit(vexa_files::VexaAtomicFileWriter::Durability::unsynced);
}

}  // namespace lumo_rag_index_cache
