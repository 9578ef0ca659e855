// The nine product palettes: each gives an app its accent colour and the three stops of the
// dark ground gradient behind its windows. This app uses deepViolet.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "VexaKit/Design/VexaColor.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

enum class VexaProductPalette {
    deepViolet,
    deepCrimson,
    deepAmber,
    deepEmerald,
    deepCobalt,
    deepIndigo,
    deepAbyss,
    deepCoral,
    deepCyan,
};

template <>
struct VexaRawValueTable<VexaProductPalette> {
    static constexpr std::array<std::pair<VexaProductPalette, std::string_view>, 9> entries{{
        {VexaProductPalette::deepViolet, "deepViolet"},
        {VexaProductPalette::deepCrimson, "deepCrimson"},
        {VexaProductPalette::deepAmber, "deepAmber"},
        {VexaProductPalette::deepEmerald, "deepEmerald"},
        {VexaProductPalette::deepCobalt, "deepCobalt"},
        {VexaProductPalette::deepIndigo, "deepIndigo"},
        {VexaProductPalette::deepAbyss, "deepAbyss"},
        {VexaProductPalette::deepCoral, "deepCoral"},
        {VexaProductPalette::deepCyan, "deepCyan"},
    }};
};

struct VexaGroundStops {
    VexaColor topLeft;
    VexaColor middle;
    VexaColor bottomRight;

    bool operator==(const VexaGroundStops&) const = default;
};

// A ground stop as plain components rounded to three decimals.
struct VexaRGBTriple {
    double r = 0;
    double g = 0;
    double b = 0;

    bool operator==(const VexaRGBTriple&) const = default;
};

VexaColor accentColor(VexaProductPalette palette);
VexaGroundStops groundStops(VexaProductPalette palette);
const std::array<VexaRGBTriple, 3>& rgbStops(VexaProductPalette palette);
