// The one studio window: a Qt Quick window (drawn by Qt Quick's own render loop) built on first
// show around MainLumoStudioView under the glass menu bar, 1260 by 800 centred at first and at
// least 1020 by 680, its frame kept in the user defaults under
// "com.trelvin.vexalumo.studioWindow". Closing only hides it; the next show brings back the same
// window. Keeps the view model's isStudioWindowVisible and memory snapshot current as the window
// is shown, closed, minimised, restored, unmapped by the window manager or wholly covered.
#pragma once

#include <QMargins>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "LumoHostedView.hpp"
#include "LumoStudioWindowFrame.hpp"
#include "VexaKit/Design/VexaMainMenuModel.hpp"

class LumoStudioMenuBar;
class LumoWindowCoverWatch;
class LumoStudioViewModel;
class QQmlEngine;
class QQuickWindow;
class VexaUserDefaults;

class LumoStudioWindowController : public QObject {
    Q_OBJECT

public:
    // `menus` fill the window's menu bar when the window is built.
    LumoStudioWindowController(LumoStudioViewModel& viewModel, QQmlEngine& engine,
                               std::vector<VexaCustomMenu> menus, VexaUserDefaults& defaults);
    ~LumoStudioWindowController() override;

    // Builds the window when needed, restores it when minimised, raises and activates it.
    void show();
    // Writes the window's frame now (it is also written shortly after every move or resize).
    void saveFrame();
    // Keeps the window out of the taskbar where the window manager honours that; applied to
    // the window when it is built, too. A call that changes nothing does nothing.
    void setHiddenFromTaskbar(bool hidden);
    bool isHiddenFromTaskbar() const { return hiddenFromTaskbar_; }

    // Absent until the first show. Popups and dialogs of its views take it as their parent.
    QQuickWindow* window() const { return window_.get(); }
    // The window's menus; absent until the first show.
    LumoStudioMenuBar* menuBar() const { return menuBar_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow& ensureWindow();
    void reportVisible(bool visible);
    // After the system said more about what of the window shows: covered, exposed or not.
    void reportSight();
    // After a resize: grows the window back to its minimum size when it was made smaller.
    void holdMinimumSize();
    // Places the window on its screen, as it opens, with the window manager's `frame` around it.
    void placeOnScreen(const QMargins& frame);
    // Once, at the first exposure: the window's frame is known by then.
    void placeOnceFramed();

    LumoStudioViewModel& viewModel_;
    QQmlEngine& engine_;
    const std::vector<VexaCustomMenu> menus_;
    VexaUserDefaults& defaults_;
    std::unique_ptr<LumoStudioMenuBar> menuBar_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<LumoWindowCoverWatch> coverWatch_;
    bool covered_ = false;
    // Resizes below the minimum in a row that the window grew back from.
    int minimumSizeRefusals_ = 0;
    LumoHostedView content_;
    QTimer frameSaveTimer_;
    bool hiddenFromTaskbar_ = false;
    // The saved frame the window opened with, if any.
    std::optional<LumoWindowRect> openingFrame_;
    bool awaitingFrame_ = false;
};
