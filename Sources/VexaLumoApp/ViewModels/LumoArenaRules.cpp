/*
 * Tallies the Arena's votes in two ways: by side, whichever models stood there, and by model name
 * across both sides.
 */
#include "LumoArenaRules.hpp"

#include <algorithm>
#include <map>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_arena {

WinSummary winSummary(std::span<const LumoArenaComparison> history) {
    WinSummary summary;
    for (const LumoArenaComparison& comparison : history) {
        if (!comparison.winner) continue;
        switch (*comparison.winner) {
            case LumoArenaWinner::modelA: ++summary.modelA; break;
            case LumoArenaWinner::modelB: ++summary.modelB; break;
            case LumoArenaWinner::tie: ++summary.tie; break;
        }
    }
    return summary;
}

std::vector<LeaderboardRow> leaderboard(std::span<const LumoArenaComparison> history) {
    // Keyed by the NFC form, so canonically equivalent names add up; UTF-8 byte order is the
    // order of Unicode scalar values.
    std::map<std::string, int> wins;
    for (const LumoArenaComparison& comparison : history) {
        // An unvoted comparison has an empty winner, which equals neither side, and a tie matches
        // neither, so a comparison adds at most one win and a model without wins gets no row.
        if (comparison.winner == LumoArenaWinner::modelA) ++wins[vexa_unicode::nfc(comparison.modelA)];
        if (comparison.winner == LumoArenaWinner::modelB) ++wins[vexa_unicode::nfc(comparison.modelB)];
    }
    std::vector<LeaderboardRow> rows;
    for (const auto& [model, count] : wins) rows.push_back({model, count});
    // Stability keeps the map's name order among equal counts: a 2, b 2, c 3 becomes c, a, b.
    std::stable_sort(rows.begin(), rows.end(), [](const LeaderboardRow& a, const LeaderboardRow& b) {
        return a.wins > b.wins;
    });
    return rows;
}

}  // namespace lumo_arena
