// What the Quick Ask panel shows, as plain functions of the view model's and the stream
// buffer's state: the model menu's dot and rows, the answer area's state, the metrics text and
// the copy button's "Copied" spell. LumoQuickAskUIState calls them; tables test them.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Design/VexaColor.hpp"
#include "VexaKit/Utilities/VexaTone.hpp"
#include "VexaLumoCore/Models/LumoCatalogEntry.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"

namespace LumoQuickAskPanelRules {

// How many entries of the curated catalog the model menu offers.
inline constexpr std::size_t kCuratedPresetCount = 8;
// How long the copy button reads "Copied" after a click.
inline constexpr std::chrono::milliseconds kCopiedResetDelay{1400};

// The panel's colours beyond the glass tokens: the dark wells of the prompt row and the
// reasoning, the bright send button and the white of its strong texts.
inline constexpr VexaColor kPromptWellFill = VexaColor::hex(0x000000, 0.3);
inline constexpr VexaColor kReasoningWellFill = VexaColor::hex(0x000000, 0.22);
inline constexpr VexaColor kSendFill = VexaColor::white(0.95);
inline constexpr VexaColor kSendSymbol = VexaColor::hex(0x000000, 0.92);
inline constexpr VexaColor kStrongText = VexaColor::white(1);

// The model menu's dot: green when the runtime holds the selected model in memory, else the
// accent while the runtime answers and the warning colour when it does not.
using DotTone = VexaTone;
DotTone statusDotTone(std::span<const LumoModelInfo> discovered, std::string_view selectedModel,
                      bool endpointReachable);

// One button of the model menu: what it reads and the model name it selects.
struct MenuRow {
    std::string id;
    std::string label;
    std::string modelName;
    bool operator==(const MenuRow&) const = default;
};
// "● " before a loaded model, " ✓" after the selected one.
std::vector<MenuRow> installedModelRows(std::span<const LumoModelInfo> discovered,
                                        std::string_view selectedModel);
// The catalog's leading tags as they are, never checked.
std::vector<MenuRow> curatedPresetRows(std::span<const LumoCatalogEntry> catalog);

// "TTFT 412ms · 38.2 tok/s" with a period in every language; a figure that is not finite or
// below zero reads as 0.
std::string metricsText(const LumoInferenceMetrics& metrics);
// "RAG 3"; nothing for no collections.
std::optional<std::string> ragPillText(std::size_t activeCollections);

// Whether the trimmed prompt can be sent.
bool canSend(std::string_view prompt);

// Exactly one of these fills the answer area, tested in this order: the error line, the hint
// (no text and not streaming), the "Streaming…" row (streaming, no text yet), the answer.
enum class AnswerState { error, hint, waiting, answer };
struct AnswerArea {
    AnswerState state;
    // The reasoning disclosure rides along with the waiting row and the answer only.
    bool showsReasoning;
    bool operator==(const AnswerArea&) const = default;
};
AnswerArea answerArea(bool hasError, std::string_view content, std::string_view reasoning,
                      bool isStreaming);

// The copy button's "Copied" spell: each click switches it on and schedules its own reset one
// delay later; a later click neither cancels nor moves an earlier reset, so the label returns
// one delay after the first of quick clicks.
class CopiedFlag {
public:
    using Clock = std::chrono::steady_clock;

    explicit CopiedFlag(Clock::duration delay = kCopiedResetDelay) : delay_(delay) {}

    void press(Clock::time_point now);
    // Applies the resets due by `now`; true when that switched the flag off.
    bool settle(Clock::time_point now);
    bool isCopied() const { return isCopied_; }
    // When the next scheduled reset falls due.
    std::optional<Clock::time_point> nextReset() const;

private:
    Clock::duration delay_;
    bool isCopied_ = false;
    std::vector<Clock::time_point> resets_;
};

}  // namespace LumoQuickAskPanelRules
