#include "VexaLumoAppDelegate.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "VexaKit/Design/Emblems/VexaEmblemImageProvider.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemWindowIcon.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/System/VexaSuiteCommandBus.hpp"
#include "VexaKit/UI/VexaMainMenuBuilder.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKit/Utilities/VexaAppVersion.hpp"
#include "VexaLumoApp/Controllers/LumoStudioWindowController.hpp"
#include "VexaLumoApp/Controllers/LumoTrayHost.hpp"
#include "VexaLumoApp/Controllers/MenuBarLumoController.hpp"
#include "VexaLumoApp/Controllers/QuickAskPanelController.hpp"

VexaLumoAppDelegate::VexaLumoAppDelegate(LumoStudioViewModel::Environment environment,
                                         VexaUserDefaults& defaults)
    : defaults_(defaults),
      trayHostRunning_(environment.trayHostRunning ? environment.trayHostRunning
                                                   : lumoTrayHostRunning),
      viewModel_(std::move(environment)) {
    VexaQmlSingleton<LumoStudioViewModel>::provide(&viewModel_);
    engine_ = std::make_unique<QQmlEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    vexaInstallEmblemImageProvider(*engine_);
}

VexaLumoAppDelegate::~VexaLumoAppDelegate() {
    applicationWillTerminate();
    // The controllers host views of the engine; they go before it.
    menuBarController_.reset();
    quickAskController_.reset();
    studioWindowController_.reset();
}

LumoMainMenuCommands VexaLumoAppDelegate::mainMenuCommands() {
    // The menu bar lives in the studio window, which this delegate outlives; the guard only
    // keeps a late menu action from reaching a delegate already torn down.
    QPointer<VexaLumoAppDelegate> self(this);
    const auto call = [self](void (VexaLumoAppDelegate::*action)()) {
        return [self, action] {
            if (self) (self->*action)();
        };
    };
    return {
        .openSettings = call(&VexaLumoAppDelegate::menuOpenSettings),
        .newChat = call(&VexaLumoAppDelegate::menuNewChat),
        .toggleQuickAsk = call(&VexaLumoAppDelegate::menuToggleQuickAsk),
        .indexFolder = call(&VexaLumoAppDelegate::menuIndexFolder),
        .toggleTemplates = call(&VexaLumoAppDelegate::menuToggleTemplates),
        .refreshModels = call(&VexaLumoAppDelegate::menuRefreshModels),
        .toggleGateway = call(&VexaLumoAppDelegate::menuToggleGateway),
        .openStudio = call(&VexaLumoAppDelegate::menuOpenStudio),
        .perform = VexaMainMenuBuilder::qtPlatform(
                       "VexaLumo",
                       [self] { return self ? self->viewModel_.language() : VexaLanguage::en; })
                       .perform,
    };
}

void VexaLumoAppDelegate::setMainMenu(std::vector<VexaCustomMenu> menus) {
    mainMenu_ = std::move(menus);
}

void VexaLumoAppDelegate::applicationDidFinishLaunching() {
    const VexaAppVersion version = VexaAppVersion::current();
    // The line names the system it really runs on.
    viewModel_.logger().info("VexaLumo " + version.detailedDisplay() + " launched (Linux " +
                                 QSysInfo::kernelVersion().toStdString() + ")",
                             "lifecycle");

    // Every window of the app, the studio window first, shows the app's emblem.
    QGuiApplication::setWindowIcon(
        vexaEmblemWindowIcon(VexaAppIdentity::vexaLumo, VexaProductPalette::deepViolet));
    studioWindowController_ =
        std::make_unique<LumoStudioWindowController>(viewModel_, *engine_, mainMenu_, defaults_);
    // The hidden Dock icon: no taskbar entry for the studio window.
    studioWindowController_->setHiddenFromTaskbar(viewModel_.settingsRecord().hideDockIcon);
    quickAskController_ =
        std::make_unique<QuickAskPanelController>(*viewModel_.settings(), *engine_);
    QPointer<VexaLumoAppDelegate> self(this);
    menuBarController_ = std::make_unique<MenuBarLumoController>(
        viewModel_, *engine_, trayHostRunning_,
        [self] {
            if (self) self->openStudio();
        },
        [self] {
            if (self) self->toggleQuickAsk();
        });

    // Connected with this delegate as the context: nothing reaches a delegate that is gone.
    connect(&viewModel_, &LumoStudioViewModel::openStudioRequested, this,
            &VexaLumoAppDelegate::openStudio);
    connect(&viewModel_, &LumoStudioViewModel::toggleQuickAskRequested, this,
            &VexaLumoAppDelegate::toggleQuickAsk);
    connect(&viewModel_, &LumoStudioViewModel::hideDockIconChanged, this, [this](bool hidden) {
        if (studioWindowController_) studioWindowController_->setHiddenFromTaskbar(hidden);
    });
    connect(&viewModel_, &LumoStudioViewModel::statusIndicatorChanged, this, [this] {
        if (menuBarController_) menuBarController_->refreshStatusItemAppearance();
    });
    // The tray's tooltip and menu also name the model, the ports and the language.
    connect(viewModel_.settings(), &LumoStudioSettings::changed, this, [this] {
        if (menuBarController_) menuBarController_->refreshStatusItemAppearance();
    });
    for (const auto signal :
         {&LumoStudioGateway::isGatewayRunningChanged, &LumoStudioGateway::gatewayBoundPortChanged})
        connect(viewModel_.gateway(), signal, this, [this] {
            if (menuBarController_) menuBarController_->refreshStatusItemAppearance();
        });

    registerGlobalHotkeys();
    registerSuiteCommandBus();

    // Without a tray there is no other way into a menu-bar-only app: show the window anyway.
    // Asked of the controller: asking Qt would settle its tray protocol before a panel is there.
    const bool trayAvailable = menuBarController_->statusItem() != nullptr;
    if (viewModel_.settingsRecord().startInMenuBarOnly && trayAvailable) {
        viewModel_.setStudioWindowVisible(false);
        startUpAfterFirstFrame();
        return;
    }
    if (viewModel_.settingsRecord().startInMenuBarOnly)
        viewModel_.logger().info("No system tray: showing the studio window", "lifecycle");
    openStudio();
    startUpAfterFirstFrame();
}

void VexaLumoAppDelegate::startUpAfterFirstFrame() {
    QQuickWindow* window = studioWindowController_ ? studioWindowController_->window() : nullptr;
    if (window == nullptr || !window->isVisible()) {
        QTimer::singleShot(0, this, [this] { viewModel_.startUp(); });
        return;
    }
    // Sent from the render thread: queued to this one. Reading the data files, the refresh, the
    // keyring read, libcurl and the gateway then cost the first frame nothing.
    auto swapped = std::make_shared<QMetaObject::Connection>();
    *swapped = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, swapped] {
            disconnect(*swapped);
            viewModel_.startUp();
        },
        Qt::QueuedConnection);
    // A window that is never drawn (mapped on another desktop, say) holds nothing up for long.
    QTimer::singleShot(kStartUpAtTheLatest, this, [this] { viewModel_.startUp(); });
}

void VexaLumoAppDelegate::registerGlobalHotkeys() {
    // The log is written in English.
    const auto logLine = [](VexaPlatformText text) {
        return vexaPlatformText(text, VexaLanguage::en);
    };
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        viewModel_.logger().warn(logLine(VexaPlatformText::quickAskHotkeyFailed), "hotkey");
        viewModel_.logger().info(
            "Wayland has no X key grabs; Quick Ask stays in the menus and the tray item", "hotkey");
        return;
    }
    QPointer<VexaLumoAppDelegate> self(this);
    const auto id = hotkeyManager_.registerHotkey(kQuickAskHotkey, [self] {
        if (self) self->toggleQuickAsk();
    });
    if (id)
        viewModel_.logger().info(logLine(VexaPlatformText::quickAskHotkeyRegistered), "hotkey");
    else
        viewModel_.logger().warn(logLine(VexaPlatformText::quickAskHotkeyFailed), "hotkey");
}

void VexaLumoAppDelegate::registerSuiteCommandBus() {
    QPointer<VexaLumoAppDelegate> self(this);
    try {
        suiteCommandObserver_ = VexaSuiteCommandBus::shared().startListening(
            VexaSuiteApp::vexaLumo, [self](const VexaSuiteCommandEnvelope& envelope) {
                if (self) self->viewModel_.handleSuiteCommand(envelope);
            });
        dataChangedObserver_ =
            VexaSuiteCommandBus::observeDataChanged(VexaSuiteApp::vexaLumo, [self] {
                if (self) self->viewModel_.vault()->reloadRAGFromDisk();
            });
    } catch (const VexaDistributedNotificationError& error) {
        // The app runs without the bus; sibling apps and the client then cannot reach it.
        viewModel_.logger().warn("Suite bus unavailable: " + error.detail(), "suite-bus");
    }
}

void VexaLumoAppDelegate::openTargets(const QStringList& targets) {
    QList<QUrl> urls;
    for (const QString& target : targets) urls << QUrl(target);
    viewModel_.openURLs(urls);
}

void VexaLumoAppDelegate::reopen() { openStudio(); }

void VexaLumoAppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    hotkeyManager_.unregisterAll();
    auto& center = VexaDistributedNotificationCenter::defaultCenter();
    if (suiteCommandObserver_) center.removeObserver(*std::exchange(suiteCommandObserver_, {}));
    if (dataChangedObserver_) center.removeObserver(*std::exchange(dataChangedObserver_, {}));
    if (quickAskController_) quickAskController_->hide();
    if (menuBarController_) menuBarController_->tearDown();
    if (studioWindowController_) studioWindowController_->saveFrame();
    viewModel_.prepareForTermination();
}

void VexaLumoAppDelegate::openStudio() {
    if (quickAskController_) quickAskController_->hide();
    if (studioWindowController_) studioWindowController_->show();
}

void VexaLumoAppDelegate::toggleQuickAsk() {
    if (quickAskController_) quickAskController_->toggle();
}

void VexaLumoAppDelegate::menuOpenStudio() { openStudio(); }

void VexaLumoAppDelegate::menuOpenSettings() {
    openStudio();
    viewModel_.setSettingsPresented(true);
}

void VexaLumoAppDelegate::menuNewChat() {
    viewModel_.conversations()->createNewConversation();
    openStudio();
}

void VexaLumoAppDelegate::menuToggleQuickAsk() { toggleQuickAsk(); }

void VexaLumoAppDelegate::menuIndexFolder() {
    viewModel_.setSelectedTab(LumoStudioTab::ragVault);
    openStudio();
    viewModel_.vault()->openFolderPickerForRAG();
}

void VexaLumoAppDelegate::menuToggleTemplates() {
    viewModel_.setSelectedTab(LumoStudioTab::chat);
    viewModel_.setTemplatePickerFocused(!viewModel_.isTemplatePickerFocused());
    openStudio();
}

void VexaLumoAppDelegate::menuRefreshModels() { viewModel_.models()->refreshLocalModels(false); }

void VexaLumoAppDelegate::menuToggleGateway() { viewModel_.gateway()->toggleGateway(); }
