/*
 * Exercises a bus through which the apps of a suite share status records and live tiles as JSON
 * files and announce changes over the session bus. The file tests run on a fixture with its own
 * temporary folder: they publish records or plant files by hand, then read back through the same
 * Bus. A read takes the current time and an age limit, and gives a record only if its stamp is
 * recent enough and its sender still lives. The notice tests register an observer first, post, and
 * wait on an inbox. The drop target and default folder tests need neither fixture nor session bus.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Support/VexaLoopbackTestSupport.hpp"
#include "Support/VexaSessionBusTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/System/VexaSuiteTelemetryBus.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using App = VexaSuiteApp;
using Bus = VexaSuiteTelemetryBus;
using Tone = VexaLiveActivityTile::Tone;
using vexa_test::deadPID;
using vexa_test::Inbox;
using vexa_test::kDeliveryPatience;
using vexa_test::ownPID;
using vexa_test::readFile;
using vexa_test::writeFile;

// The load figures are fixed, so whether a reader believes the record depends on the stamp and the
// sender alone.
ReriDevevLiveStatus pulse(vexa_json::SysSeconds stamp, std::int32_t sender) {
    ReriDevevLiveStatus status;
    status.timestamp = stamp;
    status.senderPID = sender;
    status.cpuTotalPercent = 37.5;
    status.cpuTempCelsius = 61.0;
    status.thermalState = "nominal";
    return status;
}

// Two calls with the same stamp give equal records, which lets the notice test recognise the one
// that survived a failed write.
RodeDOZLiveStatus ramStatus(vexa_json::SysSeconds stamp) {
    RodeDOZLiveStatus status;
    status.timestamp = stamp;
    status.senderPID = ownPID();
    status.physicalTotalBytes = 32'000'000'000;
    status.pressureLevel = "normal";
    return status;
}

// Texts and tone are the same for each tile, so tiles in a test differ only by app, stamp,
// priority and sender. The default sender is this process, which is alive while the test reads.
VexaLiveActivityTile tile(App app, vexa_json::SysSeconds stamp, std::int64_t priority,
                          std::int32_t sender = ownPID()) {
    return {app,          stamp,        sender,       "Streaming",  "Yanıtlanıyor", "42 tok/s",
            std::nullopt, std::nullopt, std::nullopt, Tone::active, priority};
}

// The folder must stay declared before the bus: the bus is built from its path, and members are
// destroyed in reverse, so the folder outlives the bus.
struct VexaSuiteTelemetryBusFiles : ::testing::Test {
    vexa_test::TemporaryDirectory folder;
    Bus bus{folder.path()};
};

TEST_F(VexaSuiteTelemetryBusFiles, ReadersBelieveOnlyFreshRecordsOfLiveSenders) {
    // One reading of the clock serves both the stamps and the reads, so the ages are exact however
    // slowly the test runs.
    const auto now = vexa_json::nowSeconds();
    const std::int32_t dead = deadPID();
    struct Case {
        const char* tag;
        vexa_json::SysSeconds stamp;
        std::int32_t sender;
        double maxAge;
        bool believed;
    };
    // The age limit is inclusive: 18 s passes a limit of 18, 19 s does not. A stamp 10 s ahead is
    // still believed, while a negative or NaN limit rejects even a record stamped now. To kill(2),
    // 0 and negative numbers mean process groups, so these rows pin that neither passes for a
    // living sender. Process 1 counts as alive although it belongs to another user.
    const std::vector<Case> cases{
        {"18 s old", now - 18s, ownPID(), 18, true},
        {"19 s old", now - 19s, ownPID(), 18, false},
        {"10 s ahead", now + 10s, ownPID(), 18, true},
        {"a negative limit", now, ownPID(), -1, false},
        {"a NaN limit", now, ownPID(), std::nan(""), false},
        {"a sender that has ended", now, dead, 18, false},
        {"sender 0", now, 0, 18, false},
        {"a negative sender", now, -ownPID(), 18, false},
        {"a process of another user", now, 1, 18, true},
    };
    for (const auto& testCase : cases) {
        const auto written = pulse(testCase.stamp, testCase.sender);
        // Each publication takes the place of the previous one, so a rejected case also shows that
        // an earlier, believed record does not come back.
        bus.publishPulseStatus(written);
        EXPECT_EQ(bus.readPulseStatus(now, testCase.maxAge),
                  testCase.believed ? std::optional(written) : std::nullopt)
            << testCase.tag;
    }
    EXPECT_TRUE(fs::exists(folder.path() / "reridevev-live.json")) << "a reader deletes nothing";
}

TEST_F(VexaSuiteTelemetryBusFiles, EachAppsStatusLivesInItsOwnPrivateFile) {
    const auto now = vexa_json::nowSeconds();
    const auto ram = ramStatus(now);
    // The false argument keeps the change notice from being sent; this test is about the files
    // only.
    bus.publishRAMStatus(ram, false);
    VexaKillLiveStatus kill;
    kill.timestamp = now;
    kill.senderPID = ownPID();
    kill.totalProcessCount = 412;
    bus.publishKillStatus(kill);
    VexaFocusLiveStatus focus;
    focus.timestamp = now;
    focus.senderPID = ownPID();
    focus.currentIntention = "write";
    bus.publishFocusStatus(focus, false);

    EXPECT_EQ(bus.readRAMStatus(now, 18), ram);
    EXPECT_EQ(bus.readKillStatus(now, 18), kill);
    EXPECT_EQ(bus.readFocusStatus(now, 18), focus);
    EXPECT_FALSE(bus.readTaskStatus(now, 18)) << "nothing published";
    EXPECT_FALSE(bus.readMixerStatus(now, 18));
    // The whole permission set is compared, so a single bit for group or others would fail the
    // test.
    EXPECT_EQ(fs::status(folder.path() / "rodedoz-live.json").permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(folder.path() / "vexafocus-live.json").permissions(), fs::perms(0600));

    // Well-formed JSON with nothing but a timestamp reads as empty, the same answer as for a file
    // that does not exist.
    writeFile(folder.path() / "vexatask-live.json", "{\"timestamp\": 3}");
    EXPECT_FALSE(bus.readTaskStatus(now, 18)) << "undecodable";
}

TEST_F(VexaSuiteTelemetryBusFiles, ClearingRemovesOnlyAPublishingAppsStatus) {
    const auto now = vexa_json::nowSeconds();
    bus.publishRAMStatus(ramStatus(now), false);
    // Planted by hand under the name pattern of the status files. It must survive the clearStatus
    // call for its app below, because that app publishes no status here.
    writeFile(folder.path() / "vexalumo-live.json", "{}");

    bus.clearStatus(App::vexaLumo);
    bus.clearStatus(App::rodeDOZ);
    bus.clearStatus(App::vexaMixer);  // no file: no error

    EXPECT_FALSE(fs::exists(folder.path() / "rodedoz-live.json"));
    EXPECT_TRUE(fs::exists(folder.path() / "vexalumo-live.json"));
}

TEST_F(VexaSuiteTelemetryBusFiles, TilesComeBackByPriorityThenNewestAndSkipWhatIsNotATile) {
    EXPECT_TRUE(bus.readLiveTiles(vexa_json::nowSeconds(), 18).empty()) << "no tile folder";
    const auto now = vexa_json::nowSeconds();
    // The three are published in neither priority nor age order, so the sorted result cannot come
    // from the order of writing.
    const auto low = tile(App::vexaLumo, now, 1);
    const auto older = tile(App::rodeDOZ, now - 3s, 5);
    const auto newer = tile(App::reriDevev, now, 5);
    bus.publishLiveTile(low, false);
    bus.publishLiveTile(older, false);
    bus.publishLiveTile(newer, false);
    const auto tiles = folder.path() / "LiveTiles";
    EXPECT_TRUE(fs::exists(tiles / "vexalumo.json"));

    // Read whatever its name, as long as it is a visible JSON file holding a tile.
    const auto upper = tile(App::vexaMusic, now, 0);
    writeFile(tiles / "MUSIC.JSON", Json(upper).dump());
    // The entries to be skipped carry priority 9, above the 5 of the best accepted tile, so one
    // that slipped through would head the list.
    writeFile(tiles / ".hidden.json", Json(tile(App::vexaMail, now, 9)).dump());
    writeFile(tiles / "vexamail.json.bak", Json(tile(App::vexaMail, now, 9)).dump());
    auto unknownApp = Json(tile(App::vexaMail, now, 9));
    unknownApp["app"] = "VexaToaster";
    writeFile(tiles / "toaster.json", unknownApp.dump());
    // This one decodes as a proper tile and is dropped only because its sender has ended.
    writeFile(tiles / "gone.json", Json(tile(App::vexaDB, now, 9, deadPID())).dump());

    // Priority 5 comes first, and of the two tiles that have it the one stamped now precedes the
    // one 3 s older; then follow priorities 1 and 0.
    EXPECT_EQ(bus.readLiveTiles(now, 18),
              (std::vector<VexaLiveActivityTile>{newer, older, low, upper}));

    bus.clearLiveTile(App::rodeDOZ);
    EXPECT_EQ(bus.readLiveTiles(now, 18), (std::vector<VexaLiveActivityTile>{newer, low, upper}));
    // Moving the reader's clock 30 s on makes the tiles at least 30 s old, past the limit of 18,
    // without waiting or rewriting them.
    EXPECT_TRUE(bus.readLiveTiles(now + 30s, 18).empty()) << "all stale";
}

TEST_F(VexaSuiteTelemetryBusFiles, NoticesFollowOnlyTheNotifyingPublications) {
    VEXA_REQUIRE_SESSION_BUS();
    Inbox<int> notices;
    const auto token = Bus::observeTelemetryUpdates([&] { notices.put(1); });
    const auto now = vexa_json::nowSeconds();

    // These three must stay silent: the first publication has no notice flag, the other two pass
    // false.
    bus.publishPulseStatus(pulse(now, ownPID()));
    bus.publishRAMStatus(ramStatus(now), false);
    bus.publishLiveTile(tile(App::vexaLumo, now, 1), false);
    // A status that cannot be written still announces itself, and the old file stays.
    auto unwritable = ramStatus(now + 1s);
    // JSON has no number for infinity, so this record cannot be stored.
    unwritable.usedPercent = std::numeric_limits<double>::infinity();
    bus.publishRAMStatus(unwritable, true);
    ASSERT_TRUE(notices.waitFor(1));
    EXPECT_EQ(bus.readRAMStatus(now, 18), ramStatus(now));

    bus.publishLiveTile(tile(App::vexaLumo, now, 2), true);
    // Five publications have been made by now, and two of them notify: the status that could not
    // be written and this last tile.
    ASSERT_TRUE(notices.waitFor(2));
    // The bus keeps one sender's signals in order, so nothing earlier is still on its way.
    EXPECT_EQ(notices.items().size(), 2u);
    // Removed while the inbox still exists, since the callback writes to it by reference.
    VexaDistributedNotificationCenter::defaultCenter().removeObserver(token);
}

TEST(VexaSuiteTelemetryBusHover, HoverNoticesNameMiniOrStudioOrNothing) {
    VEXA_REQUIRE_SESSION_BUS();
    Inbox<std::optional<std::string>> targets;
    const auto token = Bus::observeFocusDockHover(
        [&](const std::optional<std::string>& target) { targets.put(target); });

    Bus::postFocusDockHoverTarget("mini");
    Bus::postFocusDockHoverTarget(std::nullopt);
    // A name other than the two known ones still sends a notice, but it arrives as no target, just
    // like the nullopt before it. That is why four posts give four items.
    Bus::postFocusDockHoverTarget("sidebar");
    Bus::postFocusDockHoverTarget("studio");
    ASSERT_TRUE(targets.waitFor(4));

    EXPECT_EQ(targets.items(), (std::vector<std::optional<std::string>>{"mini", std::nullopt,
                                                                        std::nullopt, "studio"}));
    VexaDistributedNotificationCenter::defaultCenter().removeObserver(token);
}

// The mini panel is tried before the studio. A window is hit when it holds the centre of the
// dragged frame or covers a large enough share of that frame.
TEST(VexaSuiteTelemetryBusHover, ADropLandsOnTheFirstWindowItCoversEnough) {
    using Rect = VexaPlatformRect;
    const Rect dragged{0, 0, 100, 100};
    struct Case {
        const char* tag;
        Rect dragged;
        std::optional<Rect> mini;
        std::optional<Rect> studio;
        std::optional<std::string> expected;
    };
    // The dragged frame covers 10,000 square points. A panel starting at x = 79 overlaps 21 x 100
    // = 2,100 of them and misses; one at 78 overlaps 2,200 and hits. The share is taken of the
    // dragged frame, not the panel: the far edge row has its whole 50 x 10 panel covered, yet that
    // is just 5 %. In the near edge row the overlap is 1 %, so the centre at (50, 50) decides. A
    // frame 1 point tall hits nothing even when it lies wholly inside.
    const std::vector<Case> cases{
        {"centre in both", dragged, Rect{0, 0, 200, 200}, Rect{0, 0, 300, 300}, "mini"},
        {"21 % overlap", dragged, Rect{79, 0, 100, 100}, std::nullopt, std::nullopt},
        {"22 % overlap", dragged, Rect{78, 0, 100, 100}, std::nullopt, "mini"},
        {"22 % overlap of the studio", dragged, std::nullopt, Rect{0, 78, 100, 100}, "studio"},
        {"a mini panel 1 point wide", dragged, Rect{40, 0, 1, 100}, Rect{0, 0, 100, 100}, "studio"},
        {"negative sizes count by their size", dragged, Rect{100, 100, -100, -100}, std::nullopt,
         "mini"},
        {"the far edges are outside", dragged, Rect{0, 50, 50, 10}, std::nullopt, std::nullopt},
        {"the near edges are inside", dragged, Rect{50, 50, 10, 10}, std::nullopt, "mini"},
        {"a dragged frame 1 point tall", Rect{0, 0, 100, 1}, Rect{0, 0, 100, 100}, std::nullopt,
         std::nullopt},
        {"touching edges only", dragged, Rect{100, 0, 50, 100}, std::nullopt, std::nullopt},
        {"no candidates", dragged, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Bus::detectDockDropTarget(testCase.dragged, testCase.mini, testCase.studio),
                  testCase.expected)
            << testCase.tag;
    }
}

TEST(VexaSuiteTelemetryBusDefaults, TheSuiteFolderLiesInTheUsersDataFolder) {
    // The expected path lies below the test root, so the shared bus depends on the home folder the
    // test setup provides.
    EXPECT_EQ(Bus::shared().baseDirectory(),
              vexa_test::testRoot() / "home" / ".local/share" / "Trelvin" / "SuiteTelemetry");
    EXPECT_TRUE(Bus::isPIDAlive(ownPID()));
    EXPECT_FALSE(Bus::isPIDAlive(0));
    EXPECT_FALSE(Bus::isPIDAlive(deadPID()));
}

}  // namespace
