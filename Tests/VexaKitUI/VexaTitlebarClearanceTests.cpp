/*
 * Checks that the header bar and the sidebar column keep their content clear of the window
 * buttons. The clearances live in one shared metrics object; the tests replace its values while
 * the items are loaded and read the new positions straight away. Because that object outlives each
 * test, the fixture puts the decorated-window values back afterwards.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <memory>

#include "VexaKit/Design/VexaTitlebarMetricsObject.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

// The header row and the sidebar column read the clearances and follow a new measurement.
class VexaTitlebarClearanceTest : public vexa_test::QmlTest {
protected:
    void TearDown() override {
        VexaTitlebarMetricsObject::instance().setMetrics(linuxDecoratedWindowTitlebarMetrics());
    }
};

TEST_F(VexaTitlebarClearanceTest, HeaderKeepsClearOfTheButtonsAndTheStandardHeight) {
    const auto header = load<QQuickItem>(R"(VexaUnifiedHeaderBar {
        width: 400
        height: implicitHeight
        trailingPadding: 12
        verticalPadding: 8
        Rectangle { width: 50; height: 20 }
    })");
    ASSERT_NE(header, nullptr);
    auto* content = header->findChild<QQuickItem*>("headerContent");
    ASSERT_NE(content, nullptr);
    // The window manager draws its buttons above the window: only the plain margin is kept.
    EXPECT_EQ(content->x(), 16);
    // The left margin of 16 comes from the metrics and the right one of 12 from `trailingPadding`,
    // which leaves 372.
    EXPECT_EQ(content->width(), 400 - 16 - 12);
    EXPECT_EQ(header->height(), 52);  // 20 + 2 × 8 is less than the standard height
    EXPECT_EQ(header->z(), 1);

    VexaUnifiedTitlebarMetrics measured = VexaUnifiedTitlebarMetrics::defaults();
    measured.leadingClearance = 85;
    VexaTitlebarMetricsObject::instance().setMetrics(measured);
    // The item is not reloaded: the binding moves the content and narrows it to 303.
    EXPECT_EQ(content->x(), 85);
    EXPECT_EQ(content->width(), 400 - 85 - 12);

    const auto tall = load<QQuickItem>(R"(VexaUnifiedHeaderBar {
        height: implicitHeight
        Rectangle { width: 50; height: 60 }
    })");
    ASSERT_NE(tall, nullptr);
    // No padding is set here, so the default of 8 applies. 76 is above the standard 52, so the
    // content decides the height.
    EXPECT_EQ(tall->height(), 60 + 2 * 8);
}

TEST_F(VexaTitlebarClearanceTest, SidebarContentStartsBelowTheButtons) {
    const auto sidebar = load<QQuickItem>(R"(VexaSidebarTitlebarClearance {
        extraTop: 6
        Rectangle { width: 50; height: 20 }
    })");
    ASSERT_NE(sidebar, nullptr);
    auto* content = sidebar->findChild<QQuickItem*>("sidebarContent");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->y(), 6 + 16);

    VexaTitlebarMetricsObject::instance().setMetrics(VexaUnifiedTitlebarMetrics::defaults());
    // The top clearance grows from 16 to 37 and `extraTop` is added to either.
    EXPECT_EQ(content->y(), 6 + 37);
    EXPECT_EQ(sidebar->implicitHeight(), 6 + 37 + 20);
}

TEST_F(VexaTitlebarClearanceTest, OnlyARealChangeNotifiesTheViews) {
    auto& metrics = VexaTitlebarMetricsObject::instance();
    QSignalSpy changed(&metrics, &VexaTitlebarMetricsObject::metricsChanged);
    metrics.setMetrics(metrics.metrics());
    EXPECT_EQ(changed.count(), 0);
    VexaUnifiedTitlebarMetrics full = metrics.metrics();
    // Flipping the flag guarantees a difference whatever the current value is.
    full.isFullScreen = !full.isFullScreen;
    metrics.setMetrics(full);
    EXPECT_EQ(changed.count(), 1);
}

}  // namespace
