#include "VexaKit/Utilities/VexaMappedFile.hpp"

#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

namespace vexa_files {

namespace {

[[noreturn]] void failToRead(const std::filesystem::path& path) {
    throw VexaFileError(fmt::format("Cannot read {}: {}", path.string(), std::strerror(errno)));
}

std::mutex noticeLock;
std::shared_ptr<const VexaUnmappedReadNotice> unmappedReadNotice;

void tellUnmappedRead(const std::filesystem::path& path) {
    const std::string message = fmt::format(
        "No mapping watch was left for {}: it was read into memory instead", path.string());
    std::shared_ptr<const VexaUnmappedReadNotice> notice;
    {
        const std::lock_guard guard(noticeLock);
        notice = unmappedReadNotice;
    }
    if (notice) {
        (*notice)(message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

}  // namespace

VexaMappedFile::VexaMappedFile(VexaMappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      owned_(std::move(other.owned_)),
      modifiedNanoseconds_(other.modifiedNanoseconds_),
      changedNanoseconds_(other.changedNanoseconds_),
      inode_(other.inode_),
      fd_(std::move(other.fd_)),
      watch_(std::move(other.watch_)) {}

VexaMappedFile& VexaMappedFile::operator=(VexaMappedFile&& other) noexcept {
    if (this != &other) {
        watch_.reset();
        if (data_ && !owned_) ::munmap(const_cast<void*>(data_), size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        owned_ = std::move(other.owned_);
        modifiedNanoseconds_ = other.modifiedNanoseconds_;
        changedNanoseconds_ = other.changedNanoseconds_;
        inode_ = other.inode_;
        fd_ = std::move(other.fd_);
        watch_ = std::move(other.watch_);
    }
    return *this;
}

void VexaMappedFile::copyOut(std::size_t offset, std::span<char> into) const {
    if (offset > size_ || into.size() > size_ - offset) {
        throw std::out_of_range("beyond the end of the mapped file");
    }
    if (!readExactly(fd_.get(), offset, into)) {
        throw VexaFileError(fmt::format("Cannot read a mapped file: {}", std::strerror(errno)));
    }
}

void VexaMappedFile::dropPages(std::size_t from, std::size_t to) const {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    from = (from + page - 1) / page * page;
    to = std::min(to, size_) / page * page;
    // Bytes read into memory have no file behind them to come back from.
    if (!data_ || owned_ || from >= to) return;
    // Read-only and private: the dropped pages come back from the file unchanged.
    ::madvise(static_cast<char*>(const_cast<void*>(data_)) + from, to - from, MADV_DONTNEED);
}

void VexaMappedFile::loadPages(std::size_t from, std::size_t to) const {
#ifdef MADV_POPULATE_READ
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    from = from / page * page;
    to = std::min(to, size_);
    if (!data_ || owned_ || from >= to) return;
    ::madvise(static_cast<char*>(const_cast<void*>(data_)) + from, to - from, MADV_POPULATE_READ);
#else
    (void)from;
    (void)to;
#endif
}

VexaMappedFile::~VexaMappedFile() {
    watch_.reset();
    if (data_ && !owned_) ::munmap(const_cast<void*>(data_), size_);
}

bool VexaMappedFile::isUnchanged() const {
    if (!data_) return true;  // nothing mapped, nothing read
    if (watch_.faulted()) return false;
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return false;
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    // Unlinked, as a rename over it leaves it, its change time moves with its link count alone.
    return static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)) == size_ &&
           nanoseconds(info.st_mtim) == modifiedNanoseconds_ &&
           (info.st_nlink == 0 || nanoseconds(info.st_ctim) == changedNanoseconds_);
}

void setUnmappedReadNotice(VexaUnmappedReadNotice notice) {
    auto shared =
        notice ? std::make_shared<const VexaUnmappedReadNotice>(std::move(notice)) : nullptr;
    const std::lock_guard guard(noticeLock);
    unmappedReadNotice = std::move(shared);
}

std::optional<VexaMappedFile> mapWholeFile(const std::filesystem::path& path,
                                           const VexaMapOptions& options) {
    std::optional<VexaFileDescriptor> fd = openRegularFile(path);
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0) failToRead(path);
    VexaMappedFile file;
    file.modifiedNanoseconds_ =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    file.changedNanoseconds_ =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    file.inode_ = static_cast<std::uint64_t>(info.st_ino);
    const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    requireFileShape(fd->get(), size, path, options.shape);
    if (size == 0) return file;  // nothing to map
    if (options.eachPiece) {
        // Read through one small buffer: copying from the page cache costs far less than
        // faulting the whole mapping in, when only a few of its pages are used afterwards.
        std::vector<char> buffer(std::min<std::size_t>(size, 262'144));
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got =
                ::pread(fd->get(), buffer.data(), std::min(buffer.size(), size - done),
                        static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) failToRead(path);
            if (got == 0) {
                errno = EIO;  // shrunk while read: the mapping would fault past its end
                failToRead(path);
            }
            options.eachPiece(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            done += static_cast<std::size_t>(got);
        }
    }
    // Populated up front when it will be scanned: one call maps every cached page instead of a
    // fault per page.
    void* data = ::mmap(nullptr, size, PROT_READ,
                        MAP_PRIVATE | (options.populate ? MAP_POPULATE : 0), fd->get(), 0);
    if (data == MAP_FAILED) failToRead(path);
    VexaMappingWatch watch(data, size);
    if (!watch.watches()) {
        // Unwatched, a read past the end of the file another program cut short would end the
        // process: its bytes are held instead, which costs their memory.
        ::munmap(data, size);
        try {
            file.owned_ = std::make_unique_for_overwrite<char[]>(size);
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            failToRead(path);
        }
        if (!readExactly(fd->get(), 0, {file.owned_.get(), size})) failToRead(path);
        data = file.owned_.get();
        tellUnmappedRead(path);
    }
    file.data_ = data;
    file.size_ = size;
    file.fd_ = std::move(*fd);
    file.watch_ = std::move(watch);
    return file;
}

}  // namespace vexa_files
