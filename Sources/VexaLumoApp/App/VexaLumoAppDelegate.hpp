// The hub of the desktop app's shell. Making it makes the view model (which loads all stored
// data) and the hot-key manager; launching builds the studio window, Quick Ask panel and tray
// controllers, wires the view model's requests to them, registers Control-Alt-M and listens on
// the suite buses. It opens URLs and files handed to the app, carries out the main menu's
// commands and shuts everything down in a fixed order. Main thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "LumoMainMenu.hpp"
#include "VexaKit/System/VexaDistributedNotifications.hpp"
#include "VexaKit/System/VexaGlobalHotkey.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

class LumoStudioWindowController;
class MenuBarLumoController;
class QQmlEngine;
class QuickAskPanelController;
class VexaUserDefaults;

class VexaLumoAppDelegate : public QObject {
    Q_OBJECT

public:
    // Control-Alt-M (key code 46, control and option).
    static constexpr VexaHotkeyDescriptor kQuickAskHotkey{46, 0x1800};
    // The view model's start-up work runs after the studio window's first frame, or this long
    // after launching finishes when no frame comes first.
    static constexpr std::chrono::seconds kStartUpAtTheLatest{3};

    // `defaults` keeps the studio window's frame; it outlives the delegate.
    VexaLumoAppDelegate(LumoStudioViewModel::Environment environment, VexaUserDefaults& defaults);
    ~VexaLumoAppDelegate() override;

    LumoStudioViewModel& viewModel() { return viewModel_; }
    QQmlEngine& engine() { return *engine_; }

    // The main menu's targets, for lumoMainMenus.
    LumoMainMenuCommands mainMenuCommands();
    // The menus the studio window shows; set once, before launching finishes.
    void setMainMenu(std::vector<VexaCustomMenu> menus);

    void applicationDidFinishLaunching();
    // URLs and files opened with the app, as LumoSingleInstance::openTargets writes them:
    // "vexalumo" URLs are handled in order, the files and folders are indexed together into one
    // new collection. Usable before launching finishes; steps that need a window then wait.
    void openTargets(const QStringList& targets);
    // A second launch without arguments: bring the studio window forward.
    void reopen();
    // Runs once; later calls do nothing.
    void applicationWillTerminate();

    void menuOpenStudio();
    void menuOpenSettings();
    void menuNewChat();
    void menuToggleQuickAsk();
    void menuIndexFolder();
    void menuToggleTemplates();
    void menuRefreshModels();
    void menuToggleGateway();

    // Absent until launching finishes.
    LumoStudioWindowController* studioWindowController() const {
        return studioWindowController_.get();
    }
    QuickAskPanelController* quickAskController() const { return quickAskController_.get(); }
    MenuBarLumoController* menuBarController() const { return menuBarController_.get(); }

private:
    void openStudio();
    // Lets the view model start up (see LumoStudioEnvironment::startUpWhenAsked) once the
    // studio window has drawn its first frame; at once when no window shows.
    void startUpAfterFirstFrame();
    void toggleQuickAsk();
    void registerGlobalHotkeys();
    void registerSuiteCommandBus();

    VexaUserDefaults& defaults_;
    // Before the view model, which takes the rest of the environment.
    const std::function<bool()> trayHostRunning_;
    LumoStudioViewModel viewModel_;
    VexaGlobalHotkeyManager hotkeyManager_;
    // After the view model, so the views it hosts go first.
    std::unique_ptr<QQmlEngine> engine_;
    std::vector<VexaCustomMenu> mainMenu_;
    std::unique_ptr<LumoStudioWindowController> studioWindowController_;
    std::unique_ptr<QuickAskPanelController> quickAskController_;
    std::unique_ptr<MenuBarLumoController> menuBarController_;
    std::optional<VexaDistributedNotificationCenter::ObserverToken> suiteCommandObserver_;
    std::optional<VexaDistributedNotificationCenter::ObserverToken> dataChangedObserver_;
    bool terminated_ = false;
};
