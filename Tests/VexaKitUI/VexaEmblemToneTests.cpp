/*
 * Pins down the two calculations that rendering rests on, without drawing anything: which paint a
 * tone gives for each role, and how a requested size becomes pixels and a cache key. Both tests
 * walk a table and trace each row by name, so one wrong row does not hide the rest. Tone rows pass
 * through `expectPaint`, which compares either a colour or an erasing alpha, while size rows
 * compare the whole request at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VexaKit/Design/Emblems/VexaEmblemImageRequest.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemTone.hpp"

namespace {

// Each ink uses one pure channel, so a wrong paint shows at once whether the primary or the accent
// was taken.
constexpr VexaColor kRed{1, 0, 0, 1};
constexpr VexaColor kBlue{0, 0, 1, 1};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A colour paint, or a cut-out whose erasing alpha is the colour's opacity.
struct PaintWant {
    VexaFlatPaint::Kind kind;
    VexaColor color;
};

void expectPaint(const VexaFlatPaint& paint, const PaintWant& want) {
    // The kind decides which fields are meaningful, so a mismatch stops here. ASSERT leaves only
    // this helper, and the caller's table carries on.
    ASSERT_EQ(paint.kind, want.kind);
    if (paint.kind == VexaFlatPaint::Kind::cutout) {
        EXPECT_NEAR(paint.cutoutAlpha, want.color.opacity, 1e-9);
        return;
    }
    EXPECT_NEAR(paint.color.red, want.color.red, 1e-9);
    EXPECT_NEAR(paint.color.green, want.color.green, 1e-9);
    EXPECT_NEAR(paint.color.blue, want.color.blue, 1e-9);
    EXPECT_NEAR(paint.color.opacity, want.color.opacity, 1e-9);
}

PaintWant fill(VexaColor color) { return {VexaFlatPaint::Kind::color, color}; }
// The alpha travels in the opacity field, where expectPaint looks for it; the black is never
// compared.
PaintWant erase(double alpha) { return {VexaFlatPaint::Kind::cutout, {0, 0, 0, alpha}}; }

TEST(VexaEmblemTone, DerivesThePaintsOfWhiteGlassAndOfAFlatTone) {
    const VexaEmblemTone& glass = VexaEmblemTone::whiteGlass();
    const VexaEmblemTone flat = VexaEmblemTone::flatLight(kRed, kBlue);
    struct Case {
        const char* name;
        // A lambda without captures converts to this pointer. Taking the tone as an argument lets
        // one row run the same call on both tones.
        VexaFlatPaint (*paint)(const VexaEmblemTone&);
        PaintWant glass;
        PaintWant flat;
    };
    // The cut-out rows follow from a factor of 1.15 held between 0.55 and 1: 0.3 gives 0.345 and
    // is raised to 0.55, 0.5 gives 0.575, 0.6 gives 0.69, and 0.9 gives 1.035 and is lowered to 1.
    // A flat tone keeps the alpha as passed. An alpha that is not a number counts as 0, which
    // leaves glass at its 0.55 minimum and the flat overlay fully clear.
    const Case cases[] = {
        {"primary", [](const VexaEmblemTone& t) { return t.primary(); },
         fill(VexaColor::white(0.98)), fill(kRed)},
        {"accent", [](const VexaEmblemTone& t) { return t.accent(); }, fill(VexaColor::white(0.72)),
         fill(kBlue)},
        {"mid", [](const VexaEmblemTone& t) { return t.mid(); }, fill(VexaColor::white(0.46)),
         fill({1, 0, 0, 0.46})},
        {"soft", [](const VexaEmblemTone& t) { return t.soft(); }, fill(VexaColor::white(0.16)),
         fill({1, 0, 0, 0.11})},
        {"stroke", [](const VexaEmblemTone& t) { return t.stroke(); }, fill(VexaColor::white(0.42)),
         fill({1, 0, 0, 0.28})},
        {"on primary accent", [](const VexaEmblemTone& t) { return t.onPrimaryAccent(); },
         erase(0.86), fill(kBlue)},
        {"highlight", [](const VexaEmblemTone& t) { return t.highlight(); },
         fill(VexaColor::white(0.98)), fill(kBlue)},
        {"primary alpha", [](const VexaEmblemTone& t) { return t.primaryAlpha(0.65); },
         fill(VexaColor::white(0.65)), fill({1, 0, 0, 0.65})},
        {"accent alpha", [](const VexaEmblemTone& t) { return t.accentAlpha(0.95); },
         fill(VexaColor::white(0.95)), fill({0, 0, 1, 0.95})},
        // White glass erases at least 0.55 and at most 1; a flat tone overlays near-white.
        {"cutout 0.3", [](const VexaEmblemTone& t) { return t.cutout(0.3); }, erase(0.55),
         fill(VexaColor::hex(0xEEF1F7, 0.3))},
        {"cutout 0.5", [](const VexaEmblemTone& t) { return t.cutout(0.5); }, erase(0.575),
         fill(VexaColor::hex(0xEEF1F7, 0.5))},
        {"cutout 0.6", [](const VexaEmblemTone& t) { return t.cutout(0.6); }, erase(0.69),
         fill(VexaColor::hex(0xEEF1F7, 0.6))},
        {"cutout 0.9", [](const VexaEmblemTone& t) { return t.cutout(0.9); }, erase(1),
         fill(VexaColor::hex(0xEEF1F7, 0.9))},
        {"cutout 1", [](const VexaEmblemTone& t) { return t.cutout(1); }, erase(1),
         fill(VexaColor::hex(0xEEF1F7, 1))},
        // Alphas outside 0 to 1, or not numbers, stay within it.
        {"alpha above one", [](const VexaEmblemTone& t) { return t.primaryAlpha(3); },
         fill(VexaColor::white(1)), fill(kRed)},
        {"alpha not a number", [](const VexaEmblemTone& t) { return t.cutout(kNaN); }, erase(0.55),
         fill(VexaColor::hex(0xEEF1F7, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Names the tone in a failure, since both halves of a row go through the same helper.
            SCOPED_TRACE("white glass");
            expectPaint(c.paint(glass), c.glass);
        }
        {
            SCOPED_TRACE("flat");
            expectPaint(c.paint(flat), c.flat);
        }
    }
    EXPECT_TRUE(glass.isWhiteGlass);
    EXPECT_FALSE(flat.isWhiteGlass);
}

TEST(VexaEmblemImageRequest, SizesAndKeysRequestsAsTheRendererCachesThem) {
    struct Case {
        const char* name;
        double pointSize;
        double scale;
        bool asTemplate;
        // In order: the point size kept, the bitmap's side in pixels, and the cache key.
        VexaEmblemImageRequest want;
    };
    // Points are raised to at least 10 and the scale is held between 1 and 3; their product is
    // rounded, then held between 16 and 1024 pixels. So 20.25 at 2 is 40.5 and becomes 41. The
    // lower pixel limit leaves the points alone (10 points, 16 pixels), but the upper one
    // recomputes them: 1024 at scale 2 is 512 points. The key holds pixels and style but not
    // points, which is why 32 at 2 and 64 at 1 share one.
    const Case cases[] = {
        {"8 points at scale 2", 8, 2, false, {10, 20, "vexalumo_20_glass"}},
        {"4 points at scale 1 is the minimum", 4, 1, false, {10, 16, "vexalumo_16_glass"}},
        {"scale below 1 counts as 1", 20, 0.5, false, {20, 20, "vexalumo_20_glass"}},
        {"scale 5 counts as 3", 20, 5, false, {20, 60, "vexalumo_60_glass"}},
        {"halves round away from zero", 20.25, 2, false, {20.25, 41, "vexalumo_41_glass"}},
        {"32 at 2", 32, 2, false, {32, 64, "vexalumo_64_glass"}},
        {"64 at 1 shares the key", 64, 1, false, {64, 64, "vexalumo_64_glass"}},
        {"template", 32, 2, true, {32, 64, "vexalumo_64_tpl"}},
        {"emblem view of 18", 18, 2, false, {18, 36, "vexalumo_36_glass"}},
        {"emblem view of 5", 5, 2, false, {10, 20, "vexalumo_20_glass"}},
        {"negative", -40, 2, false, {10, 20, "vexalumo_20_glass"}},
        {"point size not a number", kNaN, 2, false, {10, 20, "vexalumo_20_glass"}},
        {"scale not a number", 30, kNaN, false, {30, 30, "vexalumo_30_glass"}},
        // Beyond the largest bitmap the pixels are clamped and the point size follows.
        {"huge", 1e12, 2, false, {512, 1024, "vexalumo_1024_glass"}},
        {"infinite", kInfinity, 1, true, {1024, 1024, "vexalumo_1024_tpl"}},
        {"just at the largest", 512, 2, false, {512, 1024, "vexalumo_1024_glass"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            vexaEmblemImageRequest(VexaAppIdentity::vexaLumo, c.pointSize, c.scale, c.asTemplate),
            c.want);
    }
    // A second identity shows that the key takes the lower-case raw value, not the enumerator's
    // spelling; 24 at 2 gives the 48.
    EXPECT_EQ(vexaEmblemImageRequest(VexaAppIdentity::rodeDOZ, 24, 2, true).cacheKey,
              "rodedoz_48_tpl");
}

}  // namespace
