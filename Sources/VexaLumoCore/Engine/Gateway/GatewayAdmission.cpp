#include "VexaLumoCore/Engine/Gateway/GatewayAdmission.hpp"

#include <algorithm>
#include <utility>

#include "VexaKit/System/VexaHeap.hpp"

namespace {

// A body's bytes are held as received, as the decoded messages (a small message costs several
// times its text), and as the runtime's request body.
constexpr std::size_t kBodyFactor = 6;

}  // namespace

GatewayAdmission::Ticket::Ticket(Ticket&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      bytes_(other.bytes_),
      completion_(other.completion_) {}

GatewayAdmission::Ticket& GatewayAdmission::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        release();
        owner_ = std::exchange(other.owner_, nullptr);
        bytes_ = other.bytes_;
        completion_ = other.completion_;
    }
    return *this;
}

GatewayAdmission::Ticket::~Ticket() { release(); }

void GatewayAdmission::Ticket::release() {
    if (owner_ != nullptr) std::exchange(owner_, nullptr)->release(bytes_, completion_);
}

GatewayAdmission::GatewayAdmission(Limits limits)
    : limits_{limits.memoryBudget, std::max<std::size_t>(1, limits.maxCompletions)} {}

std::size_t GatewayAdmission::expectedMemory(std::size_t bodyBytes) {
    return bodyBytes * kBodyFactor;
}

std::variant<GatewayAdmission::Ticket, GatewayAdmission::Refusal> GatewayAdmission::admit(
    std::size_t bodyBytes, bool completion) {
    const std::size_t bytes = expectedMemory(bodyBytes);
    const std::lock_guard lock(lock_);
    if (completion && completionsInFlight_ >= limits_.maxCompletions) return Refusal::completions;
    if (bytes > 0 && memoryInFlight_ > 0 && memoryInFlight_ + bytes > limits_.memoryBudget) {
        return Refusal::memory;
    }
    memoryInFlight_ += bytes;
    if (completion) ++completionsInFlight_;
    return Ticket(this, bytes, completion);
}

void GatewayAdmission::release(std::size_t bytes, bool completion) {
    {
        const std::lock_guard lock(lock_);
        memoryInFlight_ -= bytes;
        if (completion) --completionsInFlight_;
    }
    if (bytes >= expectedMemory(trimAfterBodyBytes)) trimHeap();
}

void GatewayAdmission::trimHeap() {
#if defined(__GLIBC__)
    // glibc keeps freed memory in its per-thread arenas for reuse: after a burst of large
    // requests on many connection threads that is gigabytes the process never gives back.
    trimWanted_ = true;
    for (;;) {
        if (trimming_.exchange(true)) return;  // the running trim goes round again
        while (trimWanted_.exchange(false)) vexa_heap::giveBackFreed();
        trimming_ = false;
        if (!trimWanted_) return;
    }
#endif
}
