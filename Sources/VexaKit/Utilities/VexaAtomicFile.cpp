#include "VexaKit/Utilities/VexaAtomicFile.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

namespace vexa_files {

namespace {

[[noreturn]] void failWithErrno(std::string_view action, const std::filesystem::path& path) {
    throw VexaFileError(
        fmt::format("Cannot {} {}: {}", action, path.string(), std::strerror(errno)));
}

}  // namespace

void createFolders(const std::filesystem::path& folder, std::filesystem::perms mode) {
    if (folder.empty()) return;
    std::vector<std::filesystem::path> missing;
    for (auto at = folder; !at.empty() && !std::filesystem::exists(at); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
            failWithErrno("create folder", *it);
        }
    }
}

void atomicWriteFile(const std::filesystem::path& path, std::string_view contents,
                     std::filesystem::perms fileMode, std::filesystem::perms folderMode) {
    const auto folder = path.parent_path();
    createFolders(folder, folderMode);
    const auto temporary =
        folder / fmt::format(".{}.{}.tmp", path.filename().string(), vexa_json::makeUUID());
    VexaFileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                 static_cast<mode_t>(fileMode)));
    if (fd.get() < 0) failWithErrno("create", temporary);
    const auto removeTemporary = [&] { ::unlink(temporary.c_str()); };
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t result =
            ::write(fd.get(), contents.data() + written, contents.size() - written);
        if (result < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            removeTemporary();
            errno = saved;
            failWithErrno("write", temporary);
        }
        written += static_cast<std::size_t>(result);
    }
    if (::fchmod(fd.get(), static_cast<mode_t>(fileMode)) != 0 || ::fsync(fd.get()) != 0) {
        const int saved = errno;
        removeTemporary();
        errno = saved;
        failWithErrno("flush", temporary);
    }
    if (::close(fd.release()) != 0) {
        removeTemporary();
        failWithErrno("close", temporary);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        removeTemporary();
        errno = saved;
        failWithErrno("replace", path);
    }
    VexaFileDescriptor directory(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    VexaFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        failWithErrno("open", path);
    }
    std::string contents;
    char buffer[65536];
    while (true) {
        const ssize_t result = ::read(fd.get(), buffer, sizeof buffer);
        if (result < 0) {
            if (errno == EINTR) continue;
            failWithErrno("read", path);
        }
        if (result == 0) break;
        contents.append(buffer, static_cast<std::size_t>(result));
    }
    return contents;
}

std::optional<std::string> readSmallRegularFile(const std::filesystem::path& path,
                                                std::size_t maxBytes, VexaSmallFileRules rules) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (rules.followLinks ? 0 : O_NOFOLLOW);
    const VexaFileDescriptor fd(::open(path.c_str(), flags));
    if (!fd.isValid()) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (rules.ownedByCurrentUser && info.st_uid != ::geteuid()) ||
        static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return std::nullopt;
    }
    std::string contents;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        contents.append(buffer, static_cast<std::size_t>(count));
        // Checked on what was read, not on st_size: /proc files report a size of 0.
        if (contents.size() > maxBytes) return std::nullopt;
    }
    return contents;
}

std::optional<std::filesystem::path> preserveUnreadableFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    std::string stamp = vexa_json::formatISO8601(vexa_json::nowSeconds());
    std::erase(stamp, ':');
    auto target = path;
    target += ".unreadable-" + stamp;
    for (int attempt = 2; std::filesystem::exists(target, error); ++attempt) {
        target = path;
        target += fmt::format(".unreadable-{}-{}", stamp, attempt);
    }
    std::filesystem::rename(path, target, error);
    if (error)
        throw VexaFileError(
            fmt::format("Cannot move aside {}: {}", path.string(), error.message()));
    return target;
}

}  // namespace vexa_files
