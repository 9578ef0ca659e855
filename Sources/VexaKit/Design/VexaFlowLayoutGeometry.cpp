/*
 * Splits a run of child sizes into rows, once to report the layout's size and once to give each
 * child its origin. Both walks keep a running x and the tallest height of the current row, and
 * share no state, so a change to the row rule in one has to be made in the other.
 */
#include "VexaKit/Design/VexaFlowLayoutGeometry.hpp"

#include <algorithm>
#include <limits>

namespace {

// Placing lets a child end this far past the right edge, so a row measured at a width that was
// rounded down does not lose its last child when drawn.
constexpr double kPlacementTolerance = 0.5;

}  // namespace

VexaSize measureFlow(std::span<const VexaSize> children, std::optional<double> proposedWidth,
                     VexaFlowSpacing spacing) {
    // With no proposed width the limit is infinite, so the wrap test fails for finite sizes and a
    // single row results.
    const double width = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    double x = 0;
    double rowHeight = 0;
    double finishedHeight = 0;
    double widest = 0;
    for (const VexaSize& child : children) {
        // At width 100 and spacing 8, three children 40 wide start at 0, 48 and 96; the third
        // would end at 136, so it wraps.
        if (x > 0 && x + child.width > width) {
            finishedHeight += rowHeight + spacing.lineSpacing;
            x = 0;
            rowHeight = 0;
        }
        widest = std::max(widest, x + child.width);
        x += child.width + spacing.spacing;
        rowHeight = std::max(rowHeight, child.height);
    }
    return {proposedWidth ? *proposedWidth : widest, finishedHeight + rowHeight};
}

std::vector<VexaPoint> placeFlow(std::span<const VexaSize> children, const VexaRect& bounds,
                                 VexaFlowSpacing spacing) {
    std::vector<VexaPoint> origins;
    origins.reserve(children.size());
    double x = bounds.x;
    double rowTop = bounds.y;
    double rowHeight = 0;
    for (const VexaSize& child : children) {
        if (x > bounds.x && x + child.width - bounds.right() > kPlacementTolerance) {
            rowTop += rowHeight + spacing.lineSpacing;
            x = bounds.x;
            rowHeight = 0;
        }
        origins.push_back({x, rowTop});
        rowHeight = std::max(rowHeight, child.height);
        x += child.width + spacing.spacing;
    }
    return origins;
}
