// Where the studio's toast stands: above the band where one types, else near the bottom, and
// never over the header.
#include <gtest/gtest.h>

#include "VexaLumoApp/ViewModels/LumoToastRules.hpp"

TEST(LumoToastRules, TheToastStandsAboveTheInputBandAndBelowTheHeader) {
    struct Case {
        const char* tag;
        double area, toast, band, header, y;
    };
    const Case cases[] = {
        {"no band: 22 above the bottom", 800, 40, 0, 60, 738},
        {"the composer: 12 above it", 800, 40, 130, 60, 618},
        {"a taller band moves it up", 800, 40, 300, 60, 448},
        {"too short a window: below the header", 300, 40, 250, 60, 60},
        {"a negative band counts as none", 800, 40, -5, 60, 738},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(lumo_toast::toastY(c.area, c.toast, c.band, c.header), c.y) << c.tag;
    }
}
