/*
 * Paints emblem shapes through a shared QPainter and builds the Qt paths they are made of.
 * Painting funnels into fill and stroke, which bracket applyPaint with save and restore so that a
 * cut-out's composition mode cannot leak into the next shape. Compound operations call these two
 * in sequence, and later shapes cover or erase earlier ones, so call order decides the picture.
 * The path builders keep no state and lean on each other, for example line and polygon on
 * polyline.
 */
#include "VexaKit/Design/Emblems/VexaEmblemCanvas.hpp"

#include <QPen>
#include <QTransform>
#include <cmath>
#include <numbers>

namespace {

QColor toColor(const VexaColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}

// Step 2 of the convention: a colour, or destination-out with black at the cut-out's alpha.
QColor applyPaint(QPainter& painter, const VexaFlatPaint& paint) {
    if (paint.kind == VexaFlatPaint::Kind::color) return toColor(paint.color);
    // Erases everything already painted beneath, not just the last shape. Only the alpha counts: 1
    // clears fully, 0.8 leaves a fifth.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(paint.cutoutAlpha));
}

}  // namespace

void VexaEmblemCanvas::fill(const QPainterPath& shape, const VexaFlatPaint& paint) {
    painter_.save();
    const QColor color = applyPaint(painter_, paint);
    QPainterPath filled = shape;
    // Qt's default odd-even rule would leave holes where subpaths overlap. The rule belongs to the
    // path, hence the copy of the const argument.
    filled.setFillRule(Qt::WindingFill);
    painter_.fillPath(filled, color);
    painter_.restore();
}

void VexaEmblemCanvas::stroke(const QPainterPath& shape, const VexaFlatPaint& paint, double width) {
    painter_.save();
    const QColor color = applyPaint(painter_, paint);
    painter_.strokePath(shape, QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter_.restore();
}

void VexaEmblemCanvas::fillAndStroke(const QPainterPath& shape, const VexaFlatPaint& fill,
                                     const VexaFlatPaint& outline, double width) {
    this->fill(shape, fill);
    stroke(shape, outline, width);
}

void VexaEmblemCanvas::strokeArrow(QPointF from, QPointF to, double head,
                                   const VexaFlatPaint& paint, double width) {
    using vexa_emblem_path::polar;
    const QPointF along = to - from;
    // Heading turned round to face the tail. From (33, 38) to (65, 38) the heading is 0 and back
    // is 180, so the head strokes leave the tip at 135 and 225 degrees. Equal points give heading
    // 0.
    const double back = std::atan2(along.y(), along.x()) * 180 / std::numbers::pi + 180;
    stroke(vexa_emblem_path::line(from, to), paint, width);
    // The shaft and head are separate strokes, so a translucent paint lands twice where they meet
    // at the tip.
    stroke(vexa_emblem_path::polyline({polar(to, head, back - 45), to, polar(to, head, back + 45)}),
           paint, width);
}

void VexaEmblemCanvas::fillApart(const QPainterPath& shape, const VexaFlatPaint& paint,
                                 double margin) {
    if (tone_.isWhiteGlass) {
        fill(shape, VexaFlatPaint::cutout(1));
        // A stroke straddles the outline, so only half its width falls outside: margin 2.4 needs a
        // width of 4.8.
        stroke(shape, VexaFlatPaint::cutout(1), 2 * margin);
    }
    fill(shape, paint);
}

namespace vexa_emblem_path {

QPainterPath roundedRect(double x, double y, double width, double height, double radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
    return path;
}

QPainterPath ellipse(double x, double y, double width, double height) {
    QPainterPath path;
    path.addEllipse(QRectF(x, y, width, height));
    return path;
}

QPainterPath disc(double centerX, double centerY, double diameter) {
    return ellipse(centerX - diameter / 2, centerY - diameter / 2, diameter, diameter);
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path = polyline(points);
    path.closeSubpath();
    return path;
}

QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

QPainterPath line(QPointF from, QPointF to) { return polyline({from, to}); }

QPainterPath arc(QPointF center, double radius, double fromDegrees, double toDegrees) {
    // Qt counts angles counter-clockwise on screen: the design box's angles negated.
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // Without this move, arcTo would first draw a line from the path's current position to the
    // arc's start.
    path.arcMoveTo(box, -fromDegrees);
    // Qt takes a sweep, not an end angle: -45 to 45 becomes start 45, sweep -90.
    path.arcTo(box, -fromDegrees, -(toDegrees - fromDegrees));
    return path;
}

QPointF polar(QPointF center, double radius, double degrees) {
    const double radians = degrees * std::numbers::pi / 180;
    return {center.x() + radius * std::cos(radians), center.y() + radius * std::sin(radians)};
}

QPainterPath centeredRect(QPointF center, double width, double height, double radius) {
    return roundedRect(center.x() - width / 2, center.y() - height / 2, width, height, radius);
}

QPainterPath arrowHead(QPointF tip, double directionDegrees, double length, double width) {
    // The negative length steps back from the tip: tip (50, 50), direction 0, length 10 puts the
    // base at (40, 50).
    const QPointF base = polar(tip, -length, directionDegrees);
    return polygon({tip, polar(base, width / 2, directionDegrees + 90),
                    polar(base, width / 2, directionDegrees - 90)});
}

QPainterPath mirrored(const QPainterPath& path) {
    // Maps x to 100 - x and keeps y, so 30 becomes 70.
    return QTransform(-1, 0, 0, 1, 100, 0).map(path);
}

QPainterPath openShelf(double left, double top, double right, double bottom, double radius) {
    QPainterPath path;
    path.moveTo(left, top);
    path.lineTo(left, bottom - radius);
    path.quadTo(left, bottom, left + radius, bottom);
    path.lineTo(right - radius, bottom);
    path.quadTo(right, bottom, right, bottom - radius);
    path.lineTo(right, top);
    return path;
}

}  // namespace vexa_emblem_path
