/*
 * Turns state handed in by the caller into small answers for the chat view: whether to scroll,
 * what a key does, which rows a menu holds and which message is live. Only the throttle's admit
 * keeps anything between calls; the other functions compute their result afresh from their
 * arguments. For the keyboard, messageListScroll names a movement and steppedOffset bounds the
 * distance of a step. A conversation pointer may be null, and the functions that take one then
 * return an empty result.
 */
#include "LumoChatWorkspaceRules.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

bool LumoChatScrollThrottleState::admit(Clock::time_point now, bool force) {
    // The comparison is strict: after a scroll at 0 ms, a call at 119 ms is refused and one at 120
    // ms runs. A refused call leaves the stored time alone, so a fast run of calls cannot keep
    // pushing the next scroll back.
    if (!force && lastAutoScrollTime_ && now - *lastAutoScrollTime_ < kMinimumGap) return false;
    lastAutoScrollTime_ = now;
    return true;
}

namespace lumo_chat_workspace {

std::vector<LumoRAGCollection> activeAttachedCollections(
    const std::vector<LumoRAGCollection>& collections, const LumoConversation* conversation) {
    std::vector<LumoRAGCollection> attached;
    if (conversation == nullptr) return attached;
    const std::vector<std::string>& ids = conversation->activeCollectionIDs;
    for (const LumoRAGCollection& collection : collections) {
        // The outer loop runs over the collections, so an id listed twice still gives one copy,
        // and an id that matches no collection drops out.
        if (std::find(ids.begin(), ids.end(), collection.id) != ids.end())
            attached.push_back(collection);
    }
    return attached;
}

bool hasText(std::string_view composerText) {
    return !vexa_unicode::trimmed(composerText).empty();
}

LumoComposerKeyAction composerReturnAction(LumoComposerKeyModifiers modifiers, bool isStreaming,
                                           bool hasText) {
    // Control must be held alone: Control-Shift-Return matches neither this nor the plain case and
    // ends as fieldDefault.
    const bool onlyControl = modifiers.control && !modifiers.alt && !modifiers.shift &&
                             !modifiers.meta;
    const bool plain = !modifiers.control && !modifiers.alt && !modifiers.shift && !modifiers.meta;
    if (plain || onlyControl)
        return !isStreaming && hasText ? LumoComposerKeyAction::send
                                       : LumoComposerKeyAction::ignore;
    // isStreaming is not consulted here, so a line can be added to a draft while an answer is
    // still arriving.
    if (modifiers.alt && !modifiers.control && !modifiers.shift && !modifiers.meta)
        return LumoComposerKeyAction::insertNewLine;
    return LumoComposerKeyAction::fieldDefault;
}

LumoMessageListScroll messageListScroll(LumoListKey key, LumoComposerKeyModifiers modifiers) {
    if (modifiers.alt || modifiers.meta || modifiers.shift) return LumoMessageListScroll::none;
    // Home and End are decided before the Control test below; moved after it, Control-Home and
    // Control-End would give none.
    if (key == LumoListKey::home) return LumoMessageListScroll::toStart;
    if (key == LumoListKey::end) return LumoMessageListScroll::toEnd;
    // Control with the others is the window's (Control-Page Down, for one, switches tabs).
    if (modifiers.control) return LumoMessageListScroll::none;
    switch (key) {
        case LumoListKey::up:
            return LumoMessageListScroll::lineUp;
        case LumoListKey::down:
            return LumoMessageListScroll::lineDown;
        case LumoListKey::pageUp:
            return LumoMessageListScroll::pageUp;
        case LumoListKey::pageDown:
            return LumoMessageListScroll::pageDown;
        default:
            return LumoMessageListScroll::none;
    }
}

double steppedOffset(double offset, double step, double first, double last, bool down) {
    // std::clamp is undefined when its upper bound is below its lower one, which happens if last
    // is less than first; raising the upper bound to first then pins the view at first. With
    // offset 30, step 40, first 0 and last 500, a step up gives -10 and is clamped to 0.
    return std::clamp(down ? offset + step : offset - step, first, std::max(first, last));
}

namespace {

std::string selectionMarked(std::string label, bool selected) {
    if (selected) label += " \u2713";
    return label;
}

}  // namespace

std::vector<LumoModelMenuRow> modelMenuRows(LumoProviderKind provider,
                                            std::string_view selectedModel,
                                            const std::vector<LumoModelInfo>& discovered,
                                            const std::vector<LumoCatalogEntry>& catalog,
                                            VexaLanguage language) {
    std::vector<LumoModelMenuRow> rows;
    // The three sections are tested independently, so a provider that is neither trelvinCredits
    // nor local gets an empty menu when nothing was discovered.
    if (provider == LumoProviderKind::trelvinCredits) {
        rows.push_back({true, vexaText("Trelvin Managed", "Trelvin Yönetilen", language), {}});
        for (const std::string_view id : kManagedModelIDs)
            rows.push_back({false, selectionMarked(std::string(id), id == selectedModel),
                            std::string(id)});
    }
    if (!discovered.empty()) {
        rows.push_back({true,
                        isLocal(provider)
                            ? vexaText("Installed Models", "Kurulu Modeller", language)
                            : vexaText("Available Models", "Kullanılabilir Modeller", language),
                        {}});
        for (const LumoModelInfo& model : discovered) {
            // The dot and the tick go into the label only. A loaded, selected model reads "● name
            // ✓", while the row's model field keeps the bare name for the selection to use.
            std::string label = model.isLoaded ? "\u25CF " + model.name : model.name;
            rows.push_back(
                {false, selectionMarked(std::move(label), model.name == selectedModel),
                 model.name});
        }
    }
    if (isLocal(provider)) {
        rows.push_back({true, vexaText("Curated Presets", "Önerilen Modeller", language), {}});
        // Bounding by the catalog's size keeps the index valid: 3 entries show 3 rows, 25 show 10.
        const std::size_t shown = std::min(catalog.size(), kCuratedMenuEntries);
        for (std::size_t index = 0; index < shown; ++index) {
            const LumoCatalogEntry& entry = catalog[index];
            // Presets are not compared with the selection or with the discovered models, so they
            // carry no tick and a tag can appear in both sections.
            rows.push_back(
                {false, entry.ollamaTag + " (" + entry.parameterLabel + ")", entry.ollamaTag});
        }
    }
    return rows;
}

LumoModelStatusTone modelStatusTone(std::string_view selectedModel,
                                    const std::vector<LumoModelInfo>& discovered,
                                    bool endpointReachable) {
    const auto listed =
        std::find_if(discovered.begin(), discovered.end(),
                     [&](const LumoModelInfo& model) { return model.name == selectedModel; });
    // A loaded model gives success whatever endpointReachable says; one that is listed but not
    // loaded is judged by reachability alone.
    if (listed != discovered.end() && listed->isLoaded) return LumoModelStatusTone::success;
    return endpointReachable ? LumoModelStatusTone::accent : LumoModelStatusTone::warning;
}

std::optional<std::string> liveMessageID(bool isStreaming,
                                         const std::optional<std::string>& activeConversationID,
                                         const std::optional<std::string>& streamingMessageID,
                                         const LumoConversation* shown) {
    // The null test must come before shown->id is read. An absent activeConversationID compares
    // unequal to every id, so it also ends here.
    if (!isStreaming || shown == nullptr || activeConversationID != shown->id ||
        !streamingMessageID)
        return std::nullopt;
    return streamingMessageID;
}

std::optional<std::string> regenerableMessageID(bool isStreaming, const LumoConversation* shown) {
    if (isStreaming || shown == nullptr) return std::nullopt;
    // Searching from the back skips later messages of other roles: with user, assistant, user, the
    // middle message is still found.
    const auto last = std::find_if(
        shown->messages.rbegin(), shown->messages.rend(),
        [](const LumoMessage& message) { return message.role == LumoMessageRole::assistant; });
    if (last == shown->messages.rend()) return std::nullopt;
    return last->id;
}

std::string indexingProgressText(const LumoRAGIndexProgress& progress, VexaLanguage language) {
    return fmt::format("{} {}/{}", vexaText("Indexing", "İndeksleniyor", language),
                       progress.processedFiles, progress.totalFiles);
}

}  // namespace lumo_chat_workspace
