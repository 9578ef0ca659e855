/*
 * Tracks a press through its moves to its release, for two gestures: one that moves a panel and
 * one that watches the pointer cross a host window's edge. A press records the start point, moves
 * are measured against it, and a release reports the outcome and clears the tracking. Moves
 * without a tracked press give nothing.
 */
#include "VexaKit/Design/VexaPanelDragRules.hpp"

#include <cmath>

namespace {

double distance(VexaPoint a, VexaPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

void VexaPanelDrag::press(VexaPoint pointer, VexaPoint windowOrigin, bool onInteractiveControl) {
    phase_ = onInteractiveControl ? Phase::idle : Phase::pressed;
    start_ = pointer;
    startOrigin_ = windowOrigin;
}

std::optional<VexaPanelDrag::Move> VexaPanelDrag::move(VexaPoint pointer) {
    if (phase_ == Phase::idle) return std::nullopt;
    const bool began = phase_ == Phase::pressed;
    // Tested only before the drag begins: once dragging, a pointer that comes back to its start
    // still moves the panel.
    if (began && distance(pointer, start_) < kPanelDragThreshold) return std::nullopt;
    phase_ = Phase::dragging;
    // Offsets count from the press, so no rounding builds up: origin 100, press 10, pointer 16
    // gives 106.
    return Move{{startOrigin_.x + pointer.x - start_.x, startOrigin_.y + pointer.y - start_.y},
                began};
}

bool VexaPanelDrag::release() {
    const bool dragged = phase_ == Phase::dragging;
    phase_ = Phase::idle;
    return dragged;
}

bool VexaPanelDrag::cancel() { return release(); }

void VexaTearOff::press(VexaPoint pointer) {
    tracking_ = true;
    outside_ = false;
    start_ = pointer;
}

std::optional<bool> VexaTearOff::move(VexaPoint pointer, const VexaRect& hostFrame) {
    if (!tracking_ || distance(pointer, start_) < kTearOffThreshold) return std::nullopt;
    const double m = kTearOffHostMargin;
    const bool outside = !(pointer.x >= hostFrame.x - m && pointer.x <= hostFrame.right() + m &&
                           pointer.y >= hostFrame.y - m && pointer.y <= hostFrame.bottom() + m);
    // Reports crossings only; a first move past the threshold but still inside matches the initial
    // false and stays silent.
    if (outside == outside_) return std::nullopt;
    outside_ = outside;
    return outside;
}

std::optional<VexaTearOff::Release> VexaTearOff::release() {
    if (!tracking_) return std::nullopt;
    const Release result{outside_};
    tracking_ = false;
    outside_ = false;
    return result;
}
