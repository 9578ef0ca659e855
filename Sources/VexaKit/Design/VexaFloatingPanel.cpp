#include "VexaKit/Design/VexaFloatingPanel.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QScreen>
#include <vector>

#include "VexaKit/Design/VexaExposedRegionRepaint.hpp"
#include "VexaKit/Design/VexaFloatingPanelGeometry.hpp"
#include "VexaKit/Design/VexaRenderThreadSettle.hpp"

namespace {

VexaRect toRect(const QRect& rect) {
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

VexaPoint toPoint(const QPointF& point) { return {point.x(), point.y()}; }

// Whether a control under the point takes mouse presses itself (a field, a slider, a button, a
// scroll view); such a press is the control's and never drags the panel.
bool takesPress(const QQuickItem* item, QPointF scenePoint) {
    if (!item->isVisible() || !item->isEnabled()) return false;
    const QList<QQuickItem*> children = item->childItems();
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        if (takesPress(*child, scenePoint)) return true;
    return (item->acceptedMouseButtons() & Qt::LeftButton) != 0 &&
           item->contains(item->mapFromScene(scenePoint));
}

}  // namespace

VexaFloatingPanel::VexaFloatingPanel(QWindow* parent) : QQuickWindow(parent) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The content draws its own translucent card; the corners around it stay see-through.
    setColor(Qt::transparent);
    connect(this, &QWindow::activeChanged, this, &VexaFloatingPanel::onActiveChanged);
    connect(this, &QWindow::visibleChanged, this, &VexaFloatingPanel::panelVisibleChanged);
    vexaWatchRenderThread(*this);
    vexaRepaintExposedRegions(*this);
}

// The base classes hide the window as they tear it down; by then this part is gone and must
// not hear about it.
VexaFloatingPanel::~VexaFloatingPanel() {
    disconnect(this, nullptr, this, nullptr);
    vexaSettleRenderThread(*this);
}

void VexaFloatingPanel::setDismissOnFocusLoss(bool dismiss) {
    if (dismiss == dismissOnFocusLoss_) return;
    dismissOnFocusLoss_ = dismiss;
    emit dismissOnFocusLossChanged();
}

void VexaFloatingPanel::showPanel(bool centered) {
    std::vector<VexaScreenArea> screens;
    std::optional<std::size_t> primary;
    const QList<QScreen*> all = QGuiApplication::screens();
    for (QScreen* screen : all) {
        if (screen == QGuiApplication::primaryScreen()) primary = screens.size();
        screens.push_back({toRect(screen->geometry()), toRect(screen->availableGeometry())});
    }
    const VexaFloatingPanelRequest request{
        {double(width()), double(height())}, centered, std::nullopt};
    if (const auto origin = placeFloatingPanel(request, screens, primary, toPoint(QCursor::pos())))
        setPosition(qRound(origin->x), qRound(origin->y));
    present();
}

void VexaFloatingPanel::showAtAnchor(const QRectF& anchor) {
    const VexaFloatingPanelRequest request{
        {double(width()), double(height())},
        false,
        VexaRect{anchor.x(), anchor.y(), anchor.width(), anchor.height()}};
    if (const auto origin = placeFloatingPanel(request, {}, std::nullopt, {}))
        setPosition(qRound(origin->x), qRound(origin->y));
    present();
}

void VexaFloatingPanel::present() {
    show();
    raise();
    requestActivate();
}

void VexaFloatingPanel::hidePanel() {
    drag_.cancel();
    hide();
    emit dismissed();
}

void VexaFloatingPanel::togglePanel(bool centered) {
    if (isVisible())
        hidePanel();
    else
        showPanel(centered);
}

void VexaFloatingPanel::onActiveChanged() {
    if (!isActive() && dismissOnFocusLoss_ && isVisible()) hidePanel();
}

void VexaFloatingPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        hidePanel();
        return;
    }
    QQuickWindow::keyPressEvent(event);
}

void VexaFloatingPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        drag_.press(toPoint(event->globalPosition()), toPoint(QPointF(position())),
                    takesPress(contentItem(), event->scenePosition()));
    QQuickWindow::mousePressEvent(event);
    event->accept();
}

void VexaFloatingPanel::mouseMoveEvent(QMouseEvent* event) {
    if (drag_.phase() == VexaPanelDrag::Phase::idle) {
        QQuickWindow::mouseMoveEvent(event);
        return;
    }
    if (const auto move = drag_.move(toPoint(event->globalPosition())))
        setPosition(qRound(move->origin.x), qRound(move->origin.y));
    event->accept();
}

void VexaFloatingPanel::mouseReleaseEvent(QMouseEvent* event) {
    const bool fromBackground = drag_.phase() != VexaPanelDrag::Phase::idle;
    drag_.release();
    // Nothing took the press, so nothing may take the release as a click, least of all the
    // control that ends up under the pointer after a drag.
    if (fromBackground) {
        event->accept();
        return;
    }
    QQuickWindow::mouseReleaseEvent(event);
}
