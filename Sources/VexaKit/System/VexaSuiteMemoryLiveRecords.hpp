// What the suite's memory app broadcasts in "rodedoz-live.json": its view of the machine's memory,
// swap, disk pools, sparse disks, RAM disks and frozen apps, and the progress of an offload run.
// This program reads it for the virtual-memory summary and the offload banner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/System/VexaSuiteLiveFreshness.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

// The progress of one offload run; meaningful only inside a status, whose stamp and sender
// govern it, so it has no sender and no freshness test of its own.
struct RodeDOZOffloadLiveProgress {
    vexa_json::SysSeconds timestamp{};
    bool isRunning = false;
    bool isCompletedSummary = false;
    // Kept as given, also beyond totalSteps or below 1.
    std::int64_t stepIndex = 0;
    std::int64_t totalSteps = 1;
    double fractionCompleted = 0;
    std::string phaseTitleEN;
    std::string phaseTitleTR;
    std::string detailEN;
    std::string detailTR;
    std::int64_t allocatedBytes = 0;
    // Readers show the reached and target figures together only when this is above 0.
    std::int64_t targetBytes = 0;
    std::vector<std::string> frozenAppNames;
    // Readers single out "warning" and "critical".
    std::string livePressure;

    // For decoding.
    RodeDOZOffloadLiveProgress() = default;
    // totalSteps below 2 becomes 1; fractionCompleted is kept within 0 to 1 (NaN and −∞ give 0,
    // +∞ gives 1); everything else is stored unchanged.
    RodeDOZOffloadLiveProgress(vexa_json::SysSeconds timestamp, bool isRunning,
                               bool isCompletedSummary, std::int64_t stepIndex,
                               std::int64_t totalSteps, double fractionCompleted,
                               std::string phaseTitleEN, std::string phaseTitleTR,
                               std::string detailEN, std::string detailTR,
                               std::int64_t allocatedBytes, std::int64_t targetBytes,
                               std::vector<std::string> frozenAppNames, std::string livePressure);

    bool operator==(const RodeDOZOffloadLiveProgress&) const = default;
};

// What the memory app adds to physical memory and swap: its disk pools, mounted sparse disks,
// RAM disks and frozen apps. Part of its status and, as read from there, of the machine's
// virtual-memory summary. Stored as given: counts need not match their lists, and used figures
// are not checked against totals.
struct RodeDOZMemoryExpansion {
    std::int64_t activeDiskPoolCount = 0;
    std::int64_t diskPoolVirtualBytes = 0;
    std::int64_t diskPoolActualDiskBytes = 0;
    std::vector<std::string> diskPoolNames;
    std::int64_t mountedSparseDiskCount = 0;
    std::int64_t sparseDiskVirtualBytes = 0;
    std::int64_t sparseDiskActualBytes = 0;
    std::vector<std::string> sparseDiskNames;
    std::int64_t mountedRAMDiskCount = 0;
    std::int64_t ramDiskTotalBytes = 0;
    std::vector<std::string> ramDiskNames;
    std::int64_t frozenAppCount = 0;
    std::vector<std::int32_t> frozenPIDs;
    std::int64_t reclaimedFromFrozenBytes = 0;

    bool operator==(const RodeDOZMemoryExpansion&) const = default;
};

// The memory app's whole status: the machine's figures as it sees them, its additions and the
// progress of an offload run. Stored as given, as the additions are.
struct RodeDOZLiveStatus : RodeDOZMemoryExpansion {
    vexa_json::SysSeconds timestamp{};
    std::int32_t senderPID = 0;
    std::int64_t physicalTotalBytes = 0;
    std::int64_t physicalUsedBytes = 0;
    std::int64_t compressedBytes = 0;
    double usedPercent = 0;
    std::int64_t swapTotalBytes = 0;
    std::int64_t swapUsedBytes = 0;
    std::int64_t swapFileCount = 0;
    bool swapEncrypted = false;
    std::string pressureLevel;
    std::int64_t healthScore = 0;
    std::optional<RodeDOZOffloadLiveProgress> offloadProgress;

    // Pools, sparse disks or RAM disks are in use.
    bool hasVirtualDiskExpansion() const;
    // Pools plus sparse disks (RAM disks do not count); the sums saturate at the 64-bit limits.
    std::int64_t totalVirtualPoolCapacityBytes() const;
    std::int64_t totalVirtualDiskActualBytes() const;

    bool isFresh(VexaLiveTime now, double maxAgeSeconds) const;

    bool operator==(const RodeDOZLiveStatus&) const = default;
};

// Keys are the field names. Every key is required (no defaults) except offloadProgress, which is
// left out when absent; a malformed progress fails the whole status. No initialiser rule is applied
// on decoding. Encoding fails on a non-finite number.
void to_json(Json& json, const RodeDOZOffloadLiveProgress& progress);
void from_json(const Json& json, RodeDOZOffloadLiveProgress& progress);
void to_json(Json& json, const RodeDOZLiveStatus& status);
void from_json(const Json& json, RodeDOZLiveStatus& status);
