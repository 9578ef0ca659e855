// The row operations a list model reports: applied in order they turn the old rows into the
// new ones, and rows that merely stay produce none.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaListSteps.hpp"

namespace {

using Rows = std::vector<std::string>;

// Replays the steps one by one. Every index refers to the rows as the earlier steps left them, not
// to the original list, so the order of steps can't be changed.
Rows apply(Rows rows, const std::vector<VexaListStep>& steps, const Rows& after) {
    for (const VexaListStep& step : steps) {
        switch (step.kind) {
            case VexaListStep::Kind::remove:
                EXPECT_LT(step.from, rows.size());
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(step.from));
                break;
            case VexaListStep::Kind::insert:
                EXPECT_LE(step.to, rows.size());
                // A step carries positions but no row, so the text is taken from the new list;
                // step.to must therefore be the row's final position.
                rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(step.to), after[step.to]);
                break;
            case VexaListStep::Kind::move:
                EXPECT_LT(step.to, step.from);
                EXPECT_LT(step.from, rows.size());
                // Moves go upwards, so rotating the range from to through from lifts one row and
                // shifts those between down: 2 to 0 turns a, b, c into c, a, b.
                std::rotate(rows.begin() + static_cast<std::ptrdiff_t>(step.to),
                            rows.begin() + static_cast<std::ptrdiff_t>(step.from),
                            rows.begin() + static_cast<std::ptrdiff_t>(step.from) + 1);
                break;
        }
    }
    return rows;
}

TEST(VexaListSteps, StepsTurnTheOldRowsIntoTheNew) {
    using Kind = VexaListStep::Kind;
    struct Case {
        Rows before;
        Rows after;
        std::vector<VexaListStep> want;
    };
    // Removals run from the back, so taking out row 1 leaves index 0 valid. A removal repeats its
    // index in to.
    const Case cases[] = {
        {{"a", "b", "c"}, {"a", "b", "c"}, {}},
        {{"a", "b"}, {"n", "a", "b"}, {{Kind::insert, 0, 0}}},
        {{"a", "b", "c"}, {"a", "c"}, {{Kind::remove, 1, 1}}},
        // A conversation updated just now rises to the top: one move, nothing else.
        {{"a", "b", "c", "d"}, {"c", "a", "b", "d"}, {{Kind::move, 2, 0}}},
        {{}, {"a"}, {{Kind::insert, 0, 0}}},
        {{"a", "b"}, {}, {{Kind::remove, 1, 1}, {Kind::remove, 0, 0}}},
    };
    for (const Case& c : cases) {
        const auto steps = vexaListSteps(c.before, c.after);
        EXPECT_EQ(steps, c.want);
        EXPECT_EQ(apply(c.before, steps, c.after), c.after);
    }
}

TEST(VexaListSteps, ShuffledListsWithDuplicatesStillArrive) {
    // The fixed seed gives the same 200 rounds on each run. Lists average eight rows drawn from
    // ten values, so duplicates are common; the result is checked, not the choice of steps.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        Rows before, after;
        for (int i = 0; i < 12; ++i) {
            if (random() % 3 != 0) before.push_back(std::to_string(random() % 10));
            if (random() % 3 != 0) after.push_back(std::to_string(random() % 10));
        }
        EXPECT_EQ(apply(before, vexaListSteps(before, after), after), after);
    }
}

}  // namespace
