/*
 * Builds one ordered folder list and returns the first folder's executable of the given name. The
 * order decides which copy wins, so resources and caller folders precede PATH.
 */
#include "VexaKit/System/VexaBinaryLocator.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "VexaKit/Utilities/VexaPaths.hpp"

namespace {

// Follows symbolic links; a folder of that name is not a tool even though it is "executable".
bool isExecutableFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // AT_EACCESS tests the effective user and group, the ones that count when a program is
    // started.
    return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

bool isBareFileName(std::string_view name) {
    // The explicit length 2 keeps the NUL in the search set; a NUL inside a name would cut the
    // path short at the system calls.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::vector<std::filesystem::path> absolutePathPieces() {
    std::vector<std::filesystem::path> pieces;
    const char* variable = std::getenv("PATH");
    if (variable == nullptr) return pieces;
    const std::string_view text(variable);
    std::size_t start = 0;
    // With "/usr/bin::bin" the pieces are "/usr/bin", an empty one and "bin"; only the first is
    // kept. The last search finds no colon, so the end becomes 13 and the start 14, which ends the
    // loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(':', start), text.size());
        const auto piece = text.substr(start, end - start);
        if (!piece.empty() && piece.front() == '/') pieces.emplace_back(piece);
        start = end + 1;
    }
    return pieces;
}

}  // namespace

std::optional<std::filesystem::path> VexaBinaryLocator::locate(
    std::string_view name, const std::optional<std::filesystem::path>& resourceDirectory,
    const std::vector<std::filesystem::path>& extraSearchDirectories) {
    if (!isBareFileName(name)) return std::nullopt;

    std::vector<std::filesystem::path> folders;
    if (resourceDirectory) {
        folders.push_back(*resourceDirectory / "bin");
        folders.push_back(*resourceDirectory);
    }
    folders.insert(folders.end(), extraSearchDirectories.begin(), extraSearchDirectories.end());
    folders.push_back(vexa_paths::homeDirectory() / ".local" / "bin");
    for (const char* fixed : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"}) {
        folders.emplace_back(fixed);
    }
    const auto pathPieces = absolutePathPieces();
    folders.insert(folders.end(), pathPieces.begin(), pathPieces.end());

    for (const auto& folder : folders) {
        auto candidate = folder / name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}
