// Colours the message row draws with beyond the shared glass tokens: the dark code card and its
// header, the reasoning card, the code text, and the fills of inline code and links in prose.
#pragma once

#include "VexaKit/Design/VexaColor.hpp"

namespace LumoMessageColors {

inline constexpr VexaColor codeCardFill = VexaColor::hex(0x000000, 0.32);
inline constexpr VexaColor codeHeaderFill = VexaColor::hex(0x000000, 0.35);
inline constexpr VexaColor codeText = {236.0 / 255.0, 232.0 / 255.0, 1.0, 1.0};
inline constexpr VexaColor reasoningFill = VexaColor::hex(0x000000, 0.22);
// Opaque: rich text draws inline code over the card, whose own fill is translucent.
inline constexpr VexaColor inlineCodeFill = VexaColor::hex(0x3B3552);
inline constexpr VexaColor linkText = VexaColor::hex(0xA98BFF);

}  // namespace LumoMessageColors
