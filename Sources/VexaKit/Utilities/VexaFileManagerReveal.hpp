// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1.ShowItems
// on the session bus), else opens its folder with xdg-open, started from an argument vector,
// never a shell. Used by the logger's "show the log" action, the vault's document rows and the
// chat's citation chips.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexa_file_manager {

// Runs on a background thread and returns at once; failures are silent. With no item, or when
// no file manager answers on the session bus, the folder is opened instead (xdg-open, started
// detached). The thread is the module's own and is joined when the process ends.
void reveal(const std::optional<std::filesystem::path>& item, const std::filesystem::path& folder);

// Shows the file or folder at `path` selected (reveal with its parent folder) when something is
// there; a moved or deleted one, or an empty path, is left alone. True when it asked.
bool revealExisting(const std::filesystem::path& path);

// "file://" + the absolute path with every byte outside [A-Za-z0-9-._~/] percent-encoded.
std::string fileURI(const std::filesystem::path& path);

}  // namespace vexa_file_manager
