/*
 * Checks the arithmetic and choices behind the glass controls as plain functions, with no window
 * or QML. Ages go from a date to whole seconds and from there to a short label, and both steps are
 * tested at their boundaries and at the ends of int64. The stepper tests alternate between asking
 * which buttons are enabled and applying one step. The segment tests cover finding the selected
 * index, choosing the help text and tracking hover events that arrive out of order.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "VexaLumoApp/Views/LumoGlassControls/LumoGlassStepperRules.hpp"
#include "VexaLumoApp/Views/LumoGlassControls/LumoRelativeTime.hpp"
#include "VexaLumoApp/Views/LumoGlassControls/LumoSegmentedRules.hpp"

namespace {

// The ends of the range go in as ages, dates and stepper values, where a careless negation,
// subtraction or addition would overflow.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(LumoRelativeTimeTest, AgeBoundariesPickUnitAndNumberInBothLanguages) {
    struct Case {
        std::int64_t age;
        const char* en;
        const char* tr;
    };
    // Ages are in seconds, and anything below 60 is "now", negative ages included. Larger ones are
    // divided by the unit and cut down, so 3599 / 60 gives 59 minutes. A month is 30 days, or
    // 2592000 seconds, and it is the largest unit: 400 days give 13 months, not a year.
    const Case cases[] = {
        {0, "now", "şimdi"},
        {59, "now", "şimdi"},
        {-3600, "now", "şimdi"},
        {kMin, "now", "şimdi"},
        {60, "1m", "1dk"},
        {3599, "59m", "59dk"},
        {3600, "1h", "1sa"},
        {86399, "23h", "23sa"},
        {86400, "1d", "1g"},
        {2591999, "29d", "29g"},
        {2592000, "1mo", "1ay"},
        {400 * 86400, "13mo", "13ay"},
        {kMax, "3558399705576mo", "3558399705576ay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        EXPECT_EQ(LumoRelativeTime::shortLabelForAge(c.age, VexaLanguage::en), c.en);
        EXPECT_EQ(LumoRelativeTime::shortLabelForAge(c.age, VexaLanguage::tr), c.tr);
    }
}

TEST(LumoRelativeTimeTest, AgeOfADateTruncatesTowardZeroAndSaturates) {
    using LumoRelativeTime::Instant;
    using std::chrono::milliseconds;
    const Instant now{milliseconds(1'800'000'000'000)};
    struct Case {
        std::int64_t dateMilliseconds;
        std::int64_t age;
    };
    // The age is now minus the date, cut to seconds. For kMin the difference doesn't fit in int64
    // and stays at kMax milliseconds, hence kMax / 1000. For kMax it still fits: 1'800'000'000'000
    // - kMax is -9'223'370'236'854'775'807 ms, which loses its last three digits.
    const Case cases[] = {
        {1'800'000'000'000 - 59'999, 59},  // 59.999 s old is still "now"
        {1'800'000'000'000 - 60'000, 60},
        {1'800'000'000'000 + 59'999, -59},  // in the future: toward zero, not down
        {kMin, kMax / 1000},
        {kMax, -9'223'370'236'854'775},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dateMilliseconds);
        EXPECT_EQ(LumoRelativeTime::ageInSeconds(Instant{milliseconds(c.dateMilliseconds)}, now),
                  c.age);
    }
    // These two are further apart than int64 can hold. A wrapped difference would come out as -1
    // or 1 with the wrong sign, so checking the sign is enough.
    const Instant farPast{milliseconds(kMin)};
    const Instant farFuture{milliseconds(kMax)};
    EXPECT_GT(LumoRelativeTime::ageInSeconds(farPast, farFuture), 0);
    EXPECT_LT(LumoRelativeTime::ageInSeconds(farFuture, farPast), 0);
    EXPECT_EQ(LumoRelativeTime::shortLabel(now - std::chrono::hours(3), now, VexaLanguage::tr),
              "3sa");
}

TEST(LumoRelativeTimeTest, LabelOfADateReadsTheClock) {
    const auto now =
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    // The clock runs on between reading it here and the call. The extra minute puts the age near
    // 7260 seconds, well inside the two-hour range of 7200 to 10799, so a slow run doesn't change
    // the label.
    EXPECT_EQ(LumoRelativeTime::shortLabel(now - std::chrono::hours(2) - std::chrono::minutes(1),
                                           VexaLanguage::en),
              "2h");
    EXPECT_EQ(LumoRelativeTime::shortLabel(now + std::chrono::hours(1), VexaLanguage::tr), "şimdi");
}

// Clicks one button until it disables, recording every value on the way.
std::vector<std::int64_t> clickUntilDisabled(std::int64_t value, LumoStepperBounds bounds,
                                             std::int64_t step, bool plus) {
    std::vector<std::int64_t> seen;
    // The cap ends the loop if a button never disables. The list then holds 100 values and fails
    // the comparison instead of hanging the run.
    for (int clicks = 0; clicks < 100; ++clicks) {
        // The state is asked for before each step, so a start value at or past the bound in that
        // direction gives an empty list.
        const LumoStepperPresentation shown = presentStepper(value, bounds, {});
        if (!(plus ? shown.canIncrement : shown.canDecrement)) break;
        value = plus ? steppedUp(value, bounds, step) : steppedDown(value, bounds, step);
        seen.push_back(value);
    }
    return seen;
}

TEST(LumoGlassStepperRulesTest, ClicksMoveByTheStepStopAtTheBoundAndThenDisable) {
    struct Case {
        const char* name;
        std::int64_t start;
        LumoStepperBounds bounds;
        std::int64_t step;
        bool plus;
        std::vector<std::int64_t> want;
    };
    // Only the bound in the direction of travel limits a step: 17 + 5 would be 22 and becomes 20.
    // A start outside the range isn't pulled in first, so -3 goes up to 2, not to 0 or 5. Near
    // kMax a step of 10 has to stop at the bound without the sum being formed past int64.
    const Case cases[] = {
        {"plus from 7", 7, {0, 20}, 5, true, {12, 17, 20}},
        {"minus from 20", 20, {0, 20}, 5, false, {15, 10, 5, 0}},
        {"plus from above the range", 40, {0, 20}, 5, true, {}},
        {"minus from above the range reaches it",
         40,
         {0, 20},
         5,
         false,
         {35, 30, 25, 20, 15, 10, 5, 0}},
        {"minus from below the range", -3, {0, 20}, 5, false, {}},
        {"plus from below the range", -3, {0, 20}, 5, true, {2, 7, 12, 17, 20}},
        {"plus near the top of int64", kMax - 3, {0, kMax}, 10, true, {kMax}},
        {"minus near the bottom of int64", kMin + 3, {kMin, 0}, 10, false, {kMin}},
        {"reversed bounds are ordered", 7, LumoStepperBounds::closed(20, 0), 5, true, {12, 17, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clickUntilDisabled(c.start, c.bounds, c.step, c.plus), c.want);
    }
}

TEST(LumoGlassStepperRulesTest, ADisabledButtonLeavesAnOutOfRangeValueAlone) {
    // Only the lower bound clamps on the way down: one click from 40 gives 35, never 20.
    EXPECT_EQ(steppedDown(40, {0, 20}, 5), 35);
    // The step functions hold back by themselves, even when called without asking for the button
    // state. Plus at 40 must not pull the value down to 20, nor minus at -3 lift it to 0.
    EXPECT_EQ(steppedUp(40, {0, 20}, 5), 40);
    EXPECT_EQ(steppedDown(-3, {0, 20}, 5), -3);
    // The two flags are minus first, then plus. Above the range only minus works, below it only
    // plus.
    EXPECT_EQ(presentStepper(40, {0, 20}, {}), (LumoStepperPresentation{"40", true, false}));
    EXPECT_EQ(presentStepper(-3, {0, 20}, {}), (LumoStepperPresentation{"-3", false, true}));
}

TEST(LumoGlassStepperRulesTest, ReadoutIsPlainDigitsWithAnOptionalUnit) {
    struct Case {
        std::int64_t value;
        const char* unit;
        const char* want;
    };
    // Digits aren't grouped, the unit is appended as given with no plural added, and an empty unit
    // leaves no space behind the number.
    const Case cases[] = {
        {900, "chars", "900 chars"},
        {-5, "", "-5"},
        {12000, "", "12000"},
        {1234567, "token", "1234567 token"},
        {kMin, "", "-9223372036854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(stepperReadout(c.value, c.unit), c.want);
    }
}

TEST(LumoSegmentedRulesTest, SelectionPicksTheSegmentCarryingItsValueOrNone) {
    const std::array<int, 4> contexts{4096, 8192, 16384, 32768};
    // The result is a position, not a value. Since 0 is a valid position, a value that no segment
    // carries has to give nullopt.
    EXPECT_EQ(selectedSegmentIndex<int>(contexts, 16384), std::optional<std::size_t>(2));
    EXPECT_EQ(selectedSegmentIndex<int>(contexts, 4096), std::optional<std::size_t>(0));
    EXPECT_EQ(selectedSegmentIndex<int>(contexts, 1234), std::nullopt);
    EXPECT_EQ(selectedSegmentIndex<int>({}, 1234), std::nullopt);
}

TEST(LumoSegmentedRulesTest, HelpTagFallsBackToTheTitleOnlyWithoutHelpText) {
    EXPECT_EQ(segmentHelpText("16K", std::nullopt), "16K");
    EXPECT_EQ(segmentHelpText("16K", "16,384 tokens"), "16,384 tokens");
}

TEST(LumoSegmentedRulesTest, LateLeaveOfThePreviousSegmentKeepsTheNewHover) {
    // enter and leave return whether the hovered index changed. A leave counts only when it names
    // the segment hovered now; without that, the late leave of 2 would clear the hover on 3.
    // Entering 3 again changes nothing and returns false.
    LumoSegmentHoverTracker hover;
    EXPECT_EQ(hover.hoveredIndex(), std::nullopt);
    EXPECT_TRUE(hover.enter(2));
    EXPECT_TRUE(hover.enter(3));   // the pointer reaches 3 ...
    EXPECT_FALSE(hover.leave(2));  // ... before 2 reports that it left
    EXPECT_EQ(hover.hoveredIndex(), std::optional<int>(3));
    EXPECT_FALSE(hover.enter(3));
    EXPECT_TRUE(hover.leave(3));
    EXPECT_EQ(hover.hoveredIndex(), std::nullopt);
}

}  // namespace
