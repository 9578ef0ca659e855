// Which files a run takes: a supported extension inside the root, an accepted size, no NUL byte
// near the start unless a PDF, and opened as the regular file at that very path.
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileSafety.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileRules.hpp"

namespace fs = std::filesystem;

namespace offline_rag_indexing {

namespace {

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;

// `path` opened through a lookup that follows no link on any part of it, so that the file opened
// is the one at that very path; invalid where such a lookup fails (a link on the way, or a
// kernel without it), and then opened as before.
VexaFileDescriptor openFollowingNoLink(const std::string& path) {
    struct open_how how {};
    how.flags = kOpenFlags;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return VexaFileDescriptor(
        static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how)));
}

// Yes when the first 4,096 bytes read from `fd` hold a NUL byte.
bool startsWithNulByte(const VexaFileDescriptor& fd) {
    std::array<char, kNulProbeBytes> buffer{};
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(fd.get(), buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // a read error counts as nothing read
        filled += static_cast<std::size_t>(got);
    }
    return hasNulByte(std::string_view(buffer.data(), filled));
}

// Yes when the first 4,096 bytes hold a NUL byte or the file cannot be opened, either told of
// as `refusal` says.
bool containsBinaryNullBytes(const std::string& path,
                             std::optional<LumoRAGLeftOutReason>& refusal) {
    struct stat attributes {};
    const VexaFileDescriptor fd = openRegularFile(path, attributes);
    if (!fd.isValid()) {
        refusal = openingRefusal(path);
        return true;
    }
    if (!startsWithNulByte(fd)) return false;
    refusal = LumoRAGLeftOutReason::notText;
    return true;
}

}  // namespace

std::optional<std::int64_t> acceptedFileSize(const std::string& canonical,
                                             std::optional<LumoRAGLeftOutReason>* refusal) {
    struct stat attributes {};
    if (::stat(canonical.c_str(), &attributes) != 0) return std::nullopt;
    if (!S_ISREG(attributes.st_mode)) {
        // A FIFO, socket or device under a name of a kind indexed: never read, but wanted.
        if (refusal) *refusal = LumoRAGLeftOutReason::unreadable;
        return std::nullopt;
    }
    if (!isAcceptedSize(attributes.st_size)) {
        if (refusal) *refusal = sizeRefusal(attributes.st_size);
        return std::nullopt;
    }
    return attributes.st_size;
}

std::optional<LumoRAGLeftOutReason> openingRefusal(const std::string& canonical) {
    struct stat attributes {};
    if (::stat(canonical.c_str(), &attributes) != 0) return std::nullopt;
    return LumoRAGLeftOutReason::unreadable;
}

VexaFileDescriptor openRegularFile(const std::string& canonical, struct stat& attributes,
                                   bool* reachedWithoutLinks) {
    VexaFileDescriptor fd;
    if (reachedWithoutLinks) {
        fd = openFollowingNoLink(canonical);
        *reachedWithoutLinks = fd.isValid();
    }
    if (!fd.isValid()) fd.reset(::open(canonical.c_str(), kOpenFlags));
    if (fd.isValid() && (::fstat(fd.get(), &attributes) != 0 || !S_ISREG(attributes.st_mode))) {
        fd.reset();
    }
    return fd;
}

FileVerdict isAcceptedTextFile(const std::string& canonical) {
    struct stat attributes {};
    const VexaFileDescriptor fd = openRegularFile(canonical, attributes);
    if (!fd.isValid()) return {false, openingRefusal(canonical)};
    if (!isAcceptedSize(attributes.st_size)) return {false, sizeRefusal(attributes.st_size)};
    if (startsWithNulByte(fd)) return {false, LumoRAGLeftOutReason::notText};
    return {true};
}

FileVerdict isIndexablePath(const fs::path& location, const std::string& canonical,
                            std::string_view rootPath, bool isSingleFileRoot) {
    if (!OfflineRAGEngine::supportedExtensions().contains(lowerCasedExtension(location))) {
        return {};
    }
    if (isSingleFileRoot ? canonical != rootPath : !isInsideRoot(canonical, rootPath)) return {};
    if (!vexa_unicode::isValidUTF8(canonical) ||
        !vexa_unicode::isValidUTF8(location.filename().native())) {
        return {false, LumoRAGLeftOutReason::nameNotUTF8};
    }
    return {true};
}

FileVerdict isSafeFileAt(const std::string& canonical, bool listedRegular) {
    const bool isPDF = isPDFFile(canonical);
    if (listedRegular && !isPDF) return isAcceptedTextFile(canonical);
    std::optional<LumoRAGLeftOutReason> refusal;
    if (!acceptedFileSize(canonical, &refusal)) return {false, refusal};
    if (isPDF) return {true};
    return {!containsBinaryNullBytes(canonical, refusal), refusal};
}

FileVerdict isFileSafeToIndex(const fs::path& location, const std::string& canonical,
                              std::string_view rootPath, bool isSingleFileRoot) {
    const FileVerdict path = isIndexablePath(location, canonical, rootPath, isSingleFileRoot);
    if (!path.accepted) return path;
    return isSafeFileAt(canonical, false);
}

}  // namespace offline_rag_indexing
