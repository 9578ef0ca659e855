// The segmented control's rules: which segment a selection picks, the help tag of a segment,
// and which segment the pointer is over while enter and leave events arrive out of order.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

// The position of the first option whose value equals the selection; none when no option
// carries it (then no segment shows as selected).
template <class Value>
std::optional<std::size_t> selectedSegmentIndex(std::span<const Value> optionValues,
                                                const Value& selection) {
    for (std::size_t index = 0; index < optionValues.size(); ++index) {
        if (optionValues[index] == selection) return index;
    }
    return std::nullopt;
}

// The help text when the option has one, else its title.
std::string segmentHelpText(const std::string& title, const std::optional<std::string>& helpText);

// The segment under the pointer. Moving straight from one segment onto the next may deliver the
// enter of the new one before the leave of the old; that late leave must not clear it.
class LumoSegmentHoverTracker {
public:
    std::optional<int> hoveredIndex() const { return hoveredIndex_; }

    // Each returns whether the hovered segment changed.
    bool enter(int index);
    bool leave(int index);

private:
    std::optional<int> hoveredIndex_;
};
