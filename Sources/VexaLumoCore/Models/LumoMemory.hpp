// The memory-fit engine's values: the live memory picture with its safe model budget, the
// watched runtime executables, and one model's fit verdict with bilingual notes. Shown by the
// models hub and the menu-bar popover; nothing here is stored on disk.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

// One watched runtime executable and where it was found, if anywhere.
struct LumoBinaryAvailability {
    std::string name;
    std::optional<std::string> resolvedPath;

    const std::string& id() const { return name; }
    bool isInstalled() const { return resolvedPath.has_value(); }

    bool operator==(const LumoBinaryAvailability&) const = default;
};

// The live memory picture. The constructor raises every negative byte count to 0, so a snapshot
// never holds one.
struct LumoMemorySnapshot {
    std::int64_t physicalTotalBytes = 0;
    std::int64_t physicalUsedBytes = 0;
    std::int64_t compressedBytes = 0;
    std::int64_t swapUsedBytes = 0;
    std::int64_t swapTotalBytes = 0;
    // The summary's text: "normal", "warning" or "critical", or the memory app's own word.
    std::string pressureLevel;
    bool isRodeDOZRunning = false;
    // Disk-pool + sparse-disk + RAM-disk bytes the memory app provides.
    std::int64_t rodeDOZVirtualPoolBytes = 0;
    std::optional<double> cpuPercent;
    std::optional<double> gpuPercent;
    std::optional<double> cpuTempCelsius;
    std::optional<std::string> thermalState;
    std::int64_t safeModelBudgetBytes = 0;
    // One per watched executable, in the engine's order.
    std::vector<LumoBinaryAvailability> binaries;
    std::chrono::system_clock::time_point capturedAt{};

    // An empty picture: every count 0, nothing measured.
    LumoMemorySnapshot() = default;
    LumoMemorySnapshot(std::int64_t physicalTotalBytes, std::int64_t physicalUsedBytes,
                       std::int64_t compressedBytes, std::int64_t swapUsedBytes,
                       std::int64_t swapTotalBytes, std::string pressureLevel,
                       bool isRodeDOZRunning, std::int64_t rodeDOZVirtualPoolBytes,
                       std::optional<double> cpuPercent, std::optional<double> gpuPercent,
                       std::optional<double> cpuTempCelsius,
                       std::optional<std::string> thermalState, std::int64_t safeModelBudgetBytes,
                       std::vector<LumoBinaryAvailability> binaries,
                       std::chrono::system_clock::time_point capturedAt);

    // Total − used, not below 0.
    std::int64_t physicalAvailableBytes() const;
    // Used / total × 100 within 0 to 100; 0 when the total is not positive.
    double physicalUsedPercent() const;

    bool operator==(const LumoMemorySnapshot&) const = default;
};

enum class LumoFitVerdict { comfortable, tight, exceeds };

template <>
struct VexaRawValueTable<LumoFitVerdict> {
    static constexpr std::array<std::pair<LumoFitVerdict, std::string_view>, 3> entries{{
        {LumoFitVerdict::comfortable, "comfortable"},
        {LumoFitVerdict::tight, "tight"},
        {LumoFitVerdict::exceeds, "exceeds"},
    }};
};

// "Comfortable Fit", "Tight Fit", "Exceeds RAM" and their translations.
std::string label(LumoFitVerdict verdict, VexaLanguage language);

// One model's fit against a snapshot's budget. Values are stored as the engine computed them.
struct LumoFitAssessment {
    LumoFitVerdict verdict = LumoFitVerdict::comfortable;
    // As the caller passed it, even when negative.
    std::int64_t weightBytes = 0;
    std::int64_t kvCacheBytes = 0;
    std::int64_t runtimeOverheadBytes = 0;
    std::int64_t estimatedTotalBytes = 0;
    // The snapshot's budget, unchanged (also when 0).
    std::int64_t budgetBytes = 0;
    // Estimated total ÷ budget, a budget below 1 counting as 1.
    double utilizationRatio = 0;
    std::string noteEN;
    std::string noteTR;

    bool operator==(const LumoFitAssessment&) const = default;
};
