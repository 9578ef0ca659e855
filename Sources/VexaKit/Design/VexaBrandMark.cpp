/*
 * Paints the brand mark as a QML item, either as an app's emblem or as the suite's own three-band
 * mark. The setters store a value, signal the change and schedule a repaint; what to draw is
 * decided anew in each paint call. The suite mark is scaled from its 64-unit square to the largest
 * centred square that fits the item.
 */
#include "VexaKit/Design/VexaBrandMark.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>

#include "VexaKit/Design/Emblems/VexaAppEmblem.hpp"
#include "VexaKit/Design/Emblems/VexaAppIdentity.hpp"
#include "VexaKit/Design/VexaBrandMarkGeometry.hpp"
#include "VexaKit/Design/VexaGlassTokensObject.hpp"

namespace {

// The mark's own artwork colours, like an emblem's, not glass tokens.
constexpr VexaColor kBodyMiddle = VexaColor::hex(0xEEF1F6);
constexpr VexaColor kBodyEnd = VexaColor::hex(0xC3CAD8);

}  // namespace

VexaBrandMark::VexaBrandMark(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(size_, size_);
}

void VexaBrandMark::setSize(qreal size) {
    // An unchanged value returns early, so bindings are not notified and nothing is repainted for
    // it.
    if (size == size_) return;
    size_ = size;
    // Only the implicit size follows; a width or height set on the item still takes precedence.
    setImplicitSize(size_, size_);
    emit sizeChanged();
    update();
}

void VexaBrandMark::setStyle(const QString& style) {
    if (style == style_) return;
    style_ = style;
    emit styleChanged();
    update();
}

void VexaBrandMark::setApp(const QString& app) {
    if (app == app_) return;
    app_ = app;
    emit appChanged();
    update();
}

void VexaBrandMark::paint(QPainter* painter) {
    // Stays empty for any other style, an unknown raw id or a running app without an identity, and
    // an empty value leads to the suite mark.
    std::optional<VexaAppIdentity> identity;
    if (style_ == QLatin1String("currentApp"))
        identity = vexa_app_identity::current();
    else if (style_ == QLatin1String("app"))
        identity = fromRaw<VexaAppIdentity>(app_.toStdString());
    if (identity)
        vexaPaintAppEmblem(*painter, boundingRect(), *identity, size_);
    else
        paintSuiteMark(*painter);
}

void VexaBrandMark::paintSuiteMark(QPainter& painter) {
    const qreal side = std::min(width(), height());
    // In an item of 100 by 28 the side is 28, the origin (36, 0) and the scale 0.4375, so the
    // mark's point (31.95, 3.93) lands near (49.98, 1.72).
    const QPointF origin((width() - side) / 2, (height() - side) / 2);
    const qreal scale = side / VexaBrandMarkGeometry::viewBoxSize;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // Both gradients span the whole square rather than one piece, so shading runs on from band to
    // band.
    QLinearGradient body(origin, origin + QPointF(side, side));
    body.setColorAt(0, Qt::white);
    body.setColorAt(0.55, toQColor(kBodyMiddle));
    body.setColorAt(1.0, toQColor(kBodyEnd));
    // The sheen runs from bottom left to top right and is clear up to 0.3 and from 0.7, leaving
    // one soft streak along the other diagonal.
    QLinearGradient sheen(origin + QPointF(0, side), origin + QPointF(side, 0));
    sheen.setColorAt(0.3, toQColor(VexaColor::white(0)));
    sheen.setColorAt(0.5, toQColor(VexaColor::white(0.55)));
    sheen.setColorAt(0.7, toQColor(VexaColor::white(0)));

    for (const auto& piece : VexaBrandMarkGeometry::allPieces) {
        QPolygonF polygon;
        for (const VexaPoint& point : piece) polygon << origin + QPointF(point.x, point.y) * scale;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addPolygon(polygon);
        path.closeSubpath();
        painter.fillPath(path, body);
        // The sheen is translucent, so it has to go over the body fill of the same piece.
        painter.fillPath(path, sheen);
    }
}
