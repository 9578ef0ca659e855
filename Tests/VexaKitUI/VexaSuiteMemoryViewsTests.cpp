// The suite's memory views: the offload progress banner, the virtual-memory header pill and the
// gauge card. Their rules read each record in both languages (states, tints, badges, gauges,
// tiles, buttons, percentages from any real value); the views draw them and act on the machine.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaDesignTestSupport.hpp"
#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaSuiteTints.hpp"
#include "VexaKit/System/VexaSuiteCommandBus.hpp"
#include "VexaKit/UI/VexaOffloadProgressBannerModel.hpp"
#include "VexaKit/UI/VexaOffloadProgressBannerRules.hpp"
#include "VexaKit/UI/VexaSuiteCommandRunner.hpp"
#include "VexaKit/UI/VexaSuiteViewFormat.hpp"
#include "VexaKit/UI/VexaVirtualMemoryGaugeModel.hpp"
#include "VexaKit/UI/VexaVirtualMemoryGaugeRules.hpp"
#include "VexaKit/UI/VexaVirtualMemoryPillRules.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace {

namespace fs = std::filesystem;
using vexa_test::kGuiWaitMs;
// NaN compares false with every number, so an ordinary range check lets it slip through; that is
// why it gets its own rows beside the infinities in the tests below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(VexaSuiteViewFormat, PercentagesRoundHalvesAwayFromZeroAndSurviveAnyValue) {
    struct Case {
        double percent;
        std::int64_t whole;
    };
    // The row 12.5 tells the rounding apart from half-to-even, which would give 12, and -0.5 shows
    // that negative halves move down to -1. Values too large for the result are held at plus or
    // minus 10^12, because converting an out-of-range double to an integer is undefined in C++.
    // NaN has no nearest number and becomes 0.
    const Case cases[] = {{37.5, 38},
                          {12.5, 13},
                          {0.1, 0},
                          {99.5, 100},
                          {-0.5, -1},
                          {kNaN, 0},
                          {kInfinity, 1'000'000'000'000},
                          {-kInfinity, -1'000'000'000'000},
                          {1e300, 1'000'000'000'000}};
    for (const Case& c : cases)
        EXPECT_EQ(vexa_suite_format::wholePercent(c.percent), c.whole) << c.percent;
    EXPECT_EQ(vexa_suite_format::percentText(37.5), "38%");

    struct Bar {
        double fraction;
        double fill;
    };
    // The bar is 100 wide with a smallest visible fill of 4. A fraction of 0.001 would be 0.1 wide
    // and is raised to 4, while zero, negative values and NaN stay at 0 so that an empty bar looks
    // empty. Anything above 1 stops at the full width.
    const Bar bars[] = {{0.5, 50}, {0.001, 4}, {0, 0},   {-0.2, 0},
                        {kNaN, 0}, {1, 100},   {7, 100}, {kInfinity, 100}};
    for (const Bar& b : bars)
        EXPECT_EQ(vexa_suite_format::barFillWidth(b.fraction, 100, 4), b.fill) << b.fraction;
}

// Builds a running record with four steps that the tests then alter. The byte counts are fixed at
// 750 million of 2 billion and do not follow the fraction passed in, so a test that cares about
// bytes has to set them itself.
RodeDOZOffloadLiveProgress running(std::int64_t step, double fraction,
                                   std::string pressure = "normal") {
    RodeDOZOffloadLiveProgress progress;
    progress.isRunning = true;
    progress.stepIndex = step;
    progress.totalSteps = 4;
    progress.fractionCompleted = fraction;
    progress.phaseTitleEN = "Freezing idle apps";
    progress.phaseTitleTR = "Boştaki uygulamalar donduruluyor";
    progress.detailEN = "Safari, Mail";
    progress.detailTR = "Safari, Posta";
    progress.allocatedBytes = 750'000'000;
    progress.targetBytes = 2'000'000'000;
    progress.livePressure = std::move(pressure);
    return progress;
}

// Reduces the pills to their states in display order, so that a single comparison checks both how
// many there are and which state each one has.
std::vector<VexaOffloadPillState> statesOf(const VexaOffloadBannerPresentation& shown) {
    std::vector<VexaOffloadPillState> states;
    for (const auto& pill : shown.pills) states.push_back(pill.state);
    return states;
}

TEST(VexaOffloadProgressBannerRules, ARunningOffloadShowsItsStepShareBytesAndPhases) {
    using State = VexaOffloadPillState;
    // The last two flags say whether the host has a cancel and a dismiss action. The one before
    // them must be false here, since true leaves the pills out.
    const auto shown =
        vexa_offload_banner::present(running(2, 0.375), VexaLanguage::en, false, true, true);
    EXPECT_EQ(shown.badge, "STEP 2/4");
    // 0.375 is 37.5 percent, and the half rounds up to 38.
    EXPECT_EQ(shown.percentText, "38%");
    EXPECT_EQ(shown.accent, VexaSuiteTints::ramViolet);
    EXPECT_TRUE(shown.showsActivity);
    // Sizes use decimal units, so 750,000,000 bytes read as 750.0 MB and 2,000,000,000 as 2.00 GB.
    // Powers of 1024 would give other figures.
    EXPECT_EQ(shown.byteFigures, "750.0 MB / 2.00 GB");
    EXPECT_EQ(shown.detail, "Safari, Mail");
    EXPECT_EQ(shown.button, VexaOffloadBannerButton::cancel);
    // Steps count from 1 and pills from 0: at step 2 the pill at index 0 is done, index 1 is
    // active and the later two are pending.
    EXPECT_EQ(statesOf(shown),
              (std::vector{State::done, State::active, State::pending, State::pending}));
    EXPECT_EQ(shown.pills[1].symbol, "bolt.circle.fill");
    EXPECT_EQ(shown.pills[1].tint, VexaSuiteTints::ramViolet);
    EXPECT_DOUBLE_EQ(shown.pills[1].fill.opacity, 0.22);
    EXPECT_DOUBLE_EQ(shown.pills[0].fill.opacity, 0.14);
    EXPECT_EQ(shown.pills[2].symbol, "circle");
    EXPECT_FALSE(shown.pills[2].semibold);

    // The same record serves both languages. The phase title and detail come from its TR fields,
    // while the badge, cancel title and pill titles are worded by the rules themselves.
    const auto tr =
        vexa_offload_banner::present(running(2, 0.375), VexaLanguage::tr, false, true, true);
    EXPECT_EQ(tr.badge, "ADIM 2/4");
    EXPECT_EQ(tr.phaseTitle, "Boştaki uygulamalar donduruluyor");
    EXPECT_EQ(tr.detail, "Safari, Posta");
    EXPECT_EQ(tr.cancelTitle, "İptal");
    EXPECT_EQ(tr.pills[3].title, "4. İade & Sonuç");
}

TEST(VexaOffloadProgressBannerRules, StateAndPressureChooseAccentBadgeAndButton) {
    using Button = VexaOffloadBannerButton;
    // The finished record keeps critical pressure on purpose. Its accent must still be the success
    // colour, which shows that a completed summary outranks pressure. The copy made from it next
    // differs only in still running.
    auto done = running(4, 1);
    done.isRunning = false;
    done.isCompletedSummary = true;
    done.livePressure = "critical";
    auto finishing = done;
    finishing.isRunning = true;
    auto stopped = running(3, 0.6, "warning");
    stopped.isRunning = false;
    struct Case {
        const char* name;
        RodeDOZOffloadLiveProgress progress;
        bool hasCancel;
        bool hasDismiss;
        VexaColor accent;
        const char* badge;
        Button button;
        bool activity;
    };
    // The button depends on whether the offload runs, not on the summary. While running it is
    // cancel if the host has that action and none otherwise, even if a dismiss action exists; once
    // stopped it is close if there is a dismiss action, else none. That is why the summary that
    // still runs shows DONE together with a cancel button. Pressure words are matched by exact
    // case, so "Critical" keeps the normal accent.
    const Case cases[] = {
        {"critical while running", running(1, 0.1, "critical"), true, true, VexaGlassTokens::danger,
         "STEP 1/4", Button::cancel, true},
        {"warning while running, no cancel", running(1, 0.1, "warning"), false, true,
         VexaGlassTokens::warning, "STEP 1/4", Button::none, true},
        {"a pressure word in capitals is no rule", running(1, 0.1, "Critical"), true, true,
         VexaSuiteTints::ramViolet, "STEP 1/4", Button::cancel, true},
        {"finished summary", done, true, true, VexaGlassTokens::success, "DONE", Button::close,
         false},
        {"finished summary, no dismiss", done, true, false, VexaGlassTokens::success, "DONE",
         Button::none, false},
        {"summary while still running", finishing, true, true, VexaGlassTokens::success, "DONE",
         Button::cancel, true},
        {"stopped without a summary", stopped, true, true, VexaGlassTokens::warning, "STEP 3/4",
         Button::close, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = vexa_offload_banner::present(c.progress, VexaLanguage::en, false,
                                                        c.hasCancel, c.hasDismiss);
        EXPECT_EQ(shown.accent, c.accent);
        EXPECT_EQ(shown.badge, c.badge);
        EXPECT_EQ(shown.button, c.button);
        EXPECT_EQ(shown.showsActivity, c.activity);
    }
    const auto summary = vexa_offload_banner::present(done, VexaLanguage::tr, false, true, true);
    EXPECT_EQ(summary.badge, "TAMAMLANDI");
    // In a finished summary the last step is done as well, though the record still names step 4 as
    // its current one.
    EXPECT_EQ(statesOf(summary), std::vector<VexaOffloadPillState>(4, VexaOffloadPillState::done));
    // Bytes only while running towards a target.
    EXPECT_EQ(
        vexa_offload_banner::present(stopped, VexaLanguage::en, false, true, true).byteFigures,
        std::nullopt);
    // This record is running, so the zero target alone removes the byte figures.
    auto untargeted = running(2, 0.5);
    untargeted.targetBytes = 0;
    EXPECT_EQ(
        vexa_offload_banner::present(untargeted, VexaLanguage::en, false, true, true).byteFigures,
        std::nullopt);
}

TEST(VexaOffloadProgressBannerRules, OddRecordsAreShownAsTheyComeWithoutFailing) {
    using State = VexaOffloadPillState;
    struct Case {
        double fraction;
        std::int64_t step;
        const char* percent;
        double heldFraction;
        std::vector<State> pills;
    };
    // Each pill compares its own number with the step, which needs no clamping: step 9 lies past
    // all four and marks them done, while 0 and -3 lie before the first and leave them pending.
    // The fraction is held between 0 and 1, with NaN taken as 0. A small value such as 0.001
    // survives in the fraction although its text rounds to 0%.
    const Case cases[] = {
        {0.001, 1, "0%", 0.001, {State::active, State::pending, State::pending, State::pending}},
        {0, 0, "0%", 0, {State::pending, State::pending, State::pending, State::pending}},
        {kNaN, 9, "0%", 0, {State::done, State::done, State::done, State::done}},
        {kInfinity,
         -3,
         "100%",
         1,
         {State::pending, State::pending, State::pending, State::pending}},
        {1e300, 2, "100%", 1, {State::done, State::active, State::pending, State::pending}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        auto progress = running(c.step, 0);
        progress.fractionCompleted = c.fraction;
        const auto shown =
            vexa_offload_banner::present(progress, VexaLanguage::en, false, false, false);
        EXPECT_EQ(shown.percentText, c.percent);
        // NaN is not equal even to itself, so the NaN row can pass only if the rules have replaced
        // the value with a real 0.
        EXPECT_EQ(shown.fraction, c.heldFraction);
        EXPECT_EQ(statesOf(shown), c.pills);
    }
    EXPECT_TRUE(vexa_offload_banner::present(running(2, 0.5), VexaLanguage::en, true, true, true)
                    .pills.empty());
    // An empty detail: no detail line at all.
    auto quiet = running(2, 0.5);
    quiet.detailEN.clear();
    EXPECT_EQ(vexa_offload_banner::present(quiet, VexaLanguage::en, false, true, true).detail,
              std::nullopt);
}

// Sets normal pressure before the change runs, so a caller names only the fields it cares about
// and can still override the pressure. The change must take the summary by reference, or its edits
// are lost.
VexaVirtualMemorySummary summaryWith(auto&& change) {
    VexaVirtualMemorySummary summary;
    summary.pressureLevel = "normal";
    change(summary);
    return summary;
}

TEST(VexaVirtualMemoryPillRules, TitleSymbolAndTintFollowTheSummary) {
    using S = VexaVirtualMemorySummary;
    struct Case {
        const char* name;
        VexaVirtualMemorySummary summary;
        const char* en;
        const char* tr;
        const char* symbol;
        VexaColor tint;
    };
    // The title takes the richest facts there are: a pool, with swap added when some is used, then
    // used swap, then swap that is set up but unused, and plain ON when there is nothing. The tint
    // has its own order: critical pressure wins over a pool, and a pool wins over a warning. So a
    // warning shows its colour without a pool but turns violet with one.
    const Case cases[] = {
        {"nothing", summaryWith([](S&) {}), "VM ON", "Sanal Bellek ON", "memorychip",
         VexaSuiteTints::pulseCyan},
        {"nothing, warning", summaryWith([](S& s) { s.pressureLevel = "warning"; }), "VM ON",
         "Sanal Bellek ON", "memorychip", VexaGlassTokens::warning},
        {"nothing, critical", summaryWith([](S& s) { s.pressureLevel = "critical"; }), "VM ON",
         "Sanal Bellek ON", "memorychip", VexaGlassTokens::danger},
        {"swap in use", summaryWith([](S& s) { s.swapUsedBytes = 1'500'000'000; }),
         "VM: Swap 1.50 GB", "Sanal Bellek: Swap 1.50 GB", "memorychip", VexaSuiteTints::pulseCyan},
        {"swap set up, unused", summaryWith([](S& s) { s.swapTotalBytes = 2'000'000'000; }),
         "VM: Swap 0 B / 2.00 GB", "Sanal Bellek: Swap 0 B / 2.00 GB", "memorychip",
         VexaSuiteTints::pulseCyan},
        {"a pool and swap, warning", summaryWith([](S& s) {
             s.activeDiskPoolCount = 1;
             s.diskPoolVirtualBytes = 12'000'000'000;
             s.swapUsedBytes = 1'500'000'000;
             s.pressureLevel = "warning";
         }),
         "VM: Pool 12.00 GB + Swap 1.50 GB", "Sanal Bellek: Pool 12.00 GB + Swap 1.50 GB",
         "externaldrive.badge.timemachine", VexaSuiteTints::ramViolet},
        {"a pool, critical", summaryWith([](S& s) {
             s.activeDiskPoolCount = 1;
             // The title reports the pool's virtual size, and swap is left out of it because none
             // is used.
             s.diskPoolVirtualBytes = 12'000'000'000;
             s.pressureLevel = "critical";
         }),
         "VM: Pool 12.00 GB", "Sanal Bellek: Pool 12.00 GB", "externaldrive.badge.timemachine",
         VexaGlassTokens::danger},
        {"a pressure word in capitals", summaryWith([](S& s) { s.pressureLevel = "WARNING"; }),
         "VM ON", "Sanal Bellek ON", "memorychip", VexaSuiteTints::pulseCyan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto en = presentVirtualMemoryPill(c.summary, VexaLanguage::en);
        EXPECT_EQ(en.title, c.en);
        EXPECT_EQ(presentVirtualMemoryPill(c.summary, VexaLanguage::tr).title, c.tr);
        EXPECT_EQ(en.symbol, c.symbol);
        EXPECT_EQ(en.tint, c.tint);
        // The tooltip is the same for each row; neither the figures nor the pressure change it.
        EXPECT_EQ(en.tooltip, "Virtual Memory active — click to open RodeDOZ");
    }
}

// Lists the gauge values first and the tile values after them. With two gauges and four tiles, the
// expected lists below hold six strings in that order.
std::vector<std::string> valuesOf(const VexaVirtualMemoryGaugePresentation& shown) {
    std::vector<std::string> values;
    for (const auto& gauge : shown.gauges) values.push_back(gauge.valueText);
    for (const auto& tile : shown.tiles) values.push_back(tile.value);
    return values;
}

TEST(VexaVirtualMemoryGaugeRules, AnIdleMachineShowsStandbyZerosAndOffTiles) {
    using S = VexaVirtualMemorySummary;
    // A colour chosen by the caller, passed in so that the first gauge's tint can be traced back
    // to this argument.
    const VexaColor accent = VexaColor::hex(0x123456);
    const auto shown = vexa_memory_gauge::present(summaryWith([](S&) {}), VexaLanguage::en, accent);
    EXPECT_FALSE(shown.vmActive);
    EXPECT_EQ(shown.statusBadge, "STANDBY");
    EXPECT_EQ(shown.statusColor, VexaGlassTokens::success);
    EXPECT_FALSE(shown.showsLiveBadge);
    EXPECT_EQ(shown.effectiveBadge, std::nullopt);
    // A total of zero must read as 0% rather than divide by zero. The second gauge swaps its
    // figures for a standby word when there is neither use nor capacity, and the swap tile still
    // shows 0 B / 0 B.
    EXPECT_EQ(valuesOf(shown), (std::vector<std::string>{"0 B / 0 B (0%)", "0 B (Standby)",
                                                         "0 B / 0 B", "Off", "Off", "0 frozen"}));
    EXPECT_EQ(shown.gauges[0].fraction, 0);
    EXPECT_EQ(shown.gauges[0].tint, accent);
    EXPECT_EQ(shown.tiles[0].label, "Linux Swap");
    EXPECT_EQ(shown.tiles[0].detail, std::nullopt);
    for (int tile : {1, 2, 3}) EXPECT_EQ(shown.tiles[tile].valueColor, VexaGlassTokens::textMuted);

    const auto tr = vexa_memory_gauge::present(summaryWith([](S&) {}), VexaLanguage::tr, accent);
    EXPECT_EQ(tr.statusBadge, "HAZIR");
    EXPECT_EQ(tr.title, "Sanal Bellek & RodeDOZ Havuzları");
    EXPECT_EQ(valuesOf(tr), (std::vector<std::string>{"0 B / 0 B (0%)", "0 B (Boşta)", "0 B / 0 B",
                                                      "Kapalı", "Kapalı", "0 donuk"}));
    EXPECT_EQ(tr.tiles[2].label, "Sanal Seyrek Disk");
}

TEST(VexaVirtualMemoryGaugeRules, FiguresBadgesAndColoursFollowTheSummary) {
    using S = VexaVirtualMemorySummary;
    const VexaColor accent = VexaColor::hex(0x123456);
    // Swap without any pool or RAM disk is enough to make the card active, and it gives both the
    // status and the second gauge the cyan tint.
    const auto swapOnly = vexa_memory_gauge::present(summaryWith([](S& s) {
                                                         s.physicalTotalBytes = 8'000'000'000;
                                                         s.physicalUsedBytes = 10'000'000'000;
                                                         s.swapTotalBytes = 4'000'000'000;
                                                         s.swapUsedBytes = 1'000'000'000;
                                                         s.swapFileCount = 3;
                                                         s.swapEncrypted = true;
                                                     }),
                                                     VexaLanguage::en, accent);
    EXPECT_TRUE(swapOnly.vmActive);
    EXPECT_EQ(swapOnly.statusBadge, "ACTIVE");
    EXPECT_EQ(swapOnly.statusColor, VexaSuiteTints::pulseCyan);
    EXPECT_EQ(swapOnly.gauges[1].tint, VexaSuiteTints::pulseCyan);
    // More used than there is: 100% and a full bar, both sizes as they came.
    EXPECT_EQ(swapOnly.gauges[0].valueText, "10.00 GB / 8.00 GB (100%)");
    EXPECT_EQ(swapOnly.gauges[0].fraction, 1);
    EXPECT_EQ(swapOnly.tiles[0].label, "Linux Swap (3)");
    EXPECT_EQ(swapOnly.tiles[0].value, "1.00 GB / 4.00 GB");
    // 1 GB of 4 GB is 25%. The text after the dot depends on the encryption flag, so the
    // unencrypted summary further down reads Plain.
    EXPECT_EQ(swapOnly.tiles[0].detail, "25% • AES-XTS");
    EXPECT_EQ(swapOnly.tiles[0].valueColor, VexaSuiteTints::pulseCyan);

    const auto capacity = vexa_memory_gauge::present(summaryWith([](S& s) {
                                                         s.physicalTotalBytes = 8'000'000'000;
                                                         s.swapTotalBytes = 2'000'000'000;
                                                     }),
                                                     VexaLanguage::en, accent);
    // Physical memory and swap capacity add up: 8 GB + 2 GB = 10 GB. Unused capacity is enough to
    // bring up the badge.
    EXPECT_EQ(capacity.effectiveBadge, "Effective: 10.00 GB");
    // Capacity alone also ends the standby wording, so an unused 2 GB swap reads as 0 of 2.00 GB.
    EXPECT_EQ(capacity.gauges[1].valueText, "0 B / 2.00 GB (0%)");
    EXPECT_EQ(capacity.tiles[0].detail, "0% • Plain");

    const auto frozen = vexa_memory_gauge::present(summaryWith([](S& s) {
                                                       s.frozenAppCount = 2;
                                                       s.reclaimedFromFrozenBytes = 1'500'000'000;
                                                       // A RAM disk name is given but no mounted disk is
                                                       // counted. The fourth tile therefore stays with the
                                                       // frozen apps and shows the memory reclaimed from
                                                       // them instead of the name.
                                                       s.ramDiskNames = {"Scratch"};
                                                   }),
                                                   VexaLanguage::tr, accent);
    EXPECT_EQ(frozen.tiles[3].value, "2 donuk");
    EXPECT_EQ(frozen.tiles[3].detail, "↓ 1.50 GB");
    EXPECT_EQ(frozen.tiles[3].valueColor, VexaGlassTokens::warning);

    const auto pools = vexa_memory_gauge::present(summaryWith([](S& s) {
                                                      s.pressureLevel = "warning";
                                                      s.activeDiskPoolCount = 1;
                                                      s.diskPoolVirtualBytes = 20'000'000'000;
                                                      s.diskPoolActualDiskBytes = 5'000'000'000;
                                                      s.diskPoolNames = {"main", "scratch"};
                                                      s.sparseDiskNames = {"vdisk-a"};
                                                      // One counted RAM disk turns the fourth tile from
                                                      // frozen apps to RAM disks, with the total size as
                                                      // its value and the name as its detail.
                                                      s.mountedRAMDiskCount = 1;
                                                      s.ramDiskTotalBytes = 1'000'000'000;
                                                      s.ramDiskNames = {"RAM1"};
                                                      s.isRodeDOZRunning = true;
                                                  }),
                                                  VexaLanguage::en, accent);
    // A warning alone has no colour of its own here.
    EXPECT_EQ(pools.statusColor, VexaSuiteTints::ramViolet);
    EXPECT_TRUE(pools.showsLiveBadge);
    // The second gauge sums the pool and the RAM disk. Used is 5 GB on disk + 1 GB = 6 GB,
    // capacity is 20 GB virtual + 1 GB = 21 GB, and 6 / 21 is 28.6%, shown as 29%. The RAM disk
    // counts with its full size on both sides.
    EXPECT_EQ(pools.gauges[1].valueText, "6.00 GB / 21.00 GB (29%)");
    EXPECT_EQ(pools.tiles[1].value, "5.00 GB / 20.00 GB");
    EXPECT_EQ(pools.tiles[1].detail, "main, scratch");
    // A sparse disk's names show even with none counted.
    EXPECT_EQ(pools.tiles[2].value, "Off");
    EXPECT_EQ(pools.tiles[2].detail, "vdisk-a");
    EXPECT_EQ(pools.tiles[3].value, "1.00 GB");
    EXPECT_EQ(pools.tiles[3].detail, "RAM1");

    // Here a pool and one byte of used swap would each bring a tint of their own, yet critical
    // pressure decides the status colour.
    auto critical = summaryWith([](S& s) {
        s.pressureLevel = "critical";
        s.activeDiskPoolCount = 1;
        s.swapUsedBytes = 1;
    });
    EXPECT_EQ(vexa_memory_gauge::present(critical, VexaLanguage::en, accent).statusColor,
              VexaGlassTokens::danger);

    // Sums beyond the 64-bit range stop at its end and are still shown.
    const auto huge = vexa_memory_gauge::present(
        summaryWith([](S& s) {
            // Signed overflow is undefined in C++, so adding two of these values plainly is not an
            // option. The check asks only that a badge exists and leaves its text open.
            s.physicalTotalBytes = std::numeric_limits<std::int64_t>::max();
            s.swapTotalBytes = std::numeric_limits<std::int64_t>::max();
            s.diskPoolVirtualBytes = std::numeric_limits<std::int64_t>::max();
            s.activeDiskPoolCount = 1;
        }),
        VexaLanguage::en, accent);
    EXPECT_TRUE(huge.effectiveBadge.has_value());
}

TEST(VexaVirtualMemoryGaugeRules, ButtonsFollowTheRAMAppAndCommandsReportTheirOutcome) {
    using Kind = VexaSuiteCommandKind;
    // Keeps only the command kinds, in button order, so a comparison covers both which buttons
    // appear and how they are arranged.
    const auto kinds = [](std::vector<VexaMemoryCardButton> buttons) {
        std::vector<Kind> list;
        for (const auto& button : buttons) list.push_back(button.kind);
        return list;
    };
    VexaVirtualMemorySummary idle;
    VexaVirtualMemorySummary frozen;
    frozen.frozenAppCount = 3;
    // The first flag says whether the RAM app's commands can be used, and without it even frozen
    // apps bring no button. The second adds Disk Lab. Thaw also needs at least one frozen app,
    // which is why the idle summary gets the offload button alone.
    EXPECT_EQ(kinds(vexa_memory_gauge::buttons(frozen, VexaLanguage::en, false, false)),
              std::vector<Kind>{});
    EXPECT_EQ(kinds(vexa_memory_gauge::buttons(idle, VexaLanguage::en, true, false)),
              std::vector<Kind>{Kind::ramSmartOffload});
    const auto all = vexa_memory_gauge::buttons(frozen, VexaLanguage::tr, true, true);
    EXPECT_EQ(kinds(all),
              (std::vector{Kind::ramSmartOffload, Kind::ramThawAll, Kind::ramOpenDiskLab}));
    EXPECT_EQ(all[0].title, "Akıllı RAM Aç");
    EXPECT_TRUE(all[0].isActive);
    // The count in the title is frozenAppCount from the summary, here 3.
    EXPECT_EQ(all[1].title, "Uyandır (3)");
    EXPECT_EQ(all[2].title, "Disk Lab");

    const auto result = [](bool succeeded, std::string summary) {
        VexaSuiteCommandResult r;
        r.succeeded = succeeded;
        r.summary = std::move(summary);
        return r;
    };
    using vexa_memory_gauge::commandOutcomeMessage;
    EXPECT_EQ(commandOutcomeMessage(Kind::ramSmartOffload, result(true, ""), VexaLanguage::tr),
              "RodeDOZ Akıllı RAM Açma tamamlandı");
    EXPECT_EQ(commandOutcomeMessage(Kind::ramThawAll, result(true, ""), VexaLanguage::en),
              "Thawed all frozen apps via RodeDOZ CLI");
    // Words from the tool win over the standard sentence: the same successful thaw now reports "3
    // thawed" unchanged.
    EXPECT_EQ(commandOutcomeMessage(Kind::ramThawAll, result(true, "3 thawed"), VexaLanguage::en),
              "3 thawed");
    EXPECT_EQ(commandOutcomeMessage(Kind::ramSmartOffload, result(false, ""), VexaLanguage::en),
              "");
}

// The three views drawn offscreen.
class VexaSuiteMemoryViewsTest : public vexa_test::QmlTest {
protected:
    // The order matters. Waiting first lets a started command finish before its files go, and
    // processing events then delivers what it queued while the window still exists. Removing the
    // tool, the desktop entry and the commands path keeps one test's fake installation from
    // showing up in the next. remove_all accepts a missing path and a plain file as well as a
    // folder, which the Disk Lab test relies on.
    void TearDown() override {
        vexa_suite_commands::waitForCommands();
        QCoreApplication::processEvents();
        fs::remove_all(vexa_paths::homeDirectory() / ".local" / "bin");
        fs::remove_all(vexa_paths::dataHome() / "applications");
        fs::remove_all(VexaSuiteCommandBus::shared().commandsDirectory());
        window_.reset();
    }
    // Owns the whole item tree. The pointers that show and findItem hand out point into it and are
    // valid only until the next show or TearDown.
    std::unique_ptr<QQuickWindow> window_;
    // `body` in a shown window, whose layouts are laid out; its first item is the view.
    QQuickItem* show(const QString& body) {
        window_ = load<QQuickWindow>(
            "import QtQuick.Window\nWindow { width: 700; height: 500\n"
            " visible: true\n" +
            body + "\n}\n");
        if (!window_) return nullptr;
        // Waits until the window is exposed, because the tests measure item widths that depend on
        // a finished layout. EXPECT is used because the ASSERT macros return without a value and
        // so do not compile in a function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return window_->contentItem()->childItems().value(0);
    }
    // A missing item is recorded as a failure under its name and read as an empty string, so the
    // test goes on to its other checks instead of following a null pointer.
    QString text(QQuickItem* root, const char* name) {
        QQuickItem* item = vexa_test::findItem(root, name);
        EXPECT_NE(item, nullptr) << name;
        return item ? item->property("text").toString() : QString();
    }
};

TEST_F(VexaSuiteMemoryViewsTest, TheBannerDrawsItsRecordAndCallsTheHostsButtons) {
    // The host supplies a cancel action that counts its calls but no dismiss action; the close
    // button check at the end depends on that.
    QQuickItem* banner = show(
        "VexaOffloadProgressBanner { width: 600; property int cancels: 0\n"
        "  cancelAction: function() { cancels += 1 } }");
    ASSERT_NE(banner, nullptr);
    auto* model = banner->property("model").value<VexaOffloadProgressBannerModel*>();
    ASSERT_NE(model, nullptr);
    model->setProgress(RodeDOZOffloadProgressItem(running(2, 0.375)));
    EXPECT_EQ(text(banner, "offloadBadge"), "STEP 2/4");
    EXPECT_EQ(text(banner, "offloadPercent"), "38%");
    QQuickItem* fill = vexa_test::findItem(banner, "offloadFill");
    ASSERT_NE(fill, nullptr);
    // The layout may settle later than the model change, so both widths are polled until they are
    // positive. This also keeps the division below from using a zero track width.
    VEXA_TRY_VERIFY(fill->width() > 0 && fill->parentItem()->width() > 0, kGuiWaitMs);
    EXPECT_NEAR(fill->width() / fill->parentItem()->width(), 0.375, 0.01);
    QQuickItem* cancel = vexa_test::findItem(banner, "offloadCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    // Emits the button's signal directly, without a pointer event. The handler runs within this
    // call, so the counter can be read straight away.
    QMetaObject::invokeMethod(cancel, "clicked");
    EXPECT_EQ(banner->property("cancels").toInt(), 1);
    // Without a dismiss action the finished banner offers no close button.
    auto finished = running(4, 1);
    finished.isRunning = false;
    model->setProgress(RodeDOZOffloadProgressItem(finished));
    EXPECT_FALSE(vexa_test::findItem(banner, "offloadCancel")->isVisible());
    EXPECT_FALSE(vexa_test::findItem(banner, "offloadClose")->isVisible());
}

TEST_F(VexaSuiteMemoryViewsTest, ThePillShowsTheSummaryAndRunsTheHostsTap) {
    // Loaded as a bare item without a window, since this test reads properties and emits a signal
    // but measures nothing drawn.
    auto pill = load<QQuickItem>(
        "VexaVirtualMemoryHeaderPill { property int taps: 0\n"
        "  tapAction: function() { taps += 1 } }");
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->property("text").toString(), "VM ON");
    VexaVirtualMemorySummary summary;
    summary.swapUsedBytes = 1'500'000'000;
    // The record travels to QML inside its item wrapper, packed in a QVariant. The summary and the
    // language are set one after the other, and the title has to follow each change while keeping
    // the other value.
    pill->setProperty("summary", QVariant::fromValue(VexaVirtualMemorySummaryItem(summary)));
    EXPECT_EQ(pill->property("text").toString(), "VM: Swap 1.50 GB");
    pill->setProperty("language", "tr");
    EXPECT_EQ(pill->property("text").toString(), "Sanal Bellek: Swap 1.50 GB");
    QMetaObject::invokeMethod(pill.get(), "clicked");
    EXPECT_EQ(pill->property("taps").toInt(), 1);
}

TEST_F(VexaSuiteMemoryViewsTest, TheGaugeCardDrawsTheSummaryAndOffersTheRAMAppsCommands) {
    QQuickItem* card = show("VexaVirtualMemoryGaugeCard { width: 640 }");
    ASSERT_NE(card, nullptr);
    // Without the RAM app there are no buttons at all.
    EXPECT_EQ(vexa_test::findItem(card, "gaugeButton-ramSmartOffload"), nullptr);
    EXPECT_EQ(text(card, "gaugeStatusBadge"), "STANDBY");
    EXPECT_EQ(text(card, "gaugeValue-1"), "0 B (Standby)");

    const fs::path tool = vexa_paths::homeDirectory() / ".local" / "bin" / "rodedoz-cli";
    vexa_test::writeFile(tool, "#!/bin/sh\necho \"$@\" > \"$0.args\"\n");
    // Without the execute bit the script could not be started as a program.
    fs::permissions(tool, fs::perms(0755));
    VexaVirtualMemorySummary summary;
    summary.physicalTotalBytes = 8'000'000'000;
    summary.swapTotalBytes = 2'000'000'000;
    summary.frozenAppCount = 2;
    card->setProperty("summary", QVariant::fromValue(VexaVirtualMemorySummaryItem(summary)));
    EXPECT_EQ(text(card, "gaugeEffectiveBadge"), "Effective: 10.00 GB");
    EXPECT_EQ(text(card, "tileValue-3"), "2 frozen");
    QQuickItem* thaw = nullptr;
    // The button is polled for because it need not exist as soon as the summary is set. The
    // assignment sits inside the condition, so each try looks the item up again and the last hit
    // is kept.
    VEXA_TRY_VERIFY((thaw = vexa_test::findItem(card, "gaugeButton-ramThawAll")) != nullptr,
                    kGuiWaitMs);
    EXPECT_EQ(thaw->property("text").toString(), "Thaw (2)");
    // The tool alone, without an installation: no Disk Lab.
    EXPECT_EQ(vexa_test::findItem(card, "gaugeButton-ramOpenDiskLab"), nullptr);

    auto* model = card->property("model").value<VexaVirtualMemoryGaugeModel*>();
    ASSERT_NE(model, nullptr);
    // The spy is connected before the click, so that no feedback can be missed.
    QSignalSpy feedback(model, &VexaVirtualMemoryGaugeModel::feedback);
    QMetaObject::invokeMethod(thaw, "clicked");
    // The command runs in a separate process, so the feedback is waited for rather than expected
    // at once.
    VEXA_TRY_COMPARE(feedback.count(), 1, kGuiWaitMs);
    // A tool that says nothing: its own summary, as the bridge words it.
    EXPECT_EQ(feedback.at(0).at(0).toString(), "rodedoz-cli completed.");
    // Shows which command line the thaw button sends; the newline at the end comes from echo.
    EXPECT_EQ(vexa_test::readFile(tool.string() + ".args"), "thaw --all --json\n");
}

TEST_F(VexaSuiteMemoryViewsTest, DiskLabReportsACommandFileThatCannotBeWritten) {
    // The desktop entry makes the app count as installed, which the Disk Lab command needs. No
    // command line tool is set up in this test.
    vexa_test::writeFile(vexa_paths::dataHome() / "applications" / "RodeDOZ.desktop",
                         "[Desktop Entry]\nType=Application\nName=RodeDOZ\nExec=/bin/true\n");
    // Puts a plain file where the commands folder should be, so no command file can be created
    // below it. Unlike removed write permission, this also stops a process running as root. The
    // parent folder has to exist first for the file to be written.
    const fs::path commands = VexaSuiteCommandBus::shared().commandsDirectory();
    fs::create_directories(commands.parent_path());
    vexa_test::writeFile(commands, "not a folder");
    // Uses the model without any view, since pressing a button by its name is all this test needs.
    VexaVirtualMemoryGaugeModel card;
    card.setLanguage("tr");
    QSignalSpy feedback(&card, &VexaVirtualMemoryGaugeModel::feedback);
    card.press("ramOpenDiskLab");
    // There is no wait here: the failure is reported before press returns. ASSERT guards the
    // access to the first entry below.
    ASSERT_EQ(feedback.count(), 1);
    EXPECT_EQ(feedback.at(0).at(0).toString(), "RodeDOZ uygulamasına komut gönderilemedi.");
}

}  // namespace
