/*
 * Decides whether a record still counts: first by its stamp's distance from now, then by probing
 * the sender.
 */
#include "VexaKit/System/VexaSuiteLiveFreshness.hpp"

#include <signal.h>

#include <cerrno>
#include <cmath>

namespace vexa_suite_live {

bool isProcessAlive(std::int32_t pid) {
    // To kill, 0 and negative numbers mean process groups, so they must not reach it.
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool isFresh(vexa_json::SysSeconds timestamp, std::int32_t senderPID, VexaLiveTime now,
             double maxAgeSeconds) {
    const VexaLiveTime stamped = timestamp;
    const double distance = std::fabs((stamped - now).count());
    // Written so that a NaN on either side fails.
    if (!(distance <= maxAgeSeconds)) return false;
    if (senderPID < 1) return false;
    return isProcessAlive(senderPID);
}

}  // namespace vexa_suite_live
