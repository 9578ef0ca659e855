/*
 * Encodes and decodes a status broadcast about memory, swap, disk pools, mounted disks and frozen
 * apps, which may carry the progress of an offload run inside it. The progress type has a
 * constructor that limits two of its numbers; from_json bypasses it and stores what the file says.
 * The status conversions call the progress conversions for the nested part, so a failure there
 * fails the whole status. The derived methods combine the stored counts and sizes on request, and
 * nothing is cached. A new field has to be added to both the to_json and the from_json of its
 * type, since the key names are spelled out in each.
 */
#include "VexaKit/System/VexaSuiteMemoryLiveRecords.hpp"

#include <utility>

#include "VexaKit/System/VexaSuiteLiveCoding.hpp"
#include "VexaKit/Utilities/VexaSaturating.hpp"

using vexa_json::optional;
using vexa_json::required;

// totalSteps is raised to at least 1, so 0 and -3 both become 1 and a division by it is possible.
// fractionCompleted is held within 0 to 1: 1.4 gives 1, -0.2 gives 0. The rest is stored as
// passed: stepIndex may exceed totalSteps, and the fraction is not derived from the two.
RodeDOZOffloadLiveProgress::RodeDOZOffloadLiveProgress(
    vexa_json::SysSeconds timestamp, bool isRunning, bool isCompletedSummary,
    std::int64_t stepIndex, std::int64_t totalSteps, double fractionCompleted,
    std::string phaseTitleEN, std::string phaseTitleTR, std::string detailEN, std::string detailTR,
    std::int64_t allocatedBytes, std::int64_t targetBytes, std::vector<std::string> frozenAppNames,
    std::string livePressure)
    : timestamp(timestamp),
      isRunning(isRunning),
      isCompletedSummary(isCompletedSummary),
      stepIndex(stepIndex),
      totalSteps(totalSteps > 1 ? totalSteps : 1),
      // Not ≥ 0 covers NaN.
      fractionCompleted(fractionCompleted >= 0 ? (fractionCompleted < 1 ? fractionCompleted : 1)
                                               : 0),
      phaseTitleEN(std::move(phaseTitleEN)),
      phaseTitleTR(std::move(phaseTitleTR)),
      detailEN(std::move(detailEN)),
      detailTR(std::move(detailTR)),
      allocatedBytes(allocatedBytes),
      targetBytes(targetBytes),
      frozenAppNames(std::move(frozenAppNames)),
      livePressure(std::move(livePressure)) {}

// A mounted RAM disk alone makes this true, although the two totals below leave RAM disks out and
// may then both be 0. A negative count, which decoding accepts, counts as none.
bool RodeDOZLiveStatus::hasVirtualDiskExpansion() const {
    return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
}

std::int64_t RodeDOZLiveStatus::totalVirtualPoolCapacityBytes() const {
    // Added through the helper because decoded sizes have no limit, and a plain + that overflows a
    // signed 64-bit integer is undefined.
    return vexaSaturatingAdd(diskPoolVirtualBytes, sparseDiskVirtualBytes);
}

// Covers the same two sources as the capacity above, so the two totals can be set against each
// other. Pools using 20 GB and sparse disks using 5 GB give 25 GB, whatever their virtual sizes
// are.
std::int64_t RodeDOZLiveStatus::totalVirtualDiskActualBytes() const {
    return vexaSaturatingAdd(diskPoolActualDiskBytes, sparseDiskActualBytes);
}

// Judges the status by its own stamp and sender. The nested progress has a separate timestamp that
// is not looked at here, so a fresh status may carry an old progress.
bool RodeDOZLiveStatus::isFresh(VexaLiveTime now, double maxAgeSeconds) const {
    return vexa_suite_live::isFresh(timestamp, senderPID, now, maxAgeSeconds);
}

void to_json(Json& json, const RodeDOZOffloadLiveProgress& progress) {
    Json encoded{{"timestamp", vexa_json::formatISO8601(progress.timestamp)},
                 {"isRunning", progress.isRunning},
                 {"isCompletedSummary", progress.isCompletedSummary},
                 {"stepIndex", progress.stepIndex},
                 {"totalSteps", progress.totalSteps},
                 {"fractionCompleted", progress.fractionCompleted},
                 {"phaseTitleEN", progress.phaseTitleEN},
                 {"phaseTitleTR", progress.phaseTitleTR},
                 {"detailEN", progress.detailEN},
                 {"detailTR", progress.detailTR},
                 {"allocatedBytes", progress.allocatedBytes},
                 {"targetBytes", progress.targetBytes},
                 {"frozenAppNames", progress.frozenAppNames},
                 {"livePressure", progress.livePressure}};
    // fractionCompleted is the value this check guards, as the other numbers here are integers.
    // The constructor keeps it finite, but a later assignment to the field is not limited.
    vexa_suite_live::requireEncodable(encoded);
    json = std::move(encoded);
}

void from_json(const Json& json, RodeDOZOffloadLiveProgress& progress) {
    vexa_json::requireObject(json, "offloadProgress");
    // Default-built and then assigned, so the constructor's limits do not apply: a file with
    // totalSteps 0 or fractionCompleted 1.7 yields just those values, and code that divides by
    // totalSteps must allow for 0.
    RodeDOZOffloadLiveProgress decoded;
    decoded.timestamp = required<vexa_json::SysSeconds>(json, "timestamp");
    decoded.isRunning = required<bool>(json, "isRunning");
    decoded.isCompletedSummary = required<bool>(json, "isCompletedSummary");
    decoded.stepIndex = required<std::int64_t>(json, "stepIndex");
    decoded.totalSteps = required<std::int64_t>(json, "totalSteps");
    decoded.fractionCompleted = vexa_suite_live::requiredDouble(json, "fractionCompleted");
    decoded.phaseTitleEN = required<std::string>(json, "phaseTitleEN");
    decoded.phaseTitleTR = required<std::string>(json, "phaseTitleTR");
    decoded.detailEN = required<std::string>(json, "detailEN");
    decoded.detailTR = required<std::string>(json, "detailTR");
    decoded.allocatedBytes = required<std::int64_t>(json, "allocatedBytes");
    decoded.targetBytes = required<std::int64_t>(json, "targetBytes");
    decoded.frozenAppNames = required<std::vector<std::string>>(json, "frozenAppNames");
    decoded.livePressure = required<std::string>(json, "livePressure");
    // Reached only when every key was read, so a failure leaves the caller's progress as it was.
    progress = std::move(decoded);
}

void to_json(Json& json, const RodeDOZLiveStatus& status) {
    Json encoded{{"timestamp", vexa_json::formatISO8601(status.timestamp)},
                 {"senderPID", status.senderPID},
                 {"physicalTotalBytes", status.physicalTotalBytes},
                 {"physicalUsedBytes", status.physicalUsedBytes},
                 {"compressedBytes", status.compressedBytes},
                 {"usedPercent", status.usedPercent},
                 {"swapTotalBytes", status.swapTotalBytes},
                 {"swapUsedBytes", status.swapUsedBytes},
                 {"swapFileCount", status.swapFileCount},
                 {"swapEncrypted", status.swapEncrypted},
                 {"pressureLevel", status.pressureLevel},
                 {"healthScore", status.healthScore},
                 {"activeDiskPoolCount", status.activeDiskPoolCount},
                 {"diskPoolVirtualBytes", status.diskPoolVirtualBytes},
                 {"diskPoolActualDiskBytes", status.diskPoolActualDiskBytes},
                 {"diskPoolNames", status.diskPoolNames},
                 {"mountedSparseDiskCount", status.mountedSparseDiskCount},
                 {"sparseDiskVirtualBytes", status.sparseDiskVirtualBytes},
                 {"sparseDiskActualBytes", status.sparseDiskActualBytes},
                 {"sparseDiskNames", status.sparseDiskNames},
                 {"mountedRAMDiskCount", status.mountedRAMDiskCount},
                 {"ramDiskTotalBytes", status.ramDiskTotalBytes},
                 {"ramDiskNames", status.ramDiskNames},
                 {"frozenAppCount", status.frozenAppCount},
                 {"frozenPIDs", status.frozenPIDs},
                 {"reclaimedFromFrozenBytes", status.reclaimedFromFrozenBytes}};
    // Without a progress the key is left out rather than written as null. With one, the assignment
    // runs the progress conversion and its finite check before json is touched.
    if (status.offloadProgress) encoded["offloadProgress"] = *status.offloadProgress;
    // Here it is usedPercent that can still be non-finite, since a nested progress has passed the
    // same check.
    vexa_suite_live::requireEncodable(encoded);
    json = std::move(encoded);
}

void from_json(const Json& json, RodeDOZLiveStatus& status) {
    vexa_json::requireObject(json, "status");
    RodeDOZLiveStatus decoded;
    decoded.timestamp = required<vexa_json::SysSeconds>(json, "timestamp");
    decoded.senderPID = required<std::int32_t>(json, "senderPID");
    decoded.physicalTotalBytes = required<std::int64_t>(json, "physicalTotalBytes");
    decoded.physicalUsedBytes = required<std::int64_t>(json, "physicalUsedBytes");
    decoded.compressedBytes = required<std::int64_t>(json, "compressedBytes");
    // Must be finite but is not held within 0 to 100, so 130 is stored as 130.
    decoded.usedPercent = vexa_suite_live::requiredDouble(json, "usedPercent");
    decoded.swapTotalBytes = required<std::int64_t>(json, "swapTotalBytes");
    decoded.swapUsedBytes = required<std::int64_t>(json, "swapUsedBytes");
    decoded.swapFileCount = required<std::int64_t>(json, "swapFileCount");
    decoded.swapEncrypted = required<bool>(json, "swapEncrypted");
    decoded.pressureLevel = required<std::string>(json, "pressureLevel");
    decoded.healthScore = required<std::int64_t>(json, "healthScore");
    // Counts, sizes and name lists are read independently and never compared. A file with
    // activeDiskPoolCount 3 and two entries in diskPoolNames decodes without complaint, so do not
    // use a count to index its list.
    decoded.activeDiskPoolCount = required<std::int64_t>(json, "activeDiskPoolCount");
    decoded.diskPoolVirtualBytes = required<std::int64_t>(json, "diskPoolVirtualBytes");
    decoded.diskPoolActualDiskBytes = required<std::int64_t>(json, "diskPoolActualDiskBytes");
    decoded.diskPoolNames = required<std::vector<std::string>>(json, "diskPoolNames");
    decoded.mountedSparseDiskCount = required<std::int64_t>(json, "mountedSparseDiskCount");
    decoded.sparseDiskVirtualBytes = required<std::int64_t>(json, "sparseDiskVirtualBytes");
    decoded.sparseDiskActualBytes = required<std::int64_t>(json, "sparseDiskActualBytes");
    decoded.sparseDiskNames = required<std::vector<std::string>>(json, "sparseDiskNames");
    decoded.mountedRAMDiskCount = required<std::int64_t>(json, "mountedRAMDiskCount");
    decoded.ramDiskTotalBytes = required<std::int64_t>(json, "ramDiskTotalBytes");
    decoded.ramDiskNames = required<std::vector<std::string>>(json, "ramDiskNames");
    // The same holds here: frozenAppCount need not equal the length of frozenPIDs.
    decoded.frozenAppCount = required<std::int64_t>(json, "frozenAppCount");
    decoded.frozenPIDs = required<std::vector<std::int32_t>>(json, "frozenPIDs");
    decoded.reclaimedFromFrozenBytes = required<std::int64_t>(json, "reclaimedFromFrozenBytes");
    // The one key read through optional, matching the encoder, which leaves it out when there is
    // no progress. Reading it as required would reject every status sent without one.
    decoded.offloadProgress = optional<RodeDOZOffloadLiveProgress>(json, "offloadProgress");
    status = std::move(decoded);
}
