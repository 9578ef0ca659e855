// A large data file mapped read-only instead of read into memory: its bytes come straight from
// the page cache, with no copy and no fresh pages to clear, which dominates loading a file of
// tens of megabytes that is then only scanned. Read into memory after all when no mapping watch
// is left, which is told.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaMappingWatch.hpp"

namespace vexa_files {

struct VexaMapOptions {
    // Every page is mapped up front, for a file that is scanned whole.
    bool populate = true;
    // Called with the file's bytes in order, read from the descriptor that is mapped before it
    // is mapped (to hash a file whose mapping is then only touched here and there).
    std::function<void(std::string_view)> eachPiece;
    // Checked before anything else is read or mapped.
    VexaFileShape shape;
};

class VexaMappedFile {
public:
    VexaMappedFile() = default;
    VexaMappedFile(VexaMappedFile&& other) noexcept;
    VexaMappedFile& operator=(VexaMappedFile&& other) noexcept;
    VexaMappedFile(const VexaMappedFile&) = delete;
    VexaMappedFile& operator=(const VexaMappedFile&) = delete;
    ~VexaMappedFile();

    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }
    // Gives back the memory of the whole pages in [from, to): read once, not needed again soon.
    // The bytes stay readable; touching them reads them from the file again.
    void dropPages(std::size_t from, std::size_t to) const;
    // Maps in the pages of [from, to) at once, ahead of a pass that will read them: one call
    // instead of a fault per page. A hint; a system without it faults them in as they are read.
    void loadPages(std::size_t from, std::size_t to) const;
    // The mapped file's modification time, from the same open file as the bytes.
    std::int64_t modifiedNanoseconds() const { return modifiedNanoseconds_; }
    // The same file's inode change time and inode number, which tell a file rewritten in place
    // with its old modification time put back, or another file renamed into its place.
    std::int64_t changedNanoseconds() const { return changedNanoseconds_; }
    std::uint64_t inode() const { return inode_; }
    // Copies the bytes of [offset, offset + into.size()) out of the open file, not through the
    // mapping: a pass that reads a little of every page costs less read than mapped in. Throws
    // VexaFileError when the file cannot be read.
    void copyOut(std::size_t offset, std::span<char> into) const;
    // Whether what was read of it so far is the file as it was mapped: no read met its end moved
    // before (another program truncating it, which reads as zeros from there on), and it keeps
    // its size and times. Another program writing it in place changes them; a writer that
    // replaces it by renaming leaves the mapped file as it was. A stat of the open file.
    bool isUnchanged() const;

private:
    friend std::optional<VexaMappedFile> mapWholeFile(const std::filesystem::path& path,
                                                      const VexaMapOptions& options);

    const void* data_ = nullptr;
    std::size_t size_ = 0;
    // The bytes when they were read rather than mapped (data_ then points here).
    std::unique_ptr<char[]> owned_;
    std::int64_t modifiedNanoseconds_ = 0;
    std::int64_t changedNanoseconds_ = 0;
    std::uint64_t inode_ = 0;
    VexaFileDescriptor fd_;  // the file mapped, kept open for copyOut
    // Given up before the mapping is: a new mapping may take the same addresses.
    VexaMappingWatch watch_;
};

// Where mapWholeFile tells of a file it read into memory because no watch was left for its
// mapping, whose truncation by another program would otherwise end the process. The programs
// hand it to their log; until one is set, a line goes to standard error. Set from any thread.
using VexaUnmappedReadNotice = std::function<void(std::string_view message)>;
void setUnmappedReadNotice(VexaUnmappedReadNotice notice);

// The whole file mapped, or absent when it does not exist; failures as readWholeFile's (a file
// without `options.shape` throws VexaFileShapeError). The
// file's writers replace it by renaming, so the mapped bytes stay those of the file opened.
std::optional<VexaMappedFile> mapWholeFile(const std::filesystem::path& path,
                                           const VexaMapOptions& options = {});

}  // namespace vexa_files
