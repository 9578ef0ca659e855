#include "VexaKit/Utilities/VexaBackgroundSync.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

VexaBackgroundSync::VexaBackgroundSync(int fd) {
    // An open of its own, not a duplicate: the kernel reports a write-back error once per open
    // file, so a sync here that met one would otherwise hide it from the writer's own sync.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    VexaFileDescriptor own(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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
