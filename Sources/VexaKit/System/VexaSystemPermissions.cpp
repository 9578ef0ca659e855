/*
 * Turns launch at login on and off by writing or deleting one desktop entry, and answers
 * permission questions with fixed values. The entry file is the only state: isEnabled parses it
 * afresh on each call, while changeEnabled replaces it whole or removes it, so the two cannot
 * drift apart through a cache. setEnabled merely reduces changeEnabled's error text to a bool. The
 * permission functions ask no system service; they map a kind to a raw name, an anchor or a link.
 */
#include "VexaKit/System/VexaSystemPermissions.hpp"

#include <fstream>
#include <vector>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace fs = std::filesystem;

namespace {

// One argument of an Exec line: always quoted, with the characters that stay special inside
// quotes escaped, and "%" doubled so it is not read as a field code.
std::string quotedExecArgument(std::string_view argument) {
    // The path /opt/a$b%c comes out as "/opt/a\$b%%c", with the surrounding quotes part of the
    // result.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';
    }
    return quoted + "\"";
}

// A desktop-entry string value: the backslash is its escape character.
std::string escapedDesktopValue(std::string_view value) {
    std::string escaped;
    for (const char c : value) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The value of `key` in the [Desktop Entry] group, trimmed; absent when the key is not there.
std::optional<std::string> desktopEntryValue(const std::vector<std::string>& lines,
                                             std::string_view key) {
    // Each group header resets this flag, so a key of the same name in another group is passed
    // over. Within the main group the first match wins.
    bool inMainGroup = false;
    for (const auto& raw : lines) {
        const std::string_view line = vexa_unicode::trimmed(raw);
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.starts_with('#')) continue;
        // Only the first equals sign splits the line, so a value may itself contain more of them.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (vexa_unicode::trimmed(line.substr(0, equals)) != key) continue;
        return std::string(vexa_unicode::trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

}  // namespace

fs::path VexaLaunchAtLogin::autostartFilePath() {
    return vexa_paths::configHome() / "autostart" / "vexalumo.desktop";
}

bool VexaLaunchAtLogin::isEnabled() {
    std::ifstream stream(autostartFilePath());
    if (!stream) return false;
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    // The read loop stops the same way at the end of the file and on a read error. Checking bad()
    // tells them apart, so a partly read entry counts as disabled.
    if (stream.bad()) return false;

    bool hasGroup = false;
    for (const auto& line : lines)
        hasGroup = hasGroup || vexa_unicode::trimmed(line) == "[Desktop Entry]";
    if (!hasGroup || !desktopEntryValue(lines, "Exec")) return false;
    // An absent key compares unequal to any text, so an entry without Hidden or the GNOME switch
    // still counts as enabled.
    if (desktopEntryValue(lines, "Hidden") == "true") return false;
    if (desktopEntryValue(lines, "X-GNOME-Autostart-enabled") == "false") return false;
    return true;
}

bool VexaLaunchAtLogin::setEnabled(bool enabled) { return !changeEnabled(enabled); }

std::optional<std::string> VexaLaunchAtLogin::changeEnabled(bool enabled) {
    const fs::path file = autostartFilePath();
    std::error_code error;
    if (!enabled) {
        // Removing a missing file sets no error, which is why disabling twice succeeds.
        fs::remove(file, error);
        if (error) return file.string() + ": " + error.message();
        return std::nullopt;
    }

    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return "/proc/self/exe: " + error.message();
    const std::string executableText = executable.string();
    // A line break cannot be written into a desktop entry's value.
    if (executableText.find_first_of("\r\n") != std::string::npos)
        return executableText + ": a line break in the program's path";

    // Quoting must come before value escaping, because a reader undoes them in the reverse order.
    // For /a$b the quoted form holds \$ and the file then holds \\$.
    const std::string contents =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=VexaLumo\n"
        "Exec=" +
        escapedDesktopValue(quotedExecArgument(executableText)) +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    // Only VexaFileError becomes a returned message; another exception type would pass through to
    // the caller.
    try {
        vexa_files::atomicWriteFile(file, contents, fs::perms(0644), fs::perms(0755));
    } catch (const VexaFileError& failure) {
        return std::string(failure.what());
    }
    return std::nullopt;
}

std::string_view id(VexaSystemPermissionKind kind) { return toRaw(kind); }

std::string_view settingsAnchor(VexaSystemPermissionKind kind) {
    switch (kind) {
        case VexaSystemPermissionKind::accessibility:
            return "Privacy_Accessibility";
        case VexaSystemPermissionKind::screenRecording:
            return "Privacy_ScreenCapture";
        case VexaSystemPermissionKind::systemAudio:
            return "Privacy_AudioCapture";
    }
    // Reached only by a value outside the enumerators; the empty view then makes settingsURL
    // return nothing.
    return {};
}

std::optional<std::string> settingsURL(VexaSystemPermissionKind kind) {
    const std::string_view anchor = settingsAnchor(kind);
    if (anchor.empty()) return std::nullopt;
    return "x-apple.systempreferences:com.apple.preference.security?" + std::string(anchor);
}

bool VexaPermissionCenter::isAccessibilityGranted(bool) { return true; }

bool VexaPermissionCenter::isScreenRecordingGranted() { return true; }

bool VexaPermissionCenter::openSystemSettings(VexaSystemPermissionKind) { return false; }
