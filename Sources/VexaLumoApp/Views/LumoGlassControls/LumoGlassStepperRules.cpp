/*
 * Computes the stepper's readout, button states and click results from a value and its bounds. The
 * click functions use the same comparisons as presentStepper, so a button shown as inactive also
 * leaves the value alone. The saturating helpers keep a step near the 64-bit limits from wrapping
 * round before it is clamped.
 */
#include "VexaLumoApp/Views/LumoGlassControls/LumoGlassStepperRules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace {

std::int64_t saturatingAdd(std::int64_t value, std::int64_t amount) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(value, amount, &sum)) return sum;
    return amount > 0 ? std::numeric_limits<std::int64_t>::max()
                      : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturatingSubtract(std::int64_t value, std::int64_t amount) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(value, amount, &difference)) return difference;
    // Subtracting a positive amount can only overflow downwards, so the ends are the reverse of
    // those in saturatingAdd.
    return amount > 0 ? std::numeric_limits<std::int64_t>::min()
                      : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

LumoStepperBounds LumoStepperBounds::closed(std::int64_t first, std::int64_t second) {
    return {std::min(first, second), std::max(first, second)};
}

std::string stepperReadout(std::int64_t value, std::string_view unit) {
    if (unit.empty()) return fmt::format("{}", value);
    return fmt::format("{} {}", value, unit);
}

LumoStepperPresentation presentStepper(std::int64_t value, LumoStepperBounds bounds,
                                       std::string_view unit) {
    return {stepperReadout(value, unit), value > bounds.lower, value < bounds.upper};
}

std::int64_t steppedDown(std::int64_t value, LumoStepperBounds bounds, std::int64_t step) {
    // Without this, max would lift a value already below the range: 3 with a lower bound of 5
    // would become 5.
    if (value <= bounds.lower) return value;
    return std::max(bounds.lower, saturatingSubtract(value, step));
}

std::int64_t steppedUp(std::int64_t value, LumoStepperBounds bounds, std::int64_t step) {
    if (value >= bounds.upper) return value;
    return std::min(bounds.upper, saturatingAdd(value, step));
}
