// What the studio tells the user about a data file it could not read or save: the texts of the
// lasting notice over the workspaces, one line per file and kind, naming the file and where it
// is. Plain functions; the reasons stay in the store's own (English) words, as in the log.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "VexaKit/Localization/VexaLanguage.hpp"

struct LumoDataFileNotice {
    enum class Kind {
        // It exists but did not load; the studio goes on without what it holds.
        unreadable,
        // Having not loaded, it was moved out of the way before the first save.
        movedAside,
        // A save failed: what changed stays in memory only.
        unsaved,
    };

    Kind kind = Kind::unreadable;
    // Where the file is: its folder and name.
    std::filesystem::path file;
    // Why, as the store or the failed save put it (unreadable, unsaved).
    std::string reason;
    // Where it went (movedAside).
    std::optional<std::filesystem::path> movedTo;

    bool operator==(const LumoDataFileNotice&) const = default;
};

namespace lumo_data_file_notices {

std::string title(VexaLanguage language);
std::string line(const LumoDataFileNotice& notice, VexaLanguage language);
std::string dismissTitle(VexaLanguage language);

}  // namespace lumo_data_file_notices
