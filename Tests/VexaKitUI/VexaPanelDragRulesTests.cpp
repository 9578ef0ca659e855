/*
 * Drives two pointer trackers, one that drags a panel and one that reports a pointer leaving and
 * re-entering a host rectangle, through sequences of press, move and release. In the table tests
 * each row starts with a new object, feeds it positions in order and compares the optional result
 * of each move. Both measure travel from the press point, so a move counts for something only
 * after a press. The last checks of each part cover what release, cancel or a second press leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "VexaKit/Design/VexaPanelDragRules.hpp"

namespace {

struct DragCase {
    const char* name;
    bool onControl;
    std::vector<VexaPoint> moves;  // pointer positions after the press at (100, 100)
    // Runs parallel to moves and is read with the same index, so it needs one entry for each move;
    // nullopt means the move reports nothing.
    std::vector<std::optional<VexaPoint>> origins;  // the panel's origin after each move
    bool releaseEndsDrag;
};

TEST(VexaPanelDrag, MovesThePanelOnlyPastTheThresholdAndNeverFromAControl) {
    // The threshold is straight-line distance: (102, 97) is √13 ≈ 3.6 from the press and stays a
    // click, (103, 97) is √18 ≈ 4.24 and drags. The origin shifts by the whole offset, so (10, 20)
    // becomes (13, 17).
    const DragCase cases[] = {
        {"3.9 points pass through", false, {{103.9, 100}}, {std::nullopt}, false},
        {"4 points start the drag", false, {{100, 104}}, {VexaPoint{10, 24}}, true},
        {"diagonal 3.6 points stay a click", false, {{102, 97}}, {std::nullopt}, false},
        {"diagonal 3 by 3 is past 4", false, {{103, 97}}, {VexaPoint{13, 17}}, true},
        {"once dragging, small steps move too",
         false,
         {{105, 100}, {106, 101}, {100, 100}},
         {VexaPoint{15, 20}, VexaPoint{16, 21}, VexaPoint{10, 20}},
         true},
        {"text field under the pointer", true, {{150, 150}}, {std::nullopt}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VexaPanelDrag drag;
        drag.press({100, 100}, {10, 20}, c.onControl);
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            const auto move = drag.move(c.moves[i]);
            ASSERT_EQ(move.has_value(), c.origins[i].has_value()) << "move " << i;
            if (!move) continue;
            EXPECT_EQ(move->origin, *c.origins[i]);
            // Only the first reported move carries began; testing i == 0 first keeps the index
            // from going below zero.
            EXPECT_EQ(move->began, i == 0 || !c.origins[i - 1]) << "move " << i;
        }
        EXPECT_EQ(drag.release(), c.releaseEndsDrag);
        EXPECT_EQ(drag.phase(), VexaPanelDrag::Phase::idle);
    }
}

TEST(VexaPanelDrag, CancelReportsOnlyAStartedDragAndANewPressStartsAfresh) {
    VexaPanelDrag drag;
    drag.press({0, 0}, {0, 0}, false);
    EXPECT_FALSE(drag.cancel());
    drag.press({0, 0}, {0, 0}, false);
    ASSERT_TRUE(drag.move({10, 0}).has_value());
    EXPECT_TRUE(drag.cancel());
    EXPECT_FALSE(drag.move({20, 0}).has_value());  // a cancelled drag does not resume
    drag.press({0, 0}, {0, 0}, false);
    ASSERT_TRUE(drag.move({10, 0}).has_value());
    drag.press({50, 50}, {5, 5}, false);  // a new press drops what was left over
    // Two points from the new press, but about 72 from the old one, which would have counted as a
    // drag.
    EXPECT_FALSE(drag.move({50, 52}).has_value());
    EXPECT_EQ(drag.phase(), VexaPanelDrag::Phase::pressed);
}

TEST(VexaTearOff, ReportsLeavingAndReenteringTheHostBeyondItsMargin) {
    const VexaRect host{100, 100, 200, 100};  // x 100…300, y 100…200
    struct Step {
        VexaPoint pointer;
        // True when the pointer leaves, false when it comes back, nullopt when nothing changes.
        std::optional<bool> report;
    };
    // With the margin, inside ends at x 304 and starts at y 96, so 304 is in while 304.5 and y 95
    // are out. In the first row 305.9 is outside, but only 7.9 points from the press.
    const struct {
        const char* name;
        VexaPoint press;
        std::vector<Step> steps;
        bool droppedOutside;
    } cases[] = {
        {"below 8 points nothing changes, even outside",
         {298, 150},
         {{{305.9, 150}, std::nullopt}},
         false},
        {"within the 4-point margin counts as inside",
         {290, 150},
         {{{304, 150}, std::nullopt}},
         false},
        {"leaving reports true once",
         {290, 150},
         {{{304.5, 150}, true}, {{400, 150}, std::nullopt}},
         true},
        {"coming back reports false", {290, 150}, {{{320, 150}, true}, {{250, 150}, false}}, false},
        {"above the host", {150, 110}, {{{150, 95}, true}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VexaTearOff tearOff;
        tearOff.press(c.press);
        for (const auto& step : c.steps) EXPECT_EQ(tearOff.move(step.pointer, host), step.report);
        const auto release = tearOff.release();
        ASSERT_TRUE(release.has_value());
        EXPECT_EQ(release->wasOutside, c.droppedOutside);
        EXPECT_FALSE(tearOff.isOutside());
    }
    VexaTearOff untracked;
    EXPECT_EQ(untracked.move({0, 0}, host), std::nullopt);
    EXPECT_EQ(untracked.release(), std::nullopt);
}

}  // namespace
