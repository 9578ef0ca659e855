#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

LumoPersistenceStore::LumoPersistenceStore(std::optional<std::filesystem::path> baseDirectory)
    : folder_(baseDirectory ? std::move(*baseDirectory) : LumoDataFolder::defaultBaseDirectory()) {}

void LumoPersistenceStore::saveAPIKey(std::string_view key, LumoProviderKind provider) {
    secrets_.saveAPIKey(key, provider);
}

std::optional<std::string> LumoPersistenceStore::loadAPIKey(LumoProviderKind provider) {
    return secrets_.loadAPIKey(provider);
}

void LumoPersistenceStore::deleteAPIKey(LumoProviderKind provider) {
    secrets_.deleteAPIKey(provider);
}

void LumoPersistenceStore::saveMCPSecret(std::string_view value, std::string_view serverID,
                                         std::string_view envKey) {
    secrets_.saveMCPSecret(value, serverID, envKey);
}

std::optional<std::string> LumoPersistenceStore::loadMCPSecret(std::string_view serverID,
                                                               std::string_view envKey) {
    return secrets_.loadMCPSecret(serverID, envKey);
}
