// What the chat and Quick Ask put into a request: the turns taken from a conversation, what an
// error reply is, the title a first prompt gives, and the Quick Ask answer-length cap. Plain
// functions; the studio's flows call them with the request builder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/Retrieval/LumoGroundedChatRequest.hpp"
#include "VexaLumoCore/Models/LumoChatRequest.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"

namespace lumo_prompts {

inline constexpr std::size_t kTitleFromPromptCharacters = 44;
inline constexpr std::int64_t kQuickAskMaxTokens = 1024;

// The system texts are the request builder's, which every sender shares.
using lumo_chat_request::chatSystemPrompt;
using lumo_chat_request::quickAskSystemText;

// What a failed reply stores in place of an answer, before the error's description.
inline constexpr std::string_view kErrorReplyPrefix = "\u26A0\uFE0F ";

// A reply that holds a failure the app wrote, not anything a model said: an assistant message
// that starts with kErrorReplyPrefix and has no figures.
bool isErrorReply(const LumoMessage& message);

// A system turn only when `systemPrompt` is not empty, then every user and assistant message
// with its content; system and tool messages, error replies and all reasoning stay out.
std::vector<LumoChatTurn> chatTurns(const LumoConversation& conversation,
                                    std::string_view systemPrompt);

// The first 44 characters (grapheme clusters) of a prompt; `joinLines` turns each line feed
// into one space, as the chat's first prompt does.
std::string titleFromPrompt(std::string_view prompt, bool joinLines);

}  // namespace lumo_prompts
