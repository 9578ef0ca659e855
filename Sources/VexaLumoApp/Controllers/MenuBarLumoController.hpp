// The app's tray item: its symbol, title and tooltip follow the chat stream and the loopback
// gateway; a left click opens a 320 by 452 popover hosting MenuBarLumoPopoverView at the item
// (its X11 tray geometry, or the point the StatusNotifierItem host's click names, else the
// pointer) on the screen that holds it, which closes when it loses the focus; the context menu
// is rebuilt in the interface language whenever the state it shows may change.
// The item is made once a panel hosts tray items, which may be after launch. Made by the app
// delegate when launching finishes. Main thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "LumoHostedView.hpp"
#include "LumoStatusItemPresentation.hpp"
#include "LumoTrayActivationPoint.hpp"

class LumoStudioViewModel;
class QDBusServiceWatcher;
class QMenu;
class QQmlEngine;
class QSystemTrayIcon;
class VexaFloatingPanel;

class MenuBarLumoController : public QObject {
    Q_OBJECT

public:
    static constexpr int kPopoverWidth = 320;
    static constexpr int kPopoverHeight = 452;

    // `trayHostRunning` tells whether a panel hosts tray items now (see LumoTrayHost.hpp).
    MenuBarLumoController(LumoStudioViewModel& viewModel, QQmlEngine& engine,
                          std::function<bool()> trayHostRunning, std::function<void()> onOpenStudio,
                          std::function<void()> onToggleQuickAsk);
    ~MenuBarLumoController() override;

    // Re-derives the symbol, title, tooltip and context menu from the current state.
    void refreshStatusItemAppearance();
    // Closes the popover and removes the item from the tray.
    void tearDown();

    // `activatedAt`: where the tray's host says the item was clicked.
    void togglePopover(std::optional<QPoint> activatedAt = std::nullopt);
    bool isPopoverShown() const;
    // Runs one context-menu entry, as choosing it in the menu does.
    void perform(LumoStatusMenuAction action);

    // Absent until a panel hosts tray items, and after tearDown().
    QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
    QMenu* contextMenu() const { return contextMenu_.get(); }
    VexaFloatingPanel& popover() { return *popover_; }
    const LumoStatusItemPresentation& presentation() const { return presentation_; }

private slots:
    // Makes the item when a panel hosts tray items and it has none yet.
    void showStatusItemOnceHosted();
    void popoverOpenStudio();
    void popoverQuickAsk();

private:
    LumoStatusItemState currentState();
    void rebuildContextMenu();
    void ensurePopoverContent();
    void closePopover();

    LumoStudioViewModel& viewModel_;
    const std::function<bool()> trayHostRunning_;
    const std::function<void()> onOpenStudio_;
    const std::function<void()> onToggleQuickAsk_;
    const std::unique_ptr<VexaFloatingPanel> popover_;
    LumoHostedView popoverContent_;
    std::unique_ptr<QMenu> contextMenu_;
    std::unique_ptr<QSystemTrayIcon> statusItem_;
    std::unique_ptr<QDBusServiceWatcher> trayHostWatcher_;
    LumoStatusItemPresentation presentation_;
    LumoTrayActivationPoint activationPoint_;
};
