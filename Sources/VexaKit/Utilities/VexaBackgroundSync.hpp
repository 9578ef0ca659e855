// Makes what a large file being written holds so far durable on a thread of its own, while the
// writer goes on. Writers of large files that are synced before they take their place use it:
// the disk then spends the writing, not that last sync, on most of the file.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class VexaBackgroundSync {
public:
    // Over an open of its own of the file open as `fd`, which the writer may close meanwhile.
    // Without one, it does nothing.
    explicit VexaBackgroundSync(int fd);
    // Waits for the syncs asked for.
    ~VexaBackgroundSync();
    VexaBackgroundSync(const VexaBackgroundSync&) = delete;
    VexaBackgroundSync& operator=(const VexaBackgroundSync&) = delete;

    // A sync of what the file holds now, once the one under way is done. Only a head start: a
    // failure shows at the writer's own sync.
    void request();
    // No more requests follow: the thread ends once the syncs asked for are done. The writer's
    // own sync need not wait for that.
    void stop();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool requested_ = false;
    bool stopped_ = false;
    std::jthread syncer_;  // declared last: joined before what it uses goes
};
