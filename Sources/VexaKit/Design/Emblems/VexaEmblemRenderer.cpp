/*
 * Renders emblems into square bitmaps and keeps recent ones in a process-wide cache. A request is
 * first sized and keyed, then looked up, and only on a miss drawn by scaling the 100-unit design
 * box onto a transparent bitmap. PNG data takes the same drawing path but skips the cache. The
 * cache is touched only under its mutex, while drawing runs without it.
 */
#include "VexaKit/Design/Emblems/VexaEmblemRenderer.hpp"

#include <QBuffer>
#include <QCache>
#include <QString>
#include <mutex>

#include "VexaKit/Design/Emblems/VexaEmblemArtwork.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemImageRequest.hpp"

namespace VexaEmblemRenderer {

namespace {

// 60 design units span this share of the bitmap, centred on design point (50, 50).
constexpr double kCoverage = 0.88;
constexpr double kVisibleUnits = 60;

// Each image is inserted at QCache's default cost of 1, so the limit counts images rather than
// bytes.
struct ImageCache {
    std::mutex lock;
    QCache<QString, VexaEmblemImage> images{kCacheCountLimit};
};

ImageCache& imageCache() {
    static ImageCache cache;
    return cache;
}

}  // namespace

bool drawFlatEmblem(VexaAppIdentity identity, QPainter& painter, const VexaEmblemTone& tone) {
    VexaEmblemCanvas canvas(painter, tone);
    if (VexaEmblemArtworkProductivity::draw(identity, canvas)) return true;
    // The media artwork is asked first whether the identity is its own, since the result here does
    // not come from its draw call. The last set's answer decides for whatever remains.
    if (VexaEmblemArtworkMedia::isMedia(identity)) {
        VexaEmblemArtworkMedia::draw(identity, canvas);
        return true;
    }
    return VexaEmblemArtworkSystemNet::draw(identity, canvas);
}

QImage renderBitmap(VexaAppIdentity identity, int pixelSize, const VexaEmblemTone& tone) {
    if (pixelSize <= 0 || pixelSize > kVexaEmblemMaxPNGPixels) return {};
    // The bitmap is the emblem's transparency layer: cut-outs erase only its own ink.
    QImage bitmap(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return {};
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const double side = pixelSize;
    // Read from the last call to the first: design point 50 moves to the origin, is scaled, then
    // lands on the centre. At 64 pixels the scale is 0.939, so design x = 20 falls at 32 - 28.16 =
    // 3.84.
    painter.translate(side / 2, side / 2);
    const double scale = side * kCoverage / kVisibleUnits;
    painter.scale(scale, scale);
    painter.translate(-50, -50);
    drawFlatEmblem(identity, painter, tone);
    painter.end();
    return bitmap;
}

VexaEmblemImage image(VexaAppIdentity identity, double pointSize, double scale, bool asTemplate) {
    const VexaEmblemImageRequest request =
        vexaEmblemImageRequest(identity, pointSize, scale, asTemplate);
    const QString key = QString::fromStdString(request.cacheKey);
    ImageCache& cache = imageCache();
    {
        const std::lock_guard guard(cache.lock);
        // The copy is made while the lock is held, because a later insert may evict the entry and
        // delete the object behind this pointer.
        if (const VexaEmblemImage* cached = cache.images.object(key)) return *cached;
    }
    // Rendered outside the lock; two threads racing on one key make equal images.
    VexaEmblemImage made{renderBitmap(identity, request.pixelSize), asTemplate};
    made.bitmap.setDevicePixelRatio(request.pixelSize / request.pointSize);
    const std::lock_guard guard(cache.lock);
    // Another thread may have stored this key meanwhile; its image wins, so callers agree on one
    // entry and its point size.
    if (const VexaEmblemImage* cached = cache.images.object(key)) return *cached;
    cache.images.insert(key, new VexaEmblemImage(made));
    return made;
}

QByteArray pngData(VexaAppIdentity identity, int pixelSize) {
    const QImage bitmap = renderBitmap(identity, pixelSize);
    if (bitmap.isNull()) return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "PNG")) return {};
    return data;
}

int cachedImageCount() {
    ImageCache& cache = imageCache();
    const std::lock_guard guard(cache.lock);
    return static_cast<int>(cache.images.count());
}

}  // namespace VexaEmblemRenderer
