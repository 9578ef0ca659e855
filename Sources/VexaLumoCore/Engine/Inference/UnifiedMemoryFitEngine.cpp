/*
 * Gathers memory telemetry and a probe for runtime executables into a snapshot, then weighs models
 * against the budget stored in it. The budget is computed once, at capture; the assessments only
 * read it, so a verdict is as old as its snapshot and changes in pressure need a new capture.
 * Catalog entries and discovered models differ only in how their figures are filled in, and both
 * end in assessFit. Byte counts pass through doubles for scaling and come back through one
 * clamping conversion.
 */
#include "VexaLumoCore/Engine/Inference/UnifiedMemoryFitEngine.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/Utilities/VexaByteFormatter.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaResourceLocator.hpp"
#include "VexaKit/Utilities/VexaSaturating.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// Both limits are decimal bytes and belong to the lower class. A 16 GiB machine has 17,179,869,184
// bytes and so still counts as mid-sized.
constexpr std::int64_t kSmallMachineLimit = 10'000'000'000;
constexpr std::int64_t kMidMachineLimit = 18'000'000'000;
constexpr std::int64_t kSmallMachineReserve = 3'200'000'000;
constexpr std::int64_t kMidMachineReserve = 4'000'000'000;
constexpr std::int64_t kLargeMachineMinimumReserve = 5'000'000'000;
constexpr double kLargeMachineReserveShare = 0.24;
constexpr double kWarningShare = 0.86;
constexpr double kCriticalShare = 0.72;

constexpr std::int64_t kMinimumContextLength = 1024;
// A double, so that the division by it keeps fractions: 6144 tokens are 1.5 figures, not 1.
constexpr double kTokensPerCacheFigure = 4096;

// The share only matters between the two bounds: weights below 3.5 GB get the minimum, weights
// above 22.5 GB the maximum.
constexpr double kOverheadShare = 0.08;
constexpr std::int64_t kMinimumOverhead = 280'000'000;
constexpr std::int64_t kMaximumOverhead = 1'800'000'000;

constexpr double kComfortableRatio = 0.78;
constexpr double kTightRatio = 1.0;

constexpr std::int64_t kUnknownModelWeight = 4'500'000'000;
constexpr double kDiscoveredCacheShare = 0.055;
constexpr std::int64_t kMinimumDiscoveredCachePer4K = 128'000'000;

constexpr double kPulseMaxAgeSeconds = 18;

// 2^63, the first double past the signed 64-bit range.
constexpr double kBeyondInt64 = 9223372036854775808.0;

// Toward zero, stopping at the 64-bit limits; NaN gives 0.
std::int64_t truncatedToInt64(double value) {
    // These checks must precede the cast, since converting NaN or an out-of-range double to an
    // integer is undefined behaviour. The lower limit itself, -2^63, fits and passes through.
    if (std::isnan(value)) return 0;
    if (value >= kBeyondInt64) return std::numeric_limits<std::int64_t>::max();
    if (value < -kBeyondInt64) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t scaled(std::int64_t bytes, double factor) {
    return truncatedToInt64(static_cast<double>(bytes) * factor);
}

std::int64_t machinePhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell. The 0 returned here then leads to a budget of
    // 0.
    if (pages <= 0 || pageSize <= 0) return 0;
    std::int64_t bytes = 0;
    // Detects the overflow instead of running into it, as signed overflow is undefined behaviour.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(pages),
                               static_cast<std::int64_t>(pageSize), &bytes)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return bytes;
}

std::vector<std::filesystem::path> extraRuntimeFolders() {
    const auto home = vexa_paths::homeDirectory();
    return {home / ".local" / "bin", home / "miniforge3" / "bin", home / "miniconda3" / "bin",
            home / ".pyenv" / "shims", "/Applications/Ollama.app/Contents/Resources"};
}

}  // namespace

LumoMemorySnapshot UnifiedMemoryFitEngine::captureLiveSnapshot(
    const VexaSuiteTelemetryBus& telemetryBus) const {
    const auto summary = telemetryBus.readVirtualMemorySummary(std::chrono::system_clock::now());
    const auto pulse =
        telemetryBus.readPulseStatus(std::chrono::system_clock::now(), kPulseMaxAgeSeconds);

    // A summary without a total falls back to asking the system, so a budget can be computed
    // without telemetry. The other memory figures are still taken from the summary.
    const std::int64_t physicalTotal =
        summary.physicalTotalBytes >= 1 ? summary.physicalTotalBytes : machinePhysicalMemoryBytes();
    const std::int64_t budget = computeSafeModelBudgetBytes(physicalTotal, summary.pressureLevel);
    auto binaries = detectLocalBinaries();
    const std::int64_t virtualPool = vexaSaturatingAdd(
        vexaSaturatingAdd(summary.diskPoolVirtualBytes, summary.sparseDiskVirtualBytes),
        summary.ramDiskTotalBytes);

    // These stay empty without a usable pulse, which keeps "not known" apart from a real reading
    // of 0.
    std::optional<double> cpuPercent, gpuPercent, temperature;
    std::optional<std::string> thermalState;
    if (pulse) {
        cpuPercent = pulse->cpuTotalPercent;
        gpuPercent = pulse->gpuTotalPercent;
        temperature = pulse->headlineTempCelsius();
        thermalState = pulse->thermalState;
    }
    // The constructor raises each negative byte count to 0.
    return LumoMemorySnapshot(physicalTotal, summary.physicalUsedBytes, summary.compressedBytes,
                              summary.swapUsedBytes, summary.swapTotalBytes, summary.pressureLevel,
                              summary.isRodeDOZRunning, virtualPool, cpuPercent, gpuPercent,
                              temperature, std::move(thermalState), budget, std::move(binaries),
                              std::chrono::system_clock::now());
}

std::int64_t UnifiedMemoryFitEngine::computeSafeModelBudgetBytes(std::int64_t physicalTotalBytes,
                                                                 std::string_view pressureLevel) {
    const std::int64_t total = physicalTotalBytes;
    if (total < 1) return 0;
    // Three examples without pressure: 16 GB less 4 GB leaves 12 GB; 20 GB less 5 GB leaves 15 GB,
    // as 24 % would be only 4.8 GB; 32 GB less 7.68 GB leaves 24.32 GB.
    std::int64_t reserve = kSmallMachineReserve;
    if (total > kMidMachineLimit) {
        reserve = std::max(kLargeMachineMinimumReserve, scaled(total, kLargeMachineReserveShare));
    } else if (total > kSmallMachineLimit) {
        reserve = kMidMachineReserve;
    }
    // A machine smaller than its reserve, such as one with 2 GB, gets 0 instead of a negative
    // budget.
    const std::int64_t base = std::max<std::int64_t>(total - reserve, 0);

    // The cut applies to what is left after the reserve: a base of 12 GB becomes 10.32 GB under
    // warning and 8.64 GB under critical. Any other text, an empty one included, leaves the base
    // whole.
    const std::string pressure = vexa_unicode::lowercased(pressureLevel);
    if (pressure == "critical") return scaled(base, kCriticalShare);
    if (pressure == "warning") return scaled(base, kWarningShare);
    return base;
}

std::int64_t UnifiedMemoryFitEngine::kvCacheBytes(std::int64_t contextLength,
                                                  std::int64_t kvCacheBytesPer4K) {
    const std::int64_t context = std::max(contextLength, kMinimumContextLength);
    const std::int64_t perFigure = std::max<std::int64_t>(kvCacheBytesPer4K, 0);
    // At 500 MB per 4K, 8192 tokens need 1 GB. A context of 0 is raised to 1024 tokens and needs
    // 125 MB.
    const double bytes =
        static_cast<double>(context) / kTokensPerCacheFigure * static_cast<double>(perFigure);
    return truncatedToInt64(std::round(bytes));
}

LumoFitAssessment UnifiedMemoryFitEngine::assessFit(std::int64_t weightBytes,
                                                    std::int64_t kvCacheBytesPer4K,
                                                    std::int64_t contextLength,
                                                    const LumoMemorySnapshot& snapshot) {
    const std::int64_t cache = kvCacheBytes(contextLength, kvCacheBytesPer4K);
    const std::int64_t weights = std::max<std::int64_t>(weightBytes, 0);
    // Even a weight of 0 carries the minimum overhead, so the total is never below 280 MB.
    const std::int64_t overhead =
        std::clamp(scaled(weights, kOverheadShare), kMinimumOverhead, kMaximumOverhead);
    const std::int64_t total = vexaSaturatingAdd(vexaSaturatingAdd(weights, cache), overhead);
    // Avoids dividing by a budget of 0. The ratio then becomes enormous and the verdict is
    // "exceeds".
    const std::int64_t divisor = std::max<std::int64_t>(snapshot.safeModelBudgetBytes, 1);
    const double ratio = static_cast<double>(total) / static_cast<double>(divisor);

    constexpr VexaLanguage en = VexaLanguage::en;
    constexpr VexaLanguage tr = VexaLanguage::tr;
    LumoFitAssessment assessment;
    // Both bounds are inclusive. Weights of 4.5 GB with 0.5 GB of cache and 0.36 GB of overhead
    // total 5.36 GB: about 0.45 of a 12 GB budget is comfortable, 0.89 of 6 GB is tight, and 1.07
    // of 5 GB exceeds.
    if (ratio <= kComfortableRatio) {
        assessment.verdict = LumoFitVerdict::comfortable;
        assessment.noteEN = vexaPlatformText(VexaPlatformText::memoryFitComfortable, en);
        assessment.noteTR = vexaPlatformText(VexaPlatformText::memoryFitComfortable, tr);
    } else if (ratio <= kTightRatio) {
        assessment.verdict = LumoFitVerdict::tight;
        assessment.noteEN = vexaPlatformText(VexaPlatformText::memoryFitTight, en);
        assessment.noteTR = vexaPlatformText(VexaPlatformText::memoryFitTight, tr);
    } else {
        const std::string budgetText = VexaByteFormatter::format(divisor);
        assessment.verdict = LumoFitVerdict::exceeds;
        assessment.noteEN = vexaPlatformText(VexaPlatformText::memoryFitExceeds, en, budgetText);
        assessment.noteTR = vexaPlatformText(VexaPlatformText::memoryFitExceeds, tr, budgetText);
    }
    // Weight and budget are recorded as they were given, while the total and the ratio rest on the
    // values raised to at least 0 and 1.
    assessment.weightBytes = weightBytes;
    assessment.kvCacheBytes = cache;
    assessment.runtimeOverheadBytes = overhead;
    assessment.estimatedTotalBytes = total;
    assessment.budgetBytes = snapshot.safeModelBudgetBytes;
    assessment.utilizationRatio = ratio;
    return assessment;
}

LumoFitAssessment UnifiedMemoryFitEngine::assessCatalogEntry(
    const LumoCatalogEntry& entry, std::optional<std::int64_t> contextLength,
    const LumoMemorySnapshot& snapshot) {
    // A given length wins over the entry's default even when it is 0; kvCacheBytes then raises it
    // to its minimum.
    return assessFit(entry.weightBytes, entry.kvCacheBytesPer4K,
                     contextLength.value_or(entry.defaultContextLength), snapshot);
}

LumoFitAssessment UnifiedMemoryFitEngine::assessDiscoveredModel(
    const LumoModelInfo& model, const LumoMemorySnapshot& snapshot) {
    const std::int64_t weights = model.sizeBytes >= 1 ? model.sizeBytes : kUnknownModelWeight;
    // The unknown-size weight of 4.5 GB yields 247.5 MB per 4K. Below about 2.33 GB the minimum
    // takes over: a 2 GB model would come to 110 MB and gets 128 MB.
    const std::int64_t cachePer4K =
        std::max(scaled(weights, kDiscoveredCacheShare), kMinimumDiscoveredCachePer4K);
    return assessFit(weights, cachePer4K, model.contextLength, snapshot);
}

std::vector<LumoBinaryAvailability> UnifiedMemoryFitEngine::detectLocalBinaries() {
    // The folders and the resource directory are looked up once and serve the whole loop.
    const auto folders = extraRuntimeFolders();
    const auto resources = vexa_resources::resourcesDirectory();
    std::vector<LumoBinaryAvailability> binaries;
    binaries.reserve(watchedBinaries.size());
    for (const std::string_view name : watchedBinaries) {
        const auto found = VexaBinaryLocator::locate(name, resources, folders);
        // A name that was not found still gets its record, with an empty path, so the result keeps
        // the order and length of the watched list.
        binaries.push_back({std::string(name),
                            found ? std::optional<std::string>(found->string()) : std::nullopt});
    }
    return binaries;
}
