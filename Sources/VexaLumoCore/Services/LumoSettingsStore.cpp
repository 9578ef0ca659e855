/*
 * Loads the settings through the shared data folder, falling back to defaults, and saves them only
 * once their encoded text is known to fit the size limit.
 */
#include "VexaLumoCore/Services/LumoSettingsStore.hpp"

#include <fmt/format.h>

#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace {

constexpr std::string_view kSettingsFile = lumo_data_files::kSettings;

}  // namespace

LumoSettings LumoSettingsStore::loadSettings() {
    if (auto settings = folder_.load<LumoSettings>(kSettingsFile)) return std::move(*settings);
    return LumoSettings();
}

void LumoSettingsStore::saveSettings(const LumoSettings& settings) {
    // Encoded once here, so the text that is measured is the very text written; a size of exactly
    // the limit still passes.
    std::string contents = LumoDataFolder::encodeFile(settings);
    // A larger file would not be read back.
    if (contents.size() > LumoDataFolder::maxSettingsBytes) {
        throw VexaFileError(
            fmt::format("Cannot save {}: the settings take {} bytes, more than {}",
                        (folder_.baseDirectory() / kSettingsFile).native(), contents.size(),
                        vexa_files::describeSize(LumoDataFolder::maxSettingsBytes)));
    }
    folder_.saveText(kSettingsFile, contents);
}
