/*
 * Works out what the quick-ask panel shows from plain values: the status dot, the model menus, the
 * metrics line, the collections pill, whether a prompt can go out and which answer area appears.
 * These functions keep no state. Only the copied mark does: press() and settle() take the time
 * from the caller, and nextReset() tells when settle() is next due.
 */
#include "VexaLumoApp/Views/Shell/LumoQuickAskPanelRules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace LumoQuickAskPanelRules {

namespace {

// NaN, infinity and negative figures read 0, so the metrics line does not print "nan" or a minus
// sign.
double shownFigure(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

}  // namespace

DotTone statusDotTone(std::span<const LumoModelInfo> discovered, std::string_view selectedModel,
                      bool endpointReachable) {
    const auto found =
        std::find_if(discovered.begin(), discovered.end(),
                     [&](const LumoModelInfo& model) { return model.name == selectedModel; });
    // A loaded model wins even when the endpoint is reported unreachable; one found but not loaded
    // falls through to the endpoint test.
    if (found != discovered.end() && found->isLoaded) return DotTone::success;
    return endpointReachable ? DotTone::accent : DotTone::warning;
}

std::vector<MenuRow> installedModelRows(std::span<const LumoModelInfo> discovered,
                                        std::string_view selectedModel) {
    std::vector<MenuRow> rows;
    rows.reserve(discovered.size());
    for (const LumoModelInfo& model : discovered) {
        std::string label = model.isLoaded ? "\u25CF " + model.name : model.name;
        if (model.name == selectedModel) label += " \u2713";
        rows.push_back({model.id, std::move(label), model.name});
    }
    return rows;
}

std::vector<MenuRow> curatedPresetRows(std::span<const LumoCatalogEntry> catalog) {
    std::vector<MenuRow> rows;
    // first() must not be asked for more entries than there are, hence the smaller count.
    for (const LumoCatalogEntry& entry :
         catalog.first(std::min(catalog.size(), kCuratedPresetCount)))
        rows.push_back({entry.id, entry.ollamaTag, entry.ollamaTag});
    return rows;
}

std::string metricsText(const LumoInferenceMetrics& metrics) {
    return fmt::format("TTFT {:.0f}ms \u00B7 {:.1f} tok/s", shownFigure(metrics.ttftMs),
                       shownFigure(metrics.tokensPerSecond));
}

std::optional<std::string> ragPillText(std::size_t activeCollections) {
    if (activeCollections == 0) return std::nullopt;
    return "RAG " + std::to_string(activeCollections);
}

bool canSend(std::string_view prompt) { return !vexa_unicode::trimmed(prompt).empty(); }

AnswerArea answerArea(bool hasError, std::string_view content, std::string_view reasoning,
                      bool isStreaming) {
    if (hasError) return {AnswerState::error, false};
    // Empty content while streaming passes this test and becomes waiting, with the reasoning shown
    // if some has come.
    if (content.empty() && !isStreaming) return {AnswerState::hint, false};
    return {content.empty() ? AnswerState::waiting : AnswerState::answer, !reasoning.empty()};
}

void CopiedFlag::press(Clock::time_point now) {
    // Resets that fell due before this click act first, so none of them undoes it.
    settle(now);
    isCopied_ = true;
    // Each click adds its own reset: with a delay of 2 s, clicks at 0 s and 1 s leave resets at 2
    // s and 3 s. The first takes the mark off, and settle() then returns false for the second.
    resets_.push_back(now + delay_);
}

bool CopiedFlag::settle(Clock::time_point now) {
    const auto due = std::remove_if(resets_.begin(), resets_.end(),
                                    [now](Clock::time_point reset) { return reset <= now; });
    const bool anyDue = due != resets_.end();
    resets_.erase(due, resets_.end());
    if (!anyDue || !isCopied_) return false;
    isCopied_ = false;
    return true;
}

std::optional<CopiedFlag::Clock::time_point> CopiedFlag::nextReset() const {
    if (resets_.empty()) return std::nullopt;
    return *std::min_element(resets_.begin(), resets_.end());
}

}  // namespace LumoQuickAskPanelRules
