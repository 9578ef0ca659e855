/*
 * Turns the hardware monitor's and the process manager's live statuses into JSON and back, and
 * judges whether a decoded one can still be believed. The telemetry bus drives both directions:
 * publishing converts a record through to_json, and reading parses a file, fills a record through
 * from_json and then asks isFresh. Each converter works on a local object and moves it into its
 * output as the last step, so a throw halfway leaves the caller's object as it was. The keys are
 * spelled out once for writing and once for reading, so a change to one must be made in the other
 * as well.
 */
#include "VexaKit/System/VexaSuiteMonitorLiveRecords.hpp"

#include <utility>

#include "VexaKit/System/VexaSuiteLiveCoding.hpp"

using vexa_json::optional;
using vexa_json::required;

// Only presence is tested, not the value: a processor reading of 0 is returned even when the
// graphics processor reports 60. The result is empty only when all three readings are absent.
std::optional<double> ReriDevevLiveStatus::headlineTempCelsius() const {
    if (cpuTempCelsius) return cpuTempCelsius;
    if (socTempCelsius) return socTempCelsius;
    return gpuTempCelsius;
}

bool ReriDevevLiveStatus::isFresh(VexaLiveTime now, double maxAgeSeconds) const {
    return vexa_suite_live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

bool VexaKillLiveStatus::isFresh(VexaLiveTime now, double maxAgeSeconds) const {
    return vexa_suite_live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

void to_json(Json& json, const ReriDevevLiveStatus& status) {
    Json encoded{{"timestamp", vexa_json::formatISO8601(status.timestamp)},
                 {"senderPID", status.senderPID},
                 {"cpuTotalPercent", status.cpuTotalPercent},
                 {"gpuTotalPercent", status.gpuTotalPercent},
                 {"memoryUsedPercent", status.memoryUsedPercent},
                 {"swapUsedBytes", status.swapUsedBytes}};
    // An absent reading leaves its key out instead of writing 0, so a reader can tell a sensor
    // that gave nothing from one that reads zero.
    if (status.cpuTempCelsius) encoded["cpuTempCelsius"] = *status.cpuTempCelsius;
    if (status.gpuTempCelsius) encoded["gpuTempCelsius"] = *status.gpuTempCelsius;
    if (status.socTempCelsius) encoded["socTempCelsius"] = *status.socTempCelsius;
    if (status.fanMaxRPM) encoded["fanMaxRPM"] = *status.fanMaxRPM;
    if (status.systemWatts) encoded["systemWatts"] = *status.systemWatts;
    encoded["healthScore"] = status.healthScore;
    encoded["thermalState"] = status.thermalState;
    if (status.nvmeHealthPercent) encoded["nvmeHealthPercent"] = *status.nvmeHealthPercent;
    // Runs before the move, so a NaN or infinity throws while json still holds its earlier value.
    // The bus catches the error and skips the write.
    vexa_suite_live::requireEncodable(encoded);
    json = std::move(encoded);
}

void from_json(const Json& json, ReriDevevLiveStatus& status) {
    vexa_json::requireObject(json, "status");
    ReriDevevLiveStatus decoded;
    // A required key that is missing or of the wrong type throws, and the whole status is lost
    // with it; the bus then reports nothing rather than a half-filled record.
    decoded.timestamp = required<vexa_json::SysSeconds>(json, "timestamp");
    decoded.senderPID = required<std::int32_t>(json, "senderPID");
    decoded.cpuTotalPercent = vexa_suite_live::requiredDouble(json, "cpuTotalPercent");
    decoded.gpuTotalPercent = vexa_suite_live::requiredDouble(json, "gpuTotalPercent");
    decoded.memoryUsedPercent = vexa_suite_live::requiredDouble(json, "memoryUsedPercent");
    decoded.swapUsedBytes = required<std::int64_t>(json, "swapUsedBytes");
    decoded.cpuTempCelsius = vexa_suite_live::optionalDouble(json, "cpuTempCelsius");
    decoded.gpuTempCelsius = vexa_suite_live::optionalDouble(json, "gpuTempCelsius");
    decoded.socTempCelsius = vexa_suite_live::optionalDouble(json, "socTempCelsius");
    // A whole number, unlike the temperatures: 1800.5 here fails the entire status, while 61.5 is
    // a valid cpuTempCelsius.
    decoded.fanMaxRPM = optional<std::int64_t>(json, "fanMaxRPM");
    decoded.systemWatts = vexa_suite_live::optionalDouble(json, "systemWatts");
    decoded.healthScore = required<std::int64_t>(json, "healthScore");
    decoded.thermalState = required<std::string>(json, "thermalState");
    decoded.nvmeHealthPercent = optional<std::int64_t>(json, "nvmeHealthPercent");
    status = std::move(decoded);
}

void to_json(Json& json, const VexaKillLiveStatus& status) {
    Json encoded{{"timestamp", vexa_json::formatISO8601(status.timestamp)},
                 {"senderPID", status.senderPID},
                 {"totalProcessCount", status.totalProcessCount},
                 {"unresponsiveCount", status.unresponsiveCount},
                 {"problematicCount", status.problematicCount},
                 {"unresponsiveAppNames", status.unresponsiveAppNames},
                 {"memoryLeakCount", status.memoryLeakCount},
                 {"autoFrozenPIDs", status.autoFrozenPIDs}};
    // Presence decides, not content: a name that is present but empty is still written.
    if (status.activeFocusProfileName)
        encoded["activeFocusProfileName"] = *status.activeFocusProfileName;
    encoded["reclaimedFocusBytes"] = status.reclaimedFocusBytes;
    encoded["listeningPortCount"] = status.listeningPortCount;
    // No field of this status is floating-point, so the check for non-finite numbers made for the
    // hardware status has nothing to look for here.
    json = std::move(encoded);
}

void from_json(const Json& json, VexaKillLiveStatus& status) {
    vexa_json::requireObject(json, "status");
    VexaKillLiveStatus decoded;
    decoded.timestamp = required<vexa_json::SysSeconds>(json, "timestamp");
    decoded.senderPID = required<std::int32_t>(json, "senderPID");
    decoded.totalProcessCount = required<std::int64_t>(json, "totalProcessCount");
    decoded.unresponsiveCount = required<std::int64_t>(json, "unresponsiveCount");
    decoded.problematicCount = required<std::int64_t>(json, "problematicCount");
    decoded.unresponsiveAppNames = required<std::vector<std::string>>(json, "unresponsiveAppNames");
    decoded.memoryLeakCount = required<std::int64_t>(json, "memoryLeakCount");
    decoded.autoFrozenPIDs = required<std::vector<std::int32_t>>(json, "autoFrozenPIDs");
    decoded.activeFocusProfileName = optional<std::string>(json, "activeFocusProfileName");
    decoded.reclaimedFocusBytes = required<std::int64_t>(json, "reclaimedFocusBytes");
    decoded.listeningPortCount = required<std::int64_t>(json, "listeningPortCount");
    status = std::move(decoded);
}
