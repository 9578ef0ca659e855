#include "VexaKit/Utilities/VexaBackgroundSync.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

VexaBackgroundSync::VexaBackgroundSync(int fd) {
    VexaFileDescriptor own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!own.isValid()) return;
    syncer_ = std::jthread([this, file = std::move(own)] {
        for (;;) {
            {
                std::unique_lock lock(lock_);
                changed_.wait(lock, [&] { return stopped_ || requested_; });
                if (!requested_) return;
                requested_ = false;
            }
            ::fdatasync(file.get());
        }
    });
}

VexaBackgroundSync::~VexaBackgroundSync() { stop(); }

void VexaBackgroundSync::request() {
    {
        const std::lock_guard lock(lock_);
        requested_ = true;
    }
    changed_.notify_one();
}

void VexaBackgroundSync::stop() {
    {
        const std::lock_guard lock(lock_);
        stopped_ = true;
    }
    changed_.notify_one();
}
