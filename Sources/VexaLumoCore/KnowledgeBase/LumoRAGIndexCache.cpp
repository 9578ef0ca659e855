#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/Storage/LumoDataFolder.hpp"

namespace lumo_rag_index_cache {

namespace {

constexpr std::string_view kMagic = "VXRAGC04";

// Magic, then the chunks file's size, modification time and hash, then the length and hash of
// the body that follows (the index bytes, then their block sums), the generation of the record
// written with it and the length of the index bytes.
struct Header {
    char magic[8];
    std::uint64_t jsonSize;
    std::int64_t jsonModified;
    std::uint64_t jsonHash;
    std::uint64_t bodySize;
    std::uint64_t bodyHash;
    std::uint64_t generation;
    std::uint64_t indexSize;
};
static_assert(sizeof(Header) <= vexa_files::VexaFileShape::kStartBytes);

// Whether the block sums `header` names fill the rest of `body`. They are not hashed: a sum
// damaged since is told as its block is, when the block is read.
bool hasSums(const Header& header, std::string_view body) {
    return header.indexSize <= body.size() &&
           body.size() - header.indexSize == LumoRAGBlockSums::sumsBytesOf(header.indexSize);
}

}  // namespace

Cached::Cached(vexa_files::VexaMappedFile file, std::uint64_t generation, bool wasVouchedFor,
               std::size_t indexSize)
    : file_(std::move(file)),
      generation_(generation),
      wasVouchedFor_(wasVouchedFor),
      indexSize_(indexSize),
      sums_(indexBytes(), file_.bytes().substr(sizeof(Header) + indexSize), !wasVouchedFor) {}

std::string_view Cached::indexBytes() const {
    return file_.bytes().substr(sizeof(Header), indexSize_);
}

std::optional<Cached> read(const std::filesystem::path& cacheFile, const FileStamp& stamp,
                           std::uint64_t jsonHash, const WriterRecord* record) {
    const auto headerFits = [&](const Header& header, std::size_t bodySize) {
        return std::string_view(header.magic, sizeof header.magic) == kMagic &&
               header.jsonSize == stamp.size && header.jsonModified == stamp.modifiedNanoseconds &&
               header.jsonHash == jsonHash && header.bodySize == bodySize;
    };
    constexpr std::size_t kMaxBytes = LumoDataFolder::maxRAGIndexBytes;
    if (record && record->cache) {
        // Vouched for: only the pages a query uses are read.
        try {
            std::optional<vexa_files::VexaMappedFile> file = vexa_files::mapWholeFile(
                cacheFile, {.populate = false, .shape = {.maxBytes = kMaxBytes}});
            if (file && file->bytes().size() >= sizeof(Header) &&
                record->vouchesFor(*record->cache, stampOf(*file))) {
                Header header;
                std::memcpy(&header, file->bytes().data(), sizeof header);
                // Its blocks are checked as they are read, against the sums after them.
                if (headerFits(header, file->bytes().size() - sizeof header) &&
                    header.generation == record->generation &&
                    hasSums(header, file->bytes().substr(sizeof header))) {
                    return Cached(std::move(*file), header.generation, true, header.indexSize);
                }
            }
        } catch (const std::exception&) {
            // Read and hashed below, which decides.
        }
    }
    std::optional<vexa_files::VexaMappedFile> file;
    // The body is hashed as it is read, so a load touches only the mapped pages it uses.
    ContentHasher bodyHasher;
    std::size_t headerLeft = sizeof(Header);
    // A cache of another chunks file, or no cache at all, is told from its header alone, and so
    // is one cut short or grown since it was written: its body is hashed only when whole.
    const auto describesTheChunksFile = [&](std::string_view start, std::size_t size) {
        if (start.size() < sizeof(Header)) return false;
        Header header;
        std::memcpy(&header, start.data(), sizeof header);
        return headerFits(header, size - sizeof header);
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
                        .shape = {.startFits = describesTheChunksFile, .maxBytes = kMaxBytes}});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!file || file->bytes().size() < sizeof(Header)) return std::nullopt;
    Header header;
    std::memcpy(&header, file->bytes().data(), sizeof header);
    const std::string_view body = file->bytes().substr(sizeof header);
    if (!headerFits(header, body.size()) || header.bodyHash != bodyHasher.digest() ||
        !hasSums(header, body)) {
        return std::nullopt;
    }
    return Cached(std::move(*file), header.generation, false, header.indexSize);
}

std::optional<FileStamp> write(const std::filesystem::path& cacheFile, const FileStamp& stamp,
                               std::uint64_t jsonHash, std::uint64_t generation,
                               const IndexWriter& writeIndex) {
    vexa_files::VexaAtomicFileWriter file(cacheFile);
    Header header{};
    std::memcpy(header.magic, kMagic.data(), sizeof header.magic);
    header.generation = generation;
    const auto headerBytes = [&] {
        return std::string_view(reinterpret_cast<const char*>(&header), sizeof header);
    };
    // The body's size and hash are known once it is written: the header goes in after it.
    file.append(headerBytes());
    ContentHasher bodyHasher;
    LumoRAGBlockSums::Writer sums;
    const auto append = [&](std::string_view piece) {
        // One that large would not be read back.
        LumoDataFolder::requireReadableSize(cacheFile, file.size() + piece.size());
        bodyHasher.update(piece);
        file.append(piece);
    };
    writeIndex([&](std::string_view piece) {
        sums.update(piece);
        append(piece);
    });
    header.indexSize = file.size() - sizeof header;
    append(sums.finish());
    header.bodySize = file.size() - sizeof header;
    header.bodyHash = bodyHasher.digest();
    header.jsonSize = stamp.size;
    header.jsonModified = stamp.modifiedNanoseconds;
    header.jsonHash = jsonHash;
    file.overwrite(0, headerBytes());
    file.sync();
    file.commit();
    return stampOf(cacheFile);
}

}  // namespace lumo_rag_index_cache
