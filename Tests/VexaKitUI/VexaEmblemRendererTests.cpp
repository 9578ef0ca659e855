/*
 * Draws emblems at each level of the renderer and checks the pixels: family artwork on a canvas, a
 * whole emblem on a caller's painter, bitmaps and PNG data, cached images, and last the provider
 * that serves them to QML. Helpers convert between design units, centred on 50, and bitmap pixels,
 * so that expectations can be written in design terms. The image cache is shared by the whole
 * process, so tests that look at cache entries use identities and sizes that do not collide with
 * one another.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "VexaKit/Design/Emblems/VexaEmblemArtwork.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemImageProvider.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemImageRequest.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemRenderer.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

using enum VexaAppIdentity;

// Opaque, clearly different inks, so a flat rendering tells its parts from its overlays.
const VexaEmblemTone kFlat = VexaEmblemTone::flatLight({1, 0, 0, 1}, {0, 0, 1, 1});

// The pixel where design coordinate d lands in an n-pixel bitmap.
double pixelOf(double d, int n) { return n / 2.0 + (d - 50) * n * 0.88 / 60; }
// The inverse of pixelOf. Sixty design units fill 0.88 of the bitmap around the centre, so at 256
// pixels one unit is about 3.75 pixels and 50 lands on 128.
double designOf(double pixel, int n) { return 50 + (pixel - n / 2.0) * 60 / (n * 0.88); }

// Straight (not premultiplied) colour of the pixel at a design point.
QColor sample(const QImage& bitmap, QPointF design) {
    // The width serves for both axes, so the bitmap must be square. Rounding down picks the pixel
    // that contains the point: at 256 pixels, 26.5 maps to 39.8 and so to pixel 39. The point must
    // lie within the part of the design that the bitmap shows.
    const int n = bitmap.width();
    return bitmap.pixelColor(static_cast<int>(std::floor(pixelOf(design.x(), n))),
                             static_cast<int>(std::floor(pixelOf(design.y(), n))));
}

// Even the faintest alpha counts, so this answers whether anything was drawn at all, not whether
// it can be seen.
bool hasInk(const QImage& bitmap) {
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if (qAlpha(bitmap.pixel(x, y)) != 0) return true;
    return false;
}

QImage transparentCanvas(int n) {
    QImage bitmap(n, n, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined memory; without the fill, hasInk could find ink that
    // nobody drew.
    bitmap.fill(Qt::transparent);
    return bitmap;
}

std::string nameOf(VexaAppIdentity identity) { return std::string(toRaw(identity)); }

// The emblems whose parts are set apart by a clear gap in white glass. An emblem that gains or
// loses such a gap has to be added or removed here, since the outline test holds the others to the
// opposite limit.
const std::set<VexaAppIdentity> kGapEmblems{vexaClip,    vexaNotePlus, vexaTask, vexaZip,  vexaMail,
                                            vexaDisplay, vexaProxy,    vexaVM,   vexaPhone};

TEST(VexaEmblemRenderer, EveryIdentityDrawsInBothTonesAndLeavesThePainterAsItFoundIt) {
    for (const VexaAppIdentity identity : allCases<VexaAppIdentity>()) {
        SCOPED_TRACE(nameOf(identity));
        for (const VexaEmblemTone* tone : {&VexaEmblemTone::whiteGlass(), &kFlat}) {
            QImage bitmap = transparentCanvas(64);
            QPainter painter(&bitmap);
            // The painter starts with a transform other than identity, so drawing code that resets
            // the transform instead of restoring it is caught.
            painter.translate(32, 32);
            painter.scale(0.5, 0.5);
            const QTransform before = painter.transform();
            EXPECT_TRUE(VexaEmblemRenderer::drawFlatEmblem(identity, painter, *tone));
            EXPECT_EQ(painter.transform(), before);
            // This is a fresh painter's mode. Artwork that switches it, for example to erase, has
            // to switch it back.
            EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
            // Painting must have ended before the pixels are read.
            painter.end();
            EXPECT_TRUE(hasInk(bitmap));
        }
    }
}

TEST(VexaEmblemRenderer, EachFamilyDrawsItsOwnIdentitiesAndNothingElse) {
    for (const VexaAppIdentity identity : allCases<VexaAppIdentity>()) {
        SCOPED_TRACE(nameOf(identity));
        // The families are ranges of the enum's order: 0 to 26, 27 to 42 and 43 onwards, which is
        // 27 + 16 + 32 = 75 identities. Inserting or moving an identity shifts these limits.
        const int index = static_cast<int>(identity);
        QImage productivity = transparentCanvas(100);
        QImage systemNet = transparentCanvas(100);
        {
            // The block closes the painter before hasInk reads the image further down.
            QPainter painter(&productivity);
            VexaEmblemCanvas canvas(painter, VexaEmblemTone::whiteGlass());
            // The result tells whether the family knows the identity. For a foreign one it must be
            // false and the canvas must stay untouched, which the ink checks below confirm.
            EXPECT_EQ(VexaEmblemArtworkProductivity::draw(identity, canvas), index <= 26);
        }
        {
            QPainter painter(&systemNet);
            VexaEmblemCanvas canvas(painter, VexaEmblemTone::whiteGlass());
            EXPECT_EQ(VexaEmblemArtworkSystemNet::draw(identity, canvas), index >= 43);
        }
        EXPECT_EQ(VexaEmblemArtworkMedia::isMedia(identity), index >= 27 && index <= 42);
        EXPECT_EQ(hasInk(productivity), index <= 26);
        EXPECT_EQ(hasInk(systemNet), index >= 43);
    }
}

TEST(VexaEmblemRenderer, AllSeventyFiveEmblemsDifferPairwise) {
    // Keeps the identity beside its hash so that a clash can name both emblems.
    std::map<QByteArray, VexaAppIdentity> seen;
    for (const VexaAppIdentity identity : allCases<VexaAppIdentity>()) {
        const QByteArray png = VexaEmblemRenderer::pngData(identity, 128);
        // Without this stop, two failed renderings would be reported as emblems that look alike.
        ASSERT_FALSE(png.isEmpty()) << nameOf(identity);
        const QByteArray hash = QCryptographicHash::hash(png, QCryptographicHash::Sha256);
        // emplace leaves an existing entry alone, so on a clash `existing` points to the earlier
        // emblem.
        const auto [existing, added] = seen.emplace(hash, identity);
        EXPECT_TRUE(added) << nameOf(identity) << " looks like " << nameOf(existing->second);
    }
}

// The ink's bounding box, in design units.
QRectF inkBounds(const QImage& bitmap) {
    // The box starts inside out, so the first inked pixel sets all four sides. With no ink it
    // stays that way, so the result has meaning only for a bitmap that holds some.
    int left = bitmap.width(), top = bitmap.height(), right = -1, bottom = -1;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            // Skips the faintest antialiased fringe, below 8 of 255, which would push the box
            // outwards.
            if (qAlpha(bitmap.pixel(x, y)) < 8) continue;
            left = std::min(left, x);
            // Right and bottom are outer edges: a lone pixel at x 10 spans 10 to 11.
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    const int n = bitmap.width();
    return QRectF(QPointF(designOf(left, n), designOf(top, n)),
                  QPointF(designOf(right, n), designOf(bottom, n)));
}

TEST(VexaEmblemRenderer, EveryDrawingStaysInsideTheDesignBoxAndAboutItsCentre) {
    // The bitmap shows 15.9 to 84.1; the drawings keep to about 20 to 80.
    constexpr double kInner = 19, kOuter = 81, kOffCentre = 4;
    for (const VexaAppIdentity identity : allCases<VexaAppIdentity>()) {
        SCOPED_TRACE(nameOf(identity));
        // At 240 pixels one design unit is 3.52 pixels, so the box is exact to about 0.3 units,
        // well within the one unit of slack around 20 to 80.
        const QRectF ink = inkBounds(VexaEmblemRenderer::renderBitmap(identity, 240));
        EXPECT_GE(ink.left(), kInner);
        EXPECT_GE(ink.top(), kInner);
        EXPECT_LE(ink.right(), kOuter);
        EXPECT_LE(ink.bottom(), kOuter);
        EXPECT_NEAR(ink.center().x(), 50, kOffCentre);
        EXPECT_NEAR(ink.center().y(), 50, kOffCentre);
    }
}

TEST(VexaEmblemRenderer, LumoEmblemHasAClearHubHoleAndItsSixNodesWhereTheyBelong) {
    const QImage bitmap = VexaEmblemRenderer::renderBitmap(vexaLumo, 256);
    ASSERT_EQ(bitmap.size(), QSize(256, 256));
    constexpr QPointF kCentre(50, 50);
    // The hole is 7.6 units wide: clear near its edge, the hub's primary just outside it.
    for (const double angle : {0.0, 60.0, 135.0, 240.0}) {
        // The hole's radius is 3.8, so 2.6 stays more than four pixels clear of its edge and
        // antialiasing cannot reach the sample.
        EXPECT_EQ(sample(bitmap, vexa_emblem_path::polar(kCentre, 2.6, angle)).alpha(), 0);
        EXPECT_NEAR(sample(bitmap, vexa_emblem_path::polar(kCentre, 6.5, angle)).alphaF(), 0.98,
                    0.01);
    }
    EXPECT_EQ(sample(bitmap, kCentre).alpha(), 0);
    // Nodes from the top, clockwise: primary (0.98) and accent (0.72) in turn, white; sampled
    // beyond the spoke's end so only the node shows. Between the nodes the ground is clear.
    const double angles[] = {-90, -30, 30, 90, 150, 210};
    // Angles grow clockwise because y points down, so -90 is the top. Even positions are primary
    // and odd ones accent. The tolerance of 0.01 covers 8-bit alpha: 0.72 is stored as 184 of 255,
    // which reads back as 0.7216.
    for (int index = 0; index < 6; ++index) {
        SCOPED_TRACE(angles[index]);
        const QColor node = sample(bitmap, vexa_emblem_path::polar(kCentre, 26.5, angles[index]));
        EXPECT_NEAR(node.alphaF(), index % 2 == 0 ? 0.98 : 0.72, 0.01);
        EXPECT_EQ(node.rgb() & 0xFFFFFF, 0xFFFFFFu);
        // Nodes are 60 degrees apart, so adding 30 samples midway between two of them.
        EXPECT_EQ(
            sample(bitmap, vexa_emblem_path::polar(kCentre, 23.5, angles[index] + 30)).alpha(), 0);
    }
    // Straight up at that same radius of 23.5 there is ink, and just one layer of it: a second
    // 0.98 layer on top would lift the alpha to nearly 1 and fail.
    EXPECT_NEAR(sample(bitmap, {50, 26.5}).alphaF(), 0.98, 0.01);
}

// Pixels that are clear in white glass but drawn in a part's own ink in a flat tone: a gap's
// outline. Flat overlays of cut parts are near-white and so do not count.
int gapOutlinePixels(VexaAppIdentity identity) {
    const QImage glass = VexaEmblemRenderer::renderBitmap(identity, 200);
    const QImage flat = VexaEmblemRenderer::renderBitmap(identity, 200, kFlat);
    int count = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const QColor inFlat = flat.pixelColor(x, y);
            // Pure red and pure blue have no green, while the near-white overlay has plenty. The
            // alpha limit of 100 also leaves out the faint red paints, soft at 0.11 (28 of 255)
            // and stroke at 0.28 (71).
            if (qAlpha(glass.pixel(x, y)) == 0 && inFlat.alpha() > 100 && inFlat.green() == 0)
                ++count;
        }
    return count;
}

TEST(VexaEmblemRenderer, GapEmblemsShowClearOutlinesInWhiteGlassWhileFlatPartsTouch) {
    for (const VexaAppIdentity identity : allCases<VexaAppIdentity>()) {
        SCOPED_TRACE(nameOf(identity));
        // The two limits lie far apart on purpose: a real gap gives well over 150 pixels, while up
        // to 19 stray edge pixels are accepted where parts touch.
        const int outline = gapOutlinePixels(identity);
        if (kGapEmblems.contains(identity)) {
            EXPECT_GT(outline, 150);
        } else if (identity != vexaVPN) {
            // The flat tone's diamond of vexaVPN spans the shield's split, clear in both tones.
            EXPECT_LT(outline, 20);
        }
    }
}

TEST(VexaEmblemRenderer, ImagesAreSizedAndSharedByTheirCacheKey) {
    // Eight points are raised to the minimum of 10, which at scale 2 makes 20 pixels. Four points
    // at scale 1 would make 10 pixels, and the bitmap minimum lifts that to 16.
    const VexaEmblemImage small = VexaEmblemRenderer::image(vexaLumo, 8, 2, false);
    EXPECT_EQ(small.bitmap.size(), QSize(20, 20));
    EXPECT_EQ(small.pointSize(), QSizeF(10, 10));
    EXPECT_EQ(VexaEmblemRenderer::image(vexaLumo, 4, 1, false).bitmap.size(), QSize(16, 16));

    // 32 points at 2 and 64 at 1 share one image, which keeps the first request's points.
    const VexaEmblemImage first = VexaEmblemRenderer::image(vexaDesk, 32, 2, false);
    const VexaEmblemImage second = VexaEmblemRenderer::image(vexaDesk, 64, 1, false);
    // Equal QImage cache keys mean shared pixel data, not merely equal pixels, so this proves that
    // the second call rendered nothing new.
    EXPECT_EQ(second.bitmap.cacheKey(), first.bitmap.cacheKey());
    EXPECT_EQ(second.pointSize(), QSizeF(32, 32));

    // With and without the template flag: two entries with the same pixels.
    const VexaEmblemImage glyph = VexaEmblemRenderer::image(vexaDesk, 32, 2, true);
    EXPECT_NE(glyph.bitmap.cacheKey(), first.bitmap.cacheKey());
    EXPECT_TRUE(glyph.isTemplate);
    EXPECT_FALSE(first.isTemplate);
    EXPECT_EQ(glyph.bitmap, first.bitmap);
    // QImage equality also compares the format, so the fresh rendering is converted to the cached
    // one's first.
    EXPECT_EQ(
        first.bitmap,
        VexaEmblemRenderer::renderBitmap(vexaDesk, 64).convertToFormat(first.bitmap.format()));
}

TEST(VexaEmblemRenderer, RunawaySizesGiveClampedImagesOrNoData) {
    // Converting a double beyond int's range is undefined, so these sizes have to be clamped while
    // they are still doubles.
    const double huge[] = {1e9, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::max()};
    for (const double points : huge) {
        SCOPED_TRACE(points);
        EXPECT_EQ(VexaEmblemRenderer::image(vexaTor, points, 2, false).bitmap.size(),
                  QSize(kVexaEmblemMaxImagePixels, kVexaEmblemMaxImagePixels));
    }
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // A point size that is not a number counts as the minimum of 10 and such a scale as 1; the
    // resulting 10 pixels are then raised to 16.
    EXPECT_EQ(VexaEmblemRenderer::image(vexaTor, notANumber, notANumber, false).bitmap.size(),
              QSize(16, 16));

    // Unlike image(), which clamps, these two take an exact pixel count and refuse what they
    // cannot honour. The limit plus one pins the upper end.
    for (const int refused : {0, -1, INT_MIN, kVexaEmblemMaxPNGPixels + 1, INT_MAX}) {
        SCOPED_TRACE(refused);
        EXPECT_TRUE(VexaEmblemRenderer::pngData(vexaTor, refused).isEmpty());
        EXPECT_TRUE(VexaEmblemRenderer::renderBitmap(vexaTor, refused).isNull());
    }
    // The 16-pixel minimum of image() does not apply here: a side of 1 gives a bitmap of one
    // pixel.
    for (const int side : {1, 16, 300}) {
        SCOPED_TRACE(side);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(VexaEmblemRenderer::pngData(vexaTor, side), "PNG"));
        EXPECT_EQ(decoded.size(), QSize(side, side));
        EXPECT_TRUE(decoded.hasAlphaChannel());
    }
}

TEST(VexaEmblemRenderer, TheCacheKeepsAtMostTwoHundredFiftySixImages) {
    // Sizes 16 to 315 make 300 different keys, more than the limit of 256, so the cache ends up
    // full whatever earlier tests left in it.
    for (int pixels = 16; pixels < 16 + 300; ++pixels)
        VexaEmblemRenderer::image(vexaKill, pixels, 1, false);
    EXPECT_EQ(VexaEmblemRenderer::cachedImageCount(), VexaEmblemRenderer::kCacheCountLimit);
    // A dropped image is simply rendered again.
    EXPECT_EQ(VexaEmblemRenderer::image(vexaKill, 16, 1, false).bitmap.size(), QSize(16, 16));
}

TEST(VexaEmblemRenderer, ThreadsSharingTheCacheGetWholeImages) {
    std::vector<std::thread> threads;
    // Sized up front, and each thread writes only its own element, so the vector itself needs no
    // lock.
    std::vector<QImage> results(8);
    // Odd threads ask for one emblem and even ones for the other, and threads 0, 1, 4 and 5 want
    // templates. That makes four cache keys with two threads competing for each.
    for (int index = 0; index < 8; ++index)
        threads.emplace_back([&results, index] {
            results[index] =
                VexaEmblemRenderer::image(index % 2 ? vexaWave : vexaGit, 48, 2, index % 4 < 2)
                    .bitmap;
        });
    for (std::thread& thread : threads) thread.join();
    for (int index = 0; index < 8; ++index) {
        EXPECT_EQ(results[index].size(), QSize(96, 96));
        // Elements 0 and 1 hold one image of each emblem. The template flag does not change
        // pixels, so the later ones must equal the one with the same parity.
        EXPECT_EQ(results[index], results[index % 2]);
    }
}

TEST(VexaEmblemImageProvider, ServesEmblemsByIdPixelsAndStyle) {
    VexaEmblemImageProvider provider;
    struct Case {
        const char* id;
        int side;  // 0: a null image
    };
    // An id is identity, pixels and style, exactly three parts, with the identity in lower case. A
    // number out of range is clamped to 16 or 1024, whereas a malformed id gives a null image.
    const Case cases[] = {
        {"vexalumo/64/glass", 64},
        {"vexalumo/48/tpl", 48},
        {"rodedoz/0/glass", 16},
        {"rodedoz/-20/glass", 16},
        {"rodedoz/99999999999999/glass", 1024},
        {"vexalumo/64", 0},
        {"vexalumo/64/glass/extra", 0},
        {"VexaLumo/64/glass", 0},
        {"nosuch/64/glass", 0},
        {"vexalumo/big/glass", 0},
        {"vexalumo/64/shiny", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts out invalid, so the size check below passes only if the provider fills it in.
        QSize size;
        const QImage image = provider.requestImage(QString::fromLatin1(c.id), &size, {});
        if (c.side == 0) {
            EXPECT_TRUE(image.isNull());
        } else {
            EXPECT_EQ(image.size(), QSize(c.side, c.side));
            EXPECT_EQ(size, QSize(c.side, c.side));
        }
    }
    // Callers may pass no size pointer, and the pixels are those of a direct rendering.
    EXPECT_EQ(provider.requestImage("vexalumo/64/glass", nullptr, {}),
              VexaEmblemRenderer::renderBitmap(vexaLumo, 64));
}

TEST(VexaEmblemImageProvider, QmlImagesLoadFromTheEmblemScheme) {
    VEXA_REQUIRE_GUI_APPLICATION();
    QQmlEngine engine;
    // Installed twice on purpose: a repeated call on the same engine must leave the scheme
    // working.
    vexaInstallEmblemImageProvider(engine);
    vexaInstallEmblemImageProvider(engine);
    QQmlComponent component(&engine);
    // The provider is registered as "emblem"; what follows in the URL is the id it receives.
    component.setData("import QtQuick\nImage { source: \"image://emblem/vexapdf/40/glass\" }",
                      QUrl());
    std::unique_ptr<QObject> image(component.create());
    ASSERT_NE(image, nullptr) << component.errorString().toStdString();
    // Can be read straight after create() because an Image loads from a provider synchronously
    // unless told otherwise.
    EXPECT_EQ(image->property("status").toInt(), 1);  // Image.Ready
    EXPECT_EQ(image->property("sourceSize").toSize(), QSize(40, 40));
}

}  // namespace
