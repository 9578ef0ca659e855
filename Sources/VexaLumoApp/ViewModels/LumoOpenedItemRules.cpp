/*
 * Sorts paths into those that can be indexed and those to refuse, and words the message for the
 * refused ones. One file system check decides each path's group, and the refused group is what the
 * text builder expects, in the order the paths came. Nothing is kept between calls, so an answer
 * holds for the moment of the check.
 */
#include "LumoOpenedItemRules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "LumoIndexLinkRules.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"

namespace lumo_opened_items {

namespace {

// More would make a toast too long to read; the log names every one.
constexpr std::size_t kNamedPaths = 3;

}  // namespace

bool namesFolderOrFile(const std::filesystem::path& path) {
    // Checked first because the system call would stop at the NUL and look up a shorter path.
    if (path.native().find('\0') != std::string::npos) return false;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // The overload with an error code does not throw for a failed lookup, so an unreadable or
    // overlong path ends here as a refusal.
    if (error) return false;
    return std::filesystem::is_directory(status) || std::filesystem::is_regular_file(status);
}

SortedItems sortOpenedItems(std::vector<std::filesystem::path> paths) {
    SortedItems sorted;
    // Taken by reference so that each path can be moved out; the check runs before the move.
    for (std::filesystem::path& path : paths) {
        (namesFolderOrFile(path) ? sorted.indexed : sorted.refused).push_back(std::move(path));
    }
    return sorted;
}

std::string refusalText(std::span<const std::filesystem::path> refused, VexaLanguage language) {
    const auto quoted = [&](std::size_t index) {
        return "'" + lumo_index_link::shownPath(refused[index].native()) + "'";
    };
    if (refused.size() == 1) {
        return vexaText(
            fmt::format("Not indexed: {} is not an existing folder or file.", quoted(0)),
            fmt::format("İndekslenmedi: {} var olan bir klasör veya dosya değil.", quoted(0)),
            language);
    }
    // With five paths, three are named and "2 more" follows; with exactly three, the text is "'a',
    // 'b' and 'c'".
    const std::size_t named = std::min(refused.size(), kNamedPaths);
    std::string list = quoted(0);
    // Stops before the last named path, which is joined with a comma or with "and" depending on
    // the branch below.
    for (std::size_t i = 1; i + 1 < named; ++i) list += ", " + quoted(i);
    if (refused.size() > kNamedPaths) {
        list += ", " + quoted(named - 1);
        const std::size_t more = refused.size() - named;
        return vexaText(
            fmt::format("Not indexed: {} and {} more are not existing folders or files.", list,
                        more),
            fmt::format("İndekslenmedi: {} ve {} öğe daha var olan birer klasör veya dosya değil.",
                        list, more),
            language);
    }
    const std::string last = quoted(named - 1);
    return vexaText(
        fmt::format("Not indexed: {} and {} are not existing folders or files.", list, last),
        fmt::format("İndekslenmedi: {} ve {} var olan birer klasör veya dosya değil.", list, last),
        language);
}

}  // namespace lumo_opened_items
