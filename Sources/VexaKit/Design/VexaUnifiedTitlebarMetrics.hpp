// Where a window's own title-bar buttons sit, as clearances that header rows and sidebars keep
// free. The rule turns raw button geometry into metrics; the studio window reads the result.
#pragma once

#include <optional>
#include <span>

#include "VexaKit/Design/VexaFlowLayoutGeometry.hpp"

enum class VexaUnifiedTitlebarMode { unifiedHeader, fullHeightSidebar };

struct VexaUnifiedTitlebarMetrics {
    double leadingClearance = 93;
    double trafficLightCenterY = 26;
    double trafficLightBottomY = 33;
    double sidebarTopClearance = 37;
    bool isFullScreen = false;

    static constexpr double standardHeight = 52;
    static constexpr double fallbackLeadingClearance = 93;
    static constexpr double fullscreenLeadingMargin = 16;
    static constexpr double trafficLightGap = 14;
    static constexpr double sidebarTrafficLightVerticalGap = 14;

    // What views read before the first measurement (bottom 33, unlike the fallback 23 that
    // measuring uses).
    static constexpr VexaUnifiedTitlebarMetrics defaults() { return {}; }

    // Zero or negative inputs take their fallbacks: 93 leading, centre 26, bottom 23.
    static VexaUnifiedTitlebarMetrics calculate(double trafficLightMaxX, double trafficLightCenterY,
                                                double trafficLightBottomY, bool isFullScreen,
                                                double fullscreenLeading, double gap,
                                                double sidebarVerticalGap);

    bool operator==(const VexaUnifiedTitlebarMetrics&) const = default;
};

// Measures from the visible buttons' frames in window coordinates with the origin at the
// window's bottom-left (close, minimise, zoom; hidden or empty ones left out).
VexaUnifiedTitlebarMetrics measureTitlebarMetrics(std::span<const VexaRect> visibleButtons,
                                                  double windowHeight, bool isFullScreen,
                                                  double fullscreenLeading, double gap);

// The studio window on Linux: the window manager draws the title bar and its buttons above the
// content, so nothing in the content sits beside them and the leading clearance is the plain
// margin that full screen uses elsewhere.
VexaUnifiedTitlebarMetrics linuxDecoratedWindowTitlebarMetrics(
    double fullscreenLeading = VexaUnifiedTitlebarMetrics::fullscreenLeadingMargin);
