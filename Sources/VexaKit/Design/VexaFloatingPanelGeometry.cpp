#include "VexaKit/Design/VexaFloatingPanelGeometry.hpp"

#include <algorithm>

namespace {

// Half-open on the far edges, so a pointer on the seam of two screens belongs to one of them.
bool contains(const VexaRect& rect, VexaPoint point) {
    return point.x >= rect.x && point.x < rect.right() && point.y >= rect.y &&
           point.y < rect.bottom();
}

}  // namespace

std::optional<std::size_t> activeScreenIndex(std::span<const VexaScreenArea> screens,
                                             std::optional<std::size_t> primary,
                                             VexaPoint pointer) {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (contains(screens[i].frame, pointer)) return i;
    }
    if (primary && *primary < screens.size()) return primary;
    if (!screens.empty()) return 0;
    return std::nullopt;
}

std::optional<VexaPoint> placeFloatingPanel(const VexaFloatingPanelRequest& request,
                                            std::span<const VexaScreenArea> screens,
                                            std::optional<std::size_t> primary, VexaPoint pointer) {
    const VexaSize size = request.size;
    if (request.anchorFrame) {
        const VexaRect& anchor = *request.anchorFrame;
        return VexaPoint{anchor.x, anchor.bottom() - size.height};
    }
    if (!request.centeredOnActiveScreen) return std::nullopt;
    const auto index = activeScreenIndex(screens, primary, pointer);
    if (!index) return std::nullopt;
    const VexaRect& area = screens[*index].available;
    const double centredTop = area.y + area.height / 2 - size.height / 2;
    // Raised above the centre, but its bottom edge never closer than the margin to the bottom
    // of the usable area (a panel taller than the area then runs off the top instead).
    double top = std::min(centredTop - kFloatingPanelRaise,
                          area.bottom() - kFloatingPanelBottomMargin - size.height);
    double left = area.x + area.width / 2 - size.width / 2;
    // Wholly on the usable area wherever it fits there, even if that brings it nearer the bottom
    // or less raised.
    if (size.height <= area.height) top = std::clamp(top, area.y, area.bottom() - size.height);
    if (size.width <= area.width) left = std::clamp(left, area.x, area.right() - size.width);
    return VexaPoint{left, top};
}
