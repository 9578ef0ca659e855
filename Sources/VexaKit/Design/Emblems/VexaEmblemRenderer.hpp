// Draws a suite app's emblem: into a painter set up for the design box, into a bitmap, into a
// cache of at most 256 images shared by the whole process, and into PNG data. Always in the
// white-glass tone: a white glyph with see-through cut-outs on a transparent ground.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSizeF>

#include "VexaKit/Design/Emblems/VexaAppIdentity.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemTone.hpp"

// A rendered emblem: its bitmap carries the device pixel ratio pixels / points, so it draws at
// its point size. A template image is meant to be tinted by whoever shows it.
struct VexaEmblemImage {
    QImage bitmap;
    bool isTemplate = false;

    QSizeF pointSize() const { return bitmap.deviceIndependentSize(); }
};

namespace VexaEmblemRenderer {

inline constexpr int kCacheCountLimit = 256;

// Draws the identity's emblem with a painter already set up for the 100 by 100 design box; true
// when a drawing was found.
bool drawFlatEmblem(VexaAppIdentity identity, QPainter& painter, const VexaEmblemTone& tone);

// From the cache when an image of the same key is there (it keeps the point size of the request
// that made it); sized and keyed by vexaEmblemImageRequest. Safe from any thread.
VexaEmblemImage image(VexaAppIdentity identity, double pointSize, double scale, bool asTemplate);

// A fresh n by n rendering, bypassing the cache; a null image when n is 0 or less or beyond
// kVexaEmblemMaxPNGPixels. Design point (50, 50) lands on the centre and 60 design units span
// 88 % of the side.
QImage renderBitmap(VexaAppIdentity identity, int pixelSize,
                    const VexaEmblemTone& tone = VexaEmblemTone::whiteGlass());

// The PNG of a fresh rendering; empty for the sizes renderBitmap refuses or when encoding fails.
QByteArray pngData(VexaAppIdentity identity, int pixelSize);

// Images the cache holds now.
int cachedImageCount();

}  // namespace VexaEmblemRenderer
