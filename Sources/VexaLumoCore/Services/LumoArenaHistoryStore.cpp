/*
 * Loads and saves the arena's comparisons as one list in one file of the shared data folder,
 * cutting the list to its limit on each save.
 */
#include "VexaLumoCore/Services/LumoArenaHistoryStore.hpp"

#include <algorithm>

#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace {

constexpr std::string_view kArenaFile = lumo_data_files::kArenaHistory;

}  // namespace

std::vector<LumoArenaComparison> LumoArenaHistoryStore::loadArenaHistory() {
    return folder_.load<std::vector<LumoArenaComparison>>(kArenaFile)
        .value_or(std::vector<LumoArenaComparison>{});
}

void LumoArenaHistoryStore::saveArenaHistory(const std::vector<LumoArenaComparison>& comparisons) {
    // A list of 55 is saved as its first 40, one of 3 whole.
    const std::size_t kept = std::min(comparisons.size(), maxArenaHistory);
    folder_.save(kArenaFile, LumoDataFolder::encodeList(std::vector<LumoArenaComparison>(
                                 comparisons.begin(), comparisons.begin() + kept)));
}
