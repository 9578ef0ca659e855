// The arena's history of comparisons in the data folder. Held by LumoPersistenceStore, which
// hands it out as arena().
#pragma once

#include <cstddef>
#include <vector>

#include "VexaLumoCore/Models/LumoArena.hpp"
#include "VexaLumoCore/Storage/LumoDataFolder.hpp"

class LumoArenaHistoryStore {
public:
    static constexpr std::size_t maxArenaHistory = 40;

    explicit LumoArenaHistoryStore(LumoDataFolder& folder) : folder_(folder) {}

    // Empty when the file is missing or cannot be loaded (see loadProblems).
    std::vector<LumoArenaComparison> loadArenaHistory();
    // Keeps the first 40 comparisons of the list (the caller keeps it newest first).
    void saveArenaHistory(const std::vector<LumoArenaComparison>& comparisons);

private:
    LumoDataFolder& folder_;
};
