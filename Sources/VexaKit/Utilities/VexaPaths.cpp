#include "VexaKit/Utilities/VexaPaths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace vexa_paths {

namespace {
// XDG says relative values are invalid and must be ignored.
std::filesystem::path absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return value;
}
}  // namespace

std::filesystem::path homeDirectory() {
    if (auto home = absoluteVariable("HOME"); !home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/";
}

std::filesystem::path accountHomeDirectory() {
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return homeDirectory();
}

std::filesystem::path dataHome() {
    if (auto data = absoluteVariable("XDG_DATA_HOME"); !data.empty()) return data;
    return homeDirectory() / ".local" / "share";
}

std::filesystem::path configHome() {
    if (auto config = absoluteVariable("XDG_CONFIG_HOME"); !config.empty()) return config;
    return homeDirectory() / ".config";
}

std::filesystem::path executableDirectory() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path(error);
    return executable.parent_path();
}

}  // namespace vexa_paths
