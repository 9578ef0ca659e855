/*
 * Keeps the tool servers as one JSON list: a load that yields nothing becomes an empty vector, and
 * a save replaces the whole list.
 */
#include "VexaLumoCore/Services/LumoToolStore.hpp"

#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace {

constexpr std::string_view kServersFile = lumo_data_files::kMCPServers;

}  // namespace

std::vector<LumoMCPServerConfig> LumoToolStore::loadMCPServers() {
    return folder_.load<std::vector<LumoMCPServerConfig>>(kServersFile)
        .value_or(std::vector<LumoMCPServerConfig>{});
}

void LumoToolStore::saveMCPServers(const std::vector<LumoMCPServerConfig>& servers) {
    folder_.save(kServersFile, LumoDataFolder::encodeList(servers));
}
