// The glass colour tokens: translucent whites for surfaces, borders and the three text levels,
// and three status colours. Every view of the suite takes its colours from here or from the
// product palette; QML reads them through the VexaGlassTokens singleton.
#pragma once

#include <array>
#include <string_view>

#include "VexaKit/Design/VexaColor.hpp"

namespace VexaGlassTokens {

inline constexpr VexaColor surface1 = VexaColor::white(0.06);
inline constexpr VexaColor surface2 = VexaColor::white(0.10);
inline constexpr VexaColor surface3 = VexaColor::white(0.16);
inline constexpr VexaColor borderSubtle = VexaColor::white(0.14);
inline constexpr VexaColor borderStrong = VexaColor::white(0.28);
inline constexpr VexaColor textPrimary = VexaColor::white(0.96);
inline constexpr VexaColor textSecondary = VexaColor::white(0.72);
inline constexpr VexaColor textMuted = VexaColor::white(0.50);
inline constexpr VexaColor success = VexaColor::hex(0x3EE6A8);
inline constexpr VexaColor warning = VexaColor::hex(0xFFB84D);
inline constexpr VexaColor danger = VexaColor::hex(0xFF647C);
inline constexpr VexaColor accentViolet = VexaColor::hex(0xA98BFF);

struct NamedToken {
    std::string_view name;
    VexaColor color;
};

// Every token by its name, in declaration order; the QML singleton publishes these.
inline constexpr std::array<NamedToken, 12> all{{
    {"surface1", surface1},
    {"surface2", surface2},
    {"surface3", surface3},
    {"borderSubtle", borderSubtle},
    {"borderStrong", borderStrong},
    {"textPrimary", textPrimary},
    {"textSecondary", textSecondary},
    {"textMuted", textMuted},
    {"success", success},
    {"warning", warning},
    {"danger", danger},
    {"accentViolet", accentViolet},
}};

}  // namespace VexaGlassTokens

// Colours the glass components draw with beyond the shared tokens: the filled primary button,
// the toast capsule and its shadow, and the glow of the ground background.
namespace VexaGlassComponentColors {

inline constexpr VexaColor primaryFill = VexaColor::white(0.96);
inline constexpr VexaColor primaryFillPressed = VexaColor::white(0.82);
inline constexpr VexaColor primaryLabel = VexaColor::hex(0x000000, 0.9);
inline constexpr VexaColor toastFill = VexaColor::hex(0x000000, 0.84);
inline constexpr VexaColor toastShadow = VexaColor::hex(0x000000, 0.35);
inline constexpr VexaColor toastText = VexaColor::white(1);
inline constexpr VexaColor groundGlow = VexaColor::white(0.09);
inline constexpr VexaColor groundGlowEnd = VexaColor::white(0);

}  // namespace VexaGlassComponentColors
