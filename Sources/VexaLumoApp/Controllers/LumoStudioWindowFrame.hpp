// Where the studio window opens: the frame saved under its autosave name when that still reaches
// a screen, else the first-launch size centred on the screen; either made to fit the screen's
// available area, frame and all, when it is larger (never below the minimum size). Plain
// geometry, no Qt; the window controller reads and writes the saved frame in the user defaults.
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

struct LumoWindowSize {
    int width = 0;
    int height = 0;

    bool operator==(const LumoWindowSize&) const = default;
};

// What a window manager draws around the window (title bar, borders); none without one.
struct LumoWindowMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const LumoWindowMargins&) const = default;
};

namespace lumo_studio_frame {

inline constexpr std::string_view kAutosaveName = "com.trelvin.vexalumo.studioWindow";
inline constexpr int kInitialWidth = 1260;
inline constexpr int kInitialHeight = 800;
inline constexpr int kMinimumWidth = 1020;
inline constexpr int kMinimumHeight = 680;
inline constexpr LumoWindowSize kFirstLaunchSize{kInitialWidth, kInitialHeight};
inline constexpr LumoWindowSize kMinimumSize{kMinimumWidth, kMinimumHeight};

// {"x", "y", "width", "height"}, whole numbers; absent for anything else.
std::optional<LumoWindowRect> decode(const Json& json);
Json encode(const LumoWindowRect& frame);

struct LumoWindowPlacement {
    std::optional<LumoWindowRect> saved;      // the window's own area, without the margins
    std::span<const LumoWindowRect> screens;  // their available areas
    LumoWindowRect primary;                   // the primary screen's available area
    LumoWindowSize minimum = kMinimumSize;
    LumoWindowSize firstLaunch = kFirstLaunchSize;
    LumoWindowMargins margins;
};

// The window's own area. A saved frame is kept, grown to the minimum size, when at least part of
// its title strip lies on one of the screens; otherwise, or without a saved frame, the
// first-launch size is centred on the primary screen. Along each side where the window with its
// margins is larger than that screen's available area, it takes the whole area, or, when even
// the minimum is larger, starts at the area's edge, so its title strip and menus stay reachable.
LumoWindowRect placedFrame(const LumoWindowPlacement& placement);

}  // namespace lumo_studio_frame
