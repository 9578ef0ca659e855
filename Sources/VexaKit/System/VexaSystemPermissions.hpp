// Launch at login and the privacy-permission checks. The settings sheet reads and flips launch at
// login (an XDG autostart entry); the permission checks are kit services for sibling apps and
// report granted, since this platform has no such gates.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/Utilities/VexaRawValue.hpp"

class VexaLaunchAtLogin {
public:
    // $XDG_CONFIG_HOME/autostart/vexalumo.desktop.
    static std::filesystem::path autostartFilePath();

    // True when the autostart entry exists and is neither hidden nor switched off.
    static bool isEnabled();

    // Writes the autostart entry that starts the running program, or removes it. True when the
    // change was made (removing an entry that is not there counts as made); false on any error.
    static bool setEnabled(bool enabled);
    // The same change; on failure, the reason for the user (absent on success).
    static std::optional<std::string> changeEnabled(bool enabled);
};

enum class VexaSystemPermissionKind { accessibility, screenRecording, systemAudio };

template <>
struct VexaRawValueTable<VexaSystemPermissionKind> {
    static constexpr std::array<std::pair<VexaSystemPermissionKind, std::string_view>, 3> entries{
        {{VexaSystemPermissionKind::accessibility, "accessibility"},
         {VexaSystemPermissionKind::screenRecording, "screenRecording"},
         {VexaSystemPermissionKind::systemAudio, "systemAudio"}}};
};

// The raw value.
std::string_view id(VexaSystemPermissionKind kind);
// The kind's privacy-settings anchor ("Privacy_Accessibility", …).
std::string_view settingsAnchor(VexaSystemPermissionKind kind);
// The system-settings link of the kind's privacy page.
std::optional<std::string> settingsURL(VexaSystemPermissionKind kind);

class VexaPermissionCenter {
public:
    // Always true: nothing gates these on this platform, so `prompt` never shows a dialog.
    static bool isAccessibilityGranted(bool prompt);
    static bool isScreenRecordingGranted();

    // There is no privacy settings page to open here: opens nothing and returns false.
    static bool openSystemSettings(VexaSystemPermissionKind kind);
};
