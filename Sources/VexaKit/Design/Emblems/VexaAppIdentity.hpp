// The maker's suite apps that have an emblem: the key of the emblem renderer and its artwork, and
// the answer to "which suite app is this name" and "which suite app is this process" for kit
// views such as the brand mark. Qt-free; only VexaRunningAppNames::main() asks the application.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/Utilities/VexaRawValue.hpp"

// Declaration order is the order of allCases<VexaAppIdentity>(); it also groups the artwork:
// cases 0 to 26 are productivity apps, 27 to 42 media apps, 43 to 74 system and network apps.
enum class VexaAppIdentity {
    vexaDesk,
    vexaShift,
    vexaMeta,
    vexaNeat,
    vexaRetitle,
    vexaTray,
    vexaLaunch,
    vexaClip,
    vexaPad,
    vexaNotePlus,
    vexaFind,
    vexaFlow,
    vexaStage,
    vexaTab,
    vexaPop,
    vexaNotch,
    vexaFocus,
    vexaTask,
    vexaWake,
    vexaTweak,
    vexaTools,
    vexaUpdate,
    vexaZip,
    vexaLumo,
    vexaMail,
    vexaSheet,
    vexaFinder,
    vexaView,
    vexaShot,
    vexaCam,
    vexaStudio,
    vexaCut,
    vexaPlay,
    vexaConvert,
    vexaPDF,
    vexaRead,
    vexaMixer,
    vexaMusic,
    vexaVoice,
    vexaWave,
    vexaCanvas,
    vexaDesign,
    vexaPhoto,
    vexaClean,
    rodeDOZ,
    reriDevev,
    vexaKill,
    vexaVolt,
    vexaDisplay,
    vexaInput,
    zadaZoredEzodori,
    vexaRemote,
    vexaLink,
    vexaBeam,
    vexaNet,
    vexaDNS,
    vexaProxy,
    vexaTor,
    vexaDownloader,
    vexaTorrent,
    vexaMan,
    vexaTerm,
    vexaDB,
    vexaServe,
    vexaPass,
    vexaContainer,
    vexaDisk,
    vexaGit,
    vexaWall,
    vexaVM,
    vexaPhone,
    vexaRescue,
    vexaSMART,
    vexaVPN,
    vexaBackup,
    // A second name for the browser.
    vexaBrowser = zadaZoredEzodori,
};

// Raw value (the app id): the case name lower-cased; it is what the type is coded as.
template <>
struct VexaRawValueTable<VexaAppIdentity> {
    static constexpr std::array<std::pair<VexaAppIdentity, std::string_view>, 75> entries{{
        {VexaAppIdentity::vexaDesk, "vexadesk"},
        {VexaAppIdentity::vexaShift, "vexashift"},
        {VexaAppIdentity::vexaMeta, "vexameta"},
        {VexaAppIdentity::vexaNeat, "vexaneat"},
        {VexaAppIdentity::vexaRetitle, "vexaretitle"},
        {VexaAppIdentity::vexaTray, "vexatray"},
        {VexaAppIdentity::vexaLaunch, "vexalaunch"},
        {VexaAppIdentity::vexaClip, "vexaclip"},
        {VexaAppIdentity::vexaPad, "vexapad"},
        {VexaAppIdentity::vexaNotePlus, "vexanoteplus"},
        {VexaAppIdentity::vexaFind, "vexafind"},
        {VexaAppIdentity::vexaFlow, "vexaflow"},
        {VexaAppIdentity::vexaStage, "vexastage"},
        {VexaAppIdentity::vexaTab, "vexatab"},
        {VexaAppIdentity::vexaPop, "vexapop"},
        {VexaAppIdentity::vexaNotch, "vexanotch"},
        {VexaAppIdentity::vexaFocus, "vexafocus"},
        {VexaAppIdentity::vexaTask, "vexatask"},
        {VexaAppIdentity::vexaWake, "vexawake"},
        {VexaAppIdentity::vexaTweak, "vexatweak"},
        {VexaAppIdentity::vexaTools, "vexatools"},
        {VexaAppIdentity::vexaUpdate, "vexaupdate"},
        {VexaAppIdentity::vexaZip, "vexazip"},
        {VexaAppIdentity::vexaLumo, "vexalumo"},
        {VexaAppIdentity::vexaMail, "vexamail"},
        {VexaAppIdentity::vexaSheet, "vexasheet"},
        {VexaAppIdentity::vexaFinder, "vexafinder"},
        {VexaAppIdentity::vexaView, "vexaview"},
        {VexaAppIdentity::vexaShot, "vexashot"},
        {VexaAppIdentity::vexaCam, "vexacam"},
        {VexaAppIdentity::vexaStudio, "vexastudio"},
        {VexaAppIdentity::vexaCut, "vexacut"},
        {VexaAppIdentity::vexaPlay, "vexaplay"},
        {VexaAppIdentity::vexaConvert, "vexaconvert"},
        {VexaAppIdentity::vexaPDF, "vexapdf"},
        {VexaAppIdentity::vexaRead, "vexaread"},
        {VexaAppIdentity::vexaMixer, "vexamixer"},
        {VexaAppIdentity::vexaMusic, "vexamusic"},
        {VexaAppIdentity::vexaVoice, "vexavoice"},
        {VexaAppIdentity::vexaWave, "vexawave"},
        {VexaAppIdentity::vexaCanvas, "vexacanvas"},
        {VexaAppIdentity::vexaDesign, "vexadesign"},
        {VexaAppIdentity::vexaPhoto, "vexaphoto"},
        {VexaAppIdentity::vexaClean, "vexaclean"},
        {VexaAppIdentity::rodeDOZ, "rodedoz"},
        {VexaAppIdentity::reriDevev, "reridevev"},
        {VexaAppIdentity::vexaKill, "vexakill"},
        {VexaAppIdentity::vexaVolt, "vexavolt"},
        {VexaAppIdentity::vexaDisplay, "vexadisplay"},
        {VexaAppIdentity::vexaInput, "vexainput"},
        {VexaAppIdentity::zadaZoredEzodori, "zadazoredezodori"},
        {VexaAppIdentity::vexaRemote, "vexaremote"},
        {VexaAppIdentity::vexaLink, "vexalink"},
        {VexaAppIdentity::vexaBeam, "vexabeam"},
        {VexaAppIdentity::vexaNet, "vexanet"},
        {VexaAppIdentity::vexaDNS, "vexadns"},
        {VexaAppIdentity::vexaProxy, "vexaproxy"},
        {VexaAppIdentity::vexaTor, "vexator"},
        {VexaAppIdentity::vexaDownloader, "vexadownloader"},
        {VexaAppIdentity::vexaTorrent, "vexatorrent"},
        {VexaAppIdentity::vexaMan, "vexaman"},
        {VexaAppIdentity::vexaTerm, "vexaterm"},
        {VexaAppIdentity::vexaDB, "vexadb"},
        {VexaAppIdentity::vexaServe, "vexaserve"},
        {VexaAppIdentity::vexaPass, "vexapass"},
        {VexaAppIdentity::vexaContainer, "vexacontainer"},
        {VexaAppIdentity::vexaDisk, "vexadisk"},
        {VexaAppIdentity::vexaGit, "vexagit"},
        {VexaAppIdentity::vexaWall, "vexawall"},
        {VexaAppIdentity::vexaVM, "vexavm"},
        {VexaAppIdentity::vexaPhone, "vexaphone"},
        {VexaAppIdentity::vexaRescue, "vexarescue"},
        {VexaAppIdentity::vexaSMART, "vexasmart"},
        {VexaAppIdentity::vexaVPN, "vexavpn"},
        {VexaAppIdentity::vexaBackup, "vexabackup"},
    }};
};

// The names by which the running program knows itself, in the order `current` tries them: its
// desktop entry id (the bundle identifier), display name, application name and process name.
// An absent name is skipped.
struct VexaRunningAppNames {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> displayName;
    std::optional<std::string> bundleName;
    std::string processName;

    // Read from the application object (desktop file name, display name, application name) and
    // the kernel's name of this process; without an application object only the process name.
    static VexaRunningAppNames main();
};

namespace vexa_app_identity {

// A bundle identifier, app name or display name to its identity: the last non-empty
// dot-separated piece, lower-cased, kept to its letters, marks and numbers, then an alias or an
// exact raw id. Nothing when it names no suite app.
std::optional<VexaAppIdentity> resolve(std::string_view name);

// The first of the running program's names that resolves; worked out anew on every call.
std::optional<VexaAppIdentity> current(const VexaRunningAppNames& names);
std::optional<VexaAppIdentity> current();

}  // namespace vexa_app_identity
