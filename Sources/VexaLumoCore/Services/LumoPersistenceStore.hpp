// The one object callers hold for user data on disk and in the keychain: it owns the data folder
// (six JSON files, shared by the app and the command-line client) and the family stores that
// share it, and hands those out: settings(), conversations(), tools(), arena(), rag(), secrets().
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"
#include "VexaLumoCore/Services/LumoArenaHistoryStore.hpp"
#include "VexaLumoCore/Services/LumoConversationStore.hpp"
#include "VexaLumoCore/Services/LumoSettingsStore.hpp"
#include "VexaLumoCore/Services/LumoToolStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolder.hpp"
#include "VexaLumoCore/Storage/LumoSecretStore.hpp"

// Loads of the family stores never fail: a missing, unreadable or undecodable file gives the
// defaults or an empty list (see loadProblems). Saves write the whole file atomically and throw;
// the file on disk then stays as it was. A file that exists but cannot be read (permissions, a
// folder, a FIFO) is never replaced: the save throws. One that failed to decode is moved aside
// first.
class LumoPersistenceStore {
public:
    // $XDG_DATA_HOME/Trelvin/VexaLumo.
    static std::filesystem::path defaultBaseDirectory() {
        return LumoDataFolder::defaultBaseDirectory();
    }

    // Nothing is created or read here.
    explicit LumoPersistenceStore(
        std::optional<std::filesystem::path> baseDirectory = std::nullopt);

    const std::filesystem::path& baseDirectory() const { return folder_.baseDirectory(); }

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
