// An sRGB colour with an opacity, as the design tokens define them. Qt-free, so the token tables
// are tested without a GUI; the QML layer turns each value into a QColor.
#pragma once

#include <cstdint>

struct VexaColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    // Red from bits 16 to 23, green 8 to 15, blue 0 to 7, each over 255; bits 24 to 31 are
    // ignored and the opacity is kept unchanged.
    static constexpr VexaColor hex(std::uint32_t rgb, double opacity = 1) {
        return {static_cast<double>((rgb >> 16) & 0xFF) / 255.0,
                static_cast<double>((rgb >> 8) & 0xFF) / 255.0,
                static_cast<double>(rgb & 0xFF) / 255.0, opacity};
    }
    static constexpr VexaColor white(double opacity) { return {1, 1, 1, opacity}; }

    // 0xAARRGGBB with each channel rounded to the nearest of 256 steps.
    std::uint32_t argb32() const;

    bool operator==(const VexaColor&) const = default;
};
