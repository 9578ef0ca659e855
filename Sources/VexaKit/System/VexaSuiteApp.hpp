// The maker's suite of sibling apps: the one vocabulary by which the command bus, the command-line
// bridge, the telemetry bus and the live tiles name an app, with its three name forms, its
// default symbol and the checks whether it is installed or running and how it is started.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaRawValue.hpp"

// Declaration order is the order of allCases<VexaSuiteApp>().
enum class VexaSuiteApp {
    vexaKill,
    rodeDOZ,
    reriDevev,
    vexaNet,
    vexaClean,
    vexaWake,
    vexaFocus,
    vexaTask,
    vexaMan,
    vexaBeam,
    vexaTorrent,
    vexaDownloader,
    vexaCam,
    vexaVolt,
    vexaNotch,
    vexaTweak,
    vexaVoice,
    vexaPlay,
    vexaProxy,
    vexaTerm,
    vexaTor,
    vexaDNS,
    vexaFlow,
    vexaFind,
    vexaRead,
    vexaWave,
    vexaCanvas,
    vexaDesign,
    vexaMusic,
    vexaLink,
    vexaMixer,
    vexaLumo,
    vexaMail,
    vexaDB,
    vexaServe,
    vexaPass,
    vexaContainer,
    vexaGit,
    vexaDisk,
    vexaSheet,
    vexaWall,
    vexaVM,
    vexaPhoto,
    vexaPhone,
    vexaRescue,
    vexaSMART,
    vexaVPN,
    vexaFinder,
    vexaBackup,
};

// Raw value: the app's name in display case ("RodeDOZ"); it is what the type is coded as.
template <>
struct VexaRawValueTable<VexaSuiteApp> {
    static constexpr std::array<std::pair<VexaSuiteApp, std::string_view>, 49> entries{{
        {VexaSuiteApp::vexaKill, "VexaKill"},
        {VexaSuiteApp::rodeDOZ, "RodeDOZ"},
        {VexaSuiteApp::reriDevev, "ReriDevev"},
        {VexaSuiteApp::vexaNet, "VexaNet"},
        {VexaSuiteApp::vexaClean, "VexaClean"},
        {VexaSuiteApp::vexaWake, "VexaWake"},
        {VexaSuiteApp::vexaFocus, "VexaFocus"},
        {VexaSuiteApp::vexaTask, "VexaTask"},
        {VexaSuiteApp::vexaMan, "VexaMan"},
        {VexaSuiteApp::vexaBeam, "VexaBeam"},
        {VexaSuiteApp::vexaTorrent, "VexaTorrent"},
        {VexaSuiteApp::vexaDownloader, "VexaDownloader"},
        {VexaSuiteApp::vexaCam, "VexaCam"},
        {VexaSuiteApp::vexaVolt, "VexaVolt"},
        {VexaSuiteApp::vexaNotch, "VexaNotch"},
        {VexaSuiteApp::vexaTweak, "VexaTweak"},
        {VexaSuiteApp::vexaVoice, "VexaVoice"},
        {VexaSuiteApp::vexaPlay, "VexaPlay"},
        {VexaSuiteApp::vexaProxy, "VexaProxy"},
        {VexaSuiteApp::vexaTerm, "VexaTerm"},
        {VexaSuiteApp::vexaTor, "VexaTor"},
        {VexaSuiteApp::vexaDNS, "VexaDNS"},
        {VexaSuiteApp::vexaFlow, "VexaFlow"},
        {VexaSuiteApp::vexaFind, "VexaFind"},
        {VexaSuiteApp::vexaRead, "VexaRead"},
        {VexaSuiteApp::vexaWave, "VexaWave"},
        {VexaSuiteApp::vexaCanvas, "VexaCanvas"},
        {VexaSuiteApp::vexaDesign, "VexaDesign"},
        {VexaSuiteApp::vexaMusic, "VexaMusic"},
        {VexaSuiteApp::vexaLink, "VexaLink"},
        {VexaSuiteApp::vexaMixer, "VexaMixer"},
        {VexaSuiteApp::vexaLumo, "VexaLumo"},
        {VexaSuiteApp::vexaMail, "VexaMail"},
        {VexaSuiteApp::vexaDB, "VexaDB"},
        {VexaSuiteApp::vexaServe, "VexaServe"},
        {VexaSuiteApp::vexaPass, "VexaPass"},
        {VexaSuiteApp::vexaContainer, "VexaContainer"},
        {VexaSuiteApp::vexaGit, "VexaGit"},
        {VexaSuiteApp::vexaDisk, "VexaDisk"},
        {VexaSuiteApp::vexaSheet, "VexaSheet"},
        {VexaSuiteApp::vexaWall, "VexaWall"},
        {VexaSuiteApp::vexaVM, "VexaVM"},
        {VexaSuiteApp::vexaPhoto, "VexaPhoto"},
        {VexaSuiteApp::vexaPhone, "VexaPhone"},
        {VexaSuiteApp::vexaRescue, "VexaRescue"},
        {VexaSuiteApp::vexaSMART, "VexaSMART"},
        {VexaSuiteApp::vexaVPN, "VexaVPN"},
        {VexaSuiteApp::vexaFinder, "VexaFinder"},
        {VexaSuiteApp::vexaBackup, "VexaBackup"},
    }};
};

// `id`: the raw value, in display case.
std::string_view id(VexaSuiteApp app);
// The raw value lower-cased ("rodedoz"): builds the suite's file and notification names.
std::string appID(VexaSuiteApp app);
// "com.trelvin." + app id.
std::string bundleIdentifier(VexaSuiteApp app);
// The default symbol of the app's live tile; the design layer maps it to an icon.
std::string_view symbolName(VexaSuiteApp app);
// Names of the app's command-line tool, in the order they are tried.
std::vector<std::string> cliBinaryNames(VexaSuiteApp app);

// Where this machine keeps the suite's apps. `current()` reads the environment anew at each call;
// tests point every root at temporary folders.
struct VexaSuiteAppLocations {
    // The process table: one folder per process id, as /proc.
    std::filesystem::path processRoot = "/proc";
    // Folders of desktop entries, the user's first (it wins over the system's copy).
    std::vector<std::filesystem::path> desktopEntryFolders;
    // Folders of executables, the user's first; also where a desktop entry's program is found.
    std::vector<std::filesystem::path> executableFolders;

    // $XDG_DATA_HOME/applications, then each $XDG_DATA_DIRS/applications; ~/.local/bin, then the
    // absolute pieces of $PATH, /usr/local/bin and /opt/homebrew/bin.
    static VexaSuiteAppLocations current();
};

// The app's installed entry: in each desktop-entry folder in order, bundle identifier +
// ".desktop", then raw value + ".desktop"; then an executable file named by the raw value (display
// case, so the lower-case command-line tool is never taken for the app) in each executable folder.
// Nothing when there is none. Nothing is cached.
std::optional<std::filesystem::path> installedURL(
    VexaSuiteApp app, const VexaSuiteAppLocations& locations = VexaSuiteAppLocations::current());
bool isInstalled(VexaSuiteApp app,
                 const VexaSuiteAppLocations& locations = VexaSuiteAppLocations::current());

// Some live process is this app: its name (argv[0] without folders, or the kernel's short name)
// equals the raw value or the bundle identifier, letter case aside.
bool isRunning(VexaSuiteApp app,
               const VexaSuiteAppLocations& locations = VexaSuiteAppLocations::current());

// Asks the running app to come to the front (org.freedesktop.Application.Activate on the session
// bus, not awaited) and gives true; else starts the installed entry detached, in its own session,
// without a shell, and gives true once it has started; false when it can do neither.
bool launch(VexaSuiteApp app,
            const VexaSuiteAppLocations& locations = VexaSuiteAppLocations::current());
