// Why an index save refused to run: one of the two retrieval files could not be decoded, and
// replacing it (or the other one) would cut the chunks of collections nobody re-indexed from
// their collections. The app and the command-line client show it as the save's failure.
#pragma once

#include <filesystem>
#include <string>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"

class LumoDamagedIndexFileError : public VexaLocalizedError {
public:
    // `detail`: the load's own account, which names the file ("Cannot decode <path>: ...").
    LumoDamagedIndexFileError(std::string detail, std::filesystem::path dataFolder);

    const std::string& detail() const { return detail_; }

    std::string localizedDescription(VexaLanguage language) const override;

private:
    std::string detail_;
    std::filesystem::path dataFolder_;
};
