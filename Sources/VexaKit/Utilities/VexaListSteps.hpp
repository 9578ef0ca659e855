// The row operations that turn one shown list of ids into the next, so a list model reports
// removals, moves and inserts instead of a reset and views keep hover, rename and scroll state.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct VexaListStep {
    enum class Kind { remove, insert, move };
    Kind kind = Kind::remove;
    // remove: the row at `from`; insert: the new row goes to `to`; move: the row at `from`
    // goes to `to` (always above it).
    std::size_t from = 0;
    std::size_t to = 0;

    bool operator==(const VexaListStep&) const = default;
};

// Applied in order to `before`, the steps give `after`. Removals come first, back to front;
// then each position is filled top-down by a move from below or an insert.
std::vector<VexaListStep> vexaListSteps(const std::vector<std::string>& before,
                                        const std::vector<std::string>& after);
