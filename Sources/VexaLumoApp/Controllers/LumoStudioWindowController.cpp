#include "LumoStudioWindowController.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include "LumoShellTexts.hpp"
#include "LumoStudioWindowFrame.hpp"
#include "LumoTaskbarHint.hpp"
#include "VexaKit/UI/VexaMainMenuBuilder.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace {

constexpr auto kFrameSaveDelay = std::chrono::milliseconds(400);

LumoWindowRect toRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

}  // namespace

LumoStudioWindowController::LumoStudioWindowController(LumoStudioViewModel& viewModel,
                                                       QQmlEngine& engine,
                                                       std::vector<VexaCustomMenu> menus,
                                                       VexaUserDefaults& defaults)
    : viewModel_(viewModel), engine_(engine), menus_(std::move(menus)), defaults_(defaults) {
    frameSaveTimer_.setSingleShot(true);
    frameSaveTimer_.setInterval(kFrameSaveDelay);
    connect(&frameSaveTimer_, &QTimer::timeout, this, &LumoStudioWindowController::saveFrame);
}

LumoStudioWindowController::~LumoStudioWindowController() {
    if (window_) window_->removeEventFilter(this);
}

QMainWindow& LumoStudioWindowController::ensureWindow() {
    if (window_) return *window_;
    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(QStringLiteral("studioWindow"));
    window->setWindowTitle(QStringLiteral("VexaLumo — by Trelvin"));
    window->setMinimumSize(lumo_studio_frame::kMinimumWidth, lumo_studio_frame::kMinimumHeight);

    menuBuilder_ = std::make_unique<VexaMainMenuBuilder>();
    menuBuilder_->populate(window->menuBar(), menus_);

    content_ = new QQuickWidget(&engine_, window.get());
    content_->setObjectName(QStringLiteral("studioContent"));
    content_->setResizeMode(QQuickWidget::SizeRootObjectToView);
    window->setCentralWidget(content_);
    // The widget owns its root view from here on.
    content_->setContent(QUrl(), nullptr,
                         lumoCreateView(engine_, QStringLiteral("MainLumoStudioView"),
                                        {{QStringLiteral("accentColor"), lumoAccentColor()}})
                             .release());

    std::vector<LumoWindowRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(toRect(screen->availableGeometry()));
    const QScreen* primary = QGuiApplication::primaryScreen();
    const LumoWindowRect primaryArea =
        primary ? toRect(primary->availableGeometry()) : LumoWindowRect{0, 0, 1280, 800};
    const auto saved = defaults_.value(lumo_studio_frame::kAutosaveName);
    const LumoWindowRect frame = lumo_studio_frame::restoredFrame(
        saved ? lumo_studio_frame::decode(*saved) : std::nullopt, screens, primaryArea);
    window->setGeometry(frame.x, frame.y, frame.width, frame.height);

    window->installEventFilter(this);
    if (hiddenFromTaskbar_) {
        window->winId();  // the native window, so the hint goes on before it is mapped
        lumoSetSkipTaskbar(*window->windowHandle(), true);
    }
    window_ = std::move(window);
    return *window_;
}

void LumoStudioWindowController::show() {
    QMainWindow& window = ensureWindow();
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    reportVisible(true);
}

void LumoStudioWindowController::setHiddenFromTaskbar(bool hidden) {
    if (hidden == hiddenFromTaskbar_) return;
    hiddenFromTaskbar_ = hidden;
    if (window_ && window_->windowHandle()) lumoSetSkipTaskbar(*window_->windowHandle(), hidden);
}

void LumoStudioWindowController::saveFrame() {
    frameSaveTimer_.stop();
    if (!window_ || window_->isMinimized() || window_->isMaximized() || window_->isFullScreen())
        return;
    try {
        defaults_.set(lumo_studio_frame::kAutosaveName,
                      lumo_studio_frame::encode(toRect(window_->geometry())));
    } catch (const std::exception& error) {
        viewModel_.logger().warn(std::string("Could not save the studio window frame: ") +
                                     error.what(),
                                 "lifecycle");
    }
}

void LumoStudioWindowController::reportVisible(bool visible) {
    viewModel_.setStudioWindowVisible(visible);
    if (visible) viewModel_.models()->refreshMemorySnapshot();
}

bool LumoStudioWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_.get()) return false;
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            frameSaveTimer_.start();
            break;
        case QEvent::Close:
            saveFrame();
            reportVisible(false);
            break;
        case QEvent::WindowStateChange: {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
            if (window_->isMinimized() && !wasMinimized)
                reportVisible(false);
            else if (!window_->isMinimized() && wasMinimized)
                reportVisible(true);
            break;
        }
        default:
            break;
    }
    return false;
}
