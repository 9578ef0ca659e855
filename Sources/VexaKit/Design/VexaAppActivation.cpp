/*
 * Handles what a suite app does with its windows at launch and when it is reopened. Launch writes
 * one log line and schedules a raise of the main window. Reopening either raises that window at
 * once or posts a notice for a listener to open one. The choice of window and the log text are
 * plain functions over simple values, apart from the live window list.
 */
#include "VexaKit/Design/VexaAppActivation.hpp"

#include <QGuiApplication>
#include <QSysInfo>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <vector>

#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaKit/Utilities/VexaNotificationCenter.hpp"

std::string vexaLaunchLogMessage(std::string_view displayName, const VexaAppVersion& version,
                                 std::string_view system) {
    return std::string(displayName) + " v" + version.shortVersion + " (" + version.buildNumber +
           ") launched (" + std::string(system) + ")";
}

std::optional<std::size_t> vexaWindowToBringFront(std::span<const VexaWindowTraits> windows) {
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].canBecomeMain && !windows[i].isPanel) return i;
    }
    return std::nullopt;
}

namespace VexaAppActivation {

void applicationDidFinishLaunching(const std::string& displayName) {
    // The running system, truthfully: the kernel's name and release.
    const std::string system = (QSysInfo::kernelType() == "linux" ? QStringLiteral("Linux ")
                                                                  : QSysInfo::kernelType() + " ")
                                   .toStdString() +
                               QSysInfo::kernelVersion().toStdString();
    VexaAppLogger::shared(displayName)
        .info(vexaLaunchLogMessage(displayName, VexaAppVersion::current(), system), "lifecycle");
    // Needs the application object to exist and its event loop to run. With qApp as context, the
    // call is dropped if the application is destroyed first.
    QTimer::singleShot(std::chrono::milliseconds(100), qApp, [] { bringStudioWindowToFront(); });
}

bool applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (hasVisibleWindows) {
        bringStudioWindowToFront();
    } else {
        VexaNotificationCenter::defaultCenter().post(kVexaReopenStudioWindow);
    }
    return true;
}

void bringStudioWindowToFront() {
    const QWindowList windows = QGuiApplication::topLevelWindows();
    std::vector<VexaWindowTraits> traits;
    traits.reserve(static_cast<std::size_t>(windows.size()));
    // One entry is added per window, in list order and without skipping, so the index found below
    // is also valid in `windows`.
    for (const QWindow* window : windows) {
        // This is the whole window type, to be compared for equality: Qt::Dialog contains the
        // Qt::Window bit, so a bit test would let dialogs through.
        const Qt::WindowType type = window->type();
        // Dialogs and tool windows never become the main window; tool windows are the panels.
        traits.push_back({type == Qt::Window, type == Qt::Tool});
    }
    const auto index = vexaWindowToBringFront(traits);
    if (!index) return;
    QWindow* window = windows.at(static_cast<qsizetype>(*index));
    if (window->windowStates() & Qt::WindowMinimized) {
        // Clears only the minimized flag, so a window that was also maximized comes back
        // maximized.
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    }
    // The list can include hidden windows, so the window is shown before it is raised and asked to
    // take the focus.
    window->show();
    window->raise();
    window->requestActivate();
}

}  // namespace VexaAppActivation
