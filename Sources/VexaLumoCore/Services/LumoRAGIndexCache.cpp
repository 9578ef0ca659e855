#include "VexaLumoCore/Services/LumoRAGIndexCache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
// For the layout of the streaming state, which a saved state is checked against.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <random>
#include <stdexcept>
#include <thread>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaBackgroundSync.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Services/LumoDataFolder.hpp"

namespace lumo_rag_index_cache {

namespace {

constexpr std::string_view kMagic = "VXRAGC03";

// Magic, then the chunks file's size, modification time and hash, then the length and hash of
// the index bytes that follow, and the generation of the record written with it.
struct Header {
    char magic[8];
    std::uint64_t jsonSize;
    std::int64_t jsonModified;
    std::uint64_t jsonHash;
    std::uint64_t bodySize;
    std::uint64_t bodyHash;
    std::uint64_t generation;
};
static_assert(sizeof(Header) <= vexa_files::VexaFileShape::kStartBytes);

}  // namespace

std::uint64_t contentHash(std::string_view json) { return XXH3_64bits(json.data(), json.size()); }

ContentHasher::ContentHasher() : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    XXH3_64bits_reset(static_cast<XXH3_state_t*>(state_));
    // A saved state may hold the whole buffer, parts of which a short input never fills.
    std::memset(static_cast<XXH3_state_t*>(state_)->buffer, 0, XXH3_INTERNALBUFFER_SIZE);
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

// A saved state: the library's version, then the fields a fresh state takes over to go on from
// it, then the buffered bytes, or the whole buffer once it has been consumed: a digest after
// fewer than a stripe's bytes more reads the stripe before them from the buffer's end; all as
// hexadecimal digits.
struct SavedStateHead {
    std::uint32_t version;
    std::uint32_t bufferedSize;
    std::uint64_t nbStripesSoFar;
    std::uint64_t totalLen;
    std::uint64_t acc[8];
};

}  // namespace

std::optional<std::string> ContentHasher::savedState() const {
    // The state's layout is the one this build was made with.
    if (XXH_versionNumber() != XXH_VERSION_NUMBER) return std::nullopt;
    const auto& state = *static_cast<const XXH3_state_t*>(state_);
    SavedStateHead head{
        XXH_versionNumber(), state.bufferedSize, state.nbStripesSoFar, state.totalLen, {}};
    std::memcpy(head.acc, state.acc, sizeof head.acc);
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes.append(
        reinterpret_cast<const char*>(state.buffer),
        state.totalLen > XXH3_INTERNALBUFFER_SIZE ? XXH3_INTERNALBUFFER_SIZE : state.bufferedSize);
    std::string text;
    text.reserve(2 * bytes.size());
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text.push_back(kDigits[value >> 4]);
        text.push_back(kDigits[value & 15]);
    }
    return text;
}

std::optional<ContentHasher> ContentHasher::restored(std::string_view saved, std::uint64_t length) {
    if (saved.size() % 2 != 0 || saved.size() / 2 < sizeof(SavedStateHead) ||
        saved.size() / 2 > sizeof(SavedStateHead) + XXH3_INTERNALBUFFER_SIZE) {
        return std::nullopt;
    }
    std::string bytes(saved.size() / 2, '\0');
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = digit(saved[2 * i]);
        const int low = digit(saved[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    SavedStateHead head{};
    std::memcpy(&head, bytes.data(), sizeof head);
    ContentHasher hasher;
    auto& state = *static_cast<XXH3_state_t*>(hasher.state_);
    // The buffered bytes alone, or the whole buffer of a state that has consumed it.
    const std::size_t kept = bytes.size() - sizeof head;
    const bool keepsWholeBuffer =
        kept == XXH3_INTERNALBUFFER_SIZE && length > XXH3_INTERNALBUFFER_SIZE;
    // Only fields a fresh state can take over: the rest, such as where the secret is, stay its
    // own. A stripe count past the block would read past the secret.
    if (head.version != XXH_VERSION_NUMBER || XXH_versionNumber() != XXH_VERSION_NUMBER ||
        head.totalLen != length || (kept != head.bufferedSize && !keepsWholeBuffer) ||
        head.bufferedSize > XXH3_INTERNALBUFFER_SIZE || (length > 0 && head.bufferedSize == 0) ||
        head.bufferedSize > length || head.nbStripesSoFar >= state.nbStripesPerBlock) {
        return std::nullopt;
    }
    std::memcpy(state.acc, head.acc, sizeof head.acc);
    std::memcpy(state.buffer, bytes.data() + sizeof head, kept);
    state.bufferedSize = head.bufferedSize;
    state.nbStripesSoFar = static_cast<std::size_t>(head.nbStripesSoFar);
    state.totalLen = head.totalLen;
    return hasher;
}

namespace {

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stampOf(const struct stat& attributes) {
    return FileStamp{static_cast<std::uint64_t>(attributes.st_size),
                     nanoseconds(attributes.st_mtim), nanoseconds(attributes.st_ctim),
                     static_cast<std::uint64_t>(attributes.st_ino)};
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

FileStamp stampOf(const vexa_files::VexaMappedFile& file) {
    return FileStamp{file.bytes().size(), file.modifiedNanoseconds(), file.changedNanoseconds(),
                     file.inode()};
}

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
        if (const auto state = json.at("chunks").find("startState");
            state != json.at("chunks").end()) {
            record.chunksStartState = state->get<std::string>();
        }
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
    if (record.chunksStartState) json["chunks"]["startState"] = *record.chunksStartState;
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

std::string_view Cached::indexBytes() const { return file_.bytes().substr(sizeof(Header)); }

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
                if (headerFits(header, file->bytes().size() - sizeof header) &&
                    header.generation == record->generation) {
                    return Cached(std::move(*file), header.generation, true);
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
    if (!headerFits(header, body.size()) || header.bodyHash != bodyHasher.digest()) {
        return std::nullopt;
    }
    return Cached(std::move(*file), header.generation, false);
}

std::optional<FileStamp> write(const std::filesystem::path& cacheFile, const FileStamp& stamp,
                               std::uint64_t jsonHash, std::uint64_t generation,
                               const IndexWriter& writeIndex) {
    return PreparedCache(cacheFile, stamp, jsonHash, generation, writeIndex).install();
}

PreparedCache::PreparedCache(const std::filesystem::path& cacheFile, const FileStamp& stamp,
                             std::uint64_t jsonHash, std::uint64_t generation,
                             const IndexWriter& writeIndex)
    : PreparedCache(
          cacheFile,
          [&] {
              return DescribedFile{stamp, jsonHash};
          },
          generation, writeIndex) {}

PreparedCache::PreparedCache(const std::filesystem::path& cacheFile,
                             const std::function<DescribedFile()>& describedFile,
                             std::uint64_t generation, const IndexWriter& writeIndex)
    : cacheFile_(cacheFile), file_(std::make_unique<vexa_files::VexaAtomicFileWriter>(cacheFile)) {
    Header header{};
    std::memcpy(header.magic, kMagic.data(), sizeof header.magic);
    header.generation = generation;
    const auto headerBytes = [&] {
        return std::string_view(reinterpret_cast<const char*>(&header), sizeof header);
    };
    // The body's size and hash are known once it is written: the header goes in after it.
    file_->append(headerBytes());
    ContentHasher bodyHasher;
    // The disk starts on what is written while the rest is made, and makes it durable, so that
    // the sync below has little left to wait for: it is the last wait before the record that
    // vouches for the cache. Only a hint: a failure shows at that sync.
    constexpr std::size_t kWriteBackSize = 2 << 20;
    std::size_t writeBackFrom = 0;
    std::optional<VexaBackgroundSync> syncing;  // for a cache that takes more than a step
    writeIndex([&](std::string_view piece) {
        // One that large would not be read back.
        LumoDataFolder::requireReadableSize(cacheFile, file_->size() + piece.size());
        bodyHasher.update(piece);
        file_->append(piece);
        if (file_->size() - writeBackFrom >= kWriteBackSize) {
            ::sync_file_range(file_->descriptor(), static_cast<off_t>(writeBackFrom),
                              static_cast<off_t>(file_->size() - writeBackFrom),
                              SYNC_FILE_RANGE_WRITE);
            writeBackFrom = file_->size();
            if (!syncing) syncing.emplace(file_->descriptor());
            syncing->request();
        }
    });
    if (syncing) syncing->stop();
    header.bodySize = file_->size() - sizeof header;
    header.bodyHash = bodyHasher.digest();
    const DescribedFile described = describedFile();
    header.jsonSize = described.stamp.size;
    header.jsonModified = described.stamp.modifiedNanoseconds;
    header.jsonHash = described.jsonHash;
    file_->overwrite(0, headerBytes());
    file_->sync();
}

PreparedCache::~PreparedCache() = default;
PreparedCache::PreparedCache(PreparedCache&&) noexcept = default;
PreparedCache& PreparedCache::operator=(PreparedCache&&) noexcept = default;

std::optional<FileStamp> PreparedCache::install() {
    if (!file_) throw std::logic_error("the cache was installed already");
    file_->commit();
    file_.reset();
    return stampOf(cacheFile_);
}

}  // namespace lumo_rag_index_cache
