/*
 * Picks a segment's help text and tracks the hovered segment.
 */
#include "VexaLumoApp/Views/LumoGlassControls/LumoSegmentedRules.hpp"

std::string segmentHelpText(const std::string& title, const std::optional<std::string>& helpText) {
    return helpText.value_or(title);
}

bool LumoSegmentHoverTracker::enter(int index) {
    if (hoveredIndex_ == index) return false;
    hoveredIndex_ = index;
    return true;
}

bool LumoSegmentHoverTracker::leave(int index) {
    // After enter(2), a late leave(1) stops here and 2 stays hovered.
    if (hoveredIndex_ != index) return false;
    hoveredIndex_.reset();
    return true;
}
