/*
 * Builds an icon by painting one tile for each listed size. A tile is a rounded square with a
 * diagonal palette gradient, and the cached white-glass emblem is laid centred on top of it. Each
 * size is rendered on its own, so the listed sizes need no rescaling.
 */
#include "VexaKit/Design/Emblems/VexaEmblemWindowIcon.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "VexaKit/Design/Emblems/VexaEmblemRenderer.hpp"
#include "VexaKit/Design/VexaGlassTokensObject.hpp"

namespace {

// The glyph's bitmap against the tile, and the tile's corner radius, as shares of its side.
constexpr double kEmblemShare = 0.9;
constexpr double kCornerShare = 0.22;

}  // namespace

QImage vexaEmblemTile(VexaAppIdentity identity, VexaProductPalette palette, int pixelSize) {
    QImage tile(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF bounds(0, 0, pixelSize, pixelSize);
    const VexaGroundStops stops = groundStops(palette);
    QLinearGradient ground(bounds.topLeft(), bounds.bottomRight());
    ground.setColorAt(0, toQColor(stops.topLeft));
    ground.setColorAt(0.5, toQColor(stops.middle));
    ground.setColorAt(1, toQColor(stops.bottomRight));
    QPainterPath shape;
    const double radius = pixelSize * kCornerShare;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, ground);
    // Truncated to whole pixels: a 32-pixel tile asks for 28. The renderer never goes below 16
    // pixels, so a 16-pixel tile asks for 14 but gets 16, which fills the tile.
    const int emblemPixels = static_cast<int>(pixelSize * kEmblemShare);
    QImage emblem = VexaEmblemRenderer::image(identity, emblemPixels, 1, false).bitmap;
    emblem.setDevicePixelRatio(1);
    // The frame takes the size actually returned, not the one requested, so the bitmap is drawn
    // unscaled. For 28 pixels in a 32-pixel tile it runs from 2 to 30.
    QRectF frame(0, 0, emblem.width(), emblem.height());
    frame.moveCenter(bounds.center());
    painter.drawImage(frame, emblem);
    return tile;
}

QIcon vexaEmblemWindowIcon(VexaAppIdentity identity, VexaProductPalette palette) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(vexaEmblemTile(identity, palette, size)));
    return icon;
}
