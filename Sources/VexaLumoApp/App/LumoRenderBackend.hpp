// How the app's Qt Quick windows draw. Without a GPU (no DRM render node, or Mesa told to draw
// in software), OpenGL runs through Mesa's software rasteriser, which maps LLVM, compiles a
// shader per pipeline and redraws the whole window each frame; Qt Quick's own software renderer,
// on its threaded loop, redraws only what changed and needs neither. main() asks before the
// first window is made. A renderer the user chose through Qt's variables stays theirs.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class LumoRenderBackend { qtDefault, softwareThreaded };

// `variable` reads the environment; `driFolder` is where the kernel lists DRM devices.
LumoRenderBackend lumoChooseRenderBackend(
    const std::function<std::optional<std::string>(std::string_view)>& variable,
    const std::filesystem::path& driFolder = "/dev/dri");

// Sets the choice up for the process; call before any Qt Quick window exists.
void lumoApplyRenderBackend(LumoRenderBackend backend);
