// Finds the program's read-only resources (language packs, release log, default catalog):
// "share/vexalumo" beside the executable's folder in an install, else the source tree's
// "Resources" folder when running from a build tree.
#pragma once

#include <filesystem>
#include <optional>

namespace vexa_resources {

// The resource folder, or absent when neither location exists.
std::optional<std::filesystem::path> resourcesDirectory();

// A file or folder inside the resources, or absent when it does not exist.
std::optional<std::filesystem::path> resourcePath(const std::filesystem::path& relative);

}  // namespace vexa_resources
