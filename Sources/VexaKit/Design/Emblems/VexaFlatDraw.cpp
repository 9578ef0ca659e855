/*
 * Draws shapes common to several emblems, in design units centred on x = 50. Colours come from the
 * canvas's tone, so the same outlines serve both white glass and flat tones. Most functions paint
 * straight onto the canvas, while the full shield is returned as a path for the caller to paint.
 */
#include "VexaKit/Design/Emblems/VexaFlatDraw.hpp"

#include <cmath>

namespace VexaFlatDraw {

using namespace vexa_emblem_path;

namespace {

// The corner curves of the folded sheet: control points this far in from the corner.
constexpr double kCornerInset = 2.7;

// A cubic round the corner from the current point to `to`, its controls on the two edges.
void roundCorner(QPainterPath& path, QPointF corner, QPointF to) {
    // The curve starts at the path's current point, so the line leading to the corner must be
    // added first. Neither that point nor `to` may equal the corner, or the length divided by
    // below is zero. From (73, 72) round (73, 78) to (67, 78), the controls are (73, 75.3) and
    // (70.3, 78).
    const QPointF from = path.currentPosition();
    const auto toward = [corner](QPointF point) {
        const QPointF along = point - corner;
        const double length = std::hypot(along.x(), along.y());
        return corner + along * (kCornerInset / length);
    };
    path.cubicTo(toward(from), toward(to), to);
}

}  // namespace

void displayFrame(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fillAndStroke(roundedRect(21, 25, 58, 39, 8.5), tone.soft(), tone.primary(), 3);
    canvas.fill(roundedRect(38, 70, 24, 4.6, 2.3), tone.primaryAlpha(0.82));
}

void foldedSheet(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    QPainterPath page;
    page.moveTo(33, 22);
    page.lineTo(56, 22);
    page.lineTo(73, 39);
    page.lineTo(73, 72);
    roundCorner(page, {73, 78}, {67, 78});
    page.lineTo(33, 78);
    roundCorner(page, {27, 78}, {27, 72});
    page.lineTo(27, 28);
    roundCorner(page, {27, 22}, {33, 22});
    page.closeSubpath();
    canvas.fill(page, tone.primary());

    QPainterPath fold;
    fold.moveTo(56, 22);
    fold.lineTo(56, 34);
    roundCorner(fold, {56, 39}, {61, 39});
    fold.lineTo(73, 39);
    fold.closeSubpath();
    // Painted after the page, because a cut-out removes only ink that is already there.
    canvas.fill(fold, tone.isWhiteGlass ? VexaFlatPaint::cutout(0.55) : tone.accent());
}

void splitShield(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    QPainterPath left;
    // The inner edge stops 1.3 units short of x = 50, and the mirrored half leaves the same on its
    // side.
    left.moveTo(48.7, 23);
    left.lineTo(27, 31.4);
    left.cubicTo(27, 49.4, 33.8, 65.4, 48.7, 76);
    left.closeSubpath();
    canvas.fill(left, tone.primary());
    canvas.fill(mirrored(left), tone.mid());
}

QPainterPath fullShield() {
    QPainterPath shield;
    shield.moveTo(50, 22.5);
    shield.lineTo(73, 31.2);
    // The two curves mirror each other about x = 50: 65.8 pairs with 34.2 and 73 with 27. Change
    // them together to keep the shield symmetric.
    shield.cubicTo(73, 49.6, 65.8, 65.8, 50, 76.5);
    shield.cubicTo(34.2, 65.8, 27, 49.6, 27, 31.2);
    shield.closeSubpath();
    return shield;
}

}  // namespace VexaFlatDraw
