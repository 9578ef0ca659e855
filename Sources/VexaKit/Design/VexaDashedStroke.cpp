/*
 * Paints one stroke, dashed or solid, as a vertical line or a rounded outline. A setter given a
 * new value stores it and emits the shared changed signal, which the constructor ties to update();
 * paint() then reads the fields afresh. A setter given the value it already holds stops early and
 * causes no repaint.
 */
#include "VexaKit/Design/VexaDashedStroke.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>

VexaDashedStroke::VexaDashedStroke(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &VexaDashedStroke::changed, this, [this] { update(); });
}

void VexaDashedStroke::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    emit changed();
}

void VexaDashedStroke::setLineWidth(qreal width) {
    if (width == lineWidth_) return;
    lineWidth_ = width;
    emit changed();
}

void VexaDashedStroke::setDashPattern(const QList<qreal>& pattern) {
    if (pattern == dashPattern_) return;
    dashPattern_ = pattern;
    emit changed();
}

void VexaDashedStroke::setRoundCap(bool round) {
    if (round == roundCap_) return;
    roundCap_ = round;
    emit changed();
}

void VexaDashedStroke::setShape(const QString& shape) {
    if (shape == shape_) return;
    shape_ = shape;
    emit changed();
}

void VexaDashedStroke::setRadius(qreal radius) {
    if (radius == radius_) return;
    radius_ = radius;
    emit changed();
}

void VexaDashedStroke::paint(QPainter* painter) {
    // QPen takes a width of 0 as a one-pixel cosmetic line, so a zero width has to end here to
    // draw nothing.
    if (width() <= 0 || height() <= 0 || lineWidth_ <= 0) return;
    QPen pen(color_, lineWidth_);
    // A round cap adds half the line width at both ends of a dash, so gaps look one line width
    // shorter than with flat caps.
    pen.setCapStyle(roundCap_ ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // QPen needs an even number of positive lengths; anything else draws solid.
    const bool usable = dashPattern_.size() >= 2 && dashPattern_.size() % 2 == 0 &&
                        std::all_of(dashPattern_.begin(), dashPattern_.end(),
                                    [](qreal length) { return length > 0; });
    if (usable) pen.setDashPattern(dashPattern_);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Any other text draws the line.
    if (shape_ == QLatin1String("outline")) {
        // The pen is centred on its path: at line width 4, an item 100 wide gets an edge from 2 to
        // 98, and the stroke fills 0 to 100.
        const qreal inset = lineWidth_ / 2;
        const QRectF edge = QRectF(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset);
        const qreal corner = std::clamp(radius_, 0.0, std::min(edge.width(), edge.height()) / 2);
        QPainterPath outline;
        outline.addRoundedRect(edge, corner, corner);
        painter->drawPath(outline);
        return;
    }
    const qreal middle = width() / 2;
    painter->drawLine(QPointF(middle, 0), QPointF(middle, height()));
}
