/*
 * Streams file bytes through one libcrypto digest context and returns the result as hex text. The
 * whole-file hash reads on from the descriptor's current position, while the fingerprint reads its
 * ranges at explicit offsets. Both check their size argument before touching the file, and open
 * the file before they set up the hasher. Failed system calls end in VexaFileError with the errno
 * text, failed digest calls in VexaPlainError.
 */
#include "VexaKit/Utilities/VexaChecksum.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaCryptoLibrary.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

namespace VexaChecksum {

namespace {

// Bounds the read buffer for callers that pass very large chunk or sample sizes; the digest
// does not depend on how the bytes are split.
constexpr std::int64_t kLargestBuffer = 16 * 1024 * 1024;

// Reads errno while building the message, so call it straight after the failing call, before
// anything else can overwrite the value.
[[noreturn]] void failWithErrno(std::string_view action, const std::filesystem::path& file) {
    throw VexaFileError(
        fmt::format("Cannot {} {}: {}", action, file.string(), std::strerror(errno)));
}

// Good for one digest: construct, update in the order the bytes should count, then call finalHex
// once. The context is not set up again after that.
class Sha256Hasher {
public:
    Sha256Hasher()
        : crypto_(VexaCryptoLibrary::shared()),
          context_(crypto_.MD_CTX_new(), crypto_.MD_CTX_free) {
        // The null test comes first, so a failed allocation never reaches DigestInit_ex.
        if (!context_ || crypto_.DigestInit_ex(context_.get(), crypto_.sha256(), nullptr) != 1) {
            throw VexaPlainError("SHA-256 is unavailable");
        }
    }

    void update(const void* bytes, std::size_t count) {
        if (count > 0 && crypto_.DigestUpdate(context_.get(), bytes, count) != 1) {
            throw VexaPlainError("SHA-256 update failed");
        }
    }

    std::string finalHex() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        if (crypto_.DigestFinal_ex(context_.get(), digest.data(), &length) != 1) {
            throw VexaPlainError("SHA-256 finish failed");
        }
        std::string hex;
        hex.reserve(length * 2);
        // Two digits per byte, padded with a zero: the byte 10 gives "0a". SHA-256's 32 bytes thus
        // give 64 characters.
        for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
        return hex;
    }

private:
    // Must stay declared before the context: members are initialised in declaration order, and the
    // context takes both its allocator and its deleter from here.
    const VexaCryptoLibrary& crypto_;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

VexaFileDescriptor openForReading(const std::filesystem::path& file) {
    VexaFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isValid()) failWithErrno("open", file);
    return fd;
}

// Reads into `buffer` at `offset` (or the current position when absent); 0 means end of file.
std::size_t readSome(int fd, std::vector<unsigned char>& buffer, std::size_t count,
                     std::optional<std::int64_t> offset, const std::filesystem::path& file) {
    // A read that a signal interrupts before any byte arrives is repeated. A short read is
    // returned as it is, so callers must go on from the count they got.
    while (true) {
        const ssize_t result =
            offset ? ::pread(fd, buffer.data(), count, *offset) : ::read(fd, buffer.data(), count);
        if (result >= 0) return static_cast<std::size_t>(result);
        if (errno != EINTR) failWithErrno("read", file);
    }
}

// Feeds up to `count` bytes starting at `offset`, stopping early at end of file.
void feedRange(int fd, std::int64_t offset, std::int64_t count, Sha256Hasher& hasher,
               const std::filesystem::path& file) {
    // A count of 0 gives an empty buffer, and the loop below does not run.
    std::vector<unsigned char> buffer(
        static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, kLargestBuffer)));
    while (count > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, kLargestBuffer));
        const std::size_t got = readSome(fd, buffer, want, offset, file);
        if (got == 0) return;
        hasher.update(buffer.data(), got);
        // Advances by what was read, not by what was wanted, so a short read leaves no gap. A
        // count of 20 MiB asks for 16 MiB first and, if that comes in full, for the remaining 4
        // MiB.
        offset += static_cast<std::int64_t>(got);
        count -= static_cast<std::int64_t>(got);
    }
}

}  // namespace

std::string sha256(const std::filesystem::path& file, std::int64_t chunkSize) {
    if (chunkSize < 1) {
        throw std::invalid_argument(
            fmt::format("Chunk size must be at least 1, got {}", chunkSize));
    }
    const VexaFileDescriptor fd = openForReading(file);
    Sha256Hasher hasher;
    const auto size = static_cast<std::size_t>(std::min(chunkSize, kLargestBuffer));
    std::vector<unsigned char> buffer(size);
    while (true) {
        const std::size_t got = readSome(fd.get(), buffer, size, std::nullopt, file);
        if (got == 0) break;
        hasher.update(buffer.data(), got);
    }
    return hasher.finalHex();
}

std::string partialFingerprint(const std::filesystem::path& file, std::int64_t sampleBytes) {
    if (sampleBytes < 0) {
        throw std::invalid_argument(
            fmt::format("Sample size must not be negative, got {}", sampleBytes));
    }
    struct stat attributes {};
    if (::stat(file.c_str(), &attributes) != 0) failWithErrno("read the attributes of", file);
    const std::int64_t size = attributes.st_size;
    const VexaFileDescriptor fd = openForReading(file);

    Sha256Hasher hasher;
    std::array<unsigned char, 8> sizeBytes{};
    for (std::size_t i = 0; i < sizeBytes.size(); ++i) {
        // Shifting fixes the byte order whatever the machine uses: a size of 258 is fed as 2, 1
        // and six zeros. Changing this changes every fingerprint.
        sizeBytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(size) >> (8 * i));
    }
    hasher.update(sizeBytes.data(), sizeBytes.size());
    feedRange(fd.get(), 0, sampleBytes, hasher, file);
    // Head and tail may overlap: with 150 bytes and a sample of 100, bytes 0 to 99 and then 50 to
    // 149 are fed. At 100 bytes or fewer the head already covered the file. A sample of 0 leaves
    // only the size to count.
    if (size > sampleBytes) feedRange(fd.get(), size - sampleBytes, sampleBytes, hasher, file);
    return hasher.finalHex();
}

}  // namespace VexaChecksum
