/*
 * Passes enter and leave events to the tracker and signals only when it reports a change.
 */
#include "VexaLumoApp/Views/LumoGlassControls/LumoSegmentHoverState.hpp"

void LumoSegmentHoverState::enter(int index) {
    if (tracker_.enter(index)) emit hoveredIndexChanged();
}

void LumoSegmentHoverState::leave(int index) {
    if (tracker_.leave(index)) emit hoveredIndexChanged();
}
