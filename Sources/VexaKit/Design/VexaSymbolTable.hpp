// The symbol names views ask for, mapped to glyphs of the Material Design icons font that
// Debian packages. The QML VexaSymbol item draws them; a name missing here draws a placeholder.
#pragma once

#include <optional>
#include <span>
#include <string_view>

struct VexaSymbolEntry {
    std::string_view name;
    std::string_view materialName;
    char16_t codepoint;
};

inline constexpr std::string_view kVexaSymbolFontFamily = "Material Icons";
// Drawn for a name the table lacks: visible, so the gap is seen, and never an empty space.
inline constexpr char16_t kVexaSymbolPlaceholder = 0xe3ad;  // broken_image

std::span<const VexaSymbolEntry> vexaSymbolEntries();
std::optional<char16_t> vexaSymbolCodepoint(std::string_view name);
