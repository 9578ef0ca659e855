// One picture of the machine's memory: physical, compressed, swap and pressure as the kernel
// reports them, merged with what the suite's memory app adds (disk pools, sparse disks, RAM disks,
// frozen apps). The telemetry bus builds it; the memory-fit engine, the built-in memory report and
// the kit's memory badges read it. Also the Linux readers of the kernel's figures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/System/VexaSuiteMemoryLiveRecords.hpp"

// The memory app's additions stay zero and empty while it does not report, all but its sparse
// disks, which are then looked for where they mount.
struct VexaVirtualMemorySummary : RodeDOZMemoryExpansion {
    std::int64_t physicalTotalBytes = 0;
    std::int64_t physicalUsedBytes = 0;
    std::int64_t compressedBytes = 0;
    std::int64_t swapTotalBytes = 0;
    std::int64_t swapUsedBytes = 0;
    // Known only from the memory app.
    std::int64_t swapFileCount = 0;
    bool swapEncrypted = false;
    // "normal", "warning" or "critical", or the memory app's own word.
    std::string pressureLevel;
    // The memory app's live status was used.
    bool isRodeDOZRunning = false;

    // Sums saturate at the 64-bit limits: the memory app's figures come from another process.
    // Pools + sparse disks + RAM disks + the larger of swap total and swap used.
    std::int64_t totalVirtualAllocatedBytes() const;
    // Swap used + pools' disk + sparse disks' used + RAM disks (counted in full).
    std::int64_t totalVirtualUsedBytes() const;
    std::int64_t totalRodeDOZVirtualCapacityBytes() const;
    std::int64_t totalEffectiveMemoryCapacityBytes() const;
    std::int64_t totalEffectiveUsedBytes() const;
    // Percentages within 0 to 100; 0 when the whole is not positive.
    double physicalUsedPercent() const;
    double swapUsedPercent() const;
    double virtualUsedPercent() const;
    bool isRodeDOZVirtualExpansionActive() const;
    bool isAnyVirtualMemoryActive() const;
    bool isSwapActive() const;
    // "0 B" with nothing allocated, else "<used> / <allocated>".
    std::string virtualSpaceUsageText() const;
    // "150G", "2.5G", "500M"; with nothing used the allocated size ("20G", "5.0G", "0G").
    std::string compactVirtualUsedToken() const;
    // "Pool …", "vDisk …", "RAMDisk …" and "Swap …" joined with " + "; empty with nothing.
    std::string compactBadgeText() const;

    bool operator==(const VexaVirtualMemorySummary&) const = default;
};

// Where the kernel's figures and the memory app's disk images are read; tests point every root
// at fixtures.
struct VexaMemorySources {
    // meminfo, swaps, pressure/memory and self/mountinfo.
    std::filesystem::path procRoot = "/proc";
    // block/dm-*/dm/{name,uuid}, to tell encrypted swap devices.
    std::filesystem::path sysRoot = "/sys";
    // Where mounted disk images appear. Absent: /run/media/<user>, /media/<user>, /media, /mnt.
    std::optional<std::vector<std::filesystem::path>> mountRoots;
    // Absent: $XDG_CACHE_HOME, else ~/.cache, read at each call.
    std::optional<std::filesystem::path> cachesFolder;
    // Absent: $XDG_DATA_HOME, else ~/.local/share, read at each call.
    std::optional<std::filesystem::path> applicationSupportFolder;
};

struct VexaKernelMemoryFigures {
    std::int64_t physicalTotal = 0;
    std::int64_t physicalUsed = 0;
    std::int64_t compressed = 0;
    std::int64_t swapTotal = 0;
    std::int64_t swapUsed = 0;
    bool swapEncrypted = true;
    std::string pressureLevel = "normal";

    bool operator==(const VexaKernelMemoryFigures&) const = default;
};

struct VexaSparseDiskScan {
    std::int64_t count = 0;
    std::int64_t totalCapacityBytes = 0;
    std::int64_t usedBytes = 0;
    std::vector<std::string> names;

    bool operator==(const VexaSparseDiskScan&) const = default;
};

namespace vexa_memory_sources {

// MemTotal (else the system's page count), used = MemTotal − MemAvailable, compressed = the zswap
// pool; swap from the swap areas, encrypted when every area is a dm-crypt or zram device (also
// with none); pressure from PSI and MemAvailable: "critical" at full avg10 ≥ 10 or less than 5 %
// available, "warning" at some avg10 ≥ 10 or less than 15 %, else "normal". Unreadable sources
// give 0 bytes, swap encrypted and "normal". Never fails.
VexaKernelMemoryFigures readKernelMemoryAndSwap(const VexaMemorySources& sources);

// The memory app's sparse bundles ("*.sparsebundle" in its caches' RodeDOZ/Pools folder, then in
// the "customPoolDirectory" of its config.json) that are mounted at <mount root>/<name>, with the
// mounted volume's size and use. A name counts once, from the first folder that has it. Never
// fails.
VexaSparseDiskScan detectMountedRodeDOZSparseDisks(const VexaMemorySources& sources);

}  // namespace vexa_memory_sources
