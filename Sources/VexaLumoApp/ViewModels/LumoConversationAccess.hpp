// The conversations as the other areas reach them: the chat and Quick Ask write their answers
// into them, the vault keeps their collections. LumoStudioConversations is the one holder; the
// studio hands it to those areas as this, so none of them needs the list model's header.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VexaLumoCore/Models/LumoConversation.hpp"

class LumoConversationAccess {
public:
    // All conversations in stored order (newest created first), as saved.
    virtual const std::vector<LumoConversation>& all() const = 0;
    virtual const std::optional<std::string>& selectedConversationID() const = 0;
    // The conversation with the selected id; null when there is none.
    virtual const LumoConversation* selectedConversation() const = 0;
    virtual const LumoConversation* find(const std::string& id) const = 0;
    // Made with the settings' model, provider and (without one given) system prompt; goes
    // first, is selected, shows the chat workspace, and is saved.
    virtual LumoConversation createNewConversation(
        std::optional<std::string> systemPrompt,
        std::optional<std::vector<std::string>> activeCollections) = 0;
    // Applies `change` to the conversation with `id` and saves; false when none has it.
    virtual bool update(const std::string& id,
                        const std::function<void(LumoConversation&)>& change) = 0;
    // An id that names no conversation is ignored.
    virtual void selectConversation(const std::string& id) = 0;
    // Marks the message `messageID` as an answer cut off by an error, for the message list to
    // show. Kept for this run only: the stored message is its text alone.
    virtual void markUnfinished(const std::string& messageID) = 0;

protected:
    ~LumoConversationAccess() = default;
};
