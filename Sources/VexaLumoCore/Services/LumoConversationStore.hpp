// The conversations file of the data folder: the chat's history, saved whole on each change.
// Held by LumoPersistenceStore, which hands it out as conversations().
#pragma once

#include <memory>
#include <vector>

#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Storage/LumoDataFolder.hpp"

class LumoConversationStore {
public:
    explicit LumoConversationStore(LumoDataFolder& folder) : folder_(folder) {}

    // Empty when the file is missing or cannot be loaded (see loadProblems).
    std::vector<LumoConversation> loadConversations();
    void saveConversations(const std::vector<LumoConversation>& conversations);
    // The same list held as shared records, which a save on another thread reads as they are.
    void saveSharedConversations(
        const std::vector<std::shared_ptr<const LumoConversation>>& conversations);

private:
    LumoDataFolder& folder_;
};
