// What the chat, Quick Ask and Arena send: the system text with its grounding, the turns taken
// from a conversation, the title a first prompt gives, and the Quick Ask answer-length cap.
// Plain functions; the studio's flows call them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Models/LumoChatRequest.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"

namespace lumo_prompts {

inline constexpr std::size_t kTitleFromPromptCharacters = 44;
inline constexpr std::int64_t kQuickAskMaxTokens = 1024;

// The chat's system text: the conversation's own prompt, trimmed, or else the settings' one as
// stored; grounding follows after a blank line, or stands alone when the prompt is empty.
std::string chatSystemPrompt(std::string_view conversationPrompt, std::string_view settingsPrompt,
                             std::string_view groundedContext);

// What a failed reply stores in place of an answer, before the error's description.
inline constexpr std::string_view kErrorReplyPrefix = "\u26A0\uFE0F ";

// A reply that holds a failure the app wrote, not anything a model said: an assistant message
// that starts with kErrorReplyPrefix and has no figures.
bool isErrorReply(const LumoMessage& message);

// A system turn only when `systemPrompt` is not empty, then every user and assistant message
// with its content; system and tool messages, error replies and all reasoning stay out.
std::vector<LumoChatTurn> chatTurns(const LumoConversation& conversation,
                                    std::string_view systemPrompt);

// Quick Ask's system text: the settings' prompt as stored, then, with grounding, two line feeds
// and the grounding (also after an empty prompt).
std::string quickAskSystemText(std::string_view settingsPrompt, std::string_view groundedContext);

// Exactly a system turn (sent even when empty) and the user's prompt.
std::vector<LumoChatTurn> oneShotTurns(std::string_view systemText, std::string_view prompt);

// The first 44 characters (grapheme clusters) of a prompt; `joinLines` turns each line feed
// into one space, as the chat's first prompt does.
std::string titleFromPrompt(std::string_view prompt, bool joinLines);

}  // namespace lumo_prompts
