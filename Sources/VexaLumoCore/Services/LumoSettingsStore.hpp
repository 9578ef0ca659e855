// The settings file of the data folder, which the app and the command-line client both read.
// Held by LumoPersistenceStore, which hands it out as settings().
#pragma once

#include "VexaLumoCore/Models/LumoSettings.hpp"
#include "VexaLumoCore/Storage/LumoDataFolder.hpp"

class LumoSettingsStore {
public:
    explicit LumoSettingsStore(LumoDataFolder& folder) : folder_(folder) {}

    // The defaults when the file is missing or cannot be loaded (see loadProblems).
    LumoSettings loadSettings();
    // Throws, leaving the file as it was, when it cannot be written or would be too large.
    void saveSettings(const LumoSettings& settings);

private:
    LumoDataFolder& folder_;
};
