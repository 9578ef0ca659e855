/*
 * Holds the colours of the palettes in one constant table and answers lookups by palette. The
 * accent and ground colours are turned from packed hex into VexaColor on each call, while the
 * rounded triples are handed out as stored. The hex stops and the triples state the same colours
 * twice, so an edit to one needs the same edit to the other.
 */
#include "VexaKit/Design/VexaProductPalette.hpp"

#include <cstdint>

namespace {

struct PaletteEntry {
    std::uint32_t accent;
    std::uint32_t topLeft;
    std::uint32_t middle;
    std::uint32_t bottomRight;
    // Each component is the hex byte over 255, to three decimals, in the order topLeft, middle,
    // bottomRight: 0x46 is 70, and 70 / 255 gives 0.275.
    std::array<VexaRGBTriple, 3> rgbStops;
};

// In the order of the enumeration. The rounded stops are kept as written rather than computed,
// so other programs that read the three-decimal form see exactly these numbers.
constexpr std::array<PaletteEntry, 9> kPalettes{{
    {0xA98BFF,
     0x462A7D,
     0x311F59,
     0x1D133B,
     {{{0.275, 0.165, 0.49}, {0.192, 0.122, 0.349}, {0.114, 0.075, 0.231}}}},
    {0xFF6B9D,
     0x7A2248,
     0x4A1634,
     0x240D1D,
     {{{0.478, 0.133, 0.282}, {0.29, 0.086, 0.204}, {0.141, 0.051, 0.114}}}},
    {0xFFA95C,
     0x783C1E,
     0x4A2515,
     0x24130C,
     {{{0.471, 0.235, 0.118}, {0.29, 0.145, 0.082}, {0.141, 0.075, 0.047}}}},
    {0x47E6C1,
     0x156256,
     0x103F3D,
     0x0B2124,
     {{{0.082, 0.384, 0.337}, {0.063, 0.247, 0.239}, {0.043, 0.129, 0.141}}}},
    {0x5CC4FF,
     0x1D4E89,
     0x16335E,
     0x0D1C38,
     {{{0.114, 0.306, 0.537}, {0.086, 0.2, 0.369}, {0.051, 0.11, 0.22}}}},
    {0x7CA4FF,
     0x24347A,
     0x182356,
     0x0D1433,
     {{{0.141, 0.204, 0.478}, {0.094, 0.137, 0.337}, {0.051, 0.078, 0.2}}}},
    {0x66D9EF,
     0x1F4A5C,
     0x153445,
     0x0C1F2B,
     {{{0.122, 0.29, 0.361}, {0.082, 0.204, 0.271}, {0.047, 0.122, 0.169}}}},
    {0xF472D0,
     0x6E1F63,
     0x471645,
     0x240B26,
     {{{0.431, 0.122, 0.388}, {0.278, 0.086, 0.271}, {0.141, 0.043, 0.149}}}},
    {0x38E8FF,
     0x0D5668,
     0x0B3A4A,
     0x07202B,
     {{{0.051, 0.337, 0.408}, {0.043, 0.227, 0.29}, {0.027, 0.125, 0.169}}}},
}};

// The enumerator's value is the index, with no range check. The enumeration therefore has to count
// up from 0 without gaps, and a new palette needs its row at the same position.
const PaletteEntry& entry(VexaProductPalette palette) {
    return kPalettes[static_cast<std::size_t>(palette)];
}

}  // namespace

VexaColor accentColor(VexaProductPalette palette) { return VexaColor::hex(entry(palette).accent); }

VexaGroundStops groundStops(VexaProductPalette palette) {
    const PaletteEntry& e = entry(palette);
    return {VexaColor::hex(e.topLeft), VexaColor::hex(e.middle), VexaColor::hex(e.bottomRight)};
}

// The reference points into the constant table, so it stays valid for the whole run.
const std::array<VexaRGBTriple, 3>& rgbStops(VexaProductPalette palette) {
    return entry(palette).rgbStops;
}
