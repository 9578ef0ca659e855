// What the chat list computes from the stored conversations: the sidebar's order and search,
// the new conversation's fields, rename and export-name cuts, the template prefix on the
// composer and which conversation stays selected. Plain functions; the conversations adapter
// calls them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"

namespace lumo_conversations {

inline constexpr std::size_t kTitleMaxCharacters = 80;
inline constexpr std::size_t kExportNameMaxCharacters = 48;

// Trimmed of white space and line breaks, then lower-cased: the form a search compares.
std::string normalizedSearchQuery(std::string_view query);

// Whether the lower-cased title, model name or any message's content contains `normalizedQuery`.
// Reasoning text is not searched; an empty query matches everything.
bool matchesSearch(const LumoConversation& conversation, std::string_view normalizedQuery);

// Indices into `conversations` in sidebar order: pinned first, then the later `updatedAt`
// first; equal keys keep their stored order. Only the matches of `query` remain.
std::vector<std::size_t> displayOrder(std::span<const LumoConversation> conversations,
                                      std::string_view query = {});

// A fresh, unpinned conversation without messages, titled in the settings' language, with the
// settings' model and provider. The system prompt falls back to the settings' one.
LumoConversation makeConversation(const LumoSettings& settings,
                                  std::optional<std::string> systemPrompt,
                                  std::vector<std::string> activeCollectionIDs,
                                  vexa_json::SysSeconds now);

// The stored form of a typed title: trimmed, its first 80 characters; absent when blank.
std::optional<std::string> renamedTitle(std::string_view typed);

// The file name a Markdown export proposes: "/" and ":" become "-", the first 48 characters,
// "VexaLumo-Chat" when nothing is left, then ".md".
std::string exportFileName(std::string_view title);

// The composer after a template with `prefix` was applied: the prefix alone for a blank
// composer, unchanged when it already starts with the prefix, else the prefix before it.
std::string composerWithPrefix(std::string_view composer, std::string_view prefix);

// The conversation with `selectedID`, or the first one when nothing is selected; null when
// the id names none or the list is empty.
const LumoConversation* selectedConversation(std::span<const LumoConversation> conversations,
                                             const std::optional<std::string>& selectedID);

// The selection after the conversation `deletedID` left `remaining`: the first in stored order
// when the deleted one was selected or nothing was, else the selection as it was.
std::optional<std::string> selectionAfterDeleting(std::span<const LumoConversation> remaining,
                                                  const std::optional<std::string>& selectedID,
                                                  std::string_view deletedID);

}  // namespace lumo_conversations
