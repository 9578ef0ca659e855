/*
 * Paints one app's emblem, either as a QML item or through free functions for other painters. A
 * setter ignores an unchanged value; otherwise it stores the new one, announces it and asks for a
 * repaint. paint then turns the app text into an identity and leaves the rest to the shared
 * drawing function, which recolours the bitmap only for a template.
 */
#include "VexaKit/Design/Emblems/VexaAppEmblem.hpp"

#include <QPainter>

#include "VexaKit/Design/Emblems/VexaEmblemRenderer.hpp"

namespace {

// The emblem's own scale: the same pixels whatever the screen, as the cache keys them.
constexpr qreal kEmblemScale = 2;

QImage tinted(QImage glyph, const QColor& tint) {
    glyph = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // QImage detaches when it is painted on, so the tint lands in this copy and the renderer's
    // bitmap keeps its colours.
    QPainter painter(&glyph);
    // SourceIn keeps the glyph's alpha and replaces its colour: a half-transparent pixel ends as
    // an opaque tint at half strength.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), glyph.deviceIndependentSize()), tint);
    return glyph;
}

}  // namespace

VexaAppEmblem::VexaAppEmblem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(size_, size_);
}

void VexaAppEmblem::setApp(const QString& app) {
    if (app == app_) return;
    app_ = app;
    emit appChanged();
    update();
}

void VexaAppEmblem::setSize(qreal size) {
    if (size == size_) return;
    size_ = size;
    setImplicitSize(size_, size_);
    emit sizeChanged();
    update();
}

void VexaAppEmblem::setAsTemplate(bool asTemplate) {
    if (asTemplate == asTemplate_) return;
    asTemplate_ = asTemplate;
    emit asTemplateChanged();
    update();
}

void VexaAppEmblem::setTint(const QColor& tint) {
    if (tint == tint_) return;
    tint_ = tint;
    emit tintChanged();
    update();
}

void VexaAppEmblem::paint(QPainter* painter) {
    const auto identity = fromRaw<VexaAppIdentity>(app_.toStdString());
    // An app text that matches no identity leaves the item blank.
    if (!identity) return;
    vexaPaintAppEmblem(*painter, boundingRect(), *identity, size_, asTemplate_, tint_);
}

void vexaPaintAppEmblem(QPainter& painter, const QRectF& bounds, VexaAppIdentity identity,
                        qreal pointSize, bool asTemplate, const QColor& tint) {
    const VexaEmblemImage emblem =
        VexaEmblemRenderer::image(identity, pointSize, kEmblemScale, asTemplate);
    const QImage glyph = asTemplate ? tinted(emblem.bitmap, tint) : emblem.bitmap;
    QRectF frame(0, 0, pointSize, pointSize);
    frame.moveCenter(bounds.center());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(frame, glyph);
    painter.restore();
}

QImage vexaTintedEmblem(VexaAppIdentity identity, int pixelSize, const QColor& tint) {
    QImage glyph = VexaEmblemRenderer::image(identity, pixelSize, 1, true).bitmap;
    // At ratio 1 the logical size equals the pixel size.
    glyph.setDevicePixelRatio(1);
    return tinted(glyph, tint);
}
