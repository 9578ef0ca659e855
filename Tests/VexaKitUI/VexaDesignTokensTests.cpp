/*
 * Pins the design system's colours to literal tables, so a changed value, name or order fails
 * here. The glass tokens and the product palettes are each walked next to a table of expected
 * values, index by index, after their sizes have been compared. The other tests cover the
 * conversions these tables rest on: from a hex number to a colour and back, and between a palette
 * and its name as text or JSON.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaProductPalette.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

namespace {

TEST(VexaGlassTokens, EveryTokenHasItsColourAndOpacity) {
    struct Case {
        std::string_view name;
        std::uint32_t argb;
        double opacity;
    };
    // Opacities are compared exactly: 0.06 is not a multiple of 1/255 and must not be rounded.
    constexpr Case kCases[] = {
        {"surface1", 0x0FFFFFFF, 0.06},      {"surface2", 0x1AFFFFFF, 0.10},
        {"surface3", 0x29FFFFFF, 0.16},      {"borderSubtle", 0x24FFFFFF, 0.14},
        {"borderStrong", 0x47FFFFFF, 0.28},  {"textPrimary", 0xF5FFFFFF, 0.96},
        {"textSecondary", 0xB8FFFFFF, 0.72}, {"textMuted", 0x80FFFFFF, 0.50},
        {"success", 0xFF3EE6A8, 1.0},        {"warning", 0xFFFFB84D, 1.0},
        {"danger", 0xFFFF647C, 1.0},         {"accentViolet", 0xFFA98BFF, 1.0},
    };
    // The loop indexes both lists with one counter, so a difference in length has to stop the test
    // before it starts.
    ASSERT_EQ(VexaGlassTokens::all.size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(VexaGlassTokens::all[i].name, c.name);
        // The packed form rounds opacity to a byte: 0.06 * 255 is 15.3 and gives 0x0F, and 0.10 *
        // 255 is 25.5 and gives 0x1A.
        EXPECT_EQ(VexaGlassTokens::all[i].color.argb32(), c.argb);
        EXPECT_EQ(VexaGlassTokens::all[i].color.opacity, c.opacity);
    }
}

TEST(VexaColor, HexIgnoresTheTopByteAndKeepsTheOpacity) {
    EXPECT_EQ(VexaColor::hex(0xFFA98BFF), VexaGlassTokens::accentViolet);
    // Opacity is a separate argument that defaults to 1, so a top byte of 00 still gives an opaque
    // colour.
    EXPECT_EQ(VexaColor::hex(0x00A98BFF), VexaGlassTokens::accentViolet);
    EXPECT_EQ(VexaColor::hex(0x12A98BFF, 1), accentColor(VexaProductPalette::deepViolet));
    EXPECT_EQ(VexaColor::hex(0, 0.5), (VexaColor{0, 0, 0, 0.5}));
    EXPECT_EQ(VexaGlassTokens::accentViolet.argb32(), 0xFFA98BFFu);
}

TEST(VexaProductPalette, PalettesInTableOrderWithAccentAndGroundStops) {
    struct Case {
        VexaProductPalette palette;
        std::string_view raw;
        std::uint32_t accent, topLeft, middle, bottomRight;
    };
    // The rows follow the order of allCases, so moving a palette in the enumeration means moving
    // its row too.
    constexpr Case kCases[] = {
        {VexaProductPalette::deepViolet, "deepViolet", 0xA98BFF, 0x462A7D, 0x311F59, 0x1D133B},
        {VexaProductPalette::deepCrimson, "deepCrimson", 0xFF6B9D, 0x7A2248, 0x4A1634, 0x240D1D},
        {VexaProductPalette::deepAmber, "deepAmber", 0xFFA95C, 0x783C1E, 0x4A2515, 0x24130C},
        {VexaProductPalette::deepEmerald, "deepEmerald", 0x47E6C1, 0x156256, 0x103F3D, 0x0B2124},
        {VexaProductPalette::deepCobalt, "deepCobalt", 0x5CC4FF, 0x1D4E89, 0x16335E, 0x0D1C38},
        {VexaProductPalette::deepIndigo, "deepIndigo", 0x7CA4FF, 0x24347A, 0x182356, 0x0D1433},
        {VexaProductPalette::deepAbyss, "deepAbyss", 0x66D9EF, 0x1F4A5C, 0x153445, 0x0C1F2B},
        {VexaProductPalette::deepCoral, "deepCoral", 0xF472D0, 0x6E1F63, 0x471645, 0x240B26},
        {VexaProductPalette::deepCyan, "deepCyan", 0x38E8FF, 0x0D5668, 0x0B3A4A, 0x07202B},
    };
    const auto cases = allCases<VexaProductPalette>();
    ASSERT_EQ(cases.size(), std::size(kCases));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(std::string(c.raw));
        EXPECT_EQ(cases[i], c.palette);
        EXPECT_EQ(toRaw(c.palette), c.raw);
        EXPECT_EQ(accentColor(c.palette), VexaColor::hex(c.accent));
        const VexaGroundStops stops = groundStops(c.palette);
        EXPECT_EQ(stops.topLeft, VexaColor::hex(c.topLeft));
        EXPECT_EQ(stops.middle, VexaColor::hex(c.middle));
        EXPECT_EQ(stops.bottomRight, VexaColor::hex(c.bottomRight));
        // The rounded form agrees with the exact stops to three decimals.
        const VexaColor exact[] = {stops.topLeft, stops.middle, stops.bottomRight};
        for (std::size_t s = 0; s < 3; ++s) {
            // The tolerance is half of the third decimal, the most that rounding can add: 70 / 255
            // is 0.27451, and its rounded form 0.275 is 0.00049 away.
            EXPECT_NEAR(rgbStops(c.palette)[s].r, exact[s].red, 0.0005);
            EXPECT_NEAR(rgbStops(c.palette)[s].g, exact[s].green, 0.0005);
            EXPECT_NEAR(rgbStops(c.palette)[s].b, exact[s].blue, 0.0005);
        }
    }
    EXPECT_EQ(rgbStops(VexaProductPalette::deepViolet)[0], (VexaRGBTriple{0.275, 0.165, 0.49}));
    // The bytes of 0x462A7D are 70, 42 and 125; the exact stops are these divided by 255, without
    // rounding.
    EXPECT_EQ(groundStops(VexaProductPalette::deepViolet).topLeft,
              (VexaColor{70 / 255.0, 42 / 255.0, 125 / 255.0, 1}));
}

TEST(VexaProductPalette, RawValueAndJSONAcceptOnlyTheExactName) {
    EXPECT_EQ(fromRaw<VexaProductPalette>("deepCyan"), VexaProductPalette::deepCyan);
    // Matching takes account of case and does not trim, so a leading space or an empty text gives
    // no palette.
    for (const char* text : {"DeepCyan", "deepcyan", "", " deepCyan"}) {
        EXPECT_EQ(fromRaw<VexaProductPalette>(text), std::nullopt) << text;
    }
    EXPECT_EQ(Json("deepAmber").get<VexaProductPalette>(), VexaProductPalette::deepAmber);
    // In JSON an unknown name throws instead of giving an empty result, so a wrong value cannot
    // pass as some default palette.
    EXPECT_THROW(Json("amber").get<VexaProductPalette>(), VexaDecodingError);
    EXPECT_EQ(Json(VexaProductPalette::deepCoral), Json("deepCoral"));
}

}  // namespace
