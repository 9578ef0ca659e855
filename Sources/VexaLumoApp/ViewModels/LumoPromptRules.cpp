/*
 * Turns a stored conversation into the turns of a request, and a first prompt into a title. The
 * error reply test decides which assistant messages are left out of the turns, so a failure text
 * is not sent to a model as its own words.
 */
#include "LumoPromptRules.hpp"

#include <algorithm>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_prompts {

// All three conditions are needed: a model's answer may begin with the same prefix, and its
// metrics then mark it as real.
bool isErrorReply(const LumoMessage& message) {
    return message.role == LumoMessageRole::assistant && !message.metrics &&
           message.content.starts_with(kErrorReplyPrefix);
}

std::vector<LumoChatTurn> chatTurns(const LumoConversation& conversation,
                                    std::string_view systemPrompt) {
    std::vector<LumoChatTurn> turns;
    if (!systemPrompt.empty()) turns.push_back({"system", std::string(systemPrompt)});
    for (const LumoMessage& message : conversation.messages) {
        if (message.role == LumoMessageRole::user) {
            turns.push_back({"user", message.content});
        } else if (message.role == LumoMessageRole::assistant && !isErrorReply(message)) {
            turns.push_back({"assistant", message.content});
        }
    }
    return turns;
}

std::string titleFromPrompt(std::string_view prompt, bool joinLines) {
    std::string title(vexa_unicode::graphemePrefix(prompt, kTitleFromPromptCharacters));
    // Replaced after the cut, byte for byte, so the title's length stays the same.
    if (joinLines) std::replace(title.begin(), title.end(), '\n', ' ');
    return title;
}

}  // namespace lumo_prompts
