// What the Arena tallies from its history: the vote counts and the per-model leaderboard.
// Plain functions.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "VexaLumoCore/Models/LumoArena.hpp"

namespace lumo_arena {

struct WinSummary {
    int modelA = 0;
    int modelB = 0;
    int tie = 0;
    bool operator==(const WinSummary&) const = default;
};

struct LeaderboardRow {
    std::string model;
    int wins = 0;
    bool operator==(const LeaderboardRow&) const = default;
};

// Unvoted comparisons are not counted.
WinSummary winSummary(std::span<const LumoArenaComparison> history);

// Wins per model name (a tie wins nothing), most first; equal wins by name, ascending by
// Unicode scalar values, canonically equivalent names counted as one.
std::vector<LeaderboardRow> leaderboard(std::span<const LumoArenaComparison> history);

}  // namespace lumo_arena
