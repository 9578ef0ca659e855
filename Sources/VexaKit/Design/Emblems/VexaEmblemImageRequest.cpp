/*
 * Reduces a point size and a scale to the pixel size to render and the key to cache it under.
 */
#include "VexaKit/Design/Emblems/VexaEmblemImageRequest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinimumPointSize = 10;
constexpr int kMinimumPixelSize = 16;

}  // namespace

VexaEmblemImageRequest vexaEmblemImageRequest(VexaAppIdentity identity, double pointSize,
                                              double scale, bool asTemplate) {
    double points =
        std::isnan(pointSize) ? kMinimumPointSize : std::max(pointSize, kMinimumPointSize);
    const double factor = std::isnan(scale) ? 1 : std::clamp(scale, 1.0, 3.0);
    const double pixels = std::round(points * factor);
    int pixelSize = kVexaEmblemMaxImagePixels;
    // Compared while still a double, so an infinite or huge product never reaches the int cast.
    // For example, 500 points at scale 3 make 1500 pixels, which become 1024 pixels at 341.33
    // points.
    if (pixels <= kVexaEmblemMaxImagePixels)
        pixelSize = std::max(static_cast<int>(pixels), kMinimumPixelSize);
    else
        points = kVexaEmblemMaxImagePixels / factor;
    // The key omits the point size, so 32 points at scale 2 and 64 points at scale 1 share one
    // entry.
    return {points, pixelSize,
            fmt::format("{}_{}_{}", toRaw(identity), pixelSize, asTemplate ? "tpl" : "glass")};
}
