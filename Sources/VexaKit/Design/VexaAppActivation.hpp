// The reusable start-up and reopen behaviour for a suite app's windows: logs the launch, brings
// the main window to the front shortly after start, and on a reopen request either raises the
// window or, when none is visible, posts the in-process notice on which the app opens it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "VexaKit/Utilities/VexaAppVersion.hpp"

inline constexpr std::string_view kVexaReopenStudioWindow = "com.trelvin.reopenStudioWindow";

struct VexaWindowTraits {
    bool canBecomeMain = true;
    bool isPanel = false;
};

// "<name> v<version> (<build>) launched (<system>)"; the system is the real one, e.g. "Linux 6.1".
std::string vexaLaunchLogMessage(std::string_view displayName, const VexaAppVersion& version,
                                 std::string_view system);

// The first window, in the application's order, that can be a main window and is no panel.
std::optional<std::size_t> vexaWindowToBringFront(std::span<const VexaWindowTraits> windows);

namespace VexaAppActivation {

// Logs the launch under `displayName` and, 0.1 s later on the event loop, raises the main window.
void applicationDidFinishLaunching(const std::string& displayName);

// Raises the main window when windows are visible, else posts kVexaReopenStudioWindow; always
// answers true, as the caller then goes on with its usual handling.
bool applicationShouldHandleReopen(bool hasVisibleWindows);

// Restores, raises and activates the first top-level window that is a normal window (tool
// windows are panels); nothing when there is none.
void bringStudioWindowToFront();

}  // namespace VexaAppActivation
