/*
 * Paints a rounded ground in two layers, a linear gradient and then a radial glow over it. The
 * setters store a value and emit one shared signal, which the constructor ties to a repaint
 * request; an equal value stops before the signal, so it costs no repaint.
 */
#include "VexaKit/Design/VexaGroundPaint.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

namespace {

// The glow's reach and its bright core, from the top-leading corner.
constexpr qreal kGlowRadius = 520;
// Inside this radius the glow keeps its first colour; from 20 to 520 it fades, so it is halfway at
// 270.
constexpr qreal kGlowFocalRadius = 20;

}  // namespace

VexaGroundPaint::VexaGroundPaint(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &VexaGroundPaint::changed, this, [this] { update(); });
}

QVariantList VexaGroundPaint::stops() const {
    QVariantList list;
    for (const QColor& stop : stops_) list.append(stop);
    return list;
}

void VexaGroundPaint::setStops(const QVariantList& stops) {
    QList<QColor> colors;
    // A value that does not convert becomes an invalid colour but keeps its place, so the other
    // stops do not shift.
    for (const QVariant& stop : stops) colors.append(stop.value<QColor>());
    if (colors == stops_) return;
    stops_ = colors;
    emit changed();
}

void VexaGroundPaint::setGlow(const QColor& glow) {
    if (glow == glow_) return;
    glow_ = glow;
    emit changed();
}

void VexaGroundPaint::setGlowEnd(const QColor& glowEnd) {
    if (glowEnd == glowEnd_) return;
    glowEnd_ = glowEnd;
    emit changed();
}

void VexaGroundPaint::setCornerRadius(qreal radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    emit changed();
}

void VexaGroundPaint::paint(QPainter* painter) {
    const QRectF area(0, 0, width(), height());
    if (area.isEmpty()) return;
    // At most half the shorter side: a 100 by 40 area turns a radius of 30 into 20, and a negative
    // one into 0.
    const qreal radius = std::clamp(cornerRadius_, 0.0, std::min(area.width(), area.height()) / 2);
    QPainterPath outline;
    outline.addRoundedRect(area, radius, radius);
    painter->setRenderHint(QPainter::Antialiasing, radius > 0);
    painter->setPen(Qt::NoPen);

    QLinearGradient ground(area.topLeft(), area.bottomRight());
    for (qsizetype index = 0; index < stops_.size(); ++index) {
        // Three stops land at 0, 0.5 and 1. A single stop is handled apart because it would divide
        // zero by zero.
        const qreal position = stops_.size() == 1 ? 0 : qreal(index) / qreal(stops_.size() - 1);
        ground.setColorAt(position, stops_[index]);
    }
    // A Qt gradient without stops falls back to black-to-white, so an empty list uses a
    // transparent brush instead.
    painter->fillPath(outline, stops_.isEmpty() ? QBrush(Qt::transparent) : QBrush(ground));

    QRadialGradient glow(QPointF(0, 0), kGlowRadius, QPointF(0, 0), kGlowFocalRadius);
    glow.setColorAt(0, glow_);
    glow.setColorAt(1, glowEnd_);
    painter->fillPath(outline, glow);
}
