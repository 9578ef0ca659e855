// The per-user folders the system reads and writes, from the XDG base-directory variables.
// Read anew on every call so tests and sibling processes can point them elsewhere.
#pragma once

#include <filesystem>

namespace vexa_paths {

std::filesystem::path homeDirectory();
// The home folder of this process's account record, whatever HOME says; HOME's folder only for
// an account without a record (a container's arbitrary user).
std::filesystem::path accountHomeDirectory();
// $XDG_DATA_HOME, else ~/.local/share: the "Application Support" of this platform.
std::filesystem::path dataHome();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path configHome();
// The folder of the running executable.
std::filesystem::path executableDirectory();

}  // namespace vexa_paths
