/*
 * Stores the hover flag and signals only when it really changes.
 */
#include "VexaLumoApp/Views/LumoGlassControls/LumoHoverState.hpp"

void LumoHoverState::setIsHovered(bool isHovered) {
    if (isHovered == isHovered_) return;
    isHovered_ = isHovered;
    emit isHoveredChanged();
}
