/*
 * Replays each step on a working copy of the list, so a recorded index fits the rows as they stand
 * at that step. Counting the wanted ids first settles which rows stay; only then is their order
 * mended.
 */
#include "VexaKit/Utilities/VexaListSteps.hpp"

#include <algorithm>
#include <unordered_map>

std::vector<VexaListStep> vexaListSteps(const std::vector<std::string>& before,
                                        const std::vector<std::string>& after) {
    std::vector<VexaListStep> steps;
    std::unordered_map<std::string, std::size_t> wanted;
    for (const std::string& id : after) ++wanted[id];

    // A row stays while the new list still wants an id like its own; the rest go, back to front.
    std::vector<bool> stays(before.size(), false);
    for (std::size_t row = 0; row < before.size(); ++row) {
        // An id missing from `after` gets a zero count here and goes; of duplicates, the earliest
        // rows stay.
        std::size_t& left = wanted[before[row]];
        if (left > 0) {
            --left;
            stays[row] = true;
        }
    }
    std::vector<std::string> current;
    for (std::size_t row = 0; row < before.size(); ++row) {
        if (stays[row]) current.push_back(before[row]);
    }
    for (std::size_t row = before.size(); row-- > 0;) {
        if (!stays[row]) steps.push_back({VexaListStep::Kind::remove, row, row});
    }

    // From [a, b, c] to [c, a, d]: b is gone, c moves from 1 to 0, a matches, d is inserted at 2.
    // No row is left over, as `current` never holds an id more often than `after`.
    for (std::size_t row = 0; row < after.size(); ++row) {
        if (row < current.size() && current[row] == after[row]) continue;
        const auto start = current.begin() + static_cast<std::ptrdiff_t>(row);
        const auto below =
            row < current.size() ? std::find(start, current.end(), after[row]) : current.end();
        if (below != current.end()) {
            steps.push_back(
                {VexaListStep::Kind::move, static_cast<std::size_t>(below - current.begin()), row});
            std::rotate(start, below, below + 1);
        } else {
            steps.push_back({VexaListStep::Kind::insert, row, row});
            current.insert(current.begin() + static_cast<std::ptrdiff_t>(row), after[row]);
        }
    }
    return steps;
}
