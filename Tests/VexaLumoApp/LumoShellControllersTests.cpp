// The shell's controllers and delegate, offscreen on a temporary data folder: the studio window's
// size, menus and remembered frame, the Quick Ask panel's fresh content at every show, the tray
// item's tooltip, menu and popover, and the delegate's launch and shutdown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QMenu>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "Support/LumoStudioTestAccess.hpp"
#include "Support/VexaFakePeer.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemWindowIcon.hpp"
#include "VexaKit/Design/VexaFloatingPanel.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/App/LumoMainMenu.hpp"
#include "VexaLumoApp/App/VexaLumoAppDelegate.hpp"
#include "VexaLumoApp/Controllers/LumoShellTexts.hpp"
#include "VexaLumoApp/Controllers/LumoStudioMenuBar.hpp"
#include "VexaLumoApp/Controllers/LumoStudioWindowController.hpp"
#include "VexaLumoApp/Controllers/MenuBarLumoController.hpp"
#include "VexaLumoApp/Controllers/QuickAskPanelController.hpp"

namespace {

// Separators come out as "-", so a menu of Open, a separator and Quit reads {"Open", "-", "Quit"}.
// Each action keeps its place in the result, which lets a test ask for the first or last entry by
// position.
QStringList texts(const QList<QAction*>& actions) {
    QStringList result;
    for (const QAction* action : actions)
        result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// A delegate or view model made in a test is a local of the test body, so it is gone before these
// members are. That order matters: the environment hands it the bus, the logger's address and a
// lambda that reads this fixture.
class LumoShellTest : public testing::Test {
protected:
    void SetUp() override {
        // Tray menus are widgets, which need a QApplication; a plain GUI application would not do.
        // The skip raised in SetUp also keeps the test's body from running.
        if (!vexa_test::ensureApplication<QApplication>())
            GTEST_SKIP() << "needs a widget application of its own process";
        // Offscreen tests never grab keys on a display the developer's session uses.
        qunsetenv("DISPLAY");
    }

    // Every call describes the same data folder, so a second view model built from it reads what
    // the first one saved. The tray lambda reads the flag when it is called, not when it is made:
    // a test can change the answer after the delegate exists.
    LumoStudioViewModel::Environment environment() {
        return {.dataFolder = data_.path() / "VexaLumo",
                .telemetryBus = bus_,
                .logger = &logger_,
                .trayHostRunning = [this] { return trayHostRunning_; }};
    }

    // Builds a delegate that is ready but not launched. The caller runs
    // applicationDidFinishLaunching itself and can change settings before that, as the
    // menu-bar-only tests do. The wait comes first so that the language is set on settings already
    // read from disk.
    std::unique_ptr<VexaLumoAppDelegate> makeDelegate(VexaLanguage language = VexaLanguage::en) {
        auto delegate = std::make_unique<VexaLumoAppDelegate>(environment(), defaults_);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return LumoStudioTestAccess::isDataLoaded(delegate->viewModel()); }, 60'000));
        delegate->viewModel().updateSettings(
            [language](LumoSettings& settings) { settings.language = language; });
        // The menus take their language here, as they are built, so this has to follow the
        // language change above.
        delegate->setMainMenu(
            lumoMainMenus(delegate->viewModel().language(), delegate->mainMenuCommands()));
        return delegate;
    }

    // Looks at no more than the 100 most recent entries at or above the given level, each written
    // as "category: message".
    std::vector<std::string> lines(VexaLogLevel minimum) const {
        std::vector<std::string> result;
        for (const VexaLogEntry& entry : logger_.recentEntries(100, minimum))
            result.push_back(entry.category + ": " + entry.message);
        return result;
    }

    // The whole line has to match, category included; a part of the message finds nothing. With
    // the default level debug entries are left out, so a test looking for one passes
    // VexaLogLevel::debug.
    bool logged(const std::string& line, VexaLogLevel minimum = VexaLogLevel::info) const {
        const auto all = lines(minimum);
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    // Declared first because the bus, the logger and the defaults take their paths from it as they
    // are initialised. Members are destroyed in reverse order, so the folder also outlasts them.
    vexa_test::TemporaryDirectory data_;
    VexaSuiteTelemetryBus bus_{data_.path() / "SuiteTelemetry"};
    VexaAppLogger logger_{"VexaLumo", data_.path() / "logs", 1 << 20, 1, nullptr};
    // Offscreen there is no panel: the tests say whether one hosts tray items.
    bool trayHostRunning_ = true;
    // Kept in the temporary folder, away from the user's own preferences. One object serves both
    // the delegate and the second window controller of the frame test, so what the first stores
    // the second can read.
    VexaUserDefaults defaults_{"com.trelvin.vexalumo", data_.path() / "config"};
};

TEST_F(LumoShellTest, StudioWindowOpensCentredAtItsFirstSizeWithTheMenusAndKeepsItsFrame) {
    const auto delegate = makeDelegate(VexaLanguage::tr);
    delegate->applicationDidFinishLaunching();
    auto* controller = delegate->studioWindowController();
    ASSERT_NE(controller, nullptr);
    QQuickWindow* window = controller->window();
    ASSERT_NE(window, nullptr) << "no tray offscreen: the window shows at launch";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(1260, 800));
    EXPECT_EQ(window->minimumSize(), QSize(1020, 680));
    EXPECT_EQ(window->title(), "VexaLumo — by Trelvin");
    EXPECT_TRUE(delegate->viewModel().isStudioWindowVisible());
    LumoStudioMenuBar* menus = controller->menuBar();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(menus->titles(), (QStringList{"Dosya", "Düzen", "Stüdyo", "Pencere"}));
    // Menus are addressed by their position written as text: "0" is the first one, Dosya, and its
    // last entry is the quit command.
    EXPECT_EQ(menus->entries("0").back().title, "VexaLumo'dan Çık");
    // The glass menu bar is drawn in the window, above the studio's own views.
    QQuickItem* bar = vexa_test::findItem(window->contentItem(), QStringLiteral("studioMenuBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("count").toInt(), 4);

    // A later language change leaves the menu bar as it was built.
    delegate->viewModel().updateSettings(
        [](LumoSettings& settings) { settings.language = VexaLanguage::en; });
    EXPECT_EQ(menus->titles().at(1), "Düzen");

    // Larger than the minimum of 1020 by 680, so no limit alters it, and different from the first
    // size of 1260 by 800, so a window that merely opened at its default could not pass the last
    // check.
    window->setGeometry(40, 30, 1300, 850);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(delegate->viewModel().isStudioWindowVisible());
    // Closing keeps the window: showing again brings back the same one.
    delegate->menuOpenStudio();
    // Compares addresses: an equal but newly built window would fail.
    EXPECT_EQ(controller->window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(delegate->viewModel().isStudioWindowVisible());
    delegate->applicationWillTerminate();

    // Plays the next launch: a new view model, engine and controller that share just the data
    // folder and the defaults with the delegate, which has already been told to terminate.
    LumoStudioViewModel viewModel(environment());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Declared after the view model and the engine it refers to, so it is destroyed before them.
    LumoStudioWindowController next(viewModel, engine, {}, defaults_);
    next.show();
    EXPECT_EQ(next.window()->geometry(), QRect(40, 30, 1300, 850));
}

// A window the system stops showing without a close or a minimise (the window manager unmaps it
// for another desktop) is out of sight; shown again, it is back with a fresh memory snapshot,
// once for each time it comes back.
TEST_F(LumoShellTest, StudioWindowOutOfSightWhileTheSystemShowsNoneOfIt) {
    const auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    QQuickWindow* window = delegate->studioWindowController()->window();
    ASSERT_NE(window, nullptr);
    LumoStudioViewModel& viewModel = delegate->viewModel();
    // Exposure is reported by the windowing system through events, some time after show() returns,
    // so it is waited for rather than read at once.
    QTRY_VERIFY_WITH_TIMEOUT(window->isExposed(), 30'000);
    ASSERT_TRUE(viewModel.isStudioWindowVisible());
    // The spy starts once the window is up, so snapshots taken during launch are not in its count.
    // From here the count goes 0 while hidden, 1 after the first return and 2 after the second.
    QSignalSpy snapshots(viewModel.models(), &LumoStudioModels::memorySnapshotChanged);

    window->hide();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isExposed(), 30'000);
    EXPECT_FALSE(viewModel.isStudioWindowVisible());
    EXPECT_EQ(snapshots.count(), 0);

    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(window->isExposed(), 30'000);
    EXPECT_TRUE(viewModel.isStudioWindowVisible());
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_TRUE(logged("lifecycle: Studio window on screen again", VexaLogLevel::debug));

    // Shown through the controller, the window is on screen at once: its exposure adds nothing.
    window->close();
    // No wait here: close() has to update the view model before it returns.
    EXPECT_FALSE(viewModel.isStudioWindowVisible());
    delegate->menuOpenStudio();
    QTRY_VERIFY_WITH_TIMEOUT(window->isExposed(), 30'000);
    EXPECT_TRUE(viewModel.isStudioWindowVisible());
    // One more than before. A count of 3 would mean that the controller's show and the exposure
    // after it had each taken a snapshot.
    EXPECT_EQ(snapshots.count(), 2);
    delegate->applicationWillTerminate();
}

// A global because a Qt message handler is a plain function pointer and can carry no state of its
// own.
int strayItemWarnings = 0;
// Nothing is passed on to the previous handler, so other messages logged while this one is
// installed are swallowed. It should stay installed for no longer than the menus need.
void countStrayItemWarnings(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.contains(QStringLiteral("not placed in the graphics scene"))) ++strayItemWarnings;
}

// Every menu of the menu bar fills as it opens, with its rows made in the menu's scene: no
// warning on standard error for any of them.
TEST_F(LumoShellTest, MainMenusFillAsTheyOpenWithoutWarnings) {
    const auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    QQuickWindow* window = delegate->studioWindowController()->window();
    ASSERT_NE(window, nullptr);
    QQuickItem* bar = vexa_test::findItem(window->contentItem(), QStringLiteral("studioMenuBar"));
    ASSERT_NE(bar, nullptr);
    strayItemWarnings = 0;
    // Installed after the launch, so that only what is logged while the menus open and close is
    // counted.
    const QtMessageHandler previous = qInstallMessageHandler(countStrayItemWarnings);
    for (int index = 0; index < bar->property("count").toInt(); ++index) {
        // The menu bar is a QML item with no C++ type here, so its functions are called by name;
        // arguments and results of QML functions travel as QVariant.
        QVariant found;
        ASSERT_TRUE(QMetaObject::invokeMethod(bar, "menuAt", Q_RETURN_ARG(QVariant, found),
                                              Q_ARG(QVariant, index)));
        QObject* menu = found.value<QObject*>();
        ASSERT_NE(menu, nullptr) << index;
        ASSERT_TRUE(QMetaObject::invokeMethod(menu, "open"));
        // Read straight after open(), without running the event loop: the rows must be there by
        // the time the call returns.
        EXPECT_GT(menu->property("count").toInt(), 0) << index;
        QMetaObject::invokeMethod(menu, "close");
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(strayItemWarnings, 0);
    delegate->applicationWillTerminate();
}

TEST_F(LumoShellTest, QuickAskPanelTogglesAndBuildsFreshContentAtEveryShow) {
    LumoStudioViewModel viewModel(environment());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The view model has to be in place before the panel loads its QML, which reaches it through
    // the singleton.
    VexaQmlSingleton<LumoStudioViewModel>::provide(&viewModel);
    QuickAskPanelController panel(*viewModel.settings(), engine);
    EXPECT_FALSE(panel.isVisible());
    panel.toggle();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.panel().size(), QSize(640, 430));
    EXPECT_TRUE(panel.panel().dismissOnFocusLoss());
    // The hosted views, apart from the popup layer the window makes for the panel's menus.
    const auto hostedViews = [&panel] {
        // Filters by object name, so the popup layer does not spoil the counts of one view below.
        QList<QQuickItem*> views;
        for (QQuickItem* item : panel.panel().contentItem()->childItems())
            if (item->objectName() == "lumoQuickAskPanelView") views.append(item);
        return views;
    };
    const QList<QQuickItem*> first = hostedViews();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.front()->property("title").toString(), "Quick Ask");
    panel.toggle();
    EXPECT_FALSE(panel.isVisible());
    panel.show();
    // Objects handed to deleteLater() normally go when control returns to the event loop, which
    // this test never does by itself. Flushing those deletions here keeps a discarded view from
    // being counted beside the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QQuickItem*> second = hostedViews();
    ASSERT_EQ(second.size(), 1);
    // The first view may be deleted by now, so its pointer is only compared and must not be
    // followed.
    EXPECT_NE(second.front(), first.front());
}

TEST_F(LumoShellTest, TrayItemShowsTheStateAndItsTooltipAndMenuFollowTheLanguage) {
    const auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    MenuBarLumoController* tray = delegate->menuBarController();
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(tray->statusItem(), nullptr);
    // The data folder starts empty, so the model named here is the default one.
    EXPECT_EQ(tray->statusItem()->toolTip(), "VexaLumo • qwen3:8b • Gateway Off");
    EXPECT_FALSE(tray->statusItem()->icon().isNull());
    EXPECT_EQ(texts(tray->contextMenu()->actions()).front(), "Quick Ask Capsule (Ctrl+Alt+M)");

    // Both settings change in one update, and the tooltip and menu are read right after it with no
    // wait, so they have to follow before updateSettings returns.
    delegate->viewModel().updateSettings([](LumoSettings& settings) {
        settings.language = VexaLanguage::tr;
        settings.selectedModel = "llama3.2";
    });
    EXPECT_EQ(tray->statusItem()->toolTip(), "VexaLumo • llama3.2 • Geçit Kapalı");
    EXPECT_EQ(texts(tray->contextMenu()->actions()).back(), "VexaLumo'dan Çık");

    // The popover: 320 by 452, its view built on opening and dropped on closing.
    tray->togglePopover();
    ASSERT_TRUE(tray->isPopoverShown());
    EXPECT_EQ(tray->popover().size(), QSize(320, 452));
    ASSERT_EQ(tray->popover().contentItem()->childItems().size(), 1);
    QQuickItem* openStudio =
        vexa_test::findItem(tray->popover().contentItem(), QStringLiteral("openStudioButton"));
    ASSERT_NE(openStudio, nullptr);
    EXPECT_EQ(openStudio->property("text"), "Stüdyoyu Aç");
    tray->togglePopover();
    EXPECT_FALSE(tray->isPopoverShown());
    // The closed popover's view goes through a deferred deletion, which has to be flushed before
    // the child list can be seen empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tray->popover().contentItem()->childItems().isEmpty());

    delegate->applicationWillTerminate();
    // The controller itself still belongs to the delegate, so the pointer is good; what the
    // shutdown removes is its tray item.
    EXPECT_EQ(tray->statusItem(), nullptr);
}

TEST_F(LumoShellTest, TrayActionsAndMenuCommandsReachTheWindowAndThePanel) {
    const auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    QuickAskPanelController* panel = delegate->quickAskController();
    MenuBarLumoController* tray = delegate->menuBarController();
    QQuickWindow* window = delegate->studioWindowController()->window();
    // Closed first, so that finding it visible later proves the tray action opened it.
    window->close();

    tray->perform(LumoStatusMenuAction::quickAsk);
    EXPECT_TRUE(panel->isVisible());
    // Opening the studio hides the panel first.
    tray->perform(LumoStatusMenuAction::openStudio);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(window->isVisible());

    delegate->menuToggleQuickAsk();
    EXPECT_TRUE(panel->isVisible());
    delegate->menuToggleQuickAsk();
    EXPECT_FALSE(panel->isVisible());

    // The view model's requests reach the shell too.
    window->close();
    // Emitting the signals directly stands for the views that would ask for this. The results are
    // checked on the next line, so the connections must act at once, not through the event queue.
    emit delegate->viewModel().toggleQuickAskRequested();
    EXPECT_TRUE(panel->isVisible());
    emit delegate->viewModel().openStudioRequested();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(window->isVisible());

    delegate->menuOpenSettings();
    EXPECT_TRUE(delegate->viewModel().isSettingsPresented());
    delegate->menuToggleTemplates();
    EXPECT_TRUE(delegate->viewModel().isTemplatePickerFocused());
    // Asking for the templates also leads to the chat tab, whichever tab was selected.
    EXPECT_EQ(delegate->viewModel().selectedTab(), LumoStudioTab::chat);
}

TEST_F(LumoShellTest, LaunchWithoutAnXDisplayLogsTheHotkeyWarningAndRunsOn) {
    const auto delegate = makeDelegate();
    // The hotkey fails here because SetUp removed DISPLAY; the launch has to log that and still
    // create the window.
    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(
        logged("hotkey: Could not register global hotkey Ctrl+Alt+M (may conflict with another "
               "app)",
               VexaLogLevel::warn));
    EXPECT_NE(delegate->studioWindowController()->window(), nullptr);
    const auto launched = lines(VexaLogLevel::info);
    // Matched by its beginning and one inner part, since the version and the system details
    // between and after them vary.
    EXPECT_TRUE(std::any_of(launched.begin(), launched.end(), [](const std::string& line) {
        return line.starts_with("lifecycle: VexaLumo v") &&
               line.find(" launched (Linux ") != std::string::npos;
    }));
}

}  // namespace

namespace {

TEST_F(LumoShellTest, MenuBarOnlyStartStillShowsTheWindowWhenThereIsNoTray) {
    trayHostRunning_ = false;
    const auto delegate = makeDelegate();
    // Set before the launch, which is when the choice between window and tray alone is made.
    delegate->viewModel().updateSettings(
        [](LumoSettings& settings) { settings.startInMenuBarOnly = true; });
    delegate->applicationDidFinishLaunching();
    ASSERT_NE(delegate->studioWindowController()->window(), nullptr);
    EXPECT_TRUE(delegate->studioWindowController()->window()->isVisible());
    EXPECT_TRUE(logged("lifecycle: No system tray: showing the studio window"));
}

// An app that starts at login starts before the panel: its item comes when the panel's tray
// watcher appears on the session bus.
TEST_F(LumoShellTest, TrayItemComesWhenThePanelsWatcherAppearsAfterLaunch) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "needs a session bus";
    trayHostRunning_ = false;
    const auto delegate = makeDelegate();
    delegate->viewModel().updateSettings(
        [](LumoSettings& settings) { settings.startInMenuBarOnly = true; });
    delegate->applicationDidFinishLaunching();
    MenuBarLumoController* tray = delegate->menuBarController();
    EXPECT_EQ(tray->statusItem(), nullptr);
    EXPECT_TRUE(delegate->studioWindowController()->window()->isVisible());

    // Changed before the name is registered, so that whoever asks when the watcher appears already
    // hears that a host is running.
    trayHostRunning_ = true;
    // Fails if another process on this bus owns the name, as a desktop with a real watcher does.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return tray->statusItem() != nullptr; }, vexa_test::kGuiWaitMs));
    // Given back before the next assertion, which could end the test early and leave the name
    // taken for later tests in this process.
    bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    ASSERT_NE(tray->statusItem(), nullptr);
    EXPECT_EQ(tray->statusItem()->toolTip(), "VexaLumo • qwen3:8b • Gateway Off");
}

// As the app runs: the view model's start-up waits for the studio window, then the gateway
// starts as the settings ask and the models are listed.
TEST_F(LumoShellTest, TheStartUpWorkRunsOnceTheStudioWindowIsUp) {
    // A local server that answers the model list request with a single model, so the test needs no
    // real runtime.
    const auto runtime = vexa_test::FakePeer::runtime(Json{
        {"routes",
         {{"GET /api/tags",
           Json::array({Json{
               {"body", {{"models", Json::array({{{"name", "llama3"}, {"size", 1}}})}}}}})}}}});
    LumoSettings settings;
    settings.setEndpoint(runtime->baseURL(), LumoProviderKind::ollama);
    settings.gatewayEnabled = true;
    settings.gatewayPort = 0;
    // Written to disk before the delegate exists, in the folder its environment names, so the
    // delegate reads them as settings saved by an earlier run. The store is a temporary and is
    // gone by the end of this statement.
    LumoPersistenceStore(data_.path() / "VexaLumo").settings().saveSettings(settings);
    LumoStudioViewModel::Environment asked = environment();
    // This flag is why makeDelegate is not used: it builds its delegate from the plain
    // environment.
    asked.startUpWhenAsked = true;
    VexaLumoAppDelegate delegate(std::move(asked), defaults_);
    LumoStudioViewModel& studio = delegate.viewModel();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return LumoStudioTestAccess::isDataLoaded(studio); }, 60'000));
    // The settings are loaded and ask for the gateway, yet nothing has started: loading alone must
    // not set off the start-up work.
    EXPECT_FALSE(studio.gateway()->isGatewayRunning());
    EXPECT_FALSE(studio.models()->isRefreshingModels());

    delegate.setMainMenu(lumoMainMenus(studio.language(), delegate.mainMenuCommands()));
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.studioWindowController()->window(), nullptr);
    VEXA_TRY_VERIFY(studio.gateway()->isGatewayRunning(), 60'000);
    VEXA_TRY_VERIFY(studio.models()->endpointReachable(), 60'000);
    delegate.applicationWillTerminate();
}

TEST_F(LumoShellTest, WindowsAndTheTrayItemShowTheAppsEmblem) {
    const auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    // The window icon: the emblem on the palette's tile, at the sizes taskbars ask for.
    const QIcon windowIcon = QGuiApplication::windowIcon();
    for (const int size : {16, 32, 64, 256}) {
        SCOPED_TRACE(size);
        // Both images have to be in the same pixel format for a comparison, hence the conversion;
        // after that they must agree in every pixel.
        EXPECT_EQ(
            windowIcon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            vexaEmblemTile(VexaAppIdentity::vexaLumo, VexaProductPalette::deepViolet, size));
    }
    // The tray glyph: the emblem in the accent colour, with its clear hub hole.
    ASSERT_NE(delegate->menuBarController()->statusItem(), nullptr);
    const QImage glyph = delegate->menuBarController()->statusItem()->icon().pixmap(64).toImage();
    EXPECT_EQ(glyph.pixelColor(32, 32).alpha(), 0);
    // Six pixels above the centre of the 64-pixel glyph, which is past the hole and on the hub.
    // The alpha check comes first because the colour of a nearly clear pixel says little. The
    // margin of 3 per channel allows for rounding: an accent red of 120 would accept 117 to 123.
    const QColor hub = glyph.pixelColor(32, 26);
    EXPECT_GT(hub.alpha(), 200);
    const QColor accent = lumoAccentColor();
    EXPECT_NEAR(hub.red(), accent.red(), 3);
    EXPECT_NEAR(hub.green(), accent.green(), 3);
    EXPECT_NEAR(hub.blue(), accent.blue(), 3);
}

}  // namespace
