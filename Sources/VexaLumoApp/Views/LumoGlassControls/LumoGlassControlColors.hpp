// Colours the glass controls draw with beyond the shared glass tokens: the dark wells behind
// the segmented track, the readout and the search field, the selected segment's label and the
// hover wash, and the opacities that tint a caller's accent.
#pragma once

#include "VexaKit/Design/VexaColor.hpp"

namespace LumoGlassControlColors {

inline constexpr VexaColor trackFill = VexaColor::hex(0x000000, 0.28);
inline constexpr VexaColor wellFill = VexaColor::hex(0x000000, 0.24);
inline constexpr VexaColor selectedLabel = VexaColor::white(1);
inline constexpr VexaColor hoverWash = VexaColor::white(0.06);

// Opacities applied to an accent colour.
inline constexpr double pillFillOpacity = 0.32;
inline constexpr double pillBorderOpacity = 0.75;
inline constexpr double readoutBorderOpacity = 0.35;
inline constexpr double focusBorderOpacity = 0.75;
inline constexpr double pillTintOpacity = 0.15;
inline constexpr double pillTintBorderOpacity = 0.42;
inline constexpr double dotGlowOpacity = 0.55;
inline constexpr double disabledSymbolOpacity = 0.45;

}  // namespace LumoGlassControlColors
