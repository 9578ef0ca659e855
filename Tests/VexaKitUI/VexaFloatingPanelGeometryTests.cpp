#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "VexaKit/Design/VexaFloatingPanelGeometry.hpp"

namespace {

const VexaSize kQuickAsk{640, 430};

VexaScreenArea screen(double x, double y, double width, double height) {
    return {{x, y, width, height}, {x, y, width, height}};
}

TEST(VexaFloatingPanelGeometry, CentresRaisedAndKeepsClearOfTheBottom) {
    struct Case {
        const char* name;
        VexaScreenArea area;
        VexaPoint want;  // top-left in Qt coordinates
    };
    const Case cases[] = {
        // Raised 40 above the centred top 185.
        {"1440 by 800", screen(0, 0, 1440, 800), {400, 145}},
        // The bottom edge stays 24 above the area's bottom: 300 - 24 - 430.
        {"300 high clamps at 24", screen(0, 0, 1440, 300), {400, -154}},
        // The usable area, not the whole screen, is centred on.
        {"usable area below a top bar", {{0, 0, 1440, 900}, {0, 32, 1440, 800}}, {400, 32 + 145}},
        {"second screen to the right", screen(1440, 0, 1920, 1080), {1440 + 640, 285}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<VexaScreenArea> screens{c.area};
        const auto got = placeFloatingPanel({kQuickAsk, true, std::nullopt}, screens, 0,
                                            {c.area.frame.x + 5, c.area.frame.y + 5});
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.want);
        // The panel's bottom edge: never nearer than 24 to the usable bottom.
        EXPECT_LE(got->y + kQuickAsk.height, c.area.available.bottom() - 24);
    }
}

// Raised and clear of the bottom only as far as the usable area lets it stay whole on it; a
// panel larger than the area along a side is placed there as above.
TEST(VexaFloatingPanelGeometry, StaysWithinTheUsableAreaAlongEachSideWhereItFits) {
    struct Case {
        const char* name;
        VexaScreenArea area;
        VexaPoint want;
    };
    const Case cases[] = {
        // Raised to 20 - 40, and clear of the bottom at 16: both off the top.
        {"470 high", screen(0, 0, 1440, 470), {400, 0}},
        {"440 high, below a top bar", {{0, 0, 1440, 500}, {0, 60, 1440, 440}}, {400, 60}},
        {"narrower than the panel stays centred", screen(0, 0, 600, 800), {-20, 145}},
        {"offset and just fitting", screen(100, 50, 640, 430), {100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<VexaScreenArea> screens{c.area};
        EXPECT_EQ(placeFloatingPanel({kQuickAsk, true, std::nullopt}, screens, 0,
                                     {c.area.frame.x + 5, c.area.frame.y + 5}),
                  c.want);
    }
}

TEST(VexaFloatingPanelGeometry, PicksTheScreenUnderThePointerElsePrimaryElseFirst) {
    const std::vector<VexaScreenArea> screens{screen(0, 0, 1000, 800), screen(1000, 0, 1000, 800)};
    struct Case {
        const char* name;
        std::optional<std::size_t> primary;
        VexaPoint pointer;
        std::optional<std::size_t> want;
    };
    const Case cases[] = {
        {"under the pointer", 0, {1500, 10}, 1},
        {"left edge belongs to the right screen", 0, {1000, 10}, 1},
        {"outside every screen takes the primary", 1, {-50, -50}, 1},
        {"no primary takes the first", std::nullopt, {5000, 10}, 0},
        {"a stale primary takes the first", 7, {5000, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(activeScreenIndex(screens, c.primary, c.pointer), c.want);
    }
    EXPECT_EQ(activeScreenIndex({}, 0, {0, 0}), std::nullopt);
}

TEST(VexaFloatingPanelGeometry, AnchorWinsAndNoRequestOrNoScreenKeepsThePosition) {
    const std::vector<VexaScreenArea> screens{screen(0, 0, 1440, 800)};
    // The panel's bottom-left corner lands on the anchor's, whatever centring says.
    const VexaRect anchor{100, 200, 30, 20};
    EXPECT_EQ(placeFloatingPanel({kQuickAsk, true, anchor}, screens, 0, {5, 5}),
              (VexaPoint{100, 220 - 430}));
    EXPECT_EQ(placeFloatingPanel({kQuickAsk, false, std::nullopt}, screens, 0, {5, 5}),
              std::nullopt);
    EXPECT_EQ(placeFloatingPanel({kQuickAsk, true, std::nullopt}, {}, std::nullopt, {5, 5}),
              std::nullopt);
}

}  // namespace
