#include "VexaLumoCore/Services/LumoToolStore.hpp"

#include <algorithm>

#include "VexaLumoCore/Services/LumoDataFiles.hpp"

namespace {

constexpr std::string_view kServersFile = lumo_data_files::kMCPServers;
constexpr std::string_view kArenaFile = lumo_data_files::kArenaHistory;

}  // namespace

std::vector<LumoMCPServerConfig> LumoToolStore::loadMCPServers() {
    return folder_.load<std::vector<LumoMCPServerConfig>>(kServersFile)
        .value_or(std::vector<LumoMCPServerConfig>{});
}

void LumoToolStore::saveMCPServers(const std::vector<LumoMCPServerConfig>& servers) {
    folder_.save(kServersFile, LumoDataFolder::encodeList(servers));
}

std::vector<LumoArenaComparison> LumoToolStore::loadArenaHistory() {
    return folder_.load<std::vector<LumoArenaComparison>>(kArenaFile)
        .value_or(std::vector<LumoArenaComparison>{});
}

void LumoToolStore::saveArenaHistory(const std::vector<LumoArenaComparison>& comparisons) {
    const std::size_t kept = std::min(comparisons.size(), maxArenaHistory);
    folder_.save(kArenaFile, LumoDataFolder::encodeList(std::vector<LumoArenaComparison>(
                                 comparisons.begin(), comparisons.begin() + kept)));
}
