// A frameless panel that floats above the app's other windows: shown centred on the screen under
// the pointer (raised a little) or at an anchor, hidden by Escape and, when asked, when it loses
// the focus. A press on its background drags it once the pointer has moved a few points; a press
// that a control takes stays with the control. Usable from QML as `VexaFloatingPanel { … }` (its
// children are the content) or from C++.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QQuickWindow>
#include <QRectF>

#include "VexaKit/Design/VexaPanelDragRules.hpp"

class VexaFloatingPanel : public QQuickWindow {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dismissOnFocusLoss READ dismissOnFocusLoss WRITE setDismissOnFocusLoss NOTIFY
                   dismissOnFocusLossChanged)
    Q_PROPERTY(bool panelVisible READ isPanelVisible NOTIFY panelVisibleChanged)

public:
    explicit VexaFloatingPanel(QWindow* parent = nullptr);
    ~VexaFloatingPanel() override;

    bool dismissOnFocusLoss() const { return dismissOnFocusLoss_; }
    void setDismissOnFocusLoss(bool dismiss);
    bool isPanelVisible() const { return isVisible(); }

    // Centred on the screen under the pointer when `centered`, else where it was last.
    Q_INVOKABLE void showPanel(bool centered = true);
    // Its bottom-left corner on the anchor's, in global coordinates.
    Q_INVOKABLE void showAtAnchor(const QRectF& anchor);
    // Hides and reports `dismissed`, also when it was never shown: the owner's clean-up runs
    // on every dismissal and must bear repeats.
    Q_INVOKABLE void hidePanel();
    Q_INVOKABLE void togglePanel(bool centered = true);

signals:
    void dismissed();
    void dismissOnFocusLossChanged();
    void panelVisibleChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void present();
    void onActiveChanged();

    bool dismissOnFocusLoss_ = false;
    VexaPanelDrag drag_;
};
