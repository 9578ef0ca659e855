/*
 * Checks the launch log line, the choice of the window to bring forward, and what a reopen request
 * does. The choice works on a plain list of traits and returns an index, so it is tested without
 * windows, while the last two tests need a GUI application.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>
#include <vector>

#include "VexaKit/Design/VexaAppActivation.hpp"
#include "VexaKit/Utilities/VexaNotificationCenter.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

TEST(VexaAppActivation, LaunchLineNamesAppVersionBuildAndTheRealSystem) {
    EXPECT_EQ(vexaLaunchLogMessage("VexaLumo", {"1.4.2", "57"}, "Linux 6.1.0"),
              "VexaLumo v1.4.2 (57) launched (Linux 6.1.0)");
}

TEST(VexaAppActivation, FrontWindowIsTheFirstThatCanBeMainAndIsNoPanel) {
    struct Case {
        const char* name;
        std::vector<VexaWindowTraits> windows;
        std::optional<std::size_t> want;
    };
    // Each pair says whether the window can be main and whether it is a panel. In the studio case
    // the first entry is a panel and the second can't be main, which leaves index 2.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"only panels", {{true, true}, {true, true}}, std::nullopt},
        {"only windows that cannot be main", {{false, false}}, std::nullopt},
        {"panel first, then the studio", {{true, true}, {false, false}, {true, false}}, 2},
        {"first of two studios", {{true, false}, {true, false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vexaWindowToBringFront(c.windows), c.want);
    }
}

TEST(VexaAppActivation, ReopenPostsTheNoticeOnlyWithoutVisibleWindows) {
    VEXA_REQUIRE_GUI_APPLICATION();
    int posted = 0;
    auto& center = VexaNotificationCenter::defaultCenter();
    const auto token = center.addObserver(std::string(kVexaReopenStudioWindow),
                                          [&](const std::any&) { ++posted; });
    EXPECT_TRUE(VexaAppActivation::applicationShouldHandleReopen(true));
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(VexaAppActivation::applicationShouldHandleReopen(false));
    EXPECT_EQ(posted, 1);
    // The centre is shared by the process and the observer holds a reference to the local counter,
    // so it must be removed before the test returns.
    center.removeObserver(token);
}

TEST(VexaAppActivation, BringsTheMinimisedStudioWindowBackAndLeavesPanelsAlone) {
    VEXA_REQUIRE_GUI_APPLICATION();
    QWindow panel;
    panel.setFlags(Qt::Tool | Qt::FramelessWindowHint);
    QWindow studio;
    studio.setWindowStates(Qt::WindowMinimized);
    VexaAppActivation::bringStudioWindowToFront();
    EXPECT_TRUE(studio.isVisible());
    EXPECT_FALSE(studio.windowStates() & Qt::WindowMinimized);
    EXPECT_FALSE(panel.isVisible());
}

}  // namespace
