// The Markdown export of a conversation, as the app saves it when a person exports one: title,
// provider and model, then each message with its reasoning, sources and metrics.
#pragma once

#include <string>

#include "VexaLumoCore/Models/LumoConversation.hpp"

namespace lumo_markdown_export {

std::string conversationMarkdown(const LumoConversation& conversation);

}  // namespace lumo_markdown_export
