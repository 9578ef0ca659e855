#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <memory>

#include "VexaKit/Design/VexaFloatingPanel.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

// A 200 by 100 panel declared in QML, with one control in its top-left quarter that takes presses.
class VexaFloatingPanelTest : public vexa_test::QmlTest {
protected:
    void SetUp() override {
        QmlTest::SetUp();
        if (IsSkipped()) return;
        panel_ = load<VexaFloatingPanel>(R"(VexaFloatingPanel {
    width: 200; height: 100
    MouseArea { objectName: "control"; width: 100; height: 50; property int clicks: 0
                onClicked: clicks += 1 }
})");
        ASSERT_NE(panel_, nullptr);
        dismissed_ = std::make_unique<QSignalSpy>(panel_.get(), &VexaFloatingPanel::dismissed);
    }

    // Sends a left-button event at a window position, with its global position worked out from
    // where the panel is now.
    void mouse(QEvent::Type type, QPointF local) {
        const QPointF global = local + QPointF(panel_->position());
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QGuiApplication::sendEvent(panel_.get(), &event);
    }

    bool settlesAt(QPoint origin) {
        return QTest::qWaitFor([&] { return panel_->position() == origin; }, 2000);
    }

    std::unique_ptr<VexaFloatingPanel> panel_;
    std::unique_ptr<QSignalSpy> dismissed_;
};

TEST_F(VexaFloatingPanelTest, IsAFramelessToolWindowAboveTheOthers) {
    const Qt::WindowFlags flags = panel_->flags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(VexaFloatingPanelTest, ShowHideAndToggleReportEveryDismissal) {
    panel_->hidePanel();  // never shown: still a dismissal, for the owner's clean-up
    EXPECT_EQ(dismissed_->count(), 1);
    EXPECT_FALSE(panel_->isPanelVisible());

    panel_->togglePanel();
    EXPECT_TRUE(panel_->isPanelVisible());
    EXPECT_EQ(dismissed_->count(), 1);
    panel_->togglePanel();
    EXPECT_FALSE(panel_->isPanelVisible());
    EXPECT_EQ(dismissed_->count(), 2);

    panel_->showPanel();
    // Sent straight to the panel: QTest's key helpers trip the undefined-behaviour checker.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QGuiApplication::sendEvent(panel_.get(), &escape);
    EXPECT_FALSE(panel_->isPanelVisible());
    EXPECT_EQ(dismissed_->count(), 3);
}

TEST_F(VexaFloatingPanelTest, PlacesItselfCentredRaisedOrAtTheAnchor) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    panel_->showPanel();
    // Centred across, 40 points above the centre down.
    EXPECT_TRUE(settlesAt(
        QPoint(area.x() + area.width() / 2 - 100, area.y() + area.height() / 2 - 50 - 40)))
        << panel_->position().x() << "," << panel_->position().y();

    panel_->hidePanel();
    panel_->setPosition(30, 40);
    panel_->showPanel(false);  // neither centred nor anchored: it stays
    EXPECT_TRUE(settlesAt(QPoint(30, 40)));

    // The anchor's bottom-left corner carries the panel's.
    panel_->showAtAnchor(QRectF(50, 400, 30, 20));
    EXPECT_TRUE(settlesAt(QPoint(50, 320)));
}

TEST_F(VexaFloatingPanelTest, DragsByItsBackgroundPastFourPointsOnly) {
    panel_->showPanel(false);
    panel_->setPosition(100, 100);
    ASSERT_TRUE(settlesAt(QPoint(100, 100)));

    mouse(QEvent::MouseButtonPress, {150, 80});
    mouse(QEvent::MouseMove, {153, 80});  // 3 points: still a click
    EXPECT_EQ(panel_->position(), QPoint(100, 100));
    mouse(QEvent::MouseMove, {160, 80});
    EXPECT_TRUE(settlesAt(QPoint(110, 100)));
    mouse(QEvent::MouseMove, {150, 95});  // window moved: same screen point minus the new origin
    EXPECT_TRUE(settlesAt(QPoint(110, 115)));
    mouse(QEvent::MouseButtonRelease, {150, 95});

    // A press on the control stays with it: the panel does not move and the click lands.
    QObject* control = panel_->findChild<QObject*>("control");
    ASSERT_NE(control, nullptr);
    mouse(QEvent::MouseButtonPress, {20, 20});
    mouse(QEvent::MouseMove, {60, 40});
    mouse(QEvent::MouseMove, {40, 20});
    mouse(QEvent::MouseButtonRelease, {40, 20});
    EXPECT_EQ(panel_->position(), QPoint(110, 115));
    EXPECT_EQ(control->property("clicks").toInt(), 1);

    // A drag that ends over the control is not the control's click.
    mouse(QEvent::MouseButtonPress, {150, 80});
    mouse(QEvent::MouseMove, {30, 30});
    mouse(QEvent::MouseButtonRelease, {30, 30});
    EXPECT_EQ(control->property("clicks").toInt(), 1);
}

TEST_F(VexaFloatingPanelTest, HidesOnFocusLossOnlyWhenAsked) {
    QWindow other;
    other.resize(50, 50);
    for (const bool dismiss : {false, true}) {
        SCOPED_TRACE(dismiss);
        panel_->setDismissOnFocusLoss(dismiss);
        panel_->showPanel();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel_.get(), 2000));
        other.show();
        other.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 2000));
        EXPECT_EQ(QTest::qWaitFor([&] { return !panel_->isPanelVisible(); }, dismiss ? 2000 : 50),
                  dismiss);
        EXPECT_EQ(dismissed_->count(), dismiss ? 1 : 0);
        other.hide();
    }
}

}  // namespace
