// When a pointer movement turns into a panel drag or a tear-off. A press on a panel's background
// moves the panel only once the pointer has travelled 4 points, so a slightly shaky click stays a
// click; a tear-off waits for 8 points and counts as outside its host window only beyond a
// 4-point margin around it. Qt's global coordinates (y downwards).
#pragma once

#include <optional>

#include "VexaKit/Design/VexaFlowLayoutGeometry.hpp"

inline constexpr double kPanelDragThreshold = 4;
inline constexpr double kTearOffThreshold = 8;
inline constexpr double kTearOffHostMargin = 4;

// The self-dragging panel: idle → pressed on the background → dragging → idle.
class VexaPanelDrag {
public:
    enum class Phase { idle, pressed, dragging };

    // A press on an interactive control (text field, slider, scroll bar…) never starts a drag.
    void press(VexaPoint pointer, VexaPoint windowOrigin, bool onInteractiveControl);

    // The panel's new top-left corner while dragging; none while the event belongs to the
    // content. `began` is set on the move that starts the drag.
    struct Move {
        VexaPoint origin;
        bool began = false;
    };
    std::optional<Move> move(VexaPoint pointer);

    // True when the release ended a drag (the content must not see it as a click).
    bool release();

    // Escape, focus loss or hiding: true when a started drag was cancelled.
    bool cancel();

    Phase phase() const { return phase_; }

private:
    Phase phase_ = Phase::idle;
    VexaPoint start_;
    VexaPoint startOrigin_;
};

// The tear-off region: reports the pointer leaving or re-entering the host window.
class VexaTearOff {
public:
    void press(VexaPoint pointer);
    // The new outside state when it changed; none below the threshold or without a change.
    std::optional<bool> move(VexaPoint pointer, const VexaRect& hostFrame);
    struct Release {
        bool wasOutside = false;  // then the drop point is where the pointer was released
    };
    // None when no press was tracked.
    std::optional<Release> release();
    bool isOutside() const { return outside_; }

private:
    bool tracking_ = false;
    bool outside_ = false;
    VexaPoint start_;
};
