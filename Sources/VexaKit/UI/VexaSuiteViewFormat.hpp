// Number and drawing helpers shared by the suite's memory views (quick actions, offload banner,
// virtual-memory pill and gauge card): whole percentages from any real value, the fill of a
// progress bar, and a colour at a share of its opacity.
#pragma once

#include <cstdint>
#include <string>

#include "VexaKit/Design/VexaColor.hpp"

namespace vexa_suite_format {

// Rounded to a whole number, halves away from zero. A value that is not a number gives 0, and
// one beyond a trillion (infinities too) stops there: figures come from other processes.
std::int64_t wholePercent(double percent);
// A whole percentage as text, "38%".
std::string percentText(double percent);

// The width of a bar's fill for `fraction` of `width`: the full width from 1 up, nothing at 0,
// below 0 or for a NaN, and at least `minimum` whenever the fraction is above 0.
double barFillWidth(double fraction, double width, double minimum);

// `color` with its opacity multiplied by `share`.
VexaColor faded(VexaColor color, double share);

}  // namespace vexa_suite_format
