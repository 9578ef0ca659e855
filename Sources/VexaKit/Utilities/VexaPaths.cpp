#include "VexaKit/Utilities/VexaPaths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace vexa_paths {

namespace {
// XDG says relative values are invalid and must be ignored.
std::filesystem::path absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

// The account record's home folder, empty when there is none. getpwuid_r, as threads (tool
// servers started side by side) look it up at once and getpwuid's record is one for all.
std::filesystem::path recordedHome() {
    passwd entry{};
    passwd* found = nullptr;
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1 << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr || entry.pw_dir == nullptr) return {};
    return entry.pw_dir;
}

}  // namespace

std::filesystem::path homeDirectory() {
    if (auto home = absoluteVariable("HOME"); !home.empty()) return home;
    if (auto home = recordedHome(); !home.empty()) return home;
    return "/";
}

std::filesystem::path accountHomeDirectory() {
    if (auto home = recordedHome(); !home.empty()) return home;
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
