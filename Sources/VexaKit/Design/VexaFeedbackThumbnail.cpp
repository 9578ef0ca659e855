/*
 * Paints an image into a Qt Quick item so that it covers the whole area inside rounded corners.
 * The setters store a changed value, signal it and request a repaint, which runs paint later.
 */
#include "VexaKit/Design/VexaFeedbackThumbnail.hpp"

#include <QPainter>
#include <QPainterPath>

VexaFeedbackThumbnail::VexaFeedbackThumbnail(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void VexaFeedbackThumbnail::setImage(const QImage& image) {
    if (image == image_) return;
    image_ = image;
    emit imageChanged();
    update();
}

void VexaFeedbackThumbnail::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, radius_)) return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void VexaFeedbackThumbnail::paint(QPainter* painter) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    const QRectF bounds(0, 0, width(), height());
    // Scaled to fill: the image's centre part that has the item's shape.
    const QSizeF source = image_.size();
    // The larger ratio fills both sides: a 1600 by 900 image in an 80 by 80 item compares 0.05
    // with about 0.089, so a 900 by 900 cut starting at x = 350 is drawn.
    const qreal scale =
        std::max(bounds.width() / source.width(), bounds.height() / source.height());
    const QSizeF shown(bounds.width() / scale, bounds.height() / scale);
    const QRectF cut((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2,
                     shown.width(), shown.height());
    QPainterPath clip;
    clip.addRoundedRect(bounds, radius_, radius_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(clip);
    painter->drawImage(bounds, image_, cut);
}
