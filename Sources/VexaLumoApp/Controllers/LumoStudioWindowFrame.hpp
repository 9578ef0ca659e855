// Where the studio window opens: the frame saved under its autosave name when that still fits a
// screen, else the first-launch size centred on the screen. Plain geometry, no Qt; the window
// controller reads and writes the saved frame in the user defaults.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "VexaKit/Utilities/VexaJSON.hpp"

struct LumoWindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const LumoWindowRect&) const = default;
};

namespace lumo_studio_frame {

inline constexpr std::string_view kAutosaveName = "com.trelvin.vexalumo.studioWindow";
inline constexpr int kInitialWidth = 1260;
inline constexpr int kInitialHeight = 800;
inline constexpr int kMinimumWidth = 1020;
inline constexpr int kMinimumHeight = 680;

// {"x", "y", "width", "height"}, whole numbers; absent for anything else.
std::optional<LumoWindowRect> decode(const Json& json);
Json encode(const LumoWindowRect& frame);

// A saved frame is kept, grown to the minimum size, when at least part of its title strip lies
// on one of `screens` (their available areas); otherwise, or without a saved frame, the initial
// size is centred on `primary`.
LumoWindowRect restoredFrame(const std::optional<LumoWindowRect>& saved,
                             std::span<const LumoWindowRect> screens,
                             const LumoWindowRect& primary);

}  // namespace lumo_studio_frame
