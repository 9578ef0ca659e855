#include "LumoStudioWindowController.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include "LumoShellTexts.hpp"
#include "LumoStudioMenuBar.hpp"
#include "LumoStudioWindowFrame.hpp"
#include "LumoTaskbarHint.hpp"
#include "LumoWindowCoverWatch.hpp"
#include "VexaKit/Design/VexaExposedRegionRepaint.hpp"
#include "VexaKit/Design/VexaProductPalette.hpp"
#include "VexaKit/Design/VexaRenderThreadSettle.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace {

constexpr auto kFrameSaveDelay = std::chrono::milliseconds(400);
// A window manager that keeps the window smaller than its minimum after this many regrowths in
// a row (a tiling layout) has the last word.
constexpr int kMinimumSizeRegrowths = 3;

LumoWindowRect toRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Qt's text items claim every key for themselves before the window's shortcuts see it, read-only
// ones too: with the focus in an answer, the menu's keys would do nothing. Such a text acts only
// on copy and select all; every other key may go to a shortcut.
bool readOnlyTextLeavesToShortcuts(const QQuickItem* focus, const QKeyEvent& key) {
    if (focus == nullptr) return false;
    const bool isText = focus->inherits("QQuickTextEdit") || focus->inherits("QQuickTextInput");
    if (!isText || !focus->property("readOnly").toBool()) return false;
    return !key.matches(QKeySequence::Copy) && !key.matches(QKeySequence::SelectAll);
}

}  // namespace

LumoStudioWindowController::LumoStudioWindowController(LumoStudioViewModel& viewModel,
                                                       QQmlEngine& engine,
                                                       std::vector<VexaCustomMenu> menus,
                                                       VexaUserDefaults& defaults)
    : viewModel_(viewModel),
      engine_(engine),
      menus_(std::move(menus)),
      defaults_(defaults),
      content_(engine, QStringLiteral("LumoStudioWindowView")) {
    frameSaveTimer_.setSingleShot(true);
    frameSaveTimer_.setInterval(kFrameSaveDelay);
    connect(&frameSaveTimer_, &QTimer::timeout, this, &LumoStudioWindowController::saveFrame);
}

LumoStudioWindowController::~LumoStudioWindowController() {
    coverWatch_.reset();
    if (window_) {
        window_->removeEventFilter(this);
        vexaSettleRenderThread(*window_);
    }
    // The views go before the window that holds them and the menus they show.
    content_.drop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickWindow& LumoStudioWindowController::ensureWindow() {
    if (window_) return *window_;
    auto window = std::make_unique<QQuickWindow>();
    vexaWatchRenderThread(*window);
    vexaRepaintExposedRegions(*window);
    window->setObjectName(QStringLiteral("studioWindow"));
    window->setTitle(QStringLiteral("VexaLumo — by Trelvin"));
    window->setMinimumSize({lumo_studio_frame::kMinimumWidth, lumo_studio_frame::kMinimumHeight});
    // The ground's darkest stop: no light flash before the first frame or while resizing.
    window->setColor(
        QColor::fromRgba(groundStops(VexaProductPalette::deepViolet).topLeft.argb32()));

    menuBar_ = std::make_unique<LumoStudioMenuBar>(menus_);
    // As a QML Window or a QQuickView would: the engine's asynchronous work (the first
    // workspace, say) is done in the time between this window's frames.
    if (engine_.incubationController() == nullptr)
        engine_.setIncubationController(window->incubationController());
    content_.build(*window, {{QStringLiteral("accentColor"), lumoAccentColor()},
                             {QStringLiteral("menus"), QVariant::fromValue(menuBar_.get())}});

    const auto saved = defaults_.value(lumo_studio_frame::kAutosaveName);
    openingFrame_ = saved ? lumo_studio_frame::decode(*saved) : std::nullopt;
    window_ = std::move(window);
    // The window manager's frame is not known before it has framed the window: placed without
    // it now, and once more when it is known.
    placeOnScreen(QMargins());
    awaitingFrame_ = true;

    window_->installEventFilter(this);
    if (hiddenFromTaskbar_) {
        window_->create();  // the native window, so the hint goes on before it is mapped
        lumoSetSkipTaskbar(*window_, true);
    }
    return *window_;
}

void LumoStudioWindowController::placeOnScreen(const QMargins& frame) {
    std::vector<LumoWindowRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(toRect(screen->availableGeometry()));
    const QScreen* primary = QGuiApplication::primaryScreen();
    const LumoWindowRect primaryArea =
        primary ? toRect(primary->availableGeometry()) : LumoWindowRect{0, 0, 1280, 800};
    const LumoWindowRect placed = lumo_studio_frame::placedFrame(
        {openingFrame_,
         screens,
         primaryArea,
         lumo_studio_frame::kMinimumSize,
         lumo_studio_frame::kFirstLaunchSize,
         {frame.left(), frame.top(), frame.right(), frame.bottom()}});
    const QRect geometry(placed.x, placed.y, placed.width, placed.height);
    if (geometry != window_->geometry()) window_->setGeometry(geometry);
}

void LumoStudioWindowController::placeOnceFramed() {
    if (!awaitingFrame_ || !window_->isExposed()) return;
    // Shown without a window manager, or framed by one by the time the window is exposed.
    awaitingFrame_ = false;
    const QMargins frame = window_->frameMargins();
    if (frame.isNull()) return;
    // Placed again from what it opened with: only a frame that would run off the screen moves
    // or shrinks the window.
    placeOnScreen(frame);
}

void LumoStudioWindowController::show() {
    QQuickWindow& window = ensureWindow();
    if (window.windowStates().testFlag(Qt::WindowMinimized))
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.requestActivate();
    if (!coverWatch_)
        coverWatch_ = LumoWindowCoverWatch::start(window, [this](bool covered) {
            covered_ = covered;
            reportSight();
        });
    reportVisible(true);
}

void LumoStudioWindowController::setHiddenFromTaskbar(bool hidden) {
    if (hidden == hiddenFromTaskbar_) return;
    hiddenFromTaskbar_ = hidden;
    if (window_ && window_->handle() != nullptr) lumoSetSkipTaskbar(*window_, hidden);
}

void LumoStudioWindowController::saveFrame() {
    frameSaveTimer_.stop();
    if (!window_ || (window_->windowStates() &
                     (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0)
        return;
    try {
        defaults_.set(lumo_studio_frame::kAutosaveName,
                      lumo_studio_frame::encode(toRect(window_->geometry())));
    } catch (const std::exception& error) {
        viewModel_.logger().warn(
            std::string("Could not save the studio window frame: ") + error.what(), "lifecycle");
    }
}

void LumoStudioWindowController::reportVisible(bool visible) {
    viewModel_.setStudioWindowVisible(visible);
    if (visible) viewModel_.models()->refreshMemorySnapshot();
}

void LumoStudioWindowController::reportSight() {
    const bool onScreen = window_->isVisible() && window_->isExposed() && !covered_ &&
                          !window_->windowStates().testFlag(Qt::WindowMinimized);
    // Closing, minimising and restoring have reported already; this tells only what they did not.
    if (onScreen == viewModel_.isStudioWindowVisible()) return;
    viewModel_.logger().debug(
        onScreen ? "Studio window on screen again" : "Studio window out of sight", "lifecycle");
    reportVisible(onScreen);
}

void LumoStudioWindowController::holdMinimumSize() {
    // A window manager keeps the window at its minimum from the size hints; without one, or
    // under one that ignores them, a resize request is carried out as asked and the header's
    // controls would lie outside the window.
    const QSize size = window_->size();
    const QSize held = size.expandedTo(window_->minimumSize());
    if (held == size) {
        minimumSizeRefusals_ = 0;
        return;
    }
    if ((window_->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0 ||
        ++minimumSizeRefusals_ > kMinimumSizeRegrowths)
        return;
    // After the resize has been handled: the window's new size is in place by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (window_) window_->resize(window_->size().expandedTo(window_->minimumSize()));
        },
        Qt::QueuedConnection);
}

bool LumoStudioWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_.get()) return false;
    switch (event->type()) {
        case QEvent::Expose:
            // Qt has updated the window's exposure by now; an expose of nothing is a window the
            // window manager unmapped (another desktop) or the system no longer shows.
            reportSight();
            placeOnceFramed();
            break;
        case QEvent::Move:
            frameSaveTimer_.start();
            break;
        case QEvent::Resize:
            frameSaveTimer_.start();
            holdMinimumSize();
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // The menu titles show their mnemonics while Alt is held, as desktop menu bars do.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt)
                menuBar_->setShowsMnemonics(event->type() == QEvent::KeyPress);
            break;
        case QEvent::FocusOut:
            // Alt let go in another window.
            menuBar_->setShowsMnemonics(false);
            break;
        case QEvent::ShortcutOverride:
            if (readOnlyTextLeavesToShortcuts(window_->activeFocusItem(),
                                              *static_cast<QKeyEvent*>(event))) {
                // Not overridden: the shortcut runs, or the key reaches the text as before.
                event->ignore();
                return true;
            }
            break;
        case QEvent::Close:
            saveFrame();
            reportVisible(false);
            // Hidden rather than destroyed: the next show brings back the same native window
            // and scene, with its taskbar hint.
            event->ignore();
            window_->hide();
            return true;
        case QEvent::WindowStateChange: {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
            const bool minimized = window_->windowStates().testFlag(Qt::WindowMinimized);
            if (minimized && !wasMinimized)
                reportVisible(false);
            else if (!minimized && wasMinimized)
                reportVisible(true);
            break;
        }
        default:
            break;
    }
    return false;
}
