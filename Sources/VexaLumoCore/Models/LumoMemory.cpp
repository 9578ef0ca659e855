/*
 * Keeps the byte counts of a memory snapshot in range, derives the available and used figures from
 * them, and names the fit verdicts in the chosen language. The constructor corrects counts only
 * once and the fields stay public, so the derived figures guard against bad values again.
 */
#include "VexaLumoCore/Models/LumoMemory.hpp"

#include <algorithm>
#include <limits>

#include "VexaKit/Localization/VexaLocalization.hpp"

namespace {

// The template argument is spelled out because the literal 0 is an int, and std::max can't deduce
// one type from two different ones.
std::int64_t notNegative(std::int64_t bytes) { return std::max<std::int64_t>(bytes, 0); }

}  // namespace

// Parameters share the field names; inside the parentheses the name means the parameter. Only the
// byte counts are corrected: percentages and temperature are stored as given, and used bytes may
// exceed the total.
LumoMemorySnapshot::LumoMemorySnapshot(
    std::int64_t physicalTotalBytes, std::int64_t physicalUsedBytes, std::int64_t compressedBytes,
    std::int64_t swapUsedBytes, std::int64_t swapTotalBytes, std::string pressureLevel,
    bool isRodeDOZRunning, std::int64_t rodeDOZVirtualPoolBytes, std::optional<double> cpuPercent,
    std::optional<double> gpuPercent, std::optional<double> cpuTempCelsius,
    std::optional<std::string> thermalState, std::int64_t safeModelBudgetBytes,
    std::vector<LumoBinaryAvailability> binaries, std::chrono::system_clock::time_point capturedAt)
    : physicalTotalBytes(notNegative(physicalTotalBytes)),
      physicalUsedBytes(notNegative(physicalUsedBytes)),
      compressedBytes(notNegative(compressedBytes)),
      swapUsedBytes(notNegative(swapUsedBytes)),
      swapTotalBytes(notNegative(swapTotalBytes)),
      pressureLevel(std::move(pressureLevel)),
      isRodeDOZRunning(isRodeDOZRunning),
      rodeDOZVirtualPoolBytes(notNegative(rodeDOZVirtualPoolBytes)),
      cpuPercent(cpuPercent),
      gpuPercent(gpuPercent),
      cpuTempCelsius(cpuTempCelsius),
      thermalState(std::move(thermalState)),
      safeModelBudgetBytes(notNegative(safeModelBudgetBytes)),
      binaries(std::move(binaries)),
      capturedAt(capturedAt) {}

std::int64_t LumoMemorySnapshot::physicalAvailableBytes() const {
    // Both counts are kept at 0 or above by the constructor, but a default-built or edited value
    // may not be, so the difference is taken without overflowing.
    std::int64_t difference = 0;
    // Overflow needs operands of opposite sign, so comparing them tells which end was passed: the
    // largest total minus −1 gives the maximum, a negative total minus a huge used count gives 0.
    if (__builtin_sub_overflow(physicalTotalBytes, physicalUsedBytes, &difference)) {
        return physicalTotalBytes > physicalUsedBytes ? std::numeric_limits<std::int64_t>::max()
                                                      : 0;
    }
    // With 8 total and 10 used the difference is −2 and the answer 0.
    return notNegative(difference);
}

double LumoMemorySnapshot::physicalUsedPercent() const {
    // Keeps the division below from having a zero or negative divisor.
    if (physicalTotalBytes <= 0) return 0;
    const double percent =
        static_cast<double>(physicalUsedBytes) / static_cast<double>(physicalTotalBytes) * 100;
    // 12 of 16 gives 75; 20 of 16 gives 125, cut to 100.
    return std::clamp(percent, 0.0, 100.0);
}

std::string label(LumoFitVerdict verdict, VexaLanguage language) {
    switch (verdict) {
        case LumoFitVerdict::comfortable:
            return vexaText("Comfortable Fit", "Rahat Sığar", language);
        case LumoFitVerdict::tight:
            return vexaText("Tight Fit", "Sınırda Sığar", language);
        case LumoFitVerdict::exceeds:
            return vexaText("Exceeds RAM", "RAM Yetersiz", language);
    }
    // Reached only by a value outside the enum, which gets an empty label.
    return {};
}
