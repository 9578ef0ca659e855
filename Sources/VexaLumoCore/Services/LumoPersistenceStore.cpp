#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "VexaKit/Cloud/VexaKeychainStore.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

constexpr std::string_view kSettingsFile = "settings.json";
constexpr std::string_view kConversationsFile = "conversations.json";
constexpr std::string_view kCollectionsFile = "rag-collections.json";
constexpr std::string_view kChunksFile = "rag-chunks.json";
constexpr std::string_view kServersFile = "mcp-servers.json";
constexpr std::string_view kArenaFile = "arena-history.json";

template <class T>
Json encodeList(const std::vector<T>& records) {
    Json list = Json::array();
    for (const auto& record : records) list.push_back(record);
    return list;
}

std::string_view roleHeading(LumoMessageRole role) {
    switch (role) {
        case LumoMessageRole::system:
            return "## System";
        case LumoMessageRole::user:
            return "## User";
        case LumoMessageRole::assistant:
            return "## VexaLumo";
        case LumoMessageRole::tool:
            return "## Tool";
    }
    return "## Tool";
}

// Score as a whole percentage, halves away from zero; scores that are not finite count as 0.
long long relevancePercent(double score) {
    const double percent = score * 100;
    if (!std::isfinite(percent)) return 0;
    constexpr double kLimit = 9.0e18;
    return std::llround(std::clamp(percent, -kLimit, kLimit));
}

}  // namespace

std::filesystem::path LumoPersistenceStore::defaultBaseDirectory() {
    return vexa_paths::dataHome() / "Trelvin" / "VexaLumo";
}

LumoPersistenceStore::LumoPersistenceStore(std::optional<std::filesystem::path> baseDirectory)
    : baseDirectory_(baseDirectory ? std::move(*baseDirectory) : defaultBaseDirectory()) {}

template <class T>
std::optional<T> LumoPersistenceStore::load(std::string_view fileName) {
    std::optional<std::string> contents;
    try {
        contents = vexa_files::readWholeFile(baseDirectory_ / fileName);
    } catch (const VexaFileError&) {
        return std::nullopt;  // unreadable (permissions, a folder): the fallback, file left alone
    }
    if (!contents) return std::nullopt;
    try {
        return vexa_json::decodeValue<T>(Json::parse(*contents), fileName);
    } catch (const std::exception&) {
        std::lock_guard guard(unreadableLock_);
        unreadableFiles_.emplace(fileName);
        return std::nullopt;
    }
}

void LumoPersistenceStore::save(std::string_view fileName, const Json& json) {
    const std::string contents = vexa_json::dumpPretty(json) + "\n";
    const auto path = baseDirectory_ / fileName;
    {
        std::lock_guard guard(unreadableLock_);
        if (const auto found = unreadableFiles_.find(fileName); found != unreadableFiles_.end()) {
            vexa_files::createFolders(baseDirectory_);
            vexa_files::preserveUnreadableFile(path);
            unreadableFiles_.erase(found);
        }
    }
    vexa_files::atomicWriteFile(path, contents);
}

LumoSettings LumoPersistenceStore::loadSettings() {
    if (auto settings = load<LumoSettings>(kSettingsFile)) return std::move(*settings);
    return LumoSettings();
}

void LumoPersistenceStore::saveSettings(const LumoSettings& settings) {
    save(kSettingsFile, settings);
}

std::vector<LumoConversation> LumoPersistenceStore::loadConversations() {
    return load<std::vector<LumoConversation>>(kConversationsFile)
        .value_or(std::vector<LumoConversation>{});
}

void LumoPersistenceStore::saveConversations(const std::vector<LumoConversation>& conversations) {
    save(kConversationsFile, encodeList(conversations));
}

std::vector<LumoRAGCollection> LumoPersistenceStore::loadRAGCollections() {
    return load<std::vector<LumoRAGCollection>>(kCollectionsFile)
        .value_or(std::vector<LumoRAGCollection>{});
}

void LumoPersistenceStore::saveRAGCollections(const std::vector<LumoRAGCollection>& collections) {
    save(kCollectionsFile, encodeList(collections));
}

std::vector<LumoRAGChunk> LumoPersistenceStore::loadRAGChunks() {
    return load<std::vector<LumoRAGChunk>>(kChunksFile).value_or(std::vector<LumoRAGChunk>{});
}

void LumoPersistenceStore::saveRAGChunks(const std::vector<LumoRAGChunk>& chunks) {
    save(kChunksFile, encodeList(chunks));
}

std::vector<LumoMCPServerConfig> LumoPersistenceStore::loadMCPServers() {
    return load<std::vector<LumoMCPServerConfig>>(kServersFile)
        .value_or(std::vector<LumoMCPServerConfig>{});
}

void LumoPersistenceStore::saveMCPServers(const std::vector<LumoMCPServerConfig>& servers) {
    save(kServersFile, encodeList(servers));
}

std::vector<LumoArenaComparison> LumoPersistenceStore::loadArenaHistory() {
    return load<std::vector<LumoArenaComparison>>(kArenaFile)
        .value_or(std::vector<LumoArenaComparison>{});
}

void LumoPersistenceStore::saveArenaHistory(const std::vector<LumoArenaComparison>& comparisons) {
    const std::size_t kept = std::min(comparisons.size(), maxArenaHistory);
    save(kArenaFile, encodeList(std::vector<LumoArenaComparison>(comparisons.begin(),
                                                                 comparisons.begin() + kept)));
}

void LumoPersistenceStore::saveSecret(std::string_view value, std::string_view account) {
    const std::string_view trimmed = vexa_unicode::trimmed(value);
    if (trimmed.empty()) {
        VexaKeychainStore::deleteItem(keychainService, account);
    } else {
        VexaKeychainStore::save(trimmed, keychainService, account);
    }
}

void LumoPersistenceStore::saveAPIKey(std::string_view key, LumoProviderKind provider) {
    saveSecret(key, keychainAccount(provider));
}

std::optional<std::string> LumoPersistenceStore::loadAPIKey(LumoProviderKind provider) {
    return VexaKeychainStore::load(keychainService, keychainAccount(provider));
}

void LumoPersistenceStore::deleteAPIKey(LumoProviderKind provider) {
    VexaKeychainStore::deleteItem(keychainService, keychainAccount(provider));
}

std::string LumoPersistenceStore::mcpSecretAccount(std::string_view serverID,
                                                   std::string_view envKey) {
    const auto canonical = vexa_json::canonicalUUID(serverID);
    return "mcp." + (canonical ? *canonical : std::string(serverID)) + "." + std::string(envKey);
}

void LumoPersistenceStore::saveMCPSecret(std::string_view value, std::string_view serverID,
                                         std::string_view envKey) {
    saveSecret(value, mcpSecretAccount(serverID, envKey));
}

std::optional<std::string> LumoPersistenceStore::loadMCPSecret(std::string_view serverID,
                                                               std::string_view envKey) {
    return VexaKeychainStore::load(keychainService, mcpSecretAccount(serverID, envKey));
}

std::string LumoPersistenceStore::exportConversationMarkdown(const LumoConversation& conversation) {
    std::vector<std::string> lines;
    lines.push_back("# " + conversation.title);
    lines.emplace_back();
    lines.push_back("- **Provider:** " + std::string(displayName(conversation.provider)));
    lines.push_back("- **Model:** `" + conversation.modelName + "`");
    lines.push_back("- **Updated:** " + vexa_json::formatISO8601(conversation.updatedAt));
    lines.emplace_back();
    if (const auto prompt = vexa_unicode::trimmed(conversation.systemPrompt); !prompt.empty()) {
        lines.push_back("> **System Prompt:** " + std::string(prompt));
        lines.emplace_back();
    }
    lines.emplace_back("---");
    lines.emplace_back();
    for (const auto& message : conversation.messages) {
        lines.emplace_back(roleHeading(message.role));
        lines.emplace_back();
        if (const auto reasoning = vexa_unicode::trimmed(message.reasoningContent);
            !reasoning.empty()) {
            lines.emplace_back("<details>");
            lines.emplace_back("<summary>Reasoning Trace</summary>");
            lines.emplace_back();
            lines.emplace_back(reasoning);
            lines.emplace_back();
            lines.emplace_back("</details>");
            lines.emplace_back();
        }
        lines.push_back(message.content);
        lines.emplace_back();
        if (!message.citations.empty()) {
            lines.emplace_back("**Sources:**");
            for (std::size_t i = 0; i < message.citations.size(); ++i) {
                const auto& citation = message.citations[i];
                lines.push_back(fmt::format("- [{}] `{}` ({}) — {} _(relevance {}%)_", i + 1,
                                            citation.documentTitle, citation.lineOrPage,
                                            citation.filePath, relevancePercent(citation.score)));
            }
            lines.emplace_back();
        }
        if (const auto& metrics = message.metrics) {
            lines.push_back(fmt::format(
                "_Metrics: `{}` · TTFT {:.0f} ms · {:.1f} tok/s · {} tokens_", metrics->modelName,
                metrics->ttftMs, metrics->tokensPerSecond, metrics->completionTokens));
            lines.emplace_back();
        }
    }
    std::string markdown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) markdown.push_back('\n');
        markdown += lines[i];
    }
    return markdown;
}
