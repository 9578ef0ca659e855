/*
 * Turns raw figures into values that can be drawn, holding odd input such as NaN or infinity to a
 * defined result.
 */
#include "VexaKit/UI/VexaSuiteViewFormat.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace vexa_suite_format {

namespace {
constexpr double kLargestPercent = 1e12;
}

std::int64_t wholePercent(double percent) {
    // Must come before the clamp, which lets NaN through to an integer cast that has no defined
    // result.
    if (std::isnan(percent)) return 0;
    const double held = std::clamp(percent, -kLargestPercent, kLargestPercent);
    return static_cast<std::int64_t>(std::round(held));
}

std::string percentText(double percent) { return fmt::format("{}%", wholePercent(percent)); }

double barFillWidth(double fraction, double width, double minimum) {
    // Written as negations so that NaN also gives 0.
    if (!(width > 0)) return 0;
    if (!(fraction > 0)) return 0;
    if (fraction >= 1) return width;
    // The outer min wins: a minimum of 8 in a bar 5 wide gives 5.
    return std::min(width, std::max(fraction * width, minimum));
}

VexaColor faded(VexaColor color, double share) {
    color.opacity *= share;
    return color;
}

}  // namespace vexa_suite_format
