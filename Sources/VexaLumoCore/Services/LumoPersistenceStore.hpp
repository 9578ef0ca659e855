// The one object callers hold for user data on disk and in the keychain: six JSON files in the
// data folder (shared by the app and the command-line client), and the family stores it owns and
// hands out (settings(), conversations(), tools(), arena(), rag(), secrets()), which share its data
// folder. Its own load, save, secret and export methods forward to those pieces.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "VexaLumoCore/Models/LumoArena.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoMCP.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"
#include "VexaLumoCore/Services/LumoArenaHistoryStore.hpp"
#include "VexaLumoCore/Services/LumoConversationStore.hpp"
#include "VexaLumoCore/Services/LumoDataFolder.hpp"
#include "VexaLumoCore/Services/LumoMarkdownExport.hpp"
#include "VexaLumoCore/Services/LumoRAGStore.hpp"
#include "VexaLumoCore/Services/LumoSecretStore.hpp"
#include "VexaLumoCore/Services/LumoSettingsStore.hpp"
#include "VexaLumoCore/Services/LumoToolStore.hpp"

class LumoPersistenceStore {
public:
    static constexpr std::string_view keychainService = LumoSecretStore::keychainService;
    static constexpr std::size_t maxArenaHistory = LumoArenaHistoryStore::maxArenaHistory;
    static constexpr std::size_t maxSettingsBytes = LumoDataFolder::maxSettingsBytes;
    static constexpr std::size_t maxConversationsBytes = LumoDataFolder::maxConversationsBytes;
    static constexpr std::size_t maxRAGCollectionsBytes = LumoDataFolder::maxRAGCollectionsBytes;
    static constexpr std::size_t maxRAGChunksBytes = LumoDataFolder::maxRAGChunksBytes;
    static constexpr std::size_t maxMCPServersBytes = LumoDataFolder::maxMCPServersBytes;
    static constexpr std::size_t maxArenaHistoryBytes = LumoDataFolder::maxArenaHistoryBytes;

    // $XDG_DATA_HOME/Trelvin/VexaLumo.
    static std::filesystem::path defaultBaseDirectory() {
        return LumoDataFolder::defaultBaseDirectory();
    }

    // Nothing is created or read here.
    explicit LumoPersistenceStore(
        std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    const std::filesystem::path& baseDirectory() const { return folder_.baseDirectory(); }

    // Loads never fail: a missing, unreadable or undecodable file gives the defaults or an empty
    // list (see loadProblems). Saves write the whole file atomically and throw; the file on disk
    // then stays as it was. A file that exists but cannot be read (permissions, a folder, a FIFO)
    // is never replaced: the save throws. One that failed to decode is moved aside first.
    LumoSettings loadSettings() { return settings_.loadSettings(); }
    void saveSettings(const LumoSettings& settings) { settings_.saveSettings(settings); }
    std::vector<LumoConversation> loadConversations() { return conversations_.loadConversations(); }
    void saveConversations(const std::vector<LumoConversation>& conversations) {
        conversations_.saveConversations(conversations);
    }
    // The same list held as shared records, which a save on another thread reads as they are.
    void saveSharedConversations(
        const std::vector<std::shared_ptr<const LumoConversation>>& conversations) {
        conversations_.saveSharedConversations(conversations);
    }
    std::vector<LumoRAGCollection> loadRAGCollections() { return rag_.loadRAGCollections(); }
    void saveRAGCollections(const std::vector<LumoRAGCollection>& collections) {
        rag_.saveRAGCollections(collections);
    }
    std::vector<LumoRAGChunk> loadRAGChunks() { return rag_.loadRAGChunks(); }
    void saveRAGChunks(const std::vector<LumoRAGChunk>& chunks) { rag_.saveRAGChunks(chunks); }
    // The retrieval files, read and written as LumoRAGStore says.
    LumoRAGIndex loadRAGIndex() { return rag_.loadRAGIndex(); }
    void saveRAGIndex(const LumoRAGIndex& index, const LumoDataFolderLock& heldLock) {
        rag_.saveRAGIndex(index, heldLock);
    }
    LumoRAGSearchIndex loadRAGSearchIndex(
        const std::optional<std::vector<std::string>>& onlyTerms = std::nullopt) {
        return rag_.loadRAGSearchIndex(onlyTerms);
    }
    LumoRAGStoredIndex loadRAGStoredIndex(std::vector<LumoRAGCollection> collections) {
        return rag_.loadRAGStoredIndex(std::move(collections));
    }
    void replaceRAGCollection(
        const LumoRAGCollection& collection, const std::vector<LumoRAGChunk>& collectionChunks,
        const std::unordered_set<std::string>& storedIDs, const LumoDataFolderLock& heldLock,
        LumoRAGCollectionExpectation expectation = LumoRAGCollectionExpectation::none) {
        rag_.replaceRAGCollection(collection, collectionChunks, storedIDs, heldLock, expectation);
    }
    void replaceRAGCollection(
        const LumoRAGCollection& collection, LumoRAGPendingChunks&& chunks,
        const LumoDataFolderLock& heldLock,
        LumoRAGCollectionExpectation expectation = LumoRAGCollectionExpectation::none) {
        rag_.replaceRAGCollection(collection, std::move(chunks), heldLock, expectation);
    }
    void removeRAGCollection(const std::string& id, const LumoDataFolderLock& heldLock) {
        rag_.removeRAGCollection(id, heldLock);
    }
    std::size_t countRAGChunks() { return rag_.countRAGChunks(); }
    using RAGCounts = LumoRAGStore::RAGCounts;
    RAGCounts countRAG() { return rag_.countRAG(); }
    std::vector<LumoMCPServerConfig> loadMCPServers() { return tools_.loadMCPServers(); }
    void saveMCPServers(const std::vector<LumoMCPServerConfig>& servers) {
        tools_.saveMCPServers(servers);
    }
    std::vector<LumoArenaComparison> loadArenaHistory() { return arena_.loadArenaHistory(); }
    // Keeps the first 40 comparisons of the list (the caller keeps it newest first).
    void saveArenaHistory(const std::vector<LumoArenaComparison>& comparisons) {
        arena_.saveArenaHistory(comparisons);
    }

    // Trimmed; a blank key deletes the item. Throws VexaKeychainError.
    void saveAPIKey(std::string_view key, LumoProviderKind provider);
    std::optional<std::string> loadAPIKey(LumoProviderKind provider);
    void deleteAPIKey(LumoProviderKind provider);

    // The account "mcp." + server UUID + "." + environment key.
    static std::string mcpSecretAccount(std::string_view serverID, std::string_view envKey) {
        return LumoSecretStore::mcpSecretAccount(serverID, envKey);
    }
    void saveMCPSecret(std::string_view value, std::string_view serverID, std::string_view envKey);
    std::optional<std::string> loadMCPSecret(std::string_view serverID, std::string_view envKey);

    static std::string exportConversationMarkdown(const LumoConversation& conversation) {
        return lumo_markdown_export::conversationMarkdown(conversation);
    }

    LumoSettingsStore& settings() { return settings_; }
    LumoConversationStore& conversations() { return conversations_; }
    LumoToolStore& tools() { return tools_; }
    LumoArenaHistoryStore& arena() { return arena_; }
    LumoRAGStore& rag() { return rag_; }
    LumoSecretStore& secrets() { return secrets_; }

    // The files whose latest load by this store failed although they exist, by file name.
    std::vector<LumoDataFileProblem> loadProblems() const { return folder_.loadProblems(); }

private:
    LumoDataFolder folder_;
    LumoSettingsStore settings_{folder_};
    LumoConversationStore conversations_{folder_};
    LumoToolStore tools_{folder_};
    LumoArenaHistoryStore arena_{folder_};
    LumoRAGStore rag_{folder_};
    LumoSecretStore secrets_;
};
