/*
 * Holds the decisions behind the conversation list as functions that keep no state: what a search
 * matches, the order shown, how a new conversation is filled in, how titles and file names are
 * cleaned, and which conversation is selected. Callers pass in the list and get back indices,
 * values or a pointer into it, so storing and saving stay with them. Search text passes through
 * normalizedSearchQuery() before it is compared.
 */
#include "LumoConversationRules.hpp"

#include <algorithm>
#include <numeric>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_conversations {

namespace {

// Only the text is lowercased here. The query must already be, or one with a capital left in it
// would miss: "rust" is found in "Rust Tips", "Rust" is not.
bool contains(std::string_view text, std::string_view normalizedQuery) {
    return vexa_unicode::lowercased(text).find(normalizedQuery) != std::string::npos;
}

}  // namespace

// "  Rust " becomes "rust", and a query of blanks alone becomes empty, which counts as no search.
std::string normalizedSearchQuery(std::string_view query) {
    return vexa_unicode::lowercased(vexa_unicode::trimmed(query));
}

bool matchesSearch(const LumoConversation& conversation, std::string_view normalizedQuery) {
    if (normalizedQuery.empty()) return true;
    if (contains(conversation.title, normalizedQuery)) return true;
    if (contains(conversation.modelName, normalizedQuery)) return true;
    // The messages come last, since each one's whole content is lowercased again for every search;
    // a hit in the title or model name spares that.
    return std::any_of(
        conversation.messages.begin(), conversation.messages.end(),
        [&](const LumoMessage& message) { return contains(message.content, normalizedQuery); });
}

std::vector<std::size_t> displayOrder(std::span<const LumoConversation> conversations,
                                      std::string_view query) {
    // Indices are sorted instead of conversations, so the stored order stays as it is. They hold
    // only as long as the caller's list does not change.
    std::vector<std::size_t> order(conversations.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Pinned first, then the latest update; full ties keep their stored order. With update times
    // 10, 20 and 30 and the second pinned, the result is 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const LumoConversation& left = conversations[a];
        const LumoConversation& right = conversations[b];
        if (left.isPinned != right.isPinned) return left.isPinned;
        return left.updatedAt > right.updatedAt;
    });
    const std::string normalized = normalizedSearchQuery(query);
    if (normalized.empty()) return order;
    // Removing entries keeps the sorted order of those that remain.
    std::erase_if(
        order, [&](std::size_t index) { return !matchesSearch(conversations[index], normalized); });
    return order;
}

LumoConversation makeConversation(const LumoSettings& settings,
                                  std::optional<std::string> systemPrompt,
                                  std::vector<std::string> activeCollectionIDs,
                                  vexa_json::SysSeconds now) {
    LumoConversation conversation;
    conversation.id = vexa_json::makeUUID();
    conversation.title = vexaText("New Chat", "Yeni Sohbet", settings.language);
    conversation.modelName = settings.selectedModel;
    conversation.provider = settings.selectedProvider;
    // Only an absent prompt falls back to the settings; one given as an empty string is kept
    // empty.
    conversation.systemPrompt = systemPrompt ? std::move(*systemPrompt) : settings.systemPrompt;
    conversation.activeCollectionIDs = std::move(activeCollectionIDs);
    conversation.createdAt = now;
    conversation.updatedAt = now;
    return conversation;
}

std::optional<std::string> renamedTitle(std::string_view typed) {
    const std::string_view trimmed = vexa_unicode::trimmed(typed);
    if (trimmed.empty()) return std::nullopt;
    // Cut after trimming, so leading blanks use up none of the limit, and by grapheme, so no
    // visible character is split.
    return std::string(vexa_unicode::graphemePrefix(trimmed, kTitleMaxCharacters));
}

std::string exportFileName(std::string_view title) {
    std::string name(title);
    // NUL cannot be part of a file name either; it goes the same way as the separators.
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), ':', '-');
    std::replace(name.begin(), name.end(), '\0', '-');
    // The limit applies before the extension is added, so the full name can be three characters
    // longer.
    name = std::string(vexa_unicode::graphemePrefix(name, kExportNameMaxCharacters));
    if (name.empty()) name = "VexaLumo-Chat";
    return name + ".md";
}

std::string composerWithPrefix(std::string_view composer, std::string_view prefix) {
    if (vexa_unicode::trimmed(composer).empty()) return std::string(prefix);
    // Keeps a repeated call from stacking the prefix: "hi" with "> " gives "> hi", and a second
    // call leaves that unchanged.
    if (composer.starts_with(prefix)) return std::string(composer);
    return std::string(prefix) + std::string(composer);
}

const LumoConversation* selectedConversation(std::span<const LumoConversation> conversations,
                                             const std::optional<std::string>& selectedID) {
    // No selection means the first conversation, but an id that names none gives null below. The
    // pointer refers into the caller's list and lasts no longer than its elements.
    if (!selectedID) return conversations.empty() ? nullptr : &conversations.front();
    const auto found = std::find_if(
        conversations.begin(), conversations.end(),
        [&](const LumoConversation& conversation) { return conversation.id == *selectedID; });
    return found == conversations.end() ? nullptr : &*found;
}

std::optional<std::string> selectionAfterDeleting(std::span<const LumoConversation> remaining,
                                                  const std::optional<std::string>& selectedID,
                                                  std::string_view deletedID) {
    if (remaining.empty()) return std::nullopt;
    // A list with conversations always has a selection, so the chat controls never go dead.
    if (!selectedID || *selectedID == deletedID) return remaining.front().id;
    // Deleting some other conversation leaves the selection where it was.
    return selectedID;
}

}  // namespace lumo_conversations
