/*
 * Looks for the resource folder anew on each call, first by the executable's place and then, where
 * the build defines one, at a fixed source path.
 */
#include "VexaKit/Utilities/VexaResourceLocator.hpp"

#include "VexaKit/Utilities/VexaPaths.hpp"

namespace vexa_resources {

std::optional<std::filesystem::path> resourcesDirectory() {
    std::error_code error;
    // An executable in /opt/demo/bin has /opt/demo as its parent's parent, which leads to
    // /opt/demo/share/vexalumo.
    const auto installed = vexa_paths::executableDirectory().parent_path() / "share" / "vexalumo";
    if (std::filesystem::is_directory(installed, error)) return installed;
#ifdef VEXA_SOURCE_RESOURCES_DIR
    const std::filesystem::path source = VEXA_SOURCE_RESOURCES_DIR;
    if (std::filesystem::is_directory(source, error)) return source;
#endif
    return std::nullopt;
}

std::optional<std::filesystem::path> resourcePath(const std::filesystem::path& relative) {
    const auto root = resourcesDirectory();
    if (!root) return std::nullopt;
    auto path = *root / relative;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    return path;
}

}  // namespace vexa_resources
