// The test that every suite live record and activity tile passes before it is believed: stamped
// recently enough, and sent by a process that still exists. Shared by the live records and the
// telemetry bus.
#pragma once

#include <chrono>
#include <cstdint>

#include "VexaKit/Utilities/VexaJSON.hpp"

// A moment in fractional seconds since the epoch. Whole-second dates and the system clock's time
// points both convert to it implicitly, and far dates do not overflow it.
using VexaLiveTime = std::chrono::sys_time<std::chrono::duration<double>>;

namespace vexa_suite_live {

// Greater than 0, and the null signal reaches it or is refused only for want of permission
// (EPERM: the process exists but belongs to another user).
bool isProcessAlive(std::int32_t pid);

// In this order: |timestamp − now| ≤ maxAgeSeconds (a future stamp counts by its distance, a NaN
// fails), senderPID ≥ 1, and the sender is alive. No signal is sent to a sender below 1.
bool isFresh(vexa_json::SysSeconds timestamp, std::int32_t senderPID, VexaLiveTime now,
             double maxAgeSeconds);

}  // namespace vexa_suite_live
