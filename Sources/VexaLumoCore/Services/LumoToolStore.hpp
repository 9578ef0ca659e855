// The tool servers in the data folder. Held by LumoPersistenceStore, which hands it out as
// tools(); the secrets of the servers are LumoSecretStore's.
#pragma once

#include <vector>

#include "VexaLumoCore/Models/LumoMCP.hpp"
#include "VexaLumoCore/Storage/LumoDataFolder.hpp"

class LumoToolStore {
public:
    explicit LumoToolStore(LumoDataFolder& folder) : folder_(folder) {}

    // Empty when the file is missing or cannot be loaded (see loadProblems).
    std::vector<LumoMCPServerConfig> loadMCPServers();
    void saveMCPServers(const std::vector<LumoMCPServerConfig>& servers);

private:
    LumoDataFolder& folder_;
};
