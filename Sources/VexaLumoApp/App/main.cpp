// Entry point of the desktop app. A launch while the app runs hands its URLs and files to the
// running instance and exits; otherwise it makes the process's shared objects and the app
// delegate (which reads the settings, and the other data files off the main thread, so the
// socket and the window answer meanwhile), builds the main menu in the stored language, opens
// what it was started with, launches the shell and runs the event loop. SIGTERM and SIGINT quit
// like the menu's Quit, so the shutdown steps run.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "LumoMainMenu.hpp"
#include "LumoQuitSignals.hpp"
#include "LumoRenderBackend.hpp"
#include "LumoSingleInstance.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/Cloud/VexaAIModelRegistry.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/Design/VexaUIFont.hpp"
#include "VexaKit/System/VexaHeap.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaKit/Utilities/VexaBuildInfo.hpp"
#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"
#include "VexaLumoAppDelegate.hpp"

namespace {

// A running instance that is busy (its first frames on a slow machine, say) is waited for.
constexpr std::chrono::seconds kForwardTimeout{60};

}  // namespace

int main(int argc, char** argv) {
    vexa_heap::setUpForLongRun();
    // Before anything reads the data folder, which starts off the main thread.
    vexa_files::setUnmappedReadNotice([](std::string_view message) {
        VexaAppLogger::shared("VexaLumo").warn(message, "storage");
    });
    lumoApplyRenderBackend(lumoChooseRenderBackend([](std::string_view name) {
        const QByteArray value = qgetenv(std::string(name).c_str());
        return value.isNull() ? std::nullopt : std::optional<std::string>(value.toStdString());
    }));
    QApplication application(argc, argv);
    QApplication::setApplicationName("VexaLumo");
    QApplication::setApplicationVersion(vexa_build_info::kVersion);
    QApplication::setDesktopFileName("vexalumo");
    // Closing the studio window never quits; the tray item and the hot key stay.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList targets =
        LumoSingleInstance::openTargets(application.arguments().mid(1), QDir::currentPath());
    const QString socketPath = LumoSingleInstance::defaultSocketPath();
    switch (LumoSingleInstance::forward(socketPath, targets, kForwardTimeout)) {
        case LumoSingleInstance::ForwardResult::delivered:
            return 0;
        case LumoSingleInstance::ForwardResult::noAnswer:
            std::fputs("VexaLumo is already running but did not take this launch in time.\n",
                       stderr);
            return 1;
        case LumoSingleInstance::ForwardResult::noInstance:
            break;
    }
    LumoSingleInstance instance(socketPath);
    const bool listening = instance.listen();

    const LumoQuitSignals quitSignals;
    QObject::connect(&quitSignals, &LumoQuitSignals::quitRequested, &application,
                     &QCoreApplication::quit);
    // The kit's main-queue work runs on this thread's event loop from here on.
    const vexa_qt::MainQueueExecutor mainQueue;
    vexaInstallUIFont();

    // Made once here and handed down; they go, workers joined, before the application object.
    VexaCreditsAccountManager accountManager;
    VexaAIModelRegistry modelRegistry;
    VexaCreditsAccountStore accountStore(accountManager);
    VexaAIModelCatalogStore catalogStore(modelRegistry);
    VexaQmlSingleton<VexaCreditsAccountStore>::provide(&accountStore);
    VexaQmlSingleton<VexaAIModelCatalogStore>::provide(&catalogStore);
    VexaLumoAppDelegate delegate({.accountToken = [&] { return accountManager.savedToken(); },
                                  .onBillingUpdate = accountStore.liveBillingSink(),
                                  .startUpWhenAsked = true,
                                  .readDataWhenAsked = true},
                                 VexaUserDefaults::standard());
    if (!listening)
        delegate.viewModel().logger().warn(
            "Single-instance socket unavailable: " + instance.errorString().toStdString(),
            "lifecycle");
    QObject::connect(&instance, &LumoSingleInstance::targetsReceived, &delegate,
                     [&delegate](const QStringList& received) {
                         if (received.isEmpty())
                             delegate.reopen();
                         else
                             delegate.openTargets(received);
                     });
    QObject::connect(&instance, &LumoSingleInstance::connectionRejected, &delegate,
                     [&delegate](const QString& reason) {
                         delegate.viewModel().logger().warn(
                             "Refused a launch request from " + reason.toStdString(), "lifecycle");
                     });
    QObject::connect(&instance, &LumoSingleInstance::socketProblem, &delegate,
                     [&delegate](const QString& description) {
                         delegate.viewModel().logger().warn(
                             "Single-instance socket: " + description.toStdString(), "lifecycle");
                     });

    delegate.setMainMenu(
        lumoMainMenus(delegate.viewModel().language(), delegate.mainMenuCommands()));
    if (!targets.isEmpty()) delegate.openTargets(targets);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     &VexaLumoAppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &VexaLumoAppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
