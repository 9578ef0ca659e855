// How an emblem image request is sized and keyed: the point size, the pixel size of its bitmap
// and its cache key. Qt-free, so the sizing rules are tested as a table.
#pragma once

#include <string>

#include "VexaKit/Design/Emblems/VexaAppIdentity.hpp"

// The largest bitmap `image` makes (4 MiB). Larger requests are clamped, so a runaway point size
// can neither overflow the pixel count nor allocate without bound.
inline constexpr int kVexaEmblemMaxImagePixels = 1024;
// The largest bitmap `pngData` renders (64 MiB); beyond it, and at 0 or less, it gives no data.
inline constexpr int kVexaEmblemMaxPNGPixels = 4096;

struct VexaEmblemImageRequest {
    double pointSize = 0;
    int pixelSize = 0;
    // Raw id, "_", pixel size, "_", then "tpl" or "glass": "vexalumo_64_glass".
    std::string cacheKey;

    bool operator==(const VexaEmblemImageRequest&) const = default;
};

// Point size at least 10 (not a number counts as 10); scale within 1 to 3 (not a number counts as
// 1); pixels = point size × scale rounded half away from zero, at least 16. A pixel size beyond
// kVexaEmblemMaxImagePixels is clamped to it, and the point size follows (pixels / scale).
VexaEmblemImageRequest vexaEmblemImageRequest(VexaAppIdentity identity, double pointSize,
                                              double scale, bool asTemplate);
