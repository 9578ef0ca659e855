// What the studio does with a path that a "vexalumo:" link asks it to index: any web page can
// send one, so the path must name an existing folder or file by its full path, and the user is
// asked before anything is read. Plain functions: the check and the texts of the question and
// the refusals.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "VexaKit/Localization/VexaLanguage.hpp"

namespace lumo_index_link {

enum class Refusal { notFullPath, notFolderOrFile };

// What a link may index: the folder or regular file at the path, symbolic links resolved.
struct Target {
    std::filesystem::path path;
    bool isFolder = false;

    bool operator==(const Target&) const = default;
};

// The target of a path (a leading "~" already expanded), or why it is refused: a relative path
// would be resolved against whatever folder the app runs in; anything but an existing folder or
// regular file (missing, a device, a pipe, too long to look up) would only make an empty
// collection.
std::variant<Target, Refusal> check(const std::filesystem::path& path);

// The path as the dialog and the toasts show it: one of more than 160 characters keeps its first
// and last 79 around "…".
std::string shownPath(std::string_view path);

// The toast of a refusal, naming the path as the link gave it.
std::string refusalText(Refusal refusal, std::string_view linkedPath, VexaLanguage language);

struct PromptTexts {
    std::string title;
    std::string message;
    std::string index;
    std::string cancel;

    bool operator==(const PromptTexts&) const = default;
};
PromptTexts promptTexts(bool isFolder, VexaLanguage language);

}  // namespace lumo_index_link
