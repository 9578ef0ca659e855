// Where a floating panel goes when it is shown: at an anchor, or centred on the screen under
// the pointer, raised a little and kept clear of the bottom of the usable area. Computed in Qt's
// global coordinates (origin top-left, y downwards); the panel controller applies the result.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "VexaKit/Design/VexaFlowLayoutGeometry.hpp"

struct VexaScreenArea {
    VexaRect frame;      // the whole screen
    VexaRect available;  // without panels and docks
};

struct VexaFloatingPanelRequest {
    VexaSize size;
    bool centeredOnActiveScreen = true;
    std::optional<VexaRect> anchorFrame;
};

inline constexpr double kFloatingPanelRaise = 40;
inline constexpr double kFloatingPanelBottomMargin = 24;

// The screen under the pointer, else the primary one, else the first; none when there is no
// screen at all.
std::optional<std::size_t> activeScreenIndex(std::span<const VexaScreenArea> screens,
                                             std::optional<std::size_t> primary, VexaPoint pointer);

// The panel's new top-left corner, or none when it keeps its position (no anchor and not
// centred, or centred with no screen). An anchor puts the panel's bottom-left corner on the
// anchor's bottom-left corner and wins over centring. A centred panel stays within the usable
// area along each side where it fits.
std::optional<VexaPoint> placeFloatingPanel(const VexaFloatingPanelRequest& request,
                                            std::span<const VexaScreenArea> screens,
                                            std::optional<std::size_t> primary, VexaPoint pointer);
