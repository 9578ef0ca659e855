/*
 * Derives the paints for emblem shapes from a tone's two colours and its glass flag. The flag
 * decides whether a cut-out erases ink or lays a near-white colour over it, and it also sets the
 * strength of the soft and stroke paints. Alphas pass through one clamp before they reach a paint.
 */
#include "VexaKit/Design/Emblems/VexaEmblemTone.hpp"

#include <algorithm>
#include <cmath>

namespace {

// The near-white of a flat tone's overlays.
constexpr VexaColor kFlatCutoutColor = VexaColor::hex(0xEEF1F7);

double unitAlpha(double alpha) { return std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0; }

}  // namespace

VexaColor vexaColorAtAlpha(VexaColor color, double alpha) {
    // Replaces the colour's own alpha rather than multiplying it: soft() in white glass gives
    // 0.16, not 0.98 × 0.16.
    color.opacity = unitAlpha(alpha);
    return color;
}

VexaFlatPaint VexaFlatPaint::cutout(double alpha) { return {Kind::cutout, {}, unitAlpha(alpha)}; }

const VexaEmblemTone& VexaEmblemTone::whiteGlass() {
    static const VexaEmblemTone tone{VexaColor::white(0.98), VexaColor::white(0.72), true};
    return tone;
}

VexaFlatPaint VexaEmblemTone::soft() const { return primaryAlpha(isWhiteGlass ? 0.16 : 0.11); }

VexaFlatPaint VexaEmblemTone::stroke() const { return primaryAlpha(isWhiteGlass ? 0.42 : 0.28); }

VexaFlatPaint VexaEmblemTone::onPrimaryAccent() const {
    return isWhiteGlass ? VexaFlatPaint::cutout(0.86) : accent();
}

VexaFlatPaint VexaEmblemTone::primaryAlpha(double alpha) const {
    return VexaFlatPaint::fill(vexaColorAtAlpha(primaryColor, alpha));
}

VexaFlatPaint VexaEmblemTone::accentAlpha(double alpha) const {
    return VexaFlatPaint::fill(vexaColorAtAlpha(accentColor, alpha));
}

VexaFlatPaint VexaEmblemTone::cutout(double alpha) const {
    if (!isWhiteGlass) return VexaFlatPaint::fill(vexaColorAtAlpha(kFlatCutoutColor, alpha));
    // Thus 0.4 gives 0.46 and is raised to 0.55, 0.6 gives 0.69, and 0.9 gives 1.035 and is cut to
    // 1.
    return VexaFlatPaint::cutout(std::min(std::max(1.15 * unitAlpha(alpha), 0.55), 1.0));
}
