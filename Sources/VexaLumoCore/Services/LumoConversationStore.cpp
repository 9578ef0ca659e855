/*
 * Loads and saves the conversations as one list in one file of the data folder. Both saves write
 * that same file, so the later one replaces the earlier.
 */
#include "VexaLumoCore/Services/LumoConversationStore.hpp"

#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace {

constexpr std::string_view kConversationsFile = lumo_data_files::kConversations;

}  // namespace

std::vector<LumoConversation> LumoConversationStore::loadConversations() {
    return folder_.load<std::vector<LumoConversation>>(kConversationsFile)
        .value_or(std::vector<LumoConversation>{});
}

void LumoConversationStore::saveConversations(const std::vector<LumoConversation>& conversations) {
    folder_.save(kConversationsFile, LumoDataFolder::encodeList(conversations));
}

void LumoConversationStore::saveSharedConversations(
    const std::vector<std::shared_ptr<const LumoConversation>>& conversations) {
    // Encodes straight from the shared records; each is dereferenced, so none may be null.
    Json list = Json::array();
    for (const auto& conversation : conversations) list.push_back(*conversation);
    folder_.save(kConversationsFile, list);
}
