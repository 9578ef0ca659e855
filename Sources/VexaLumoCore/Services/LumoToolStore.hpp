// The tool servers and the arena's history in the data folder. Held by LumoPersistenceStore,
// which hands it out as tools(); the secrets of the servers are LumoSecretStore's.
#pragma once

#include <cstddef>
#include <vector>

#include "VexaLumoCore/Models/LumoArena.hpp"
#include "VexaLumoCore/Models/LumoMCP.hpp"
#include "VexaLumoCore/Services/LumoDataFolder.hpp"

class LumoToolStore {
public:
    static constexpr std::size_t maxArenaHistory = 40;

    explicit LumoToolStore(LumoDataFolder& folder) : folder_(folder) {}

    // Loads give an empty list when the file is missing or cannot be loaded (see loadProblems).
    std::vector<LumoMCPServerConfig> loadMCPServers();
    void saveMCPServers(const std::vector<LumoMCPServerConfig>& servers);
    std::vector<LumoArenaComparison> loadArenaHistory();
    // Keeps the first 40 comparisons of the list (the caller keeps it newest first).
    void saveArenaHistory(const std::vector<LumoArenaComparison>& comparisons);

private:
    LumoDataFolder& folder_;
};
