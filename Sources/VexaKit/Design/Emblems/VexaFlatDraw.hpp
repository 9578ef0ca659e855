// Shapes that several emblems share, drawn on the emblem canvas in design units: a monitor, a
// page with a folded corner, a shield split down the middle, and the outline of the full shield.
#pragma once

#include <QPainterPath>

#include "VexaKit/Design/Emblems/VexaEmblemCanvas.hpp"

namespace VexaFlatDraw {

// A rounded screen (soft fill, primary outline) over a stand bar at alpha 0.82.
void displayFrame(VexaEmblemCanvas& canvas);
// A primary page whose top-right corner folds over: a cut-out at 0.55 in white glass, the accent
// in a flat tone.
void foldedSheet(VexaEmblemCanvas& canvas);
// A shield split by a 2.6-unit gap: primary left half, mid right half.
void splitShield(VexaEmblemCanvas& canvas);
// The whole shield of the firewall, onion and backup emblems, from (50, 22.5) to its tip at
// (50, 76.5).
QPainterPath fullShield();

}  // namespace VexaFlatDraw
