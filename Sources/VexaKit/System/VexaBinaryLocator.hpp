// Finds a command-line tool by name: in the program's own resources, in folders the caller
// names, in the usual tool folders and on the search path. Used to find model runtimes,
// tool-server commands and sibling apps' command-line tools.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaResourceLocator.hpp"

class VexaBinaryLocator {
public:
    // The first executable regular file among, in order: the resource folder + "bin/" + name and
    // the resource folder + name (when there is one); each extra folder + name; ~/.local/bin,
    // /opt/homebrew/bin, /usr/local/bin, /usr/bin and /bin + name; each absolute folder of PATH +
    // name. Relative and empty PATH pieces are skipped (they would run whatever lies in the
    // current folder). `name` must be a bare file name; anything else finds nothing. Nothing is
    // cached.
    static std::optional<std::filesystem::path> locate(
        std::string_view name,
        const std::optional<std::filesystem::path>& resourceDirectory =
            vexa_resources::resourcesDirectory(),
        const std::vector<std::filesystem::path>& extraSearchDirectories = {});
};
