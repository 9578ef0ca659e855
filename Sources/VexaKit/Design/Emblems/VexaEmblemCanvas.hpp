// The canvas every emblem drawing paints on, in the 100 by 100 design box (y grows downwards),
// with the drawing convention they all share: each shape is painted by itself in its own saved
// state with one paint, filled with the non-zero rule or stroked with round caps and joins.
#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <initializer_list>

#include "VexaKit/Design/Emblems/VexaEmblemTone.hpp"

class VexaEmblemCanvas {
public:
    VexaEmblemCanvas(QPainter& painter, const VexaEmblemTone& tone)
        : painter_(painter), tone_(tone) {}

    const VexaEmblemTone& tone() const { return tone_; }
    QPainter& painter() { return painter_; }

    void fill(const QPainterPath& shape, const VexaFlatPaint& paint);
    void stroke(const QPainterPath& shape, const VexaFlatPaint& paint, double width);
    // An outlined shape: filled with one paint, then its outline stroked with another.
    void fillAndStroke(const QPainterPath& shape, const VexaFlatPaint& fill,
                       const VexaFlatPaint& outline, double width);
    // A stroked arrow from one point to another with an open head of two strokes `head` long.
    void strokeArrow(QPointF from, QPointF to, double head, const VexaFlatPaint& paint,
                     double width);
    // A part that stands apart from the one behind it: first its gap, a clear outline `margin`
    // units wide around it (white glass only; in a flat tone the parts touch), then the part.
    void fillApart(const QPainterPath& shape, const VexaFlatPaint& paint, double margin);

private:
    QPainter& painter_;
    const VexaEmblemTone& tone_;
};

// Path builders in design units. Angles are in degrees, clockwise on screen from the right
// (-90 points up), as the design box has y growing downwards.
namespace vexa_emblem_path {

QPainterPath roundedRect(double x, double y, double width, double height, double radius);
QPainterPath ellipse(double x, double y, double width, double height);
QPainterPath disc(double centerX, double centerY, double diameter);
QPainterPath polygon(std::initializer_list<QPointF> points);
QPainterPath polyline(std::initializer_list<QPointF> points);
QPainterPath line(QPointF from, QPointF to);
// An open arc from one angle to the other, clockwise when `to` is greater.
QPainterPath arc(QPointF center, double radius, double fromDegrees, double toDegrees);
QPointF polar(QPointF center, double radius, double degrees);
// A rounded rectangle of the given size centred on a point.
QPainterPath centeredRect(QPointF center, double width, double height, double radius);
// A triangular arrowhead whose tip points along `directionDegrees`.
QPainterPath arrowHead(QPointF tip, double directionDegrees, double length, double width);
// The path mirrored about the design box's vertical centre line (x = 50).
QPainterPath mirrored(const QPainterPath& path);
// A U open at the top, with rounded bottom corners.
QPainterPath openShelf(double left, double top, double right, double bottom, double radius);

}  // namespace vexa_emblem_path
