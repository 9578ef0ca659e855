/*
 * Maps a provider, or a server ID and environment key, to an account name under one keychain
 * service; a load finds a saved secret only when both derive the same name.
 */
#include "VexaLumoCore/Storage/LumoSecretStore.hpp"

#include "VexaKit/Cloud/VexaKeychainStore.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

// Both kinds of save end here, so a blank tool-server value such as " " also deletes its item,
// while " abc " is stored as "abc".
void LumoSecretStore::saveSecret(std::string_view value, std::string_view account) {
    const std::string_view trimmed = vexa_unicode::trimmed(value);
    if (trimmed.empty()) {
        VexaKeychainStore::deleteItem(keychainService, account);
    } else {
        VexaKeychainStore::save(trimmed, keychainService, account);
    }
}

void LumoSecretStore::saveAPIKey(std::string_view key, LumoProviderKind provider) {
    saveSecret(key, keychainAccount(provider));
}

std::optional<std::string> LumoSecretStore::loadAPIKey(LumoProviderKind provider) {
    return VexaKeychainStore::load(keychainService, keychainAccount(provider));
}

void LumoSecretStore::deleteAPIKey(LumoProviderKind provider) {
    VexaKeychainStore::deleteItem(keychainService, keychainAccount(provider));
}

// An ID with no canonical UUID form is used unchanged: "files" and "TOKEN" give "mcp.files.TOKEN".
// Changing this format would leave secrets already saved under the old names unreachable.
std::string LumoSecretStore::mcpSecretAccount(std::string_view serverID, std::string_view envKey) {
    const auto canonical = vexa_json::canonicalUUID(serverID);
    return "mcp." + (canonical ? *canonical : std::string(serverID)) + "." + std::string(envKey);
}

void LumoSecretStore::saveMCPSecret(std::string_view value, std::string_view serverID,
                                    std::string_view envKey) {
    saveSecret(value, mcpSecretAccount(serverID, envKey));
}

std::optional<std::string> LumoSecretStore::loadMCPSecret(std::string_view serverID,
                                                          std::string_view envKey) {
    return VexaKeychainStore::load(keychainService, mcpSecretAccount(serverID, envKey));
}
