/*
 * Replaces files as a whole and reads them with checks on kind, size and shape. A writer makes a
 * temporary file beside the target, locks it, takes the bytes and on commit renames it over the
 * target, so until then the target keeps its old contents. A writer destroyed without a commit
 * removes its temporary file. Files left by a writer that died are removed by a sweep, which knows
 * them by name and age and uses the lock to spare those still being written. Reads mostly go
 * through openRegularFile, which refuses anything but a regular file.
 */
#include "VexaKit/Utilities/VexaAtomicFile.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

namespace vexa_files {

namespace {

// Reads errno on entry, so it must be called before anything else can change the value the failing
// call left.
[[noreturn]] void failWithErrno(std::string_view action, const std::filesystem::path& path) {
    throw VexaFileError(
        fmt::format("Cannot {} {}: {}", action, path.string(), std::strerror(errno)));
}

// ".<name>.<UUID>.tmp" with the upper-case UUID text the writer uses.
std::string temporaryFileName(std::string_view target) {
    // isTemporaryFileName recognises exactly this form, so the two must change together, or the
    // sweep no longer finds what writers leave behind.
    return fmt::format(".{}.{}.tmp", target, vexa_json::makeUUID());
}

// For the target "a.json" the name must have 6 + 2 + 36 + 4 = 48 characters. The length is tested
// first, which keeps the later positions in range. Lower-case hex digits are refused, since the
// writer does not produce them.
bool isTemporaryFileName(std::string_view name, std::string_view target) {
    constexpr std::string_view kSuffix = ".tmp";
    constexpr std::size_t kUUIDLength = 36;
    if (name.size() != target.size() + 2 + kUUIDLength + kSuffix.size() || !name.starts_with('.') ||
        name.substr(1, target.size()) != target || name[target.size() + 1] != '.' ||
        !name.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view uuid = name.substr(target.size() + 2, kUUIDLength);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const char c = uuid[i];
        // A UUID text has its dashes at these four places and upper-case hex digits elsewhere.
        const bool wanted = i == 8 || i == 13 || i == 18 || i == 23
                                ? c == '-'
                                : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!wanted) return false;
    }
    return true;
}

// The file a save of `path` replaces: the end of its chain of symbolic links, or `path` itself.
// A link that cannot be read counts as the file, so the save fails or replaces it as before.
std::filesystem::path replacedFile(const std::filesystem::path& path) {
    constexpr int kMaxLinks = 40;  // the kernel's own limit before ELOOP
    std::filesystem::path at = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::error_code error;
        // A path that does not exist is no link and is returned, so a new file is its own target,
        // and a link to a missing file leads to the place where that file will be made.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error)) || error) {
            return at;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(at, error);
        if (error) return at;
        // A relative target counts from the link's own folder: "/a/conf" pointing to "../b/conf"
        // gives "/a/../b/conf".
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    // No system call failed here, so errno is set by hand for the message.
    errno = ELOOP;
    failWithErrno("resolve", path);
}

[[noreturn]] void failTooLarge(const std::filesystem::path& path, std::size_t maxBytes) {
    throw VexaFileShapeError(VexaFileShapeError::Kind::tooLarge,
                             fmt::format("Cannot read {}: larger than {}, the most it may hold",
                                         path.string(), describeSize(maxBytes)));
}

}  // namespace

// Checks the size, then the start, then the end, and skips each check that the shape leaves unset.
// The reads go by position, so the descriptor's offset does not move and a caller can still read
// from the beginning afterwards.
void requireFileShape(int fd, std::size_t size, const std::filesystem::path& path,
                      const VexaFileShape& shape) {
    if (shape.maxBytes && size > *shape.maxBytes) failTooLarge(path, *shape.maxBytes);
    if (shape.startFits) {
        // A file shorter than the window is handed over whole, so startFits and endFits may see
        // the same bytes.
        std::string start(std::min(size, VexaFileShape::kStartBytes), '\0');
        if (!readExactly(fd, 0, start)) failWithErrno("read", path);
        if (!shape.startFits(start, size)) {
            throw VexaFileShapeError(
                VexaFileShapeError::Kind::wrongStart,
                fmt::format("Cannot read {}: it does not begin as its format does", path.string()),
                std::move(start));
        }
    }
    if (shape.endFits) {
        std::string end(std::min(size, VexaFileShape::kEndBytes), '\0');
        if (!readExactly(fd, size - end.size(), end)) failWithErrno("read", path);
        if (!shape.endFits(end)) {
            throw VexaFileShapeError(
                VexaFileShapeError::Kind::wrongEnd,
                fmt::format("Cannot read {}: it does not end as its format does", path.string()));
        }
    }
}

namespace {

constexpr std::string_view kJSONWhiteSpace = " \t\n\r";

// Blank bytes prove nothing, as the value may begin after them, so they are accepted.
bool mayBeginJSON(std::string_view start, std::string_view openings) {
    const std::optional<char> opening = vexa_files::jsonOpeningOf(start);
    return !opening || openings.find(*opening) != std::string_view::npos;
}

// Whether the last bytes may end a value that opens with one of `openings`.
bool mayEndJSON(std::string_view end, std::string_view openings) {
    const std::size_t last = end.find_last_not_of(kJSONWhiteSpace);
    if (last == std::string_view::npos) return true;
    for (const char opening : openings) {
        if (end[last] == (opening == '[' ? ']' : opening == '{' ? '}' : opening)) return true;
    }
    return false;
}

// Removes a writer's temporary file unless its writer still holds it locked. The lock is taken
// while the file is removed, which tells a writer that made it a moment ago that it is gone. One
// that cannot be opened to tell is judged by its age alone.
bool removeUnlessWritten(const std::filesystem::path& path) {
    const VexaFileDescriptor fd(
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    // Only EWOULDBLOCK shows that someone holds the lock. Other errors, as on a file system
    // without locks, do not keep the file.
    if (fd.isValid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

}  // namespace

// An empty optional means the file does not exist and was not to be created; every other failure
// throws. O_NONBLOCK keeps the open from waiting on a FIFO without a partner, and O_NOCTTY keeps a
// terminal from becoming the controlling one.
std::optional<VexaFileDescriptor> openRegularFile(const std::filesystem::path& path,
                                                  const VexaRegularFileOpen& how) {
    VexaFileDescriptor fd(
        ::open(path.c_str(), how.flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, how.mode));
    if (!fd.isValid()) {
        if (errno == ENOENT && (how.flags & O_CREAT) == 0) return std::nullopt;
        failWithErrno(how.action, path);
    }
    struct stat info {};
    // Examines the open descriptor and not the path, so the file that is checked is the one the
    // caller gets, even if the name is given to another meanwhile.
    if (::fstat(fd.get(), &info) != 0) failWithErrno(how.action, path);
    if (!S_ISREG(info.st_mode)) {
        throw VexaFileError(
            fmt::format("Cannot {} {}: not a regular file", how.action, path.string()));
    }
    // Blocking again: a file system that honours O_NONBLOCK for regular files (a network or
    // FUSE one) would otherwise fail a read that has to wait.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        failWithErrno(how.action, path);
    }
    return fd;
}

// For callers that need no reason: a missing file and a failed open both give an invalid
// descriptor.
VexaFileDescriptor tryOpenRegularFile(const std::filesystem::path& path,
                                      const VexaRegularFileOpen& how) {
    try {
        std::optional<VexaFileDescriptor> fd = openRegularFile(path, how);
        return fd ? std::move(*fd) : VexaFileDescriptor();
    } catch (const VexaFileError&) {
        return VexaFileDescriptor();
    }
}

// Skips a UTF-8 byte order mark and then white space, so a mark followed by a line feed and "{"
// gives "{". Absent when nothing else is there.
std::optional<char> jsonOpeningOf(std::string_view start) {
    if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
    const std::size_t first = start.find_first_not_of(kJSONWhiteSpace);
    if (first == std::string_view::npos) return std::nullopt;
    return start[first];
}

// Each check owns a copy of the openings, because the shape may outlive the text the view points
// to.
VexaFileShape jsonFileShape(std::string_view openings, std::optional<std::size_t> maxBytes) {
    return {.startFits = [openings = std::string(openings)](
                             std::string_view start,
                             std::size_t) { return mayBeginJSON(start, openings); },
            .endFits = [openings = std::string(openings)](
                           std::string_view end) { return mayEndJSON(end, openings); },
            .maxBytes = maxBytes};
}

// Uses MiB only when it comes out even: 5,242,880 gives "5 MiB", while 1,500,000 and 0 are given
// in bytes.
std::string describeSize(std::size_t bytes) {
    constexpr std::size_t kMebibyte = 1 << 20;
    if (bytes > 0 && bytes % kMebibyte == 0) return fmt::format("{} MiB", bytes / kMebibyte);
    return fmt::format("{} bytes", bytes);
}

// Walks up until a folder exists, then creates from the outermost down: with only "/a" present,
// "/a/b/c" collects c and b and makes b first. The mode goes to new folders alone, less the umask.
// An empty path, the parent of a bare file name, needs nothing.
void createFolders(const std::filesystem::path& folder, std::filesystem::perms mode) {
    if (folder.empty()) return;
    std::vector<std::filesystem::path> missing;
    for (auto at = folder; !at.empty() && !std::filesystem::exists(at); at = at.parent_path()) {
        missing.push_back(at);
        // The root is its own parent, so the walk has to end there.
        if (at == at.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may have made the folder since the walk.
        if (::mkdir(it->c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
            failWithErrno("create folder", *it);
        }
    }
}

// Folders are made for the path as given, before links are followed. The temporary file lies in
// the final target's folder, which keeps the rename inside one folder.
VexaAtomicFileWriter::VexaAtomicFileWriter(const std::filesystem::path& path,
                                           std::filesystem::perms fileMode,
                                           std::filesystem::perms folderMode)
    : fileMode_(fileMode) {
    createFolders(path.parent_path(), folderMode);
    // Through a link, the target is replaced where it is: renaming over the link itself would
    // leave the target behind, no longer updated.
    path_ = replacedFile(path);
    // A sweep may take the file in the moment between its creation and its lock: it is made
    // anew then.
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        temporary_ = path_.parent_path() / temporaryFileName(path_.filename().native());
        // O_EXCL makes the open fail if the name exists, so no other file is taken over.
        fd_.reset(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                         static_cast<mode_t>(fileMode)));
        if (!fd_.isValid()) failWithErrno("create", temporary_);
        lockWhileWritten();
        // The third file is kept even if its name is gone already; the rename in commit then fails
        // and reports it.
        if (stillNamed() || attempt == kAttempts) break;
    }
}

// Takes over a file that is open but has no name yet, by giving it the temporary name. The name
// and the file must be on one file system, and no folders are created here.
VexaAtomicFileWriter::VexaAtomicFileWriter(const std::filesystem::path& path, int unnamed,
                                           std::filesystem::perms fileMode)
    : fileMode_(fileMode) {
    path_ = replacedFile(path);
    temporary_ = path_.parent_path() / temporaryFileName(path_.filename().native());
    // The duplicate shares the file offset with the caller's descriptor, which stays the caller's
    // to close.
    fd_.reset(::fcntl(unnamed, F_DUPFD_CLOEXEC, 0));
    if (!fd_.isValid()) failWithErrno("open", temporary_);
    // Locked, then named: no sweep of dead writers' files can take it from then on.
    lockWhileWritten();
    // Following this link under /proc lets linkat name an open file by its descriptor.
    const std::string open = fmt::format("/proc/self/fd/{}", unnamed);
    if (::linkat(AT_FDCWD, open.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        failWithErrno("create", temporary_);
    }
    // Gives the size of what was written before and leaves the offset at the end, so that append
    // continues there.
    const off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    // From here on the file has a name, and no destructor runs for a constructor that throws, so
    // fail has to remove it.
    if (end < 0) fail("open", temporary_);
    size_ = static_cast<std::size_t>(end);
}

VexaAtomicFileWriter::~VexaAtomicFileWriter() {
    // Removed while still locked: the lock goes with lock_, after this.
    if (!committed_) ::unlink(temporary_.c_str());
}

// A duplicated descriptor refers to the same open file, and the flock lasts until the last of them
// is closed. Closing fd_ therefore leaves the file locked through lock_.
void VexaAtomicFileWriter::lockWhileWritten() {
    // Waits only while a sweep that opened the file looks at it.
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return;  // a file system without locks: swept by age alone
    }
    // Held apart from fd_, which the commit closes before the rename.
    lock_.reset(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
}

// Compares device and inode, because the name alone would not show that it still leads to the file
// held open here. False when a sweep removed the name before the lock was taken.
bool VexaAtomicFileWriter::stillNamed() const {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd_.get(), &open) == 0 && ::lstat(temporary_.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// errno is saved first because closing and unlinking can overwrite it. The file is removed while
// lock_ still holds it. With committed_ set, the destructor leaves the name alone and later writes
// throw logic_error.
void VexaAtomicFileWriter::fail(std::string_view action, const std::filesystem::path& path) {
    const int saved = errno;
    fd_.reset();
    ::unlink(temporary_.c_str());
    lock_.reset();
    committed_ = true;  // nothing left to remove
    errno = saved;
    failWithErrno(action, path);
}

// A write may take part of the bytes: after 4 of 10 the loop goes on at the fifth. size_ grows
// once all are written, and clearing synced_ makes commit set the mode again and, if asked to,
// flush.
void VexaAtomicFileWriter::append(std::string_view bytes) {
    if (committed_) throw std::logic_error("the file was written already");
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(fd_.get(), bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR) continue;
            fail("write", temporary_);
        }
        written += static_cast<std::size_t>(result);
    }
    size_ += bytes.size();
    synced_ = false;
}

// Takes the length before the offset, while appendCopy takes the offset first; both are plain
// sizes, so the compiler does not notice a swap. The source descriptor's own offset is not moved.
void VexaAtomicFileWriter::appendFrom(int fd, std::size_t length, std::size_t offset) {
    if (committed_) throw std::logic_error("the file was written already");
    synced_ = false;
    if (!appendCopy(fd, offset, length, fd_.get())) fail("copy", temporary_);
    size_ += length;
}

void VexaAtomicFileWriter::overwrite(std::size_t offset, std::string_view bytes) {
    if (committed_) throw std::logic_error("the file was written already");
    // Written as a subtraction so that the sum cannot overflow. With 100 bytes appended, 10 bytes
    // at offset 90 fit and 11 are refused.
    if (offset > size_ || bytes.size() > size_ - offset) {
        throw std::logic_error("only bytes already appended are overwritten");
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        // pwrite leaves the file offset at the end, so a later append still follows the last byte.
        const ssize_t result = ::pwrite(fd_.get(), bytes.data() + written, bytes.size() - written,
                                        static_cast<off_t>(offset + written));
        if (result < 0) {
            if (errno == EINTR) continue;
            fail("write", temporary_);
        }
        written += static_cast<std::size_t>(result);
    }
    synced_ = false;
}

// Lets a caller do the slow flush before the commit, which then skips both steps unless bytes were
// written in between.
void VexaAtomicFileWriter::sync() {
    if (committed_) throw std::logic_error("the file was written already");
    // The mode too is on the disk before the rename.
    if (::fchmod(fd_.get(), static_cast<mode_t>(fileMode_)) != 0 || ::fsync(fd_.get()) != 0) {
        fail("flush", temporary_);
    }
    synced_ = true;
}

// Sets the mode, flushes if asked to, closes, renames, and then flushes the folder. A failure up
// to the rename removes the temporary file and leaves the target as it was.
void VexaAtomicFileWriter::commit(Durability durability) {
    if (committed_) throw std::logic_error("the file was written already");
    const bool synced = durability == Durability::synced;
    // The mode is set explicitly because the umask may have reduced the one given at creation. It
    // is set without a flush too; only fsync depends on the durability.
    if (!synced_ && (::fchmod(fd_.get(), static_cast<mode_t>(fileMode_)) != 0 ||
                     (synced && ::fsync(fd_.get()) != 0))) {
        fail("flush", temporary_);
    }
    // Closed before the rename because some file systems report a failed write only then.
    // release() gives up the descriptor first, so fail does not close it a second time.
    if (::close(fd_.release()) != 0) fail("close", temporary_);
    // The rename swaps the file in one step: someone opening the path gets either the old file or
    // the new one.
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) fail("replace", path_);
    committed_ = true;
    lock_.reset();
    if (!synced) return;
    // Flushing the folder puts the rename itself on the disk. Its result is not used, since the
    // target has been replaced by then.
    const auto folder = path_.parent_path();
    VexaFileDescriptor directory(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
}

// If writing throws, the writer's clean-up removes the temporary file and the target keeps its
// contents.
void atomicWriteFile(const std::filesystem::path& path, std::string_view contents,
                     std::filesystem::perms fileMode, std::filesystem::perms folderMode) {
    VexaAtomicFileWriter writer(path, fileMode, folderMode);
    writer.append(contents);
    writer.commit();
}

// A missing file gives an empty optional and an empty file an empty string. The shape is checked
// before the contents are read, so an unfitting large file costs little.
std::optional<std::string> readWholeFile(const std::filesystem::path& path,
                                         const VexaFileShape& shape) {
    std::optional<VexaFileDescriptor> fd = openRegularFile(path);
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0) failWithErrno("read", path);
    const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    requireFileShape(fd->get(), size, path, shape);
    std::string contents;
    // Room for the whole file up front: growing by doubling would hold up to three times a
    // large file at once.
    contents.reserve(size);
    char buffer[65536];
    while (true) {
        // Reads until the end of the file and not up to the measured size, since the file may have
        // grown or shrunk since.
        const ssize_t result = ::read(fd->get(), buffer, sizeof buffer);
        if (result < 0) {
            if (errno == EINTR) continue;
            failWithErrno("read", path);
        }
        if (result == 0) break;
        contents.append(buffer, static_cast<std::size_t>(result));
        // Grown since it was measured.
        if (shape.maxBytes && contents.size() > *shape.maxBytes) {
            failTooLarge(path, *shape.maxBytes);
        }
    }
    return contents;
}

// Reads by position and leaves the descriptor's offset alone. On failure errno is set, to EIO when
// the file ends too soon, so callers can report it directly. An empty span succeeds without
// reading.
bool readExactly(int fd, std::size_t offset, std::span<char> into) {
    for (std::size_t done = 0; done < into.size();) {
        const ssize_t got =
            ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;  // the file ended first
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Reads from an explicit position and writes at the target's own offset. False comes with errno
// set, and the target may then hold part of the bytes.
bool appendCopy(int from, std::size_t offset, std::size_t length, int to) {
    loff_t at = static_cast<loff_t>(offset);
    const loff_t end = static_cast<loff_t>(offset + length);
    bool kernelCopies = true;
    std::vector<char> buffer;
    while (at < end) {
        const std::size_t want = static_cast<std::size_t>(end - at);
        if (kernelCopies) {
            // The kernel advances at by what it copied, which may be less than asked, so the loop
            // just comes round again.
            const ssize_t copied = ::copy_file_range(from, &at, to, nullptr, want, 0);
            if (copied > 0) continue;
            if (copied < 0 && errno == EINTR) continue;
            // Another file system, or one that does not copy: the bytes pass through here.
            if (copied < 0 &&
                (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                // The fallback goes on from at: if 3 of 10 MiB were copied already, the remaining
                // 7 are read in pieces of at most 1 MiB.
                kernelCopies = false;
                continue;
            }
            if (copied == 0) errno = EIO;  // shorter than promised
            return false;
        }
        buffer.resize(std::min<std::size_t>(want, 1 << 20));
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t result =
                ::write(to, buffer.data() + written, static_cast<std::size_t>(got - written));
            if (result < 0 && errno == EINTR) continue;
            if (result < 0) return false;
            written += result;
        }
        // Moves on only after the whole piece is written, by the count that was really read.
        at += got;
    }
    return true;
}

// Opens the file just to see whether it can be opened and is regular, and drops the descriptor. A
// missing file passes, as there is nothing to lose.
void requireReplaceable(const std::filesystem::path& path) {
    try {
        openRegularFile(path);
    } catch (const VexaFileError& error) {
        throw VexaFileError(
            fmt::format("{}; it was left as it is and nothing was saved over it", error.what()));
    }
}

std::size_t removeStaleTemporaryFiles(const std::filesystem::path& linkOrFile,
                                      std::chrono::seconds minimumAge) {
    const VexaTemporaryFileSweep file{linkOrFile, minimumAge};
    return removeStaleTemporaryFiles(std::span(&file, 1));
}

// Groups the files by folder so that a folder shared by several is listed once, and gives back how
// many temporary files were removed. Folders are compared as path text, so two spellings of one
// folder are listed separately.
std::size_t removeStaleTemporaryFiles(std::span<const VexaTemporaryFileSweep> files) {
    // Where each file's temporary files lie: beside the end of its links.
    struct Target {
        std::filesystem::path folder;
        std::string name;
        std::chrono::seconds minimumAge;
    };
    std::vector<Target> targets;
    targets.reserve(files.size());
    for (const VexaTemporaryFileSweep& file : files) {
        std::filesystem::path path;
        try {
            path = replacedFile(file.path);
        } catch (const VexaFileError&) {
            continue;  // a loop of links: no writer could have written there
        }
        targets.push_back(
            {path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path(),
             path.filename().native(), file.minimumAge});
    }
    const auto now = std::chrono::system_clock::now();
    std::size_t removed = 0;
    std::vector<bool> listed(targets.size(), false);
    for (std::size_t first = 0; first < targets.size(); ++first) {
        if (listed[first]) continue;
        const std::filesystem::path& folder = targets[first].folder;
        std::vector<const Target*> here;
        // Starts at the first file not yet covered and marks all others in the same folder, which
        // the outer loop then skips.
        for (std::size_t t = first; t < targets.size(); ++t) {
            if (!listed[t] && targets[t].folder == folder) {
                listed[t] = true;
                here.push_back(&targets[t]);
            }
        }
        std::error_code error;
        // A folder that cannot be listed, or fails midway, ends its own listing; the remaining
        // folders are still swept.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const auto& entry = it->path();
            // The first target whose name fits decides the minimum age, also when the same file
            // was given twice with different ages.
            const auto owner = std::ranges::find_if(here, [&](const Target* target) {
                return isTemporaryFileName(entry.filename().native(), target->name);
            });
            if (owner == here.end()) continue;
            struct stat info {};
            // lstat does not follow links, so a link with a fitting name is passed over.
            if (::lstat(entry.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            const auto changed =
                std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec));
            // With a minimum of 3,600 seconds, a file changed 600 seconds ago stays. A change time
            // in the future gives a negative age and, for a minimum of 0 or more, stays too.
            if (now - changed < (*owner)->minimumAge) continue;
            if (removeUnlessWritten(entry)) ++removed;
        }
    }
    return removed;
}

// Every refusal gives the same empty result: missing, not regular, another owner when that is
// asked for, too large, or a failed read. A file of exactly maxBytes is accepted.
std::optional<std::string> readSmallRegularFile(const std::filesystem::path& path,
                                                std::size_t maxBytes, VexaSmallFileRules rules) {
    // O_NOFOLLOW looks at the last part of the path alone; links among its folders are followed in
    // either case.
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

// Moves the file at the end of the links and leaves the links in place, so a later save through
// them makes a new file there. Returns the new path, or nothing when there is no file to move.
std::optional<std::filesystem::path> preserveUnreadableFile(
    const std::filesystem::path& linkOrFile) {
    std::error_code error;
    if (!std::filesystem::exists(linkOrFile, error)) return std::nullopt;
    const std::filesystem::path path = replacedFile(linkOrFile);
    std::string stamp = vexa_json::formatISO8601(vexa_json::nowSeconds());
    // The time keeps its digits but loses its colons: 08:30:00 becomes 083000.
    std::erase(stamp, ':');
    auto target = path;
    target += ".unreadable-" + stamp;
    // Counting starts at 2 because the name without a number was the first try, so a second file
    // set aside under the same stamp ends in "-2".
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
