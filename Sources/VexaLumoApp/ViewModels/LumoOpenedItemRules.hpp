// What the studio indexes of the paths handed to it (a launch's arguments, files opened with the
// app, the suite's index command): only those that name an existing folder or file. The rest
// would each make an empty collection, so they are told to the user instead. Plain functions.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"

namespace lumo_opened_items {

// True when the path names an existing folder or regular file, symbolic links followed; false
// for anything else (missing, a device, a pipe, too long to look up, a NUL byte that would cut
// the path the system reads short of the one shown). A relative path is looked up from the
// app's working folder, as the indexer would.
bool namesFolderOrFile(const std::filesystem::path& path);

struct SortedItems {
    std::vector<std::filesystem::path> indexed;
    std::vector<std::filesystem::path> refused;

    bool operator==(const SortedItems&) const = default;
};
// Each path, as given and in its order, among those to index or those refused.
SortedItems sortOpenedItems(std::vector<std::filesystem::path> paths);

// The error toast for refused paths (at least one), naming the first three as
// lumo_index_link::shownPath shows them and counting the rest.
std::string refusalText(std::span<const std::filesystem::path> refused, VexaLanguage language);

}  // namespace lumo_opened_items
