/*
 * Turns button frames into the clearances that views keep free. Measuring reduces the frames to a
 * right edge, a centre and a bottom, and calculate applies gaps and fallbacks; the Linux variant
 * skips measuring and takes the full-screen branch.
 */
#include "VexaKit/Design/VexaUnifiedTitlebarMetrics.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFallbackCenterY = 26;
constexpr double kFallbackBottomY = 23;

}  // namespace

VexaUnifiedTitlebarMetrics VexaUnifiedTitlebarMetrics::calculate(
    double trafficLightMaxX, double trafficLightCenterY, double trafficLightBottomY,
    bool isFullScreen, double fullscreenLeading, double gap, double sidebarVerticalGap) {
    // No buttons count here, so the bottom is 0 and both clearances equal the leading margin.
    if (isFullScreen) return {fullscreenLeading, kFallbackCenterY, 0, fullscreenLeading, true};
    const double bottom = trafficLightBottomY > 0 ? trafficLightBottomY : kFallbackBottomY;
    // With right edge 70, bottom 30 and gaps of 14, the leading clearance is 84 and the sidebar's
    // 44.
    return {
        trafficLightMaxX > 0 ? std::ceil(trafficLightMaxX + gap) : fallbackLeadingClearance,
        trafficLightCenterY > 0 ? trafficLightCenterY : kFallbackCenterY,
        bottom,
        std::ceil(bottom + sidebarVerticalGap),
        false,
    };
}

VexaUnifiedTitlebarMetrics measureTitlebarMetrics(std::span<const VexaRect> visibleButtons,
                                                  double windowHeight, bool isFullScreen,
                                                  double fullscreenLeading, double gap) {
    // Zeros mean "not measured": without a usable button, calculate falls back to 93 leading and
    // 23 + 14 = 37 for the sidebar.
    double maxX = 0;
    double bottom = 0;
    double center = 0;
    if (!isFullScreen) {
        for (const VexaRect& button : visibleButtons) {
            if (button.width <= 0 || button.height <= 0) continue;
            maxX = std::max(maxX, button.right());
            bottom = std::max(bottom, windowHeight - button.y);
            // Flips to distances from the top: in an 800-high window, a button from 770 to 784
            // gives (16 + 30) / 2 = 23. The last usable button decides.
            center = ((windowHeight - button.bottom()) + (windowHeight - button.y)) / 2;
        }
    }
    return VexaUnifiedTitlebarMetrics::calculate(
        maxX, center, bottom, isFullScreen, fullscreenLeading, gap,
        VexaUnifiedTitlebarMetrics::sidebarTrafficLightVerticalGap);
}

VexaUnifiedTitlebarMetrics linuxDecoratedWindowTitlebarMetrics(double fullscreenLeading) {
    VexaUnifiedTitlebarMetrics metrics = VexaUnifiedTitlebarMetrics::calculate(
        0, 0, 0, true, fullscreenLeading, VexaUnifiedTitlebarMetrics::trafficLightGap,
        VexaUnifiedTitlebarMetrics::sidebarTrafficLightVerticalGap);
    // The clearances are those of full screen, but the window itself is not.
    metrics.isFullScreen = false;
    return metrics;
}
