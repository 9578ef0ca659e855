/*
 * Converts the window's frame to and from JSON and works out the rectangle it opens at. The
 * placement relies on decoded values being small enough to add without checking again. It widens
 * the saved or first-launch size by the window manager's margins, fits each axis on its own as an
 * outer span, and takes the margins off at the end.
 */
#include "LumoStudioWindowFrame.hpp"

#include <algorithm>
#include <limits>

namespace lumo_studio_frame {

namespace {

// The strip a user grabs to move the window back; a frame whose strip is off every screen
// would open where nobody can reach it.
constexpr int kTitleStrip = 40;

std::optional<int> wholeNumber(const Json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<std::int64_t>();
    // Half the int range, so that sums such as x + width in intersects() cannot overflow.
    if (value < std::numeric_limits<int>::min() / 2 || value > std::numeric_limits<int>::max() / 2)
        return std::nullopt;
    return static_cast<int>(value);
}

// Edges that merely touch do not count: a strip starting at x 1920 misses a screen spanning 0 to
// 1920.
bool intersects(const LumoWindowRect& a, const LumoWindowRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// One side of the window with its margins: `start` and `extent` as they would be, made to fit
// the area's side `areaStart`, `areaExtent` when they are larger.
struct Span {
    int start;
    int extent;
};

Span fitted(Span outer, int areaStart, int areaExtent, int minimumExtent) {
    // A span that fits keeps its start even when part of it lies off the area.
    if (outer.extent <= areaExtent) return outer;
    // With an area of 900 and a minimum of 1020 the span stays 1020 and runs past the far edge,
    // not the near one.
    return {areaStart, std::max(minimumExtent, areaExtent)};
}

Span centred(int extent, int areaStart, int areaExtent, int minimumExtent) {
    // An extent of 1260 in an area of 1920 starts 330 in; for one too large, fitted() replaces the
    // start.
    const Span outer{areaStart + (areaExtent - extent) / 2, extent};
    return fitted(outer, areaStart, areaExtent, minimumExtent);
}

}  // namespace

std::optional<LumoWindowRect> decode(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto x = wholeNumber(json, "x");
    const auto y = wholeNumber(json, "y");
    const auto width = wholeNumber(json, "width");
    const auto height = wholeNumber(json, "height");
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    return LumoWindowRect{*x, *y, *width, *height};
}

Json encode(const LumoWindowRect& frame) {
    return Json{{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}};
}

LumoWindowRect placedFrame(const LumoWindowPlacement& placement) {
    const LumoWindowMargins& m = placement.margins;
    const int addedWidth = m.left + m.right;
    const int addedHeight = m.top + m.bottom;
    const int minimumWidth = placement.minimum.width + addedWidth;
    const int minimumHeight = placement.minimum.height + addedHeight;
    Span across{};
    Span down{};
    bool restored = false;
    if (placement.saved) {
        LumoWindowRect frame = *placement.saved;
        frame.width = std::max(frame.width, placement.minimum.width);
        frame.height = std::max(frame.height, placement.minimum.height);
        // Tested with the grown width and without the margins; the first screen in the list that
        // it touches is used, even if another shows more of it.
        const LumoWindowRect strip{frame.x, frame.y, frame.width, kTitleStrip};
        const auto screen =
            std::find_if(placement.screens.begin(), placement.screens.end(),
                         [&](const LumoWindowRect& area) { return intersects(strip, area); });
        if (screen != placement.screens.end()) {
            across = fitted({frame.x - m.left, frame.width + addedWidth}, screen->x, screen->width,
                            minimumWidth);
            // A saved height of 1080 at y 0 with a top margin of 30, on a screen 1080 high, gives
            // the span -30, 1110; it becomes 0, 1080, and the window ends up at y 30, 1050 high.
            down = fitted({frame.y - m.top, frame.height + addedHeight}, screen->y, screen->height,
                          minimumHeight);
            restored = true;
        }
    }
    if (!restored) {
        const LumoWindowRect& area = placement.primary;
        across =
            centred(placement.firstLaunch.width + addedWidth, area.x, area.width, minimumWidth);
        down =
            centred(placement.firstLaunch.height + addedHeight, area.y, area.height, minimumHeight);
    }
    return {across.start + m.left, down.start + m.top, across.extent - addedWidth,
            down.extent - addedHeight};
}

}  // namespace lumo_studio_frame
