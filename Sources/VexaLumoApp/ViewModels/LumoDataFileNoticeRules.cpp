/*
 * Words the lasting data-file notice in English and Turkish: its heading, the line for one notice
 * and the dismiss button. The notice's kind picks the sentence; the reason completes the
 * unreadable and unsaved ones, the new file name the moved-aside one. Nothing is kept between
 * calls, so the texts follow whatever language is passed.
 */
#include "LumoDataFileNoticeRules.hpp"

#include <fmt/format.h>

#include "VexaKit/Localization/VexaLocalization.hpp"

namespace lumo_data_file_notices {

std::string title(VexaLanguage language) {
    return vexaText("VexaLumo could not read or save some of your data",
                    "VexaLumo verilerinizin bir kısmını okuyamadı veya kaydedemedi", language);
}

std::string line(const LumoDataFileNotice& notice, VexaLanguage language) {
    // For /data/lumo/chats.json the name is chats.json and the folder /data/lumo. The Turkish
    // sentences name the folder first, so the two arguments swap places there.
    const std::string name = notice.file.filename().string();
    const std::string folder = notice.file.parent_path().string();
    switch (notice.kind) {
        case LumoDataFileNotice::Kind::unreadable:
            return vexaText(
                fmt::format("{} in {} could not be read, so what it holds is not shown: {}", name,
                            folder, notice.reason),
                fmt::format("{} klasöründeki {} okunamadı, içindekiler gösterilmiyor: {}", folder,
                            name, notice.reason),
                language);
        case LumoDataFileNotice::Kind::movedAside: {
            // A movedAside notice is expected to carry movedTo; the fallback only avoids
            // dereferencing an empty optional.
            const std::string moved =
                notice.movedTo ? notice.movedTo->filename().string() : std::string();
            return vexaText(fmt::format("{} in {} could not be read and was moved aside as {}.",
                                        name, folder, moved),
                            fmt::format("{} klasöründeki {} okunamadı ve {} adıyla kenara alındı.",
                                        folder, name, moved),
                            language);
        }
        // Leaves the switch for the return below it, so that the function ends in a return
        // whatever value the kind holds.
        case LumoDataFileNotice::Kind::unsaved:
            break;
    }
    return vexaText(
        fmt::format("{} in {} could not be saved; changes to it last only until VexaLumo quits: {}",
                    name, folder, notice.reason),
        fmt::format("{} klasöründeki {} kaydedilemedi; değişiklikler yalnızca VexaLumo kapanana "
                    "dek kalır: {}",
                    folder, name, notice.reason),
        language);
}

std::string dismissTitle(VexaLanguage language) { return vexaText("Dismiss", "Kapat", language); }

}  // namespace lumo_data_file_notices
