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
    if (value < std::numeric_limits<int>::min() / 2 || value > std::numeric_limits<int>::max() / 2)
        return std::nullopt;
    return static_cast<int>(value);
}

bool intersects(const LumoWindowRect& a, const LumoWindowRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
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

LumoWindowRect restoredFrame(const std::optional<LumoWindowRect>& saved,
                             std::span<const LumoWindowRect> screens,
                             const LumoWindowRect& primary) {
    if (saved) {
        LumoWindowRect frame = *saved;
        frame.width = std::max(frame.width, kMinimumWidth);
        frame.height = std::max(frame.height, kMinimumHeight);
        const LumoWindowRect strip{frame.x, frame.y, frame.width, kTitleStrip};
        if (std::any_of(screens.begin(), screens.end(),
                        [&](const LumoWindowRect& screen) { return intersects(strip, screen); }))
            return frame;
    }
    return {primary.x + (primary.width - kInitialWidth) / 2,
            primary.y + (primary.height - kInitialHeight) / 2, kInitialWidth, kInitialHeight};
}

}  // namespace lumo_studio_frame
