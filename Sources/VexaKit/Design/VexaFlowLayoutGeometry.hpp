// The wrapping-row rule of the flow layout: children at their ideal sizes, left to right,
// top-aligned, a new row when the next child would pass the width. The QML VexaFlowLayout item
// calls it; measuring and placing differ on purpose (placing tolerates half a point).
#pragma once

#include <optional>
#include <span>
#include <vector>

struct VexaSize {
    double width = 0;
    double height = 0;

    bool operator==(const VexaSize&) const = default;
};

struct VexaPoint {
    double x = 0;
    double y = 0;

    bool operator==(const VexaPoint&) const = default;
};

struct VexaRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool operator==(const VexaRect&) const = default;
};

struct VexaFlowSpacing {
    double spacing = 8;
    double lineSpacing = 8;
};

// The layout's own size: the proposed width (the widest row without trailing spacing when no
// width is proposed) and the rows' heights plus the gaps between them.
VexaSize measureFlow(std::span<const VexaSize> children, std::optional<double> proposedWidth,
                     VexaFlowSpacing spacing);

// The top-leading corner of each child inside `bounds`. A child that is not the first of its
// row wraps when it would end more than 0.5 past the right edge; a wider child gets a row of
// its own and overflows.
std::vector<VexaPoint> placeFlow(std::span<const VexaSize> children, const VexaRect& bounds,
                                 VexaFlowSpacing spacing);
