// The tints by which the suite's views tell its sibling apps apart: the RAM app's violet, the
// process manager's rose, the hardware monitor's cyan, and the emerald of mounted virtual disks.
// They sit beside the glass tokens' success, warning and danger.
#pragma once

#include "VexaKit/Design/VexaColor.hpp"

namespace VexaSuiteTints {

inline constexpr VexaColor ramViolet = VexaColor::hex(0xA98BFF);
inline constexpr VexaColor killRose = VexaColor::hex(0xFF6B81);
inline constexpr VexaColor pulseCyan = VexaColor::hex(0x38E8FF);
inline constexpr VexaColor emerald = VexaColor::hex(0x47E6C1);

}  // namespace VexaSuiteTints
