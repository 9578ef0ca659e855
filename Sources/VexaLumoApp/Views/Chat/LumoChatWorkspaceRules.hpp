// What the chat workspace computes from the studio's state: the scroll throttle of the message
// list, the collections attached to the shown chat, what Return does in the composer, the model
// menu's sections and status dot, and which rows of the list are live or offer regeneration.
// Plain functions and one small state type; the workspace's QML adapter calls them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaTone.hpp"
#include "VexaLumoCore/Models/LumoCatalogEntry.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

// When the message list follows new text: at most one unforced scroll per 0.12 seconds. The
// clock is monotonic, so a clock change never stops the list from following.
class LumoChatScrollThrottleState {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kMinimumGap{120};

    // Whether a scroll runs at `now`; one that runs restarts the window. A forced scroll always
    // runs. The first scroll of a new state always runs.
    bool admit(Clock::time_point now, bool force);

private:
    std::optional<Clock::time_point> lastAutoScrollTime_;
};

namespace lumo_chat_workspace {

inline constexpr std::string_view kBottomAnchorID = "lumo-chat-bottom-anchor";
inline constexpr std::size_t kCuratedMenuEntries = 10;
// The maker's managed models, in menu order.
inline constexpr std::string_view kManagedModelIDs[] = {"trelvin-auto", "trelvin-agent-pro",
                                                        "trelvin-doc-fast"};

// The collections of `collections` whose id the conversation lists, in the collections' order,
// each once; empty without a conversation.
std::vector<LumoRAGCollection> activeAttachedCollections(
    const std::vector<LumoRAGCollection>& collections, const LumoConversation* conversation);

// Whether typed text counts: something is left once white space and line breaks are trimmed.
bool hasText(std::string_view composerText);

// What a Return key press in the composer's field does.
enum class LumoComposerKeyAction {
    send,           // send the composer's text
    ignore,         // swallow the key: nothing happens, the text stays
    insertNewLine,  // put a line break at the cursor
    fieldDefault,   // leave it to the text field
};
struct LumoComposerKeyModifiers {
    bool alt = false;
    bool control = false;
    bool shift = false;
    bool meta = false;
};
// Return sends (nothing while streaming or blank); Control-Return is the Send button's
// shortcut with the same conditions; Alt-Return adds a line; other modified Returns are the
// field's own.
LumoComposerKeyAction composerReturnAction(LumoComposerKeyModifiers modifiers, bool isStreaming,
                                           bool hasText);

// One line of the model menu: a section header or an entry that selects `model`.
struct LumoModelMenuRow {
    bool isHeader = false;
    std::string label;
    std::string model;
    bool operator==(const LumoModelMenuRow&) const = default;
};
// The keys that move the message list while it has the focus, as in any list.
enum class LumoListKey { up, down, home, end, pageUp, pageDown, other };
enum class LumoMessageListScroll { none, lineUp, lineDown, toStart, toEnd, pageUp, pageDown };

// Up and Down move by a line, Page Up and Page Down by a page; Home and End, alone or with
// Control, go to the first or the last message. Alt, Meta or Shift held leaves the key to others.
LumoMessageListScroll messageListScroll(LumoListKey key, LumoComposerKeyModifiers modifiers);

// Where a step of `step` up or down leaves the top of the list's view, never before `first` nor
// past `last` (the offsets that show the content's first and last pixels).
double steppedOffset(double offset, double step, double first, double last, bool down);

// The model menu in order: the managed section (credits provider only), the discovered models
// (when any) and the first ten curated presets (local providers only), each under its header.
std::vector<LumoModelMenuRow> modelMenuRows(LumoProviderKind provider,
                                            std::string_view selectedModel,
                                            const std::vector<LumoModelInfo>& discovered,
                                            const std::vector<LumoCatalogEntry>& catalog,
                                            VexaLanguage language);

using LumoModelStatusTone = VexaTone;
// Green when the selected model is listed and loaded; else the accent while the runtime
// answers; else the warning colour.
LumoModelStatusTone modelStatusTone(std::string_view selectedModel,
                                    const std::vector<LumoModelInfo>& discovered,
                                    bool endpointReachable);

// The stream's message in the shown conversation while it streams; absent otherwise.
std::optional<std::string> liveMessageID(bool isStreaming,
                                         const std::optional<std::string>& activeConversationID,
                                         const std::optional<std::string>& streamingMessageID,
                                         const LumoConversation* shown);
// The conversation's last assistant message, the only one that offers regeneration, and only
// while nothing streams.
std::optional<std::string> regenerableMessageID(bool isStreaming, const LumoConversation* shown);

// "Indexing 3/10" / "İndeksleniyor 3/10".
std::string indexingProgressText(const LumoRAGIndexProgress& progress, VexaLanguage language);

}  // namespace lumo_chat_workspace
