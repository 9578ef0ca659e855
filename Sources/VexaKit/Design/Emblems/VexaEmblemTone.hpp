// The colour set of one emblem rendering and the paints the artwork takes from it. The renderer
// always uses white glass (a translucent white glyph whose cut-outs are real holes); a flat tone
// lays near-white overlays instead of holes. Qt-free, so the paint rules are tested as tables.
#pragma once

#include "VexaKit/Design/VexaColor.hpp"

// How one shape is painted: filled or stroked in a colour, or erasing what is under it in the
// emblem by an alpha (destination-out with black at that alpha; 1 leaves a fully clear hole).
struct VexaFlatPaint {
    enum class Kind { color, cutout };

    Kind kind = Kind::color;
    VexaColor color;
    double cutoutAlpha = 0;

    static VexaFlatPaint fill(VexaColor color) { return {Kind::color, color, 0}; }
    static VexaFlatPaint cutout(double alpha);

    bool operator==(const VexaFlatPaint&) const = default;
};

struct VexaEmblemTone {
    VexaColor primaryColor;
    VexaColor accentColor;
    bool isWhiteGlass = false;

    // White at alpha 0.98 and 0.72, cut-outs as holes.
    static const VexaEmblemTone& whiteGlass();
    static VexaEmblemTone flatLight(VexaColor primary, VexaColor accent) {
        return {primary, accent, false};
    }

    VexaFlatPaint primary() const { return VexaFlatPaint::fill(primaryColor); }
    VexaFlatPaint accent() const { return VexaFlatPaint::fill(accentColor); }
    VexaFlatPaint mid() const { return primaryAlpha(0.46); }
    VexaFlatPaint soft() const;
    VexaFlatPaint stroke() const;
    // A cut-out at 0.86 in white glass; the accent colour in a flat tone.
    VexaFlatPaint onPrimaryAccent() const;
    VexaFlatPaint primaryAlpha(double alpha) const;
    VexaFlatPaint accentAlpha(double alpha) const;
    // White glass erases at least 0.55: min(max(1.15 x, 0.55), 1). A flat tone overlays #EEF1F7
    // at alpha x.
    VexaFlatPaint cutout(double alpha) const;
    // The one part that draws the eye: primary in white glass, the accent colour in a flat tone.
    VexaFlatPaint highlight() const { return isWhiteGlass ? primary() : accent(); }
};

// The colour with its alpha replaced, kept within 0 to 1 (a non-finite alpha counts as 0).
VexaColor vexaColorAtAlpha(VexaColor color, double alpha);
