// Whole-file reads and atomic writes for data files: a write lands completely or not at all,
// so a crash or a full disk never leaves a half-written settings or data file behind.
// Also a bounded reader for small files other programs write (/proc files, shared records).
// A data file that is a symbolic link is read and replaced through the link.
#pragma once

#include <fcntl.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

class VexaFileError : public VexaPlainError {
public:
    using VexaPlainError::VexaPlainError;
};

namespace vexa_files {

// What a file must be like to be read whole, told from its size and first and last bytes alone,
// so that a huge or foreign file is refused without reading it.
struct VexaFileShape {
    // How many of the file's first bytes `startFits` is given, and of its last bytes `endFits`
    // (fewer when the file is shorter).
    static constexpr std::size_t kStartBytes = 4096;
    static constexpr std::size_t kEndBytes = 4096;
    // False refuses the file, given its first bytes and its size. Absent: any start.
    std::function<bool(std::string_view start, std::size_t size)> startFits;
    // False refuses the file, given its last bytes. Absent: any end.
    std::function<bool(std::string_view end)> endFits;
    // A larger file is refused. Absent: any size.
    std::optional<std::size_t> maxBytes;
};

// A file that exists and opens but does not have the shape asked for.
class VexaFileShapeError : public VexaFileError {
public:
    enum class Kind { wrongStart, wrongEnd, tooLarge };
    VexaFileShapeError(Kind kind, std::string message, std::string start = {})
        : VexaFileError(std::move(message)), kind_(kind), start_(std::move(start)) {}
    Kind kind() const { return kind_; }
    // For wrongStart, the first bytes that were refused (VexaFileShape::kStartBytes at most), so
    // that the caller can say what the file holds instead.
    const std::string& start() const { return start_; }

private:
    Kind kind_;
    std::string start_;
};

// The shape of a JSON file of at most `maxBytes` whose value opens with one of `openings` ("["
// for a list) after a UTF-8 byte-order mark and white space, and closes as it opens before white
// space (a file grown by zeros does not). A start or end of white space only is not refused: the
// decoder judges it.
VexaFileShape jsonFileShape(std::string_view openings,
                            std::optional<std::size_t> maxBytes = std::nullopt);
// The byte a JSON file's value opens with, after a UTF-8 byte-order mark and white space; absent
// when `start` holds nothing else.
std::optional<char> jsonOpeningOf(std::string_view start);

// Reads the start and end of the open file `fd` of `size` bytes at `path` and throws
// VexaFileShapeError when it lacks `shape`, VexaFileError when it cannot be read.
void requireFileShape(int fd, std::size_t size, const std::filesystem::path& path,
                      const VexaFileShape& shape);

// "4 MiB" for whole mebibytes, else the number of bytes.
std::string describeSize(std::size_t bytes);

// A file written piece by piece through a temporary file in the same folder, which replaces the
// file only on commit (fsync, rename, fsync of the folder). Throws VexaFileError; a writer
// destroyed before its commit removes the temporary file and leaves the old file as it was.
// When the path is a symbolic link, the file at the end of its links is the one replaced, in its
// own folder, and the links stay. The temporary file stays locked (flock) until it is replaced
// or removed, which tells a sweep of dead writers' files that its writer is still at work.
class VexaAtomicFileWriter {
public:
    // Creates missing folders of `path` with `folderMode`; a link's target folder must exist.
    explicit VexaAtomicFileWriter(const std::filesystem::path& path,
                                  std::filesystem::perms fileMode = std::filesystem::perms(0600),
                                  std::filesystem::perms folderMode = std::filesystem::perms(0700));
    // Takes over `unnamed`, a file opened with O_TMPFILE in the folder of the file replaced and
    // open for writing, as the temporary file, what it holds as appended: bytes written before
    // the replace was due need not be copied. The descriptor is duplicated, not taken.
    VexaAtomicFileWriter(const std::filesystem::path& path, int unnamed,
                         std::filesystem::perms fileMode = std::filesystem::perms(0600));
    ~VexaAtomicFileWriter();
    VexaAtomicFileWriter(const VexaAtomicFileWriter&) = delete;
    VexaAtomicFileWriter& operator=(const VexaAtomicFileWriter&) = delete;

    // What a commit waits for. A file that is checked whenever it is read and can be made
    // again, such as a cache, need not wait for the disk: one a crash leaves torn is found
    // broken and made again.
    enum class Durability { synced, unsynced };

    void append(std::string_view bytes);
    // Appends `length` bytes of the open file `fd` from `offset` (its start by default), copied
    // by the kernel where it can; `fd` must hold that many.
    void appendFrom(int fd, std::size_t length, std::size_t offset = 0);
    // Replaces bytes appended earlier, such as a header whose fields are known only at the end.
    void overwrite(std::size_t offset, std::string_view bytes);
    // Bytes appended so far.
    std::size_t size() const { return size_; }
    // The temporary file, open for writing: for its stamp, or to start its write-back early.
    int descriptor() const { return fd_.get(); }
    // Flushes what was appended so far to the disk, so that a commit right after it need only
    // rename: the file can then be made ready on one thread and put in place on another.
    void sync();
    // Replaces the file; for `unsynced`, without the two fsyncs.
    void commit(Durability durability = Durability::synced);

private:
    [[noreturn]] void fail(std::string_view action, const std::filesystem::path& path);
    // Locks the temporary file open as fd_ until lock_ goes.
    void lockWhileWritten();
    // Whether its name still leads to it: a sweep may have taken it before it was locked.
    bool stillNamed() const;

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    std::filesystem::perms fileMode_;
    VexaFileDescriptor fd_;
    VexaFileDescriptor lock_;  // the same open file, kept until it is replaced or removed
    std::size_t size_ = 0;
    bool synced_ = false;  // nothing appended or overwritten since the last sync
    bool committed_ = false;
};

// Writes through a temporary file in the same folder (fsync, rename, fsync of the folder).
// Creates missing folders with `folderMode`. Throws VexaFileError; the old file stays on failure.
void atomicWriteFile(const std::filesystem::path& path, std::string_view contents,
                     std::filesystem::perms fileMode = std::filesystem::perms(0600),
                     std::filesystem::perms folderMode = std::filesystem::perms(0700));

// The whole file, or absent when it does not exist. Other read failures throw VexaFileError, and
// so does anything but a regular file (opened without blocking, so a FIFO cannot hang the reader).
// A file without `shape` throws VexaFileShapeError before it is read whole.
std::optional<std::string> readWholeFile(const std::filesystem::path& path,
                                         const VexaFileShape& shape = {});

// How openRegularFile opens a file.
struct VexaRegularFileOpen {
    // The access mode, with O_APPEND, O_CREAT or O_NOFOLLOW as wanted; O_NONBLOCK, O_CLOEXEC and
    // O_NOCTTY are always added.
    int flags = O_RDONLY;
    // The mode of a file O_CREAT makes.
    mode_t mode = 0600;
    // The failure's text: "Cannot <action> <path>: <reason>".
    std::string_view action = "read";
};

// The regular file at `path` open as `how` says, or absent when nothing is there (and O_CREAT
// was not asked for). Opened without blocking, so that a FIFO or device in a data file's place
// answers at once instead of hanging the opener; anything but a regular file throws
// VexaFileError ("Cannot read <path>: not a regular file"), as does an open that fails. The
// descriptor then reads and writes as any regular file's, blocking.
std::optional<VexaFileDescriptor> openRegularFile(const std::filesystem::path& path,
                                                  const VexaRegularFileOpen& how = {});
// The same, or an empty descriptor when the file is missing or cannot be opened as a regular
// file: for a reader that goes without it then.
VexaFileDescriptor tryOpenRegularFile(const std::filesystem::path& path,
                                      const VexaRegularFileOpen& how = {});

// Fills `into` from the open file `fd` at `offset`, through short reads and interruptions. False
// when the file ends first (errno EIO) or a read fails (errno as it left it).
bool readExactly(int fd, std::size_t offset, std::span<char> into);

// Appends `length` bytes of the open file `from` at `offset` to the end of the file open as `to`,
// copied by the kernel where the file system can, through a buffer where it cannot. False when
// `from` ends first (errno EIO) or a read or write fails (errno as it left it); some bytes may
// have been appended then.
bool appendCopy(int from, std::size_t offset, std::size_t length, int to);

// Throws VexaFileError when something is at `path` that readWholeFile could not read (no
// permission, a folder, a FIFO): a save must not replace what it never saw.
void requireReplaceable(const std::filesystem::path& path);

// Removes the temporary files atomicWriteFile left beside `path` (beside its link target, for a
// link) when its process died mid-write, those last changed at least `minimumAge` ago. Only
// regular files named exactly as the writer names them are touched, and none that its writer,
// in this process or another, still holds locked. Returns how many were removed; never throws.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& path,
                                      std::chrono::seconds minimumAge);
// A file whose dead writers' temporary files are swept, and how old they must be.
struct VexaTemporaryFileSweep {
    std::filesystem::path path;
    std::chrono::seconds minimumAge;
};
// The same for several files, each folder listed once however many of them lie in it.
std::size_t removeStaleTemporaryFiles(std::span<const VexaTemporaryFileSweep> files);

// What a small file must be, beyond regular and within the size limit.
struct VexaSmallFileRules {
    // False: a symbolic link in the path's last place is refused (a file other programs may
    // place, such as a command slot).
    bool followLinks = true;
    bool ownedByCurrentUser = false;
};

// The whole file when it is a regular file of at most `maxBytes` bytes that meets `rules`;
// nothing when it is missing, anything else (folder, FIFO, device), larger or unreadable. Never
// throws. Opened without blocking, so a FIFO in its place cannot hang the reader.
std::optional<std::string> readSmallRegularFile(const std::filesystem::path& path,
                                                std::size_t maxBytes,
                                                VexaSmallFileRules rules = {});

// Moves a file that exists but cannot be decoded out of the way as
// "<name>.unreadable-<UTC stamp>", so the next save does not destroy it. Returns the new path.
// For a symbolic link, its target is moved, in the target's folder, and the link stays, so the
// next save goes to the target's place again.
std::optional<std::filesystem::path> preserveUnreadableFile(const std::filesystem::path& path);

// Creates the folder and its missing parents with `mode`. Throws VexaFileError.
void createFolders(const std::filesystem::path& folder,
                   std::filesystem::perms mode = std::filesystem::perms(0700));

}  // namespace vexa_files
