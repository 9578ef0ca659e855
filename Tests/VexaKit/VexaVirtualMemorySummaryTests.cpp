/*
 * These tests check how figures about physical memory, swap, disk pools, sparse disks and RAM
 * disks are read, merged and turned into short texts and percentages. The first tests fill a
 * summary by hand and check its arithmetic. The next ones read kernel figures from fixture folders
 * that stand in for the proc and sys trees. The fixture-based tests then go through the telemetry
 * bus, which starts from the kernel's figures and lays a recently published status of the memory
 * app over them. Two tests read the running machine and can therefore check only ranges and
 * relations.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaSuiteTelemetryBus.hpp"
#include "VexaKit/System/VexaVirtualMemorySummary.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vexa_test::writeFile;

const fs::path kProcFixtures = vexa_test::fixturesDirectory() / "proc";
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Sets swap alone and leaves the other fields at their defaults, so a case adds just the parts it
// is about.
VexaVirtualMemorySummary summaryWith(std::int64_t swapTotal, std::int64_t swapUsed) {
    VexaVirtualMemorySummary summary;
    summary.swapTotalBytes = swapTotal;
    summary.swapUsedBytes = swapUsed;
    return summary;
}

// The badge lists the parts in use by their virtual size, and swap by its used size. Idle swap
// appears as "0 B / total" only when there is nothing else to show. The token gives the used
// bytes, or the allocated bytes if nothing is used.
TEST(VexaVirtualMemorySummary, BadgeAndTokenTextsFollowWhatIsInUse) {
    struct Case {
        const char* tag;
        VexaVirtualMemorySummary summary;
        std::string badge;
        std::string token;
    };
    // Nothing is used here, so the token falls back to what is allocated: 5 GB of pool and 2 GB of
    // swap give 7.0G. The badge names the pool alone.
    auto pool = summaryWith(2'000'000'000, 0);
    pool.activeDiskPoolCount = 1;
    pool.diskPoolVirtualBytes = 5'000'000'000;
    // The token adds what is really occupied: 0.5 GB of pool, 148 GB of sparse disk, 1 GB of RAM
    // disk and 1.5 GB of used swap make 151G. The badge shows the virtual sizes of 10 and 20 GB
    // instead, so the two texts don't have to agree.
    auto everything = summaryWith(8'000'000'000, 1'500'000'000);
    everything.activeDiskPoolCount = 2;
    everything.diskPoolVirtualBytes = 10'000'000'000;
    everything.diskPoolActualDiskBytes = 500'000'000;
    everything.mountedSparseDiskCount = 1;
    everything.sparseDiskVirtualBytes = 20'000'000'000;
    everything.sparseDiskActualBytes = 148'000'000'000;
    everything.mountedRAMDiskCount = 1;
    everything.ramDiskTotalBytes = 1'000'000'000;
    auto smallUse = summaryWith(0, 500'000'000);
    auto onlyAllocated = summaryWith(5'000'000'000, 0);
    const std::vector<Case> cases{
        {"swap allocated, none used", summaryWith(2'000'000'000, 0), "Swap 0 B / 2.00 GB", "2.0G"},
        {"a pool hides the idle swap", pool, "Pool 5.00 GB", "7.0G"},
        {"every part", everything,
         "Pool 10.00 GB + vDisk 20.00 GB + RAMDisk 1.00 GB + Swap 1.50 GB", "151G"},
        {"small use", smallUse, "Swap 500.0 MB", "500M"},
        {"only allocated", onlyAllocated, "Swap 0 B / 5.00 GB", "5.0G"},
        {"nothing", summaryWith(0, 0), "", "0G"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(testCase.summary.compactBadgeText(), testCase.badge) << testCase.tag;
        EXPECT_EQ(testCase.summary.compactVirtualUsedToken(), testCase.token) << testCase.tag;
    }
    // A larger amount loses its decimal, 20G against 2.5G, which keeps the token short.
    EXPECT_EQ(summaryWith(20'000'000'000, 0).compactVirtualUsedToken(), "20G");
    EXPECT_EQ(summaryWith(0, 2'500'000'000).compactVirtualUsedToken(), "2.5G");
}

TEST(VexaVirtualMemorySummary, PercentagesStayWithinZeroAndAHundred) {
    // A RAM disk counts as used in full, so 4 GB of 4 GB gives 100 percent although no used figure
    // was set.
    VexaVirtualMemorySummary ramDiskOnly;
    ramDiskOnly.mountedRAMDiskCount = 1;
    ramDiskOnly.ramDiskTotalBytes = 4'000'000'000;
    EXPECT_EQ(ramDiskOnly.virtualUsedPercent(), 100);
    EXPECT_EQ(ramDiskOnly.virtualSpaceUsageText(), "4.00 GB / 4.00 GB");
    EXPECT_TRUE(ramDiskOnly.isRodeDOZVirtualExpansionActive());
    EXPECT_FALSE(ramDiskOnly.isSwapActive());

    // More is used than exists, 3 GB of 1 GB of swap and 9 GB of 8 GB of memory. Unclamped, these
    // would be 300 and 112 percent.
    auto overfull = summaryWith(1'000'000'000, 3'000'000'000);
    overfull.physicalTotalBytes = 8'000'000'000;
    overfull.physicalUsedBytes = 9'000'000'000;
    EXPECT_EQ(overfull.swapUsedPercent(), 100);
    EXPECT_EQ(overfull.physicalUsedPercent(), 100);
    EXPECT_EQ(overfull.virtualUsedPercent(), 100);

    // With every total at zero the percentages must be 0 rather than the outcome of a division by
    // zero.
    const VexaVirtualMemorySummary empty;
    EXPECT_EQ(empty.virtualUsedPercent(), 0);
    EXPECT_EQ(empty.physicalUsedPercent(), 0);
    EXPECT_EQ(empty.virtualSpaceUsageText(), "0 B");
    EXPECT_FALSE(empty.isAnyVirtualMemoryActive());
}

TEST(VexaVirtualMemorySummary, SumsOfAnotherAppsFiguresSaturate) {
    // Added with wrap-around, two of these maximum values would give -2, so each sum has to stop
    // at the limit of the type.
    VexaVirtualMemorySummary huge;
    huge.diskPoolVirtualBytes = kMax;
    huge.sparseDiskVirtualBytes = kMax;
    huge.ramDiskTotalBytes = kMax;
    huge.swapUsedBytes = kMax;
    huge.physicalTotalBytes = kMax;
    EXPECT_EQ(huge.totalVirtualAllocatedBytes(), kMax);
    EXPECT_EQ(huge.totalVirtualUsedBytes(), kMax);
    EXPECT_EQ(huge.totalEffectiveMemoryCapacityBytes(), kMax);
    EXPECT_EQ(huge.virtualUsedPercent(), 100);
    // The lower limit needs the same care: the two minimum values would wrap to 0. The RAM disk is
    // set to 0 so that no positive part offsets them.
    huge.diskPoolVirtualBytes = std::numeric_limits<std::int64_t>::min();
    huge.sparseDiskVirtualBytes = std::numeric_limits<std::int64_t>::min();
    huge.ramDiskTotalBytes = 0;
    EXPECT_EQ(huge.totalRodeDOZVirtualCapacityBytes(), std::numeric_limits<std::int64_t>::min());
}

struct KernelCase {
    const char* fixture;
    VexaKernelMemoryFigures expected;
};

TEST(VexaVirtualMemorySummary, KernelFiguresComeFromMeminfoSwapsAndPressure) {
    // The kernel reports in units of 1024 bytes, so the expected values are written in those units
    // and multiplied. The swap totals in the table are given in bytes.
    const std::int64_t total = 16'000'000LL * 1024;
    const std::int64_t used = 6'000'000LL * 1024;
    const std::int64_t zswap = 250'000LL * 1024;
    // The first two cases have equal amounts and differ only in their pressure level, so the level
    // can't follow from the used amount alone. In the third, 640,000 of 16,000,000 units remain,
    // which is 4 percent, and the level is critical. Without any swap area the encrypted flag is
    // true, because no area breaks the rule.
    const std::vector<KernelCase> cases{
        {"normal", {total, used, zswap, 2'000'000'000, 0, false, "normal"}},
        {"pressured", {total, used, zswap, 2'000'000'000, 0, false, "warning"}},
        {"low-available",
         {total, (16'000'000LL - 640'000) * 1024, zswap, 2'000'000'000, 0, false, "critical"}},
        {"no-swaps", {total, used, zswap, 0, 0, true, "normal"}},
    };
    for (const auto& testCase : cases) {
        VexaMemorySources sources;
        sources.procRoot = kProcFixtures / testCase.fixture;
        // Points away from the real sys tree, so the devices of the machine running the test can't
        // influence the encryption flag.
        sources.sysRoot = kProcFixtures / "missing";
        EXPECT_EQ(vexa_memory_sources::readKernelMemoryAndSwap(sources), testCase.expected)
            << testCase.fixture;
    }
}

TEST(VexaVirtualMemorySummary, SwapIsEncryptedOnlyWhenEveryAreaIsCryptOrInMemory) {
    VexaMemorySources sources;
    sources.procRoot = kProcFixtures / "crypt-swap" / "proc";
    sources.sysRoot = kProcFixtures / "crypt-swap" / "sys";
    const auto figures = vexa_memory_sources::readKernelMemoryAndSwap(sources);
    EXPECT_TRUE(figures.swapEncrypted);
    // The totals of both areas are added before the conversion to bytes.
    EXPECT_EQ(figures.swapTotal, (1'000'000LL + 976'562) * 1024);
    EXPECT_EQ(figures.swapUsed, 250'000LL * 1024);

    // The same swap areas are read again, now without device information. The flag has to turn
    // false, since encryption is reported only when it can be confirmed.
    sources.sysRoot = kProcFixtures / "missing";
    EXPECT_FALSE(vexa_memory_sources::readKernelMemoryAndSwap(sources).swapEncrypted)
        << "a mapper device that is not known to be dm-crypt";
}

TEST(VexaVirtualMemorySummary, TheRealKernelGivesAPlausiblePicture) {
    // Default sources read the real kernel files, so the amounts differ from machine to machine.
    const auto figures = vexa_memory_sources::readKernelMemoryAndSwap({});
    EXPECT_GT(figures.physicalTotal, 0);
    EXPECT_GE(figures.physicalUsed, 0);
    EXPECT_LE(figures.physicalUsed, figures.physicalTotal);
    EXPECT_GE(figures.swapTotal, 0);
    EXPECT_TRUE(figures.pressureLevel == "normal" || figures.pressureLevel == "warning" ||
                figures.pressureLevel == "critical")
        << figures.pressureLevel;
}

// A memory summary over fixture kernel files, a temporary suite folder and temporary caches,
// configuration and mount folders.
struct VexaVirtualMemorySummaryReading : ::testing::Test {
    vexa_test::TemporaryDirectory suite;
    vexa_test::TemporaryDirectory home;

    // Builds sources whose paths all lie in the fixtures or the temporary home. Nothing the
    // machine has mounted or cached gets into a result, and a test can replace single paths
    // afterwards.
    VexaMemorySources sources(const std::string& fixture = "normal") const {
        VexaMemorySources sources;
        sources.procRoot = kProcFixtures / fixture;
        sources.sysRoot = kProcFixtures / "missing";
        sources.mountRoots = std::vector<fs::path>{home.path() / "media"};
        sources.cachesFolder = home.path() / "caches";
        sources.applicationSupportFolder = home.path() / "support";
        return sources;
    }

    // Publishes a status into the temporary suite folder, where a bus opened on the same folder
    // finds it. The adjust callback runs after the defaults are set and so can override them. The
    // sender is this test's own process, which certainly exists while the status is read.
    void publishMemoryApp(vexa_json::SysSeconds stamp,
                          const std::function<void(RodeDOZLiveStatus&)>& adjust) const {
        RodeDOZLiveStatus status;
        status.timestamp = stamp;
        status.senderPID = static_cast<std::int32_t>(::getpid());
        status.pressureLevel = "elevated";
        adjust(status);
        VexaSuiteTelemetryBus(suite.path()).publishRAMStatus(status, false);
    }
};

// No status was published, so the bus has only the kernel's figures, and the fields that the app
// alone reports keep their zero values.
TEST_F(VexaVirtualMemorySummaryReading, WithoutTheMemoryAppTheKernelsSwapIsShown) {
    const VexaSuiteTelemetryBus bus(suite.path(), sources());
    const auto summary = bus.readVirtualMemorySummary(std::chrono::system_clock::now());
    EXPECT_EQ(summary.physicalTotalBytes, 16'000'000LL * 1024);
    EXPECT_EQ(summary.swapTotalBytes, 2'000'000'000);
    EXPECT_FALSE(summary.isRodeDOZRunning);
    EXPECT_EQ(summary.swapFileCount, 0);
    EXPECT_EQ(summary.pressureLevel, "normal");
    EXPECT_EQ(summary.compactBadgeText(), "Swap 0 B / 2.00 GB");
}

TEST_F(VexaVirtualMemorySummaryReading, ALiveMemoryAppOverlaysTheKernelsFigures) {
    // The status is stamped relative to this value and read with the same value, so its age is
    // exactly 18 seconds however slowly the test runs.
    const auto now = vexa_json::nowSeconds();
    publishMemoryApp(now - 18s, [](RodeDOZLiveStatus& status) {
        status.physicalTotalBytes = 0;  // not reported: the kernel's stays
        status.physicalUsedBytes = 7'000'000'000;
        status.swapTotalBytes = 1'000'000'000;  // smaller than the kernel's
        status.swapFileCount = 3;
        status.activeDiskPoolCount = 1;
        status.diskPoolVirtualBytes = 5'000'000'000;
        status.diskPoolNames = {"Scratch"};
        status.frozenAppCount = 1;
        status.frozenPIDs = {4242};
    });
    const VexaSuiteTelemetryBus bus(suite.path(), sources());

    const auto summary = bus.readVirtualMemorySummary(now);
    EXPECT_TRUE(summary.isRodeDOZRunning);
    EXPECT_EQ(summary.physicalTotalBytes, 16'000'000LL * 1024);
    EXPECT_EQ(summary.physicalUsedBytes, 7'000'000'000);
    // The larger of the two swap totals wins: 2 GB from the kernel against the app's 1 GB.
    EXPECT_EQ(summary.swapTotalBytes, 2'000'000'000);
    EXPECT_EQ(summary.swapFileCount, 3);
    // The kernel cases here give normal, warning or critical, so "elevated" shows that the level
    // came from the app.
    EXPECT_EQ(summary.pressureLevel, "elevated");
    EXPECT_EQ(summary.diskPoolNames, std::vector<std::string>{"Scratch"});
    EXPECT_EQ(summary.frozenPIDs, std::vector<std::int32_t>{4242});
    EXPECT_EQ(summary.compactBadgeText(), "Pool 5.00 GB");

    // One second more makes the status too old. The same bus then drops the app's figures
    // altogether, so its pool disappears and the idle swap returns to the badge.
    const auto later = bus.readVirtualMemorySummary(now + 1s);
    EXPECT_FALSE(later.isRodeDOZRunning) << "19 s old";
    EXPECT_EQ(later.activeDiskPoolCount, 0);
    EXPECT_EQ(later.compactBadgeText(), "Swap 0 B / 2.00 GB");
}

TEST_F(VexaVirtualMemorySummaryReading, MountedSparseDisksOfTheMemoryAppAreCountedWhenItIsNotLive) {
    // A bundle counts when it isn't hidden, has the right extension in any letter case and is
    // mounted under its own name. Alpha lies in both folders and must count once. The notes folder
    // has the wrong extension.
    const auto pools = home.path() / "caches" / "RodeDOZ" / "Pools";
    const auto custom = home.path() / "custom pools";
    for (const auto& bundle : {pools / "Alpha.sparsebundle", pools / "Beta.sparsebundle",
                               pools / ".Hidden.sparsebundle", custom / "Alpha.sparsebundle",
                               custom / "Gamma Disk.SPARSEBUNDLE", custom / "notes.txt"}) {
        fs::create_directories(bundle);
    }
    // The folder is stored with blanks before it and a line feed after it, so it is found only if
    // the setting is trimmed.
    writeFile(home.path() / "support" / "RodeDOZ" / "config.json",
              Json{{"customPoolDirectory", "  " + custom.string() + "\n"}}.dump());
    // Alpha and Gamma Disk are mounted; Beta's folder exists but nothing is mounted there.
    const auto media = home.path() / "media";
    for (const char* name : {"Alpha", "Beta", "Gamma Disk", "Hidden"})
        fs::create_directories(media / name);
    auto procRoot = home.path() / "proc";
    fs::create_directories(procRoot / "self");
    // The copy comes before mountinfo is written. In the reverse order it would fail on a
    // mountinfo already in the target if the fixture had one too.
    fs::copy(kProcFixtures / "normal", procRoot, fs::copy_options::recursive);
    std::string escapedMedia = media.string();
    // Only these entries make a folder a mount point, and Beta has none. The kernel writes a space
    // as \040, so the third entry matches "Gamma Disk" only once it is decoded. Hidden is mounted,
    // yet its bundle starts with a dot and stays out.
    writeFile(procRoot / "self" / "mountinfo",
              "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
              "40 22 7:0 / " +
                  escapedMedia +
                  "/Alpha rw,nosuid - hfsplus /dev/loop0 rw\n"
                  "41 22 7:1 / " +
                  escapedMedia +
                  "/Gamma\\040Disk rw,nosuid - hfsplus /dev/loop1 rw\n"
                  "42 22 7:2 / " +
                  escapedMedia + "/Hidden rw,nosuid - hfsplus /dev/loop2 rw\n");
    auto memorySources = sources();
    memorySources.procRoot = procRoot;

    const auto scan = vexa_memory_sources::detectMountedRodeDOZSparseDisks(memorySources);
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(media.c_str(), &volume), 0);
    // Nothing is really mounted, so both disk folders report the file system that holds the media
    // folder. The expected total is therefore twice that capacity. The used amount can change
    // while the test runs and gets only a range.
    const auto capacity = static_cast<std::int64_t>(volume.f_blocks * volume.f_frsize);
    EXPECT_EQ(scan.names, (std::vector<std::string>{"Alpha", "Gamma Disk"}));
    EXPECT_EQ(scan.count, 2);
    EXPECT_EQ(scan.totalCapacityBytes, 2 * capacity);
    EXPECT_GE(scan.usedBytes, 0);
    EXPECT_LE(scan.usedBytes, scan.totalCapacityBytes);

    const auto summary = VexaSuiteTelemetryBus(suite.path(), memorySources)
                             .readVirtualMemorySummary(std::chrono::system_clock::now());
    EXPECT_EQ(summary.mountedSparseDiskCount, 2);
    EXPECT_EQ(summary.sparseDiskNames, scan.names);

    // A blank custom folder adds nothing.
    writeFile(home.path() / "support" / "RodeDOZ" / "config.json",
              Json{{"customPoolDirectory", " \n\t"}}.dump());
    // Gamma Disk is still mounted, but its bundle lies in a folder that is no longer searched.
    // Alpha remains through the caches folder.
    EXPECT_EQ(vexa_memory_sources::detectMountedRodeDOZSparseDisks(memorySources).names,
              std::vector<std::string>{"Alpha"});
}

TEST_F(VexaVirtualMemorySummaryReading, TheRealKernelSummaryHoldsTogether) {
    // The bus gets an empty suite folder and default memory sources, so the kernel part is real
    // while no app status can be found.
    const VexaSuiteTelemetryBus bus(suite.path());
    const auto summary = bus.readVirtualMemorySummary(std::chrono::system_clock::now());
    EXPECT_GT(summary.physicalTotalBytes, 0);
    EXPECT_LE(summary.physicalUsedBytes, summary.physicalTotalBytes);
    EXPECT_FALSE(summary.isRodeDOZRunning);
    EXPECT_GE(summary.virtualUsedPercent(), 0);
    EXPECT_LE(summary.virtualUsedPercent(), 100);
}

}  // namespace
