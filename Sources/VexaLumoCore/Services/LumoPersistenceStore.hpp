// The one place where user data touches the disk and the keychain: six JSON files in the data
// folder (shared by the app and the command-line client), provider API keys and tool-server
// secrets in the keychain, and the Markdown export of a conversation.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Models/LumoArena.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoMCP.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"

class LumoPersistenceStore {
public:
    static constexpr std::string_view keychainService = "com.trelvin.vexalumo";
    static constexpr std::size_t maxArenaHistory = 40;

    // $XDG_DATA_HOME/Trelvin/VexaLumo.
    static std::filesystem::path defaultBaseDirectory();

    // Nothing is created or read here.
    explicit LumoPersistenceStore(
        std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    const std::filesystem::path& baseDirectory() const { return baseDirectory_; }

    // Loads never fail: a missing or undecodable file gives the defaults or an empty list.
    // Saves write the whole file atomically and throw; the file on disk then stays as it was.
    LumoSettings loadSettings();
    void saveSettings(const LumoSettings& settings);
    std::vector<LumoConversation> loadConversations();
    void saveConversations(const std::vector<LumoConversation>& conversations);
    std::vector<LumoRAGCollection> loadRAGCollections();
    void saveRAGCollections(const std::vector<LumoRAGCollection>& collections);
    std::vector<LumoRAGChunk> loadRAGChunks();
    void saveRAGChunks(const std::vector<LumoRAGChunk>& chunks);
    std::vector<LumoMCPServerConfig> loadMCPServers();
    void saveMCPServers(const std::vector<LumoMCPServerConfig>& servers);
    std::vector<LumoArenaComparison> loadArenaHistory();
    // Keeps the first 40 comparisons of the list (the caller keeps it newest first).
    void saveArenaHistory(const std::vector<LumoArenaComparison>& comparisons);

    // Trimmed; a blank key deletes the item. Throws VexaKeychainError.
    void saveAPIKey(std::string_view key, LumoProviderKind provider);
    std::optional<std::string> loadAPIKey(LumoProviderKind provider);
    void deleteAPIKey(LumoProviderKind provider);

    // The account "mcp." + server UUID + "." + environment key.
    static std::string mcpSecretAccount(std::string_view serverID, std::string_view envKey);
    void saveMCPSecret(std::string_view value, std::string_view serverID, std::string_view envKey);
    std::optional<std::string> loadMCPSecret(std::string_view serverID, std::string_view envKey);

    static std::string exportConversationMarkdown(const LumoConversation& conversation);

private:
    template <class T>
    std::optional<T> load(std::string_view fileName);
    void save(std::string_view fileName, const Json& json);
    void saveSecret(std::string_view value, std::string_view account);

    const std::filesystem::path baseDirectory_;
    // Files that exist but failed to decode: moved aside, not overwritten, by the next save.
    std::mutex unreadableLock_;
    std::set<std::string, std::less<>> unreadableFiles_;
};
