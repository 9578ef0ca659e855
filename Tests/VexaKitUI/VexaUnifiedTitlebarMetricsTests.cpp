/*
 * Pins the numbers for laying content around a window's title bar controls, from measured edges
 * through button frames to the fixed sets used when there is nothing to measure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VexaKit/Design/VexaUnifiedTitlebarMetrics.hpp"

namespace {

using Metrics = VexaUnifiedTitlebarMetrics;

TEST(VexaUnifiedTitlebarMetrics, CalculateAppliesFallbacksAndCeilings) {
    struct Case {
        const char* name;
        double maxX, centerY, bottomY;
        bool fullScreen;
        Metrics want;
    };
    // In a window, the first result is the rightmost edge plus the gap, rounded up: 70.2 + 14 =
    // 84.2 gives 85. The fourth is the bottom plus 14, also rounded up: 28.25 + 14 = 42.25 gives
    // 43. Centre and bottom pass through unrounded.
    const Case cases[] = {
        {"full screen", 70, 14, 28, true, {16, 26, 0, 16, true}},
        {"nothing measured", 0, 0, 0, false, {93, 26, 23, 37, false}},
        {"rightmost edge 70.2 with gap 14", 70.2, 14, 28, false, {85, 14, 28, 42, false}},
        {"negative values fall back", -3, -1, -1, false, {93, 26, 23, 37, false}},
        {"fractional bottom rounds the sidebar up",
         68,
         14.5,
         28.25,
         false,
         {82, 14.5, 28.25, 43, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Metrics::calculate(c.maxX, c.centerY, c.bottomY, c.fullScreen, 16, 14, 14),
                  c.want);
    }
}

TEST(VexaUnifiedTitlebarMetrics, MeasuresFromVisibleButtonFramesInBottomLeftCoordinates) {
    // A 600-high window; buttons 14 high with their bottom edge at y = 572 (28 from the top).
    const std::vector<VexaRect> buttons{{20, 572, 14, 14}, {40, 572, 14, 14}, {60, 572, 14, 14}};
    // The last button ends at 60 + 14 = 74, and the gap makes 88. The y axis is flipped: the
    // centre is 600 - (572 + 7) = 21 and the bottom 600 - 572 = 28.
    EXPECT_EQ(measureTitlebarMetrics(buttons, 600, false, 16, 14),
              (Metrics{88, 21, 28, 42, false}));
    EXPECT_EQ(measureTitlebarMetrics({}, 600, false, 16, 14), (Metrics{93, 26, 23, 37, false}));
    // An empty frame counts as not measured.
    const std::vector<VexaRect> empty{{60, 572, 0, 14}};
    EXPECT_EQ(measureTitlebarMetrics(empty, 600, false, 16, 14), (Metrics{93, 26, 23, 37, false}));
    EXPECT_EQ(measureTitlebarMetrics(buttons, 600, true, 16, 14), (Metrics{16, 26, 0, 16, true}));
}

TEST(VexaUnifiedTitlebarMetrics, DefaultsAndTheDecoratedLinuxWindow) {
    EXPECT_EQ(Metrics::defaults(), (Metrics{93, 26, 33, 37, false}));
    EXPECT_EQ(Metrics::standardHeight, 52);
    // The window manager's title bar sits above the content: only the plain margin is kept.
    EXPECT_EQ(linuxDecoratedWindowTitlebarMetrics(), (Metrics{16, 26, 0, 16, false}));
}

}  // namespace
