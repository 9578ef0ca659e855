// What the Arena screen shows, as plain functions of the view model's and the stream buffer's
// state: the fixed texts, the win pills and the scoreboard toggle, each column's output and
// metrics, the vote pills, the drawer's leaderboard and history rows, and what the prompt bar
// allows. LumoArenaUIState calls them; tables test them.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaTone.hpp"
#include "VexaLumoApp/ViewModels/LumoArenaRules.hpp"
#include "VexaLumoCore/Models/LumoArena.hpp"
#include "VexaLumoCore/Models/LumoCatalogEntry.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"

namespace lumo_arena_view {

// The leaderboard rows the drawer lists.
inline constexpr std::size_t kTopModelRows = 4;

// Every fixed text of the screen in one language.
struct Texts {
    std::string title;
    std::string description;
    std::string placeholder;
    std::string reasoningTitle;
    std::string streaming;
    std::string installedModels;
    std::string curatedCatalog;
    std::string customModelTag;
    std::string customTag;
    std::string cancel;
    std::string apply;
    std::string pickWinner;
    std::string tie;
    std::string drawerTitle;
    std::string closeDrawer;
    std::string topModels;
    std::string pastComparisons;
    std::string emptyHistory;
    std::string deleteComparison;
    std::string promptPlaceholder;
    std::string raceModels;
    std::string stopRace;
    std::string unvoted;
    bool operator==(const Texts&) const = default;
};
Texts texts(VexaLanguage language);

// "Scoreboard (3)" / "Skor Tablosu (3)": every comparison counts, voted or not.
std::string scoreboardTitle(std::size_t comparisons, VexaLanguage language);

using Tone = VexaTone;

struct Pill {
    std::string text;
    Tone tone;
    bool operator==(const Pill&) const = default;
};
// The header's win pills: none for an empty history; "A: n" and "B: n" otherwise, and
// "Tie: n" / "Ber: n" once there is a tie.
std::vector<Pill> winPills(std::size_t comparisons, const lumo_arena::WinSummary& wins,
                           VexaLanguage language);

// "TTFT 412 ms", "38.3 tok/s", "512 tok"; a figure that is not finite or below zero reads 0.
std::vector<Pill> metricPills(const LumoInferenceMetrics& metrics);

// What a column's output area holds, tested in this order: the error line, the placeholder
// (no answer, no reasoning, not streaming), or the reasoning (when any) above the
// "Streaming…" row (no answer yet while streaming) or the answer.
enum class Output { error, placeholder, streaming, answer };
struct OutputArea {
    Output state;
    bool showsReasoning;
    bool operator==(const OutputArea&) const = default;
};
OutputArea outputArea(bool hasError, std::string_view content, std::string_view reasoning,
                      bool isStreaming);

// The column's border: the vote wins over streaming.
enum class Border { winner, streaming, subtle };
Border columnBorder(bool isWinner, bool isStreaming);

// Whether the model counts as loaded: a discovered model of exactly that name is loaded.
bool isModelLoaded(std::span<const LumoModelInfo> discovered, std::string_view model);

// One button of a side's model menu: what it reads and the model name it sets.
struct MenuRow {
    std::string label;
    std::string model;
    bool operator==(const MenuRow&) const = default;
};
// The whole curated catalog, "qwen3:8b (8B)", never checked.
std::vector<MenuRow> catalogRows(std::span<const LumoCatalogEntry> catalog);

// The custom tag to apply: the draft trimmed of white space and line breaks; none when blank.
std::optional<std::string> customTag(std::string_view draft);

// The bar shows once either side has answer text; reasoning or an error alone does not count.
bool showsVoteBar(std::string_view contentA, std::string_view contentB);

// The vote pills name the models of the comparison they vote on; the pickers' models stand in
// only while no comparison is current (the pills then do nothing).
struct VoteTargets {
    std::string titleA;
    std::string titleB;
    bool operator==(const VoteTargets&) const = default;
};
VoteTargets voteTargets(const LumoArenaComparison* current, std::string_view pickerModelA,
                        std::string_view pickerModelB);

// The prompt bar: Race needs a prompt that is not blank; Return starts a race only then and
// only while neither side streams.
bool canRace(std::string_view prompt);
bool returnStartsRace(std::string_view prompt, bool isRacing);

// The drawer's "Top Models": the first rows of the leaderboard.
std::vector<lumo_arena::LeaderboardRow> topModels(
    std::span<const lumo_arena::LeaderboardRow> leaderboard);

struct HistoryRow {
    std::string id;
    std::string prompt;
    std::string modelA;
    std::string modelB;
    std::string verdict;
    Tone verdictTone;
    // A verdict naming a model or a tie is set bold and monospaced.
    bool verdictIsStrong;
    std::string age;
    bool isCurrent;
    bool operator==(const HistoryRow&) const = default;
};
HistoryRow historyRow(const LumoArenaComparison& comparison,
                      const std::optional<std::string>& currentID, std::chrono::sys_seconds now,
                      VexaLanguage language);

}  // namespace lumo_arena_view
