// Owns one POSIX file descriptor and closes it once; shared by file, pipe and socket code.
#pragma once

#include <unistd.h>

#include <utility>

// Move-only owner of a descriptor, in which any negative number means that nothing is held.
class VexaFileDescriptor {
public:
    VexaFileDescriptor() = default;
    explicit VexaFileDescriptor(int fd) : fd_(fd) {}
    ~VexaFileDescriptor() { reset(); }
    VexaFileDescriptor(VexaFileDescriptor&& other) noexcept : fd_(other.release()) {}
    VexaFileDescriptor& operator=(VexaFileDescriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    VexaFileDescriptor(const VexaFileDescriptor&) = delete;
    VexaFileDescriptor& operator=(const VexaFileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isValid() const { return fd_ >= 0; }
    // The caller must close what it gets; the destructor then finds -1 and does nothing.
    int release() { return std::exchange(fd_, -1); }
    // Closes the held descriptor before taking the new one, so never pass the number already held.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};
