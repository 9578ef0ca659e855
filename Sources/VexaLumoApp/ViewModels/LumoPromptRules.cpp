#include "LumoPromptRules.hpp"

#include <algorithm>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_prompts {

std::string chatSystemPrompt(std::string_view conversationPrompt, std::string_view settingsPrompt,
                             std::string_view groundedContext) {
    const std::string_view own = vexa_unicode::trimmed(conversationPrompt);
    std::string prompt(own.empty() ? settingsPrompt : own);
    if (groundedContext.empty()) return prompt;
    if (prompt.empty()) return std::string(groundedContext);
    return prompt + "\n\n" + std::string(groundedContext);
}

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

std::string quickAskSystemText(std::string_view settingsPrompt, std::string_view groundedContext) {
    std::string text(settingsPrompt);
    if (!groundedContext.empty()) text += "\n\n" + std::string(groundedContext);
    return text;
}

std::vector<LumoChatTurn> oneShotTurns(std::string_view systemText, std::string_view prompt) {
    return {{"system", std::string(systemText)}, {"user", std::string(prompt)}};
}

std::string titleFromPrompt(std::string_view prompt, bool joinLines) {
    std::string title(vexa_unicode::graphemePrefix(prompt, kTitleFromPromptCharacters));
    if (joinLines) std::replace(title.begin(), title.end(), '\n', ' ');
    return title;
}

}  // namespace lumo_prompts
