// Reading a file to index with its SHA-256 in one streamed pass, through a descriptor checked to
// still name that file inside its root.
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileReading.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "VexaKit/Utilities/VexaCryptoLibrary.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileRules.hpp"

namespace offline_rag_indexing {

namespace {

constexpr std::size_t kReadSize = 1'048'576;

// `reachedWithoutLinks`: `fd` was opened at `canonical` through no link (openRegularFile said
// so), which is the path the descriptor names then, without asking /proc.
bool descriptorStillInsideRoot(int fd, const Candidate& file, const std::string& canonical,
                               bool reachedWithoutLinks) {
    std::array<char, 4'096> target{};
    std::string_view opened = canonical;
    if (!reachedWithoutLinks) {
        const std::string link = fmt::format("/proc/self/fd/{}", fd);
        const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
        if (length < 0) return true;  // no /proc: the canonical path was checked already
        opened = std::string_view(target.data(), static_cast<std::size_t>(length));
    }
    if (opened != canonical) return false;
    return file.singleFileRoot ? opened == file.rootPath : isInsideRoot(opened, file.rootPath);
}

// SHA-256 of bytes handed in pieces, as the lower-case hex the stored documents hold. The
// digest's own functions rather than a fetched algorithm: setting up the library's providers
// brings megabytes of its code and tables into every indexing run, for one algorithm known when
// building.
class Sha256Digest {
public:
    Sha256Digest() : crypto_(VexaCryptoLibrary::sharedIfLoadable()) {
        // No library, so no digest: the file is unreadable.
        usable_ = crypto_ != nullptr && crypto_->SHA256_Init(&context_) == 1;
    }

    bool update(const char* bytes, std::size_t count) {
        usable_ = usable_ && crypto_->SHA256_Update(&context_, bytes, count) == 1;
        return usable_;
    }

    std::optional<std::string> finishHex() {
        std::array<unsigned char, SHA256_DIGEST_LENGTH> value{};
        if (!usable_ || crypto_->SHA256_Final(value.data(), &context_) != 1) return std::nullopt;
        std::string hex;
        hex.reserve(value.size() * 2);
        // Without a format call per byte: every file of a run is hashed.
        constexpr std::string_view kHexDigits = "0123456789abcdef";
        for (const unsigned char byte : value) {
            hex += kHexDigits[byte >> 4];
            hex += kHexDigits[byte & 0x0F];
        }
        return hex;
    }

private:
    const VexaCryptoLibrary* crypto_ = nullptr;
    SHA256_CTX context_{};
    bool usable_ = false;
};

// Reads the file `fd` (measured at `measuredSize`) from its start to its end and hashes it: each
// piece goes where `place(before, want)` says (after the `before` bytes read so far), at most
// `largestPiece` bytes, and `took(before, bytes, count)` sees it. Reads stop one byte past the
// size limit, which shows that the file grew too large since it was measured; a piece is sized
// to the file so small files stay cheap. The bytes read, absent on a read error or past the
// limit.
template <class Place, class Took>
std::optional<std::size_t> readHashing(int fd, std::int64_t measuredSize, std::size_t largestPiece,
                                       Sha256Digest& digest, Place&& place, Took&& took) {
    const auto limit = static_cast<std::size_t>(OfflineRAGEngine::maxFileSizeBytes);
    const auto expected = static_cast<std::size_t>(std::max<std::int64_t>(measuredSize, 0));
    std::size_t total = 0;
    while (true) {
        const std::size_t rest = expected >= total ? expected - total + 1 : 0;
        const std::size_t want =
            std::min({largestPiece, limit + 1 - total, std::max(rest, kNulProbeBytes)});
        char* const into = place(total, want);
        ssize_t got = 0;
        do {
            got = ::read(fd, into, want);
        } while (got < 0 && errno == EINTR);
        if (got < 0) return std::nullopt;
        const auto count = static_cast<std::size_t>(got);
        took(total, into, count);
        if (count == 0) return total;
        total += count;
        if (total > limit || !digest.update(into, count)) return std::nullopt;
        // Short of the byte asked for past the measured size: the file ends at that size, which
        // a further read would only confirm, at the cost of a call per file.
        if (count < want && total == expected) return total;
    }
}

}  // namespace

std::optional<FileContent> readWithDigest(const VexaFileDescriptor& fd,
                                          const struct stat& attributes, bool reachedWithoutLinks,
                                          const std::string& canonical, const Candidate& file,
                                          std::string&& buffer) {
    if (!descriptorStillInsideRoot(fd.get(), file, canonical, reachedWithoutLinks)) {
        return std::nullopt;
    }
    Sha256Digest digest;
    FileContent content{std::move(buffer), {}};
    content.bytes.clear();
    content.bytes.reserve(static_cast<std::size_t>(
        std::clamp<std::int64_t>(attributes.st_size, 0, OfflineRAGEngine::maxFileSizeBytes)));
    const auto place = [&](std::size_t before, std::size_t want) {
        content.bytes.resize(before + want);
        return content.bytes.data() + before;
    };
    const auto took = [&](std::size_t before, const char*, std::size_t count) {
        content.bytes.resize(before + count);
    };
    if (!readHashing(fd.get(), attributes.st_size, kReadSize, digest, place, took)) {
        return std::nullopt;
    }
    std::optional<std::string> sha256 = digest.finishHex();
    if (!sha256) return std::nullopt;
    content.sha256 = std::move(*sha256);
    return content;
}

std::optional<FileDigest> digestWithoutKeeping(const VexaFileDescriptor& fd,
                                               const struct stat& attributes,
                                               bool reachedWithoutLinks,
                                               const std::string& canonical,
                                               const Candidate& file) {
    if (!descriptorStillInsideRoot(fd.get(), file, canonical, reachedWithoutLinks)) {
        return std::nullopt;
    }
    Sha256Digest digest;
    std::array<char, 65'536> piece;
    static_assert(piece.size() >= kNulProbeBytes);
    bool nul = false;
    const auto place = [&](std::size_t, std::size_t) { return piece.data(); };
    const auto took = [&](std::size_t before, const char* bytes, std::size_t count) {
        if (before < kNulProbeBytes) {
            nul = nul ||
                  hasNulByte(std::string_view(bytes, std::min(count, kNulProbeBytes - before)));
        }
    };
    if (!readHashing(fd.get(), attributes.st_size, piece.size(), digest, place, took)) {
        return std::nullopt;
    }
    std::optional<std::string> sha256 = digest.finishHex();
    if (!sha256) return std::nullopt;
    return FileDigest{std::move(*sha256), nul};
}

}  // namespace offline_rag_indexing
