// Qt's offscreen platform on a desktop-sized screen, for the tests, tools and benchmarks that
// draw the studio without a display: the platform's own screen (800 by 800) is smaller than the
// studio window's first-launch size, and the window fits itself to a smaller screen.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <filesystem>
#include <fstream>

namespace vexa_test {

// Unless a platform is chosen already: the offscreen platform with one 1920 by 1200 screen,
// described in a file written under `folder`, which must outlive the application.
inline void useOffscreenDesktop(const std::filesystem::path& folder) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    std::filesystem::create_directories(folder);
    const std::filesystem::path config = folder / "offscreen-desktop.json";
    std::ofstream(config) << R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920,)"
                             R"( "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96,)"
                             R"( "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
}

}  // namespace vexa_test
