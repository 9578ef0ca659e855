// What the stepper row shows and does: its readout, which of its two buttons react, and the
// value one click leaves. Settings rows (token limits, chunk sizes, top-K) are built on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The closed range the buttons respect; given the other way round, the ends are swapped.
struct LumoStepperBounds {
    std::int64_t lower = 0;
    std::int64_t upper = 0;

    static LumoStepperBounds closed(std::int64_t first, std::int64_t second);
};

struct LumoStepperPresentation {
    std::string readout;
    bool canDecrement = false;
    bool canIncrement = false;

    bool operator==(const LumoStepperPresentation&) const = default;
};

// The value in plain digits with a leading "-" and no grouping in any language, then one blank
// and the unit when there is one.
std::string stepperReadout(std::int64_t value, std::string_view unit);

// A value outside the bounds is shown as it is; only the button towards the range reacts.
LumoStepperPresentation presentStepper(std::int64_t value, LumoStepperBounds bounds,
                                       std::string_view unit);

// One click: moves by `step` and stops at the bound, never snapping to multiples of the step
// and never overflowing. A click on a button that cannot react leaves the value as it is.
std::int64_t steppedDown(std::int64_t value, LumoStepperBounds bounds, std::int64_t step);
std::int64_t steppedUp(std::int64_t value, LumoStepperBounds bounds, std::int64_t step);
