// Provider API keys and tool-server secrets in the keychain, under the app's service name. Held
// by LumoPersistenceStore; the tool-server session reads the same accounts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "VexaLumoCore/Models/LumoProviderKind.hpp"

class LumoSecretStore {
public:
    static constexpr std::string_view keychainService = "com.trelvin.vexalumo";

    // Trimmed; a blank key deletes the item. Throws VexaKeychainError.
    void saveAPIKey(std::string_view key, LumoProviderKind provider);
    std::optional<std::string> loadAPIKey(LumoProviderKind provider);
    void deleteAPIKey(LumoProviderKind provider);

    // The account "mcp." + server UUID + "." + environment key.
    static std::string mcpSecretAccount(std::string_view serverID, std::string_view envKey);
    void saveMCPSecret(std::string_view value, std::string_view serverID, std::string_view envKey);
    std::optional<std::string> loadMCPSecret(std::string_view serverID, std::string_view envKey);

private:
    void saveSecret(std::string_view value, std::string_view account);
};
