/*
 * Pins the command kinds and their execution styles to a table written out by hand. styleLists()
 * holds the raw names grouped by style, and the tests compare it with what allCases,
 * executionStyle and toRaw report, so adding, moving or restyling a kind fails here until the
 * table and the counts follow. Further tests fix some kinds with similar names but different
 * styles, and check that raw names convert both ways, as plain text and as JSON. The tests share
 * no mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/System/VexaSuiteCommandKind.hpp"

namespace {

// One style with the raw names of its kinds. The views point at string literals, which live as
// long as the program, so copying a list leaves nothing dangling.
struct StyleList {
    VexaSuiteCommandExecutionStyle style;
    std::vector<std::string_view> kinds;  // in declaration order
};

// Built on the first call and then shared by reference. The order of the entries matters, because
// expectedCounts in a test below is matched to them by position.
const std::vector<StyleList>& styleLists() {
    static const std::vector<StyleList> lists = {
        {VexaSuiteCommandExecutionStyle::headlessFeature,
         {
             "ramSmartOffload",
             "ramBalancedOffload",
             "ramThawAll",
             "ramFreezePID",
             "killAllFrozen",
             "killProcessTree",
             "voltToggleTopUp",
             "torNewIdentity",
             "torToggleConnection",
             "proxyToggleCapture",
             "dnsToggleShield",
             "dnsSwitchProfile",
             "flowRunWorkflow",
             "findQuickSearch",
             "readSaveURL",
             "musicTogglePlayPause",
             "musicNextTrack",
             "musicPreviousTrack",
             "musicSetVolume",
             "mixerToggleAppMute",
             "mixerMuteAllActive",
             "mixerUnmuteAll",
             "lumoAskPrompt",
             "lumoIndexFolder",
             "mailSyncNow",
             "dbRunQuery",
             "serveStartAll",
             "serveStopAll",
             "serveParkFolder",
             "serveToggleTLS",
             "passLockVault",
             "passCopyTOTP",
             "passInjectEnv",
             "containerRefresh",
             "containerStartAll",
             "containerStopAll",
             "containerPruneDangling",
             "gitRefresh",
             "gitGenerateAICommit",
             "diskRefreshDrives",
             "diskEjectAllExternal",
             "sheetRunSQL",
             "wallToggleLockdown",
             "wallSetMode",
             "wallSwitchProfile",
             "wallBlockProcess",
             "vmRefresh",
             "vmStartMachine",
             "vmStopMachine",
             "vmCreateSnapshot",
             "photoQuickUpscale",
             "photoRemoveBackground",
             "phoneScanDevices",
             "phoneStartBackup",
             "phoneExportMessages",
             "rescueScanSnapshots",
             "vpnConnect",
             "vpnDisconnect",
             "vpnToggle",
             "vpnSwitchTopology",
             "vpnNewTorIdentity",
             "vpnToggleKillSwitch",
             "vpnImportURI",
             "backupRunAll",
             "backupRunPlan",
             "focusTogglePause",
             "focusStopSession",
             "focusAddFiveMinutes",
             "focusCompleteSession",
             "focusToggleShield",
             "focusToggleAmbient",
             "focusUndockFromTask",
             "focusSyncProjectRules",
             "taskCompleteTask",
             "taskRefreshFromFocus",
         }},
        {VexaSuiteCommandExecutionStyle::overlayOrMiniUI,
         {
             "ramToggleHUD",
             "killOpenCrosshair",
             "killToggleQuickHUD",
             "pulseToggleHUD",
             "voiceToggleDictation",
             "notchToggleExpanded",
             "designToggleRuler",
             "lumoToggleQuickBar",
             "finderToggleShelf",
             "focusStartTaskSession",
             "focusOpenMiniHUD",
             "focusToggleHUD",
             "taskOpenMiniCompanion",
             "taskDockFocusHUD",
         }},
        {VexaSuiteCommandExecutionStyle::openUI,
         {
             "ramOpenDiskLab",       "ramOpenAppFreezer",      "killInspectPID",
             "killOpenAnalytics24h", "killOpenStartup",        "killOpenPorts",
             "pulseOpenMemoryDisk",  "pulseOpenThermalsPower", "pulseStartThermalBenchmark",
             "manImportRequest",     "playOpenMediaURL",       "beamOpenSFTPHost",
             "waveOpenAudioFile",    "canvasNewBoard",         "linkConnectDevice",
             "mailCompose",          "mailOpenUnread",         "dbOpenConnection",
             "dbOpenSQLiteFile",     "serveOpenSite",          "passUnlockVault",
             "passQuickSearch",      "containerOpenLogs",      "gitOpenRepo",
             "gitOpenWorktrees",     "diskInspectLocks",       "diskOpenFlasher",
             "diskOpenBenchmark",    "sheetOpenFile",          "sheetOpenDemo",
             "wallOpenAudit",        "wallSimulateAlert",      "vmLaunchBurner",
             "photoOpenImage",       "photoOpenBatch",         "phoneOpenFiles",
             "rescueStartCarve",     "rescueOpenRepair",       "rescueOpenDiskImage",
             "finderOpenPath",       "finderRevealPath",       "finderOpenDualPane",
             "finderOpenDiff",       "finderOpenBatchRename",  "backupOpenTimeTravel",
             "backupOpenVerify",     "backupBindVolume",       "taskOpenQuickCapture",
             "taskSelectTask",       "taskOpenToday",
         }},
    };
    return lists;
}

}  // namespace

TEST(VexaSuiteCommandKind, ThereAre139KindsFromRamSmartOffloadToTaskOpenToday) {
    const auto kinds = allCases<VexaSuiteCommandKind>();
    // ASSERT ends the test here on a wrong size, since front() and back() on an empty list would
    // be undefined.
    ASSERT_EQ(kinds.size(), 139u);
    EXPECT_EQ(kinds.front(), VexaSuiteCommandKind::ramSmartOffload);
    EXPECT_EQ(kinds.back(), VexaSuiteCommandKind::taskOpenToday);
    // A set drops duplicates, so 139 entries from 139 kinds means that no two kinds share a raw
    // name.
    std::set<std::string_view> raws;
    for (const auto kind : kinds) raws.insert(toRaw(kind));
    EXPECT_EQ(raws.size(), 139u);
}

TEST(VexaSuiteCommandKind, EachStyleListHoldsExactlyItsKindsInDeclarationOrder) {
    // One count for each entry of styleLists(), in the same order: 75 + 14 + 50 = 139. A new style
    // needs an entry in both places, or the index runs past the end.
    const std::size_t expectedCounts[] = {75, 14, 50};
    std::set<std::string_view> seen;
    std::size_t listIndex = 0;
    for (const auto& list : styleLists()) {
        SCOPED_TRACE(toRaw(list.style));
        EXPECT_EQ(list.kinds.size(), expectedCounts[listIndex++]);
        // Filtering allCases keeps its order, so comparing the vectors checks membership and
        // declaration order at once: two swapped names in the table fail even though the set of
        // names is right.
        std::vector<std::string_view> declared;
        for (const auto kind : allCases<VexaSuiteCommandKind>()) {
            if (executionStyle(kind) == list.style) declared.push_back(toRaw(kind));
            // This stands outside the filter above, so isHeadlessFeature is also checked to be
            // false for kinds of the other styles.
            EXPECT_EQ(isHeadlessFeature(kind),
                      executionStyle(kind) == VexaSuiteCommandExecutionStyle::headlessFeature);
        }
        EXPECT_EQ(declared, list.kinds);
        // insert() gives false in second when the name is already there, so a kind listed under
        // two styles is named in the failure. Together with the final size of 139 this shows that
        // the lists overlap nowhere.
        for (const auto raw : list.kinds) EXPECT_TRUE(seen.insert(raw).second) << raw;
    }
    EXPECT_EQ(seen.size(), 139u);
}

TEST(VexaSuiteCommandKind, StylesDoNotFollowFromNames) {
    using enum VexaSuiteCommandKind;
    using Style = VexaSuiteCommandExecutionStyle;
    struct Case {
        VexaSuiteCommandKind kind;
        Style style;
    };
    // The same verb can lead to different styles: Start is overlayOrMiniUI for
    // focusStartTaskSession, openUI for pulseStartThermalBenchmark and headlessFeature for
    // phoneStartBackup. A rule based on words in the name would therefore get some of these wrong.
    constexpr Case cases[] = {
        {lumoAskPrompt, Style::headlessFeature},
        {lumoIndexFolder, Style::headlessFeature},
        {lumoToggleQuickBar, Style::overlayOrMiniUI},
        {focusStartTaskSession, Style::overlayOrMiniUI},
        {focusStopSession, Style::headlessFeature},
        {pulseStartThermalBenchmark, Style::openUI},
        {rescueStartCarve, Style::openUI},
        {phoneStartBackup, Style::headlessFeature},
        {passQuickSearch, Style::openUI},
        {findQuickSearch, Style::headlessFeature},
        {torNewIdentity, Style::headlessFeature},
        {vpnNewTorIdentity, Style::headlessFeature},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(toRaw(item.kind));
        EXPECT_EQ(executionStyle(item.kind), item.style);
    }
    EXPECT_FALSE(isHeadlessFeature(lumoToggleQuickBar));
    EXPECT_NE(torNewIdentity, vpnNewTorIdentity);
}

TEST(VexaSuiteCommandKind, RawValuesMatchExactlyAndRoundTripThroughJSON) {
    EXPECT_EQ(fromRaw<VexaSuiteCommandKind>("lumoAskPrompt"), VexaSuiteCommandKind::lumoAskPrompt);
    EXPECT_EQ(toRaw(VexaSuiteCommandKind::killOpenAnalytics24h), "killOpenAnalytics24h");
    // Matching is exact: a changed letter case, a leading or trailing space, an empty text and a
    // mere part of a name are refused. fromRaw answers with nullopt, while decoding the same text
    // from JSON throws.
    for (const std::string_view text :
         {"LumoAskPrompt", "lumoaskprompt", " lumoAskPrompt", "lumoAskPrompt ", "", "ask"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromRaw<VexaSuiteCommandKind>(text), std::nullopt);
        EXPECT_THROW(Json(text).get<VexaSuiteCommandKind>(), VexaDecodingError);
    }
    EXPECT_THROW(Json(3).get<VexaSuiteCommandKind>(), VexaDecodingError);
    // A valid name inside an array is still refused; decoding wants the bare string and does not
    // unwrap a single element.
    EXPECT_THROW(Json::array({"readSaveURL"}).get<VexaSuiteCommandKind>(), VexaDecodingError);

    EXPECT_EQ(Json(VexaSuiteCommandKind::readSaveURL).dump(), "\"readSaveURL\"");
    // Running through every kind catches a name that converts one way but not back. The JSON leg
    // goes through text, not just through a Json value in memory.
    for (const auto kind : allCases<VexaSuiteCommandKind>()) {
        EXPECT_EQ(Json::parse(Json(kind).dump()).get<VexaSuiteCommandKind>(), kind);
        EXPECT_EQ(fromRaw<VexaSuiteCommandKind>(toRaw(kind)), kind);
    }
}

TEST(VexaSuiteCommandExecutionStyle, RawValuesAreTheCaseNamesInTheirLetterCase) {
    EXPECT_EQ(fromRaw<VexaSuiteCommandExecutionStyle>("openUI"),
              VexaSuiteCommandExecutionStyle::openUI);
    EXPECT_EQ(fromRaw<VexaSuiteCommandExecutionStyle>("openui"), std::nullopt);
    EXPECT_EQ(toRaw(VexaSuiteCommandExecutionStyle::headlessFeature), "headlessFeature");
    EXPECT_EQ(toRaw(VexaSuiteCommandExecutionStyle::overlayOrMiniUI), "overlayOrMiniUI");
}
