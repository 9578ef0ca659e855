/*
 * Keeps one tray item, its context menu and a popover in step with the studio's view model. The
 * item comes into being only when a tray host answers, at construction or on a later D-Bus signal;
 * the menu and the popover's panel exist from the start. Icon, tooltip and menu entries derive
 * from a snapshot taken by currentState(), so a state change shows once
 * refreshStatusItemAppearance() runs or the menu is about to open. Clicks go to togglePopover(),
 * menu choices to perform(), and tearDown() undoes it all in an order that keeps the item from
 * coming back.
 */
#include "MenuBarLumoController.hpp"

#include <QAction>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QQuickItem>
#include <QScreen>
#include <QSystemTrayIcon>

#include "LumoPopoverPlacement.hpp"
#include "LumoShellTexts.hpp"
#include "LumoTrayHost.hpp"
#include "VexaKit/Design/Emblems/VexaAppEmblem.hpp"
#include "VexaKit/Design/VexaFloatingPanel.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace {

// The app's emblem as a glyph in the accent colour, with a dot in the corner for the title's
// state (the tray shows no text beside an icon).
QIcon statusIcon(const LumoStatusItemPresentation& presentation) {
    constexpr int kSize = 64;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = lumoAccentColor();
    painter.drawImage(0, 0, vexaTintedEmblem(VexaAppIdentity::vexaLumo, kSize, accent));
    if (!presentation.title.empty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent.lighter(150));
        // The dot spans 42 to 62 on both axes (64 - 22 = 42, plus 20), which leaves two pixels
        // free at the bottom right edges.
        painter.drawEllipse(QRectF(kSize - 22, kSize - 22, 20, 20));
    }
    // Painting has to end before the icon takes the pixmap, which must not be copied while a
    // painter is still active on it.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

MenuBarLumoController::MenuBarLumoController(LumoStudioViewModel& viewModel, QQmlEngine& engine,
                                             std::function<bool()> trayHostRunning,
                                             std::function<void()> onOpenStudio,
                                             std::function<void()> onToggleQuickAsk)
    : viewModel_(viewModel),
      trayHostRunning_(std::move(trayHostRunning)),
      onOpenStudio_(std::move(onOpenStudio)),
      onToggleQuickAsk_(std::move(onToggleQuickAsk)),
      popover_(std::make_unique<VexaFloatingPanel>()),
      popoverContent_(engine, QStringLiteral("MenuBarLumoPopoverView")),
      contextMenu_(std::make_unique<QMenu>()) {
    popover_->resize(kPopoverWidth, kPopoverHeight);
    popover_->setTitle(QStringLiteral("VexaLumo"));
    popover_->setDismissOnFocusLoss(true);
    // Every way the popover closes drops its view, so the next opening starts fresh.
    connect(popover_.get(), &VexaFloatingPanel::dismissed, this,
            [this] { popoverContent_.drop(); });

    contextMenu_->setObjectName(QStringLiteral("statusItemMenu"));
    // Rebuilt at opening as well as at each refresh, so the entries match the state of this moment
    // even if nothing called for a refresh since it changed.
    connect(contextMenu_.get(), &QMenu::aboutToShow, this, [this] {
        closePopover();
        rebuildContextMenu();
    });

    // An app that starts at login usually starts before the panel: the item waits for the
    // panel's watcher, and for its host, which may register a moment later.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus neither signal below can come, and the attempt at the end of the
    // constructor is the only one.
    if (bus.isConnected()) {
        trayHostWatcher_ = std::make_unique<QDBusServiceWatcher>(
            kLumoStatusNotifierWatcher, bus, QDBusServiceWatcher::WatchForRegistration);
        // Both signals lead to the same slot, which asks trayHostRunning_ again: the watcher's
        // arrival alone does not prove that a host is there.
        connect(trayHostWatcher_.get(), &QDBusServiceWatcher::serviceRegistered, this,
                &MenuBarLumoController::showStatusItemOnceHosted);
        bus.connect(kLumoStatusNotifierWatcher, kLumoStatusNotifierWatcherPath,
                    kLumoStatusNotifierWatcher, QStringLiteral("StatusNotifierHostRegistered"),
                    this, SLOT(showStatusItemOnceHosted()));
    }
    // Covers a panel that was up before the app, for which no registration signal will follow.
    showStatusItemOnceHosted();
}

void MenuBarLumoController::showStatusItemOnceHosted() {
    // May be called any number of times: an existing item is kept, so a panel that restarts and
    // registers again does not produce a second one.
    if (statusItem_ || !trayHostRunning_()) return;
    statusItem_ = std::make_unique<QSystemTrayIcon>();
    // The tray item does not take ownership of the menu; the controller owns it, and it outlives
    // the item.
    statusItem_->setContextMenu(contextMenu_.get());
    connect(statusItem_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Taken whatever the reason, so no point outlives its own click.
                const std::optional<QPoint> at = activationPoint_.take();
                // Trigger is the plain click; double clicks, middle clicks and context requests
                // leave the popover alone.
                if (reason == QSystemTrayIcon::Trigger) togglePopover(at);
            });
    // Done before show() so the item never appears without an icon. A new item's icon is null,
    // which makes the refresh draw one even when the presentation equals the stored one.
    refreshStatusItemAppearance();
    statusItem_->show();
}

MenuBarLumoController::~MenuBarLumoController() { tearDown(); }

LumoStatusItemState MenuBarLumoController::currentState() {
    LumoStudioViewModel& viewModel = viewModel_;
    return {.isStreaming = viewModel.streamBuffer()->isStreaming(),
            .isGatewayRunning = viewModel.gateway()->isGatewayRunning(),
            .gatewayBoundPort = static_cast<std::uint16_t>(viewModel.gateway()->gatewayBoundPort()),
            .configuredGatewayPort = viewModel.settingsRecord().gatewayPort,
            .selectedModel = viewModel.settingsRecord().selectedModel};
}

void MenuBarLumoController::refreshStatusItemAppearance() {
    if (!statusItem_) return;
    const LumoStatusItemState state = currentState();
    LumoStatusItemPresentation presentation = presentStatusItem(state, viewModel_.language());
    // The pixmap is painted again only when the symbol or title changed or the item has no icon
    // yet; the tooltip and menu are cheap enough to renew each time.
    if (presentation.symbol != presentation_.symbol || presentation.title != presentation_.title ||
        statusItem_->icon().isNull())
        statusItem_->setIcon(statusIcon(presentation));
    statusItem_->setToolTip(QString::fromStdString(presentation.tooltip));
    // Stored last, because the comparison above needs the old value and the move empties the new
    // one.
    presentation_ = std::move(presentation);
    rebuildContextMenu();
}

void MenuBarLumoController::rebuildContextMenu() {
    // Clearing also deletes the actions added by the previous rebuild, so their connections do not
    // pile up.
    contextMenu_->clear();
    for (const auto& entry : statusMenuEntries(currentState(), viewModel_.language())) {
        if (entry.action == LumoStatusMenuAction::separator) {
            contextMenu_->addSeparator();
            continue;
        }
        // The handler below copies the entry's action value, since the entry itself is gone by the
        // time a choice is made.
        QAction* action = contextMenu_->addAction(QString::fromStdString(entry.title));
        if (entry.action == LumoStatusMenuAction::quit)
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
        // Queued: the menu finishes closing before an action opens windows or quits.
        connect(
            action, &QAction::triggered, this, [this, which = entry.action] { perform(which); },
            Qt::QueuedConnection);
    }
}

void MenuBarLumoController::perform(LumoStatusMenuAction action) {
    switch (action) {
        case LumoStatusMenuAction::quickAsk:
            onToggleQuickAsk_();
            break;
        case LumoStatusMenuAction::newChat:
            // Created before the studio is asked to open, so the new conversation is already there
            // when it does.
            viewModel_.conversations()->createNewConversation();
            onOpenStudio_();
            break;
        case LumoStatusMenuAction::openStudio:
            onOpenStudio_();
            break;
        case LumoStatusMenuAction::toggleGateway:
            viewModel_.gateway()->toggleGateway();
            break;
        case LumoStatusMenuAction::indexFolder:
            // The picker is asked for last, after the studio has been opened and its vault tab
            // selected.
            onOpenStudio_();
            viewModel_.setSelectedTab(LumoStudioTab::ragVault);
            viewModel_.vault()->openFolderPickerForRAG();
            break;
        case LumoStatusMenuAction::refreshModels:
            viewModel_.models()->refreshLocalModels(false);
            break;
        case LumoStatusMenuAction::quit:
            QCoreApplication::quit();
            break;
        // rebuildContextMenu() connects nothing to a separator, so only a direct caller can get
        // here, and nothing happens.
        case LumoStatusMenuAction::separator:
            break;
    }
}

bool MenuBarLumoController::isPopoverShown() const { return popover_->isPanelVisible(); }

void MenuBarLumoController::closePopover() {
    // Callers such as the menu's opening and tearDown() do not know whether the popover is up,
    // hence the check.
    if (isPopoverShown()) popover_->hidePanel();
}

void MenuBarLumoController::ensurePopoverContent() {
    // A view that is still there keeps its signal connections; only after a dismissal has dropped
    // it is a new one built and connected.
    if (popoverContent_.item() != nullptr) return;
    QQuickItem* view =
        popoverContent_.build(*popover_, {{QStringLiteral("accentColor"), lumoAccentColor()}});
    // The view's own signals, declared in QML; the controller closes the popover first.
    connect(view, SIGNAL(openStudioRequested()), this, SLOT(popoverOpenStudio()));
    connect(view, SIGNAL(quickAskRequested()), this, SLOT(popoverQuickAsk()));
}

void MenuBarLumoController::popoverOpenStudio() {
    closePopover();
    onOpenStudio_();
}

void MenuBarLumoController::popoverQuickAsk() {
    closePopover();
    onToggleQuickAsk_();
}

void MenuBarLumoController::togglePopover(std::optional<QPoint> activatedAt) {
    if (isPopoverShown()) {
        closePopover();
        return;
    }
    ensurePopoverContent();
    // Taken at each opening, so the popover does not start with the memory figures of the last
    // one.
    viewModel_.models()->refreshMemorySnapshot();
    QRect anchor = statusItem_ ? statusItem_->geometry() : QRect();
    // A host that reports no geometry leaves an invalid rectangle. The click's point then serves
    // as a 1 by 1 anchor: a click at (1900, 12) gives a valid rectangle there. Without a point,
    // the pointer's current position stands in.
    if (!anchor.isValid()) anchor = QRect(activatedAt.value_or(QCursor::pos()), QSize(1, 1));
    QList<QRect> screenAreas;
    // The available area leaves out space reserved by panels and docks, so the popover is placed
    // against what is really free.
    for (const QScreen* screen : QGuiApplication::screens())
        screenAreas.append(screen->availableGeometry());
    popover_->setPosition(
        lumoPopoverPosition(anchor, QSize(kPopoverWidth, kPopoverHeight), screenAreas));
    // Passes false after setting a position itself, where QuickAskPanelController passes true and
    // sets none.
    popover_->showPanel(false);
}

void MenuBarLumoController::tearDown() {
    // The watcher and the bus signal go first: a host that registers during the teardown could
    // otherwise make the item again.
    trayHostWatcher_.reset();
    QDBusConnection::sessionBus().disconnect(
        kLumoStatusNotifierWatcher, kLumoStatusNotifierWatcherPath, kLumoStatusNotifierWatcher,
        QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(showStatusItemOnceHosted()));
    closePopover();
    // closePopover() does nothing for a hidden popover, so the view is dropped here whatever the
    // panel's state.
    popoverContent_.drop();
    if (statusItem_) {
        statusItem_->hide();
        statusItem_.reset();
    }
}
