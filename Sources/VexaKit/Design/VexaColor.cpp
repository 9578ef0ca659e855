/*
 * Packs a colour's four fractions into one 32-bit value.
 */
#include "VexaKit/Design/VexaColor.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Clamped first, so 1.2 gives 255 and cannot spill into the neighbouring byte; 0.5 gives 128.
std::uint32_t channel(double value) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

}  // namespace

std::uint32_t VexaColor::argb32() const {
    return channel(opacity) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}
