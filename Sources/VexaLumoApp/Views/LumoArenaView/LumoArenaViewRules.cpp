/*
 * Decides what the Arena screen says and shows, from values passed in by the caller. The functions
 * keep no state between calls; even the current time is an argument, so a result can be checked
 * against fixed input. Texts are chosen by the language argument, and results are returned as
 * owned strings, enums and small structs that stay valid after the inputs are gone. Some rules
 * build on others here, such as Return in the prompt field on the test for a blank prompt.
 */
#include "LumoArenaViewRules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoApp/Views/LumoGlassControls/LumoRelativeTime.hpp"

namespace lumo_arena_view {

namespace {

// Turns NaN, infinities and negative figures into 0. Without it, -0.3 would print as "-0" at no
// decimals, and an infinite rate as "inf".
double shownFigure(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

}  // namespace

// Each tr call takes the English text first and the Turkish second.
Texts texts(VexaLanguage language) {
    const VexaTextIn tr{language};
    // Designated initializers must follow the order of the fields in Texts. A field left out here
    // would compile and show as an empty text.
    return {
        .title = tr("Side-by-Side Model Arena", "Yan Yana Model Arenası"),
        .description = tr("Stream two models simultaneously and compare TTFT, tok/s, and answer "
                          "quality.",
                          "İki modeli eşzamanlı yarıştırın; TTFT, tok/s ve yanıt kalitesini "
                          "karşılaştırın."),
        .placeholder = tr("Enter a prompt below to start a side-by-side race.",
                          "Yan yana yarışı başlatmak için aşağıya bir istem yazın."),
        .reasoningTitle = tr("Reasoning Trace (<think>)", "Akıl Yürütme İzi (<think>)"),
        .streaming = tr("Streaming…", "Yanıtlanıyor…"),
        .installedModels = tr("Installed Models", "Kurulu Modeller"),
        // Names the catalog, not this machine's hardware.
        .curatedCatalog = vexaPlatformText(VexaPlatformText::curatedCatalogHeading, language),
        .customModelTag = tr("Custom Model Tag…", "Özel Model Etiketi…"),
        .customTag = tr("Custom Tag", "Özel Etiket"),
        .cancel = tr("Cancel", "İptal"),
        .apply = tr("Apply", "Uygula"),
        .pickWinner = tr("Pick Winner:", "Kazananı Seç:"),
        .tie = tr("Tie", "Berabere"),
        .drawerTitle = tr("Scoreboard & History", "Skor Tablosu & Geçmiş"),
        .closeDrawer = tr("Close", "Kapat"),
        .topModels = tr("Top Models", "En Çok Kazananlar"),
        .pastComparisons = tr("Past Comparisons", "Geçmiş Karşılaştırmalar"),
        .emptyHistory = tr("No arena comparisons yet. Run a race to track wins and latency.",
                           "Henüz arena karşılaştırması yok. Skorları görmek için bir yarış "
                           "başlatın."),
        .deleteComparison = tr("Delete comparison", "Karşılaştırmayı sil"),
        .promptPlaceholder = tr("Enter a challenging coding, reasoning, or Turkish/English prompt "
                                "to race both models…",
                                "Her iki modeli yarıştırmak için bir kodlama, akıl yürütme veya "
                                "çeviri istemi yazın…"),
        .raceModels = tr("Race Models", "Yarıştır"),
        .stopRace = tr("Stop Race", "Durdur"),
        .unvoted = tr("Unvoted", "Oysuz"),
    };
}

// The count is appended outside the translated word, so both languages share its format.
std::string scoreboardTitle(std::size_t comparisons, VexaLanguage language) {
    return vexaText("Scoreboard", "Skor Tablosu", language) + fmt::format(" ({})", comparisons);
}

// The history size decides whether there are pills at all, the summary what they say. Three
// comparisons with no votes give "A: 0" and "B: 0"; with 2, 0 and 1 in the summary they give "A:
// 2", "B: 0" and "Tie: 1".
std::vector<Pill> winPills(std::size_t comparisons, const lumo_arena::WinSummary& wins,
                           VexaLanguage language) {
    if (comparisons == 0) return {};
    std::vector<Pill> pills{{fmt::format("A: {}", wins.modelA), Tone::accent},
                            {fmt::format("B: {}", wins.modelB), Tone::success}};
    if (wins.tie > 0)
        pills.push_back(
            {vexaText("Tie", "Ber", language) + fmt::format(": {}", wins.tie), Tone::warning});
    return pills;
}

// Returns three pills in a fixed order, even when the figures are 0. A ttftMs of 412.4 reads "TTFT
// 412 ms" and a rate of 38.26 reads "38.3 tok/s".
std::vector<Pill> metricPills(const LumoInferenceMetrics& metrics) {
    return {{fmt::format("TTFT {:.0f} ms", shownFigure(metrics.ttftMs)), Tone::accent},
            {fmt::format("{:.1f} tok/s", shownFigure(metrics.tokensPerSecond)), Tone::success},
            {fmt::format("{} tok", std::max<std::int64_t>(metrics.completionTokens, 0)),
             Tone::secondary}};
}

// The order of the tests is the rule: an error hides answer and reasoning alike, even if text had
// already arrived.
OutputArea outputArea(bool hasError, std::string_view content, std::string_view reasoning,
                      bool isStreaming) {
    if (hasError) return {Output::error, false};
    if (content.empty() && reasoning.empty() && !isStreaming) return {Output::placeholder, false};
    // Reasoning alone does not end the wait: with reasoning but no answer, a streaming side gives
    // `streaming` with the reasoning shown, and a finished one gives `answer` with an empty
    // answer.
    const bool waits = content.empty() && isStreaming;
    return {waits ? Output::streaming : Output::answer, !reasoning.empty()};
}

Border columnBorder(bool isWinner, bool isStreaming) {
    if (isWinner) return Border::winner;
    return isStreaming ? Border::streaming : Border::subtle;
}

// Name and loaded flag must match in the same entry; an entry of that name that is not loaded does
// not stop the search. An empty list gives false.
bool isModelLoaded(std::span<const LumoModelInfo> discovered, std::string_view model) {
    return std::any_of(discovered.begin(), discovered.end(), [&](const LumoModelInfo& info) {
        return info.name == model && info.isLoaded;
    });
}

// Keeps the catalog's order. The label carries the size, but the value to set is the bare tag:
// "qwen3:8b (8B)" sets "qwen3:8b".
std::vector<MenuRow> catalogRows(std::span<const LumoCatalogEntry> catalog) {
    std::vector<MenuRow> rows;
    rows.reserve(catalog.size());
    for (const LumoCatalogEntry& entry : catalog)
        rows.push_back(
            {fmt::format("{} ({})", entry.ollamaTag, entry.parameterLabel), entry.ollamaTag});
    return rows;
}

// "  qwen3:8b " gives "qwen3:8b". The result is a copy, so it does not depend on the draft's
// storage.
std::optional<std::string> customTag(std::string_view draft) {
    const std::string_view tag = vexa_unicode::trimmed(draft);
    if (tag.empty()) return std::nullopt;
    return std::string(tag);
}

bool showsVoteBar(std::string_view contentA, std::string_view contentB) {
    return !contentA.empty() || !contentB.empty();
}

// Both names come from the same place, either the comparison or the pickers, never one from each.
// A picker changed after the race therefore does not rename the pills of the comparison being
// voted on.
VoteTargets voteTargets(const LumoArenaComparison* current, std::string_view pickerModelA,
                        std::string_view pickerModelB) {
    const std::string_view modelA = current != nullptr ? current->modelA : pickerModelA;
    const std::string_view modelB = current != nullptr ? current->modelB : pickerModelB;
    return {fmt::format("A · {}", modelA), fmt::format("B · {}", modelB)};
}

// Trims only for the test; the prompt itself is left as typed.
bool canRace(std::string_view prompt) { return !vexa_unicode::trimmed(prompt).empty(); }

bool returnStartsRace(std::string_view prompt, bool isRacing) {
    return !isRacing && canRace(prompt);
}

// Keeps the order it is given and does not sort, so the leaderboard must arrive with its best rows
// first.
std::vector<lumo_arena::LeaderboardRow> topModels(
    std::span<const lumo_arena::LeaderboardRow> leaderboard) {
    // Caps the count at the list's length, so the end iterator stays in range: two rows give two,
    // nine give four.
    const std::size_t shown = std::min(leaderboard.size(), kTopModelRows);
    return {leaderboard.begin(), leaderboard.begin() + static_cast<std::ptrdiff_t>(shown)};
}

// Starts from an unvoted row and overwrites the verdict fields only if there is a vote.
HistoryRow historyRow(const LumoArenaComparison& comparison,
                      const std::optional<std::string>& currentID, std::chrono::sys_seconds now,
                      VexaLanguage language) {
    // An empty `currentID` equals no id, so without a current comparison no row is marked.
    HistoryRow row{
        .id = comparison.id,
        .prompt = comparison.prompt,
        .modelA = comparison.modelA,
        .modelB = comparison.modelB,
        .verdict = vexaText("Unvoted", "Oysuz", language),
        .verdictTone = Tone::muted,
        .verdictIsStrong = false,
        .age = LumoRelativeTime::shortLabel(LumoRelativeTime::Instant(comparison.createdAt),
                                            LumoRelativeTime::Instant(now), language),
        .isCurrent = currentID == comparison.id};
    if (!comparison.winner) return row;
    row.verdictIsStrong = true;
    // The winner is shown by its model name from this comparison, not as "A" or "B", so the row
    // reads correctly whatever the pickers hold now.
    switch (*comparison.winner) {
        case LumoArenaWinner::modelA:
            row.verdict = "🏆 " + comparison.modelA;
            row.verdictTone = Tone::success;
            break;
        case LumoArenaWinner::modelB:
            row.verdict = "🏆 " + comparison.modelB;
            row.verdictTone = Tone::success;
            break;
        case LumoArenaWinner::tie:
            row.verdict = vexaText("Tie", "Berabere", language);
            row.verdictTone = Tone::warning;
            break;
    }
    return row;
}

}  // namespace lumo_arena_view
