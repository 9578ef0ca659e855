#include "VexaKit/Utilities/VexaMappingWatch.hpp"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

namespace vexa_files {

namespace {

// The watched ranges, read by the signal handler without a lock: a slot's sequence is odd while
// its range is written, so the handler takes a range only when it read the same even sequence
// before and after it. Every access is atomic, and ordered without fences, which
// ThreadSanitizer does not follow.
struct Slot {
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
    std::atomic<bool> taken{false};
};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free &&
              std::atomic<std::uint32_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

// Far more than the mappings a process holds at once (two for each state of the knowledge base
// that is in use).
constexpr std::size_t kSlots = 1024;
std::array<Slot, kSlots> slots;

struct sigaction previousAction {};
std::uintptr_t pageSize = 4096;

// What the process did with SIGBUS before the watch: that handler's, or the default (a core).
void passOn(int signal, siginfo_t* info, void* context) {
    if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    // A signal that was not raised by the faulting access (another process's, or the kernel's
    // notice of damaged memory the process did not touch) stays ignored if it was; the kernel
    // itself ends a process that ignores a fault.
    const bool fromTheAccess = info->si_code > 0 && info->si_code != BUS_MCEERR_AO;
    if (previousAction.sa_handler == SIG_IGN && !fromTheAccess) return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
    // The signal is sent again as it came (the kernel lets a thread send itself any code) and
    // ends the process once this handler returns, as it would have without the watch; a faulting
    // access that runs again would too.
    ::syscall(SYS_rt_tgsigqueueinfo, ::getpid(), ::gettid(), signal, info);
}

void onBusError(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : slots) {
        const std::uint32_t before = slot.sequence.load(std::memory_order_acquire);
        if ((before & 1) != 0) continue;
        // Acquire loads of what release stores wrote: a range read while it is rewritten comes
        // with the odd sequence written before it, which the check after it then sees.
        const VexaWatchedRange range{slot.begin.load(std::memory_order_acquire),
                                     slot.end.load(std::memory_order_acquire)};
        if (slot.sequence.load(std::memory_order_relaxed) != before) continue;
        if (!isCutShortMapping(info->si_code, address, {&range, 1})) continue;
        // The file ends before this page now: the rest of the mapping reads as zeros, one
        // signal for the lot, and the reader is told. The kernel swaps the pages whole, so a
        // reader on another thread reads the file's bytes or zeros, and is told too. The system
        // call is made directly: ThreadSanitizer's mmap counts as a write of every byte of the
        // range, which would race with those readers.
        const std::uintptr_t from = address & ~(pageSize - 1);
        const long zeros = ::syscall(SYS_mmap, from, range.end - from, PROT_READ,
                                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == -1) break;
        slot.faulted.store(true, std::memory_order_release);
        errno = savedErrno;
        return;
    }
    errno = savedErrno;
    passOn(signal, info, context);
}

void installHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction);
    });
}

}  // namespace

bool isCutShortMapping(int code, std::uintptr_t address, std::span<const VexaWatchedRange> ranges) {
    if (code <= 0 || code == BUS_MCEERR_AR || code == BUS_MCEERR_AO) return false;
    for (const VexaWatchedRange& range : ranges) {
        if (address >= range.begin && address < range.end) return true;
    }
    return false;
}

VexaMappingWatch::VexaMappingWatch(const void* data, std::size_t size) {
    if (data == nullptr || size == 0) return;
    installHandler();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = slots[i];
        if (slot.taken.exchange(true, std::memory_order_acq_rel)) continue;
        slot.sequence.fetch_add(1, std::memory_order_acq_rel);
        slot.begin.store(reinterpret_cast<std::uintptr_t>(data), std::memory_order_release);
        slot.end.store(reinterpret_cast<std::uintptr_t>(data) + size, std::memory_order_release);
        slot.faulted.store(false, std::memory_order_relaxed);
        slot.sequence.fetch_add(1, std::memory_order_release);
        slot_ = static_cast<int>(i);
        return;
    }
    // A full table: the caller must not rely on the mapping (mapWholeFile reads the file).
}

VexaMappingWatch::VexaMappingWatch(VexaMappingWatch&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

VexaMappingWatch& VexaMappingWatch::operator=(VexaMappingWatch&& other) noexcept {
    if (this != &other) {
        reset();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

void VexaMappingWatch::reset() {
    if (slot_ < 0) return;
    Slot& slot = slots[static_cast<std::size_t>(slot_)];
    slot.sequence.fetch_add(1, std::memory_order_acq_rel);
    slot.begin.store(0, std::memory_order_release);
    slot.end.store(0, std::memory_order_release);
    slot.sequence.fetch_add(1, std::memory_order_release);
    slot.taken.store(false, std::memory_order_release);
    slot_ = -1;
}

bool VexaMappingWatch::faulted() const {
    return slot_ >= 0 &&
           slots[static_cast<std::size_t>(slot_)].faulted.load(std::memory_order_acquire);
}

}  // namespace vexa_files
