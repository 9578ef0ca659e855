// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1.ShowItems
// on the session bus), else opens its folder with xdg-open, started from an argument vector,
// never a shell. Used by the logger's "show the log" action, the vault's document rows and the
// chat's citation chips.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vexa_file_manager {

// Told what could not be shown: no file manager answered and the folder could not be opened
// either. Called on the reveal's own thread under the module's lock, so it should only hand the
// news on; the app installs one that tells the user.
using FailureReporter = std::function<void(const std::filesystem::path& shown)>;

// Replaces the reporter (an empty one reports nothing); safe from any thread. Returns once no
// call of the old one runs any more.
void installFailureReporter(FailureReporter reporter);

// Runs on a background thread and returns at once. With no item, or when no file manager
// answers on the session bus, the folder is opened instead (xdg-open, started detached); when
// that is missing or fails at once, the installed reporter is told. The thread is the module's
// own and is joined when the process ends.
void reveal(const std::optional<std::filesystem::path>& item, const std::filesystem::path& folder);

// Shows the file or folder at `path` selected (reveal with its parent folder) when something is
// there; a moved or deleted one, or an empty path, is left alone. True when it asked.
bool revealExisting(const std::filesystem::path& path);

// "file://" + the absolute path with every byte outside [A-Za-z0-9-._~/] percent-encoded.
std::string fileURI(const std::filesystem::path& path);

}  // namespace vexa_file_manager
