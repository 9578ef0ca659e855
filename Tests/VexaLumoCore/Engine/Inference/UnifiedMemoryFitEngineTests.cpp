/*
 * Tests how the memory fit engine turns machine figures into a safe model budget and judges models
 * against it. The first groups call pure calculations with fixed numbers: total memory and
 * pressure give a budget, and weights, cache and runtime overhead are then compared with it. The
 * capture tests run the chain from the kernel side, feeding a telemetry bus with fixture files and
 * published status records and reading the resulting snapshot. The last group points HOME and PATH
 * at temporary folders to check the search for runtime executables. Gigabytes here are decimal, so
 * 1 GB is 1,000,000,000 bytes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Support/VexaLoopbackTestSupport.hpp"
#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/System/VexaSuiteTelemetryBus.hpp"
#include "VexaKit/Utilities/VexaResourceLocator.hpp"
#include "VexaLumoCore/Engine/Inference/UnifiedMemoryFitEngine.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vexa_test::deadPID;
using vexa_test::ownPID;
using Engine = UnifiedMemoryFitEngine;
using Verdict = LumoFitVerdict;

// Each subfolder is used as the proc root of a telemetry bus, so the expected figures in the
// capture tests depend on the numbers in these files.
const fs::path kProcFixtures = vexa_test::fixturesDirectory() / "proc";

// The notes are compared whole in both languages, so a change of wording in the engine has to be
// repeated here.
constexpr const char* kComfortableEN =
    "Runs smoothly in memory with room for the system & sibling apps.";
constexpr const char* kComfortableTR = "Bellekte sistem ve diğer uygulamalarla rahatça çalışır.";
constexpr const char* kTightEN =
    "Fits within safe memory budget, though heavy browser tabs may trigger swap.";
constexpr const char* kTightTR =
    "Güvenli bellek bütçesine sığar; yoğun sekmeler açıkken swap artabilir.";

// Takes the budget as already formatted text, such as "6.00 GB", so the engine's number formatting
// is checked along with the sentence.
std::string exceedsEN(const std::string& budget) {
    return "Exceeds safe memory budget (" + budget + "); expect heavy swapping or slow tokens/s.";
}
std::string exceedsTR(const std::string& budget) {
    return "Güvenli bellek bütçesini (" + budget + ") aşıyor; yoğun swap veya düşük hız beklenir.";
}

// Sets nothing but the budget, which keeps the assessments independent of the memory of the
// machine running the tests.
LumoMemorySnapshot withBudget(std::int64_t budget) {
    LumoMemorySnapshot snapshot;
    snapshot.safeModelBudgetBytes = budget;
    return snapshot;
}

// Returns a reference into the catalog, not a copy, so weights and cache figures come from the
// same entry the engine is given.
const LumoCatalogEntry& catalogEntry(std::string_view id) {
    const auto& catalog = LumoCatalogEntry::curatedAppleSiliconCatalog();
    const auto found = std::find_if(catalog.begin(), catalog.end(),
                                    [&](const LumoCatalogEntry& entry) { return entry.id == id; });
    EXPECT_NE(found, catalog.end()) << id;
    return *found;
}

fs::path makeTool(const fs::path& path) {
    vexa_test::writeFile(path, "#!/bin/sh\nexit 0\n");
    // The search is for executables, so the file needs its execute bits; written as plain text
    // alone it might not count as a tool.
    fs::permissions(path, fs::perms(0755));
    return path;
}

// ---------------------------------------------------------------------------------------------
// Safe budget

TEST(UnifiedMemoryFitBudget, ReserveFollowsTheMachineSizeTiers) {
    struct Case {
        std::int64_t total;
        std::int64_t want;
    };
    // The budget is the total minus a reserve, never below 0. Up to 10 GB the reserve is 3.2 GB,
    // so 8 GB leaves 4.8 GB; up to 18 GB it is 4 GB. Above that it is 24 % of the total but at
    // least 5 GB: 24 GB reserves 5.76 GB and leaves 18.24 GB. Both edges belong to the lower tier,
    // which the totals one byte above them show.
    const Case cases[] = {
        {8'000'000'000, 4'800'000'000},
        {10'000'000'000, 6'800'000'000},
        {10'000'000'001, 6'000'000'001},
        {18'000'000'000, 14'000'000'000},
        // The reserve jumps to 5 GB, so the budget falls just above the second edge.
        {18'000'000'001, 13'000'000'001},
        {24'000'000'000, 18'240'000'000},
        {2'000'000'000, 0},
        {3'200'000'000, 0},
        {1, 0},
        {0, 0},
        {-8'000'000'000, 0},
        {std::numeric_limits<std::int64_t>::min(), 0},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(Engine::computeSafeModelBudgetBytes(item.total, "normal"), item.want)
            << item.total;
    }
    // Guards the percentage and pressure steps against overflow: a wrapped or badly converted
    // product would come out as zero or negative.
    EXPECT_GT(
        Engine::computeSafeModelBudgetBytes(std::numeric_limits<std::int64_t>::max(), "critical"),
        0);
}

TEST(UnifiedMemoryFitBudget, PressureIsMatchedInAnyLetterCase) {
    struct Case {
        const char* pressure;
        std::int64_t want;
    };
    // 16 GB less the 4 GB reserve leaves 12 GB. Warning multiplies that by 0.86, giving 10.32 GB,
    // and critical by 0.72, giving 8.64 GB. An unknown or empty text leaves the budget uncut.
    const Case cases[] = {
        {"warning", 10'320'000'000},
        {"WaRnInG", 10'320'000'000},
        {"WARNING", 10'320'000'000},
        {"critical", 8'640'000'000},
        {"CRITICAL", 8'640'000'000},
        {"normal", 12'000'000'000},
        {"", 12'000'000'000},
        {"urgent", 12'000'000'000},
        // Matched exactly after lower-casing: surrounding blanks are another text.
        {" warning", 12'000'000'000},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(Engine::computeSafeModelBudgetBytes(16'000'000'000, item.pressure), item.want)
            << '"' << item.pressure << '"';
    }
}

// ---------------------------------------------------------------------------------------------
// Key-value cache and fit

TEST(UnifiedMemoryFitAssessment, CacheScalesWithContextAndRoundsHalvesAwayFromZero) {
    struct Case {
        std::int64_t context;
        std::int64_t per4K;
        std::int64_t want;
    };
    // The cache is the per-4K figure times context / 4096, with the context raised to at least
    // 1,024 tokens. So 8,192 tokens double the figure, and 512 tokens count as 1,024 and give a
    // quarter of it. The rows with a figure of 1 byte expose the rounding, and a negative figure
    // gives 0.
    const Case cases[] = {
        {8192, 320'000'000, 640'000'000},
        {512, 320'000'000, 80'000'000},  // raised to 1024 tokens
        {0, 320'000'000, 80'000'000},
        {-5, 320'000'000, 80'000'000},
        {1000, 1, 0},  // 0.25
        {2048, 1, 1},  // 0.5
        {3072, 1, 1},  // 0.75
        {8192, -320'000'000, 0},
        {16384, 0, 0},
        // Absurd figures stop at the 64-bit limit instead of wrapping.
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(Engine::kvCacheBytes(item.context, item.per4K), item.want)
            << item.context << " tokens, " << item.per4K << " per 4K";
    }
}

TEST(UnifiedMemoryFitAssessment, CatalogModelVerdictFollowsTheBudgetWithItsNotes) {
    // The entry has 5.2 GB of weights and 320 MB of cache per 4,096 tokens. Its default context
    // gives four times that, 1.28 GB.
    const auto& qwen = catalogEntry("qwen3-8b");
    struct Case {
        std::int64_t budget;
        Verdict verdict;
        double ratio;
        std::string noteEN;
        std::string noteTR;
    };
    // The total is the same 6.896 GB in each row and only the budget changes. Divided by 12, 8 and
    // 6 GB it gives the three ratios, one for each verdict.
    const Case cases[] = {
        {12'000'000'000, Verdict::comfortable, 0.5747, kComfortableEN, kComfortableTR},
        {8'000'000'000, Verdict::tight, 0.862, kTightEN, kTightTR},
        {6'000'000'000, Verdict::exceeds, 1.1493, exceedsEN("6.00 GB"), exceedsTR("6.00 GB")},
    };
    for (const Case& item : cases) {
        // Without a context the entry's own default length is used.
        const auto assessment =
            Engine::assessCatalogEntry(qwen, std::nullopt, withBudget(item.budget));
        EXPECT_EQ(assessment.verdict, item.verdict) << item.budget;
        EXPECT_EQ(assessment.weightBytes, 5'200'000'000);
        EXPECT_EQ(assessment.kvCacheBytes, 1'280'000'000);
        // The overhead is 8 % of the weights here, between its floor and its ceiling: 0.08 × 5.2
        // GB is 416 MB.
        EXPECT_EQ(assessment.runtimeOverheadBytes, 416'000'000);
        EXPECT_EQ(assessment.estimatedTotalBytes, 6'896'000'000);
        EXPECT_EQ(assessment.budgetBytes, item.budget);
        // The wanted ratios are written to four decimals at most, so they are compared with a
        // matching tolerance.
        EXPECT_NEAR(assessment.utilizationRatio, item.ratio, 0.0001);
        EXPECT_EQ(assessment.noteEN, item.noteEN);
        EXPECT_EQ(assessment.noteTR, item.noteTR);
    }
}

TEST(UnifiedMemoryFitAssessment, RatioBoundariesBelongToTheGentlerVerdict) {
    // 76.2 GB of weights: overhead at its 1.8 GB ceiling, no cache, 78 GB in all.
    constexpr std::int64_t weights = 76'200'000'000;
    struct Case {
        std::int64_t budget;
        Verdict verdict;
    };
    // Both limits are inclusive, at 0.78 and 1.0. Taking a single byte off the budget pushes the
    // ratio just over a limit and changes the verdict, which also shows that the ratio is not
    // rounded before it is compared.
    const Case cases[] = {
        {100'000'000'000, Verdict::comfortable},  // exactly 0.78
        {99'999'999'999, Verdict::tight},
        {78'000'000'000, Verdict::tight},  // exactly 1.0
        {77'999'999'999, Verdict::exceeds},
    };
    for (const Case& item : cases) {
        // A cache figure of 0 removes the cache from the sum, so weights and overhead alone make
        // the round 78 GB.
        const auto assessment = Engine::assessFit(weights, 0, 4096, withBudget(item.budget));
        EXPECT_EQ(assessment.estimatedTotalBytes, 78'000'000'000);
        EXPECT_EQ(assessment.verdict, item.verdict) << item.budget;
    }
}

TEST(UnifiedMemoryFitAssessment, OverheadStaysBetweenItsFloorAndCeiling) {
    // 8 % of 1 GB would be 80 MB, which is raised to the floor of 280 MB.
    const auto small = Engine::assessFit(1'000'000'000, 0, 4096, withBudget(10'000'000'000));
    EXPECT_EQ(small.runtimeOverheadBytes, 280'000'000);
    const auto& llama = catalogEntry("llama33-70b");
    const auto large = Engine::assessCatalogEntry(llama, std::nullopt, withBudget(10'000'000'000));
    // The total below implies 42.5 GB of weights. 8 % of that would be 3.4 GB, so the ceiling of
    // 1.8 GB applies.
    EXPECT_EQ(large.runtimeOverheadBytes, 1'800'000'000);
    EXPECT_EQ(large.kvCacheBytes, 2'800'000'000);
    EXPECT_EQ(large.estimatedTotalBytes, 47'100'000'000);
}

TEST(UnifiedMemoryFitAssessment, NegativeWeightsCountAsZeroButAreReportedAsPassed) {
    // The sum uses 0 for the weights, leaving only the 280 MB overhead floor, while the record
    // keeps the caller's figure. Adding up the record's fields therefore does not give its total
    // in this case.
    const auto assessment = Engine::assessFit(-5'000'000'000, 0, 4096, withBudget(1'000'000'000));
    EXPECT_EQ(assessment.weightBytes, -5'000'000'000);
    EXPECT_EQ(assessment.runtimeOverheadBytes, 280'000'000);
    EXPECT_EQ(assessment.estimatedTotalBytes, 280'000'000);
    EXPECT_EQ(assessment.verdict, Verdict::comfortable);
}

TEST(UnifiedMemoryFitAssessment, ZeroBudgetMakesEveryModelExceedAgainstOneByte) {
    // The ratio is taken against at least 1 byte, which avoids a division by zero: 1 GB of weights
    // and 280 MB of overhead give 1,280,000,000. The record still reports a budget of 0, while the
    // notes name the 1 byte used.
    const auto assessment = Engine::assessFit(1'000'000'000, 0, 4096, withBudget(0));
    EXPECT_EQ(assessment.verdict, Verdict::exceeds);
    EXPECT_EQ(assessment.budgetBytes, 0);
    EXPECT_DOUBLE_EQ(assessment.utilizationRatio, 1'280'000'000.0);
    EXPECT_EQ(assessment.noteEN, exceedsEN("1 B"));
    EXPECT_EQ(assessment.noteTR, exceedsTR("1 B"));
}

TEST(UnifiedMemoryFitAssessment, AbsurdFiguresSaturateInsteadOfWrapping) {
    // Both the cache product and the final sum pass the 64-bit limit. If either wrapped to a
    // negative number, the model would look as if it fitted easily.
    const auto assessment = Engine::assessFit(std::numeric_limits<std::int64_t>::max(),
                                              std::numeric_limits<std::int64_t>::max(), 1'000'000,
                                              withBudget(16'000'000'000));
    EXPECT_EQ(assessment.estimatedTotalBytes, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(assessment.verdict, Verdict::exceeds);
}

TEST(UnifiedMemoryFitAssessment, CatalogEntryUsesItsDefaultContextUnlessOneIsGiven) {
    const auto snapshot = withBudget(12'000'000'000);
    // Whole records are compared, so any step that treats catalog entries differently from a
    // direct assessFit call would show, for each entry of the catalog.
    for (const auto& entry : LumoCatalogEntry::curatedAppleSiliconCatalog()) {
        EXPECT_EQ(Engine::assessCatalogEntry(entry, std::nullopt, snapshot),
                  Engine::assessFit(entry.weightBytes, entry.kvCacheBytesPer4K,
                                    entry.defaultContextLength, snapshot))
            << entry.id;
    }
    const auto& qwen = catalogEntry("qwen3-8b");
    // 32,768 tokens are eight blocks of 4,096, so 8 × 320 MB makes 2.56 GB in place of the default
    // 1.28 GB.
    EXPECT_EQ(Engine::assessCatalogEntry(qwen, 32768, snapshot).kvCacheBytes, 2'560'000'000);
}

TEST(UnifiedMemoryFitAssessment, InstalledModelCacheIsEstimatedFromItsSize) {
    const auto snapshot = withBudget(12'000'000'000);
    struct Case {
        std::int64_t size;
        int context;
        std::int64_t wantWeights;
        std::int64_t wantPer4K;
    };
    // An installed model comes without a cache figure, so 5.5 % of its size is used per 4,096
    // tokens, with a floor of 128 MB. 9 GB gives 495 MB, while 1 GB would give only 55 MB and is
    // raised. A size of 0 is treated as 4.5 GB of weights.
    const Case cases[] = {
        {0, 4096, 4'500'000'000, 247'500'000},              // unknown size
        {1'000'000'000, 4096, 1'000'000'000, 128'000'000},  // the per-4K floor
        {9'000'000'000, 8192, 9'000'000'000, 495'000'000},
    };
    for (const Case& item : cases) {
        const LumoModelInfo model(std::nullopt, "local:model", LumoProviderKind::ollama, item.size,
                                  "", "", "", item.context, false);
        EXPECT_EQ(Engine::assessDiscoveredModel(model, snapshot),
                  Engine::assessFit(item.wantWeights, item.wantPer4K, item.context, snapshot))
            << item.size;
    }
    const LumoModelInfo unknown(std::nullopt, "x", LumoProviderKind::ollama, 0, "", "", "", 4096,
                                false);
    // Adds up the assumed parts as one figure: 4.5 GB of weights, 247.5 MB of cache and 360 MB of
    // overhead make 5,107,500,000 bytes.
    EXPECT_EQ(Engine::assessDiscoveredModel(unknown, snapshot).estimatedTotalBytes, 5'107'500'000);
}

// ---------------------------------------------------------------------------------------------
// Records

TEST(LumoFitVerdict, LabelsAndRawTextsInBothLanguages) {
    struct Case {
        Verdict verdict;
        const char* raw;
        const char* en;
        const char* tr;
    };
    // The raw texts are also the JSON form, so changing one breaks the reading of records already
    // written; the labels are for display only.
    const Case cases[] = {
        {Verdict::comfortable, "comfortable", "Comfortable Fit", "Rahat Sığar"},
        {Verdict::tight, "tight", "Tight Fit", "Sınırda Sığar"},
        {Verdict::exceeds, "exceeds", "Exceeds RAM", "RAM Yetersiz"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(toRaw(item.verdict), item.raw);
        EXPECT_EQ(fromRaw<Verdict>(item.raw), item.verdict);
        EXPECT_EQ(Json(item.verdict), Json(item.raw));
        EXPECT_EQ(label(item.verdict, VexaLanguage::en), item.en);
        EXPECT_EQ(label(item.verdict, VexaLanguage::tr), item.tr);
    }
    // Raw texts are matched in exact letter case. An unknown one gives no value through fromRaw
    // but throws when read from JSON, so callers have to handle the two differently.
    EXPECT_EQ(fromRaw<Verdict>("Tight"), std::nullopt);
    EXPECT_THROW(Json("roomy").get<Verdict>(), VexaDecodingError);
}

TEST(LumoMemorySnapshot, ConstructorRaisesNegativeByteCountsToZero) {
    // The constructor's arguments are positional, and many are plain byte counts in a row. Adding
    // or moving a parameter means checking this call and the one in the next test.
    const LumoMemorySnapshot snapshot(-1, -2, -3, -4, -5, "normal", false, -6, -1.0, std::nullopt,
                                      std::nullopt, std::nullopt, -7, {}, {});
    EXPECT_EQ(snapshot.physicalTotalBytes, 0);
    EXPECT_EQ(snapshot.physicalUsedBytes, 0);
    EXPECT_EQ(snapshot.compressedBytes, 0);
    EXPECT_EQ(snapshot.swapUsedBytes, 0);
    EXPECT_EQ(snapshot.swapTotalBytes, 0);
    EXPECT_EQ(snapshot.rodeDOZVirtualPoolBytes, 0);
    EXPECT_EQ(snapshot.safeModelBudgetBytes, 0);
    EXPECT_EQ(snapshot.cpuPercent, -1.0);  // not a byte count: stored as given
}

TEST(LumoMemorySnapshot, AvailableAndUsedPercentStayInRange) {
    struct Case {
        std::int64_t total;
        std::int64_t used;
        std::int64_t wantAvailable;
        double wantPercent;
    };
    // Available memory is total minus used, never below 0, and the percentage stops at 100 when
    // more is reported used than exists. A total of 0 gives 0 percent instead of dividing by zero.
    const Case cases[] = {
        {16'000'000'000, 4'000'000'000, 12'000'000'000, 25},
        {16'000'000'000, 20'000'000'000, 0, 100},
        {0, 5, 0, 0},
    };
    for (const Case& item : cases) {
        const LumoMemorySnapshot snapshot(item.total, item.used, 0, 0, 0, "normal", false, 0,
                                          std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0,
                                          {}, {});
        EXPECT_EQ(snapshot.physicalAvailableBytes(), item.wantAvailable);
        EXPECT_DOUBLE_EQ(snapshot.physicalUsedPercent(), item.wantPercent);
    }
}

// ---------------------------------------------------------------------------------------------
// Live capture

struct UnifiedMemoryFitCapture : ::testing::Test {
    // Must stay declared before the bus, whose initializer already calls root.path() and
    // sources(); members are built in the order of declaration.
    vexa_test::TemporaryDirectory root;
    VexaSuiteTelemetryBus bus{root.path() / "SuiteTelemetry", sources("normal")};

    // Takes memory figures from the named fixture and keeps the cache and support folders inside
    // the temporary root. The mount list is set but empty, which is different from leaving it
    // unset, so no mounted volume of the real machine is given to the bus.
    VexaMemorySources sources(const char* fixture) const {
        VexaMemorySources memory;
        memory.procRoot = kProcFixtures / fixture;
        memory.sysRoot = kProcFixtures / "missing";
        memory.mountRoots = std::vector<fs::path>{};
        memory.cachesFolder = root.path() / "caches";
        memory.applicationSupportFolder = root.path() / "support";
        return memory;
    }
};

TEST_F(UnifiedMemoryFitCapture, WithoutSiblingsTheKernelFiguresSetTheBudget) {
    // Brackets the capture between two clock readings, so capturedAt can be checked without
    // knowing its exact value.
    const auto before = std::chrono::system_clock::now();
    const auto snapshot = Engine().captureLiveSnapshot(bus);
    const auto after = std::chrono::system_clock::now();

    // The fixture's meminfo: 16,000,000 kB in all, 10,000,000 kB available, 250,000 kB zswap.
    EXPECT_EQ(snapshot.physicalTotalBytes, 16'384'000'000);
    // Used memory is the total minus what is available: 6,000,000 kB × 1,024 bytes.
    EXPECT_EQ(snapshot.physicalUsedBytes, 6'144'000'000);
    EXPECT_EQ(snapshot.compressedBytes, 256'000'000);
    EXPECT_EQ(snapshot.swapTotalBytes, 2'000'000'000);
    EXPECT_EQ(snapshot.swapUsedBytes, 0);
    EXPECT_EQ(snapshot.pressureLevel, "normal");
    EXPECT_FALSE(snapshot.isRodeDOZRunning);
    EXPECT_EQ(snapshot.rodeDOZVirtualPoolBytes, 0);
    // The total of 16.384 GB falls in the tier with a 4 GB reserve, and normal pressure takes
    // nothing more.
    EXPECT_EQ(snapshot.safeModelBudgetBytes, 12'384'000'000);
    // Nothing was published on the bus, so the hardware figures are absent; a 0 would read as a
    // real measurement.
    EXPECT_EQ(snapshot.cpuPercent, std::nullopt);
    EXPECT_EQ(snapshot.gpuPercent, std::nullopt);
    EXPECT_EQ(snapshot.cpuTempCelsius, std::nullopt);
    EXPECT_EQ(snapshot.thermalState, std::nullopt);
    // There is one record for each watched executable, installed or not, so the count does not
    // depend on the machine.
    ASSERT_EQ(snapshot.binaries.size(), 4u);
    EXPECT_GE(snapshot.capturedAt, before);
    EXPECT_LE(snapshot.capturedAt, after);
}

TEST_F(UnifiedMemoryFitCapture, KernelPressureCutsTheBudget) {
    // A second bus over the same temporary folder, differing from the fixture's own only in the
    // kernel files it reads.
    const VexaSuiteTelemetryBus pressured(root.path() / "SuiteTelemetry", sources("pressured"));
    const auto snapshot = Engine().captureLiveSnapshot(pressured);
    EXPECT_EQ(snapshot.pressureLevel, "warning");
    EXPECT_EQ(snapshot.safeModelBudgetBytes, 10'650'240'000);  // 12.384 GB × 0.86
}

TEST_F(UnifiedMemoryFitCapture, RunningMemoryAppOverlaysFiguresAndAddsItsPool) {
    RodeDOZLiveStatus status;
    status.timestamp = vexa_json::nowSeconds();
    // The sender has to be a process that is still running, and the test process itself is certain
    // to be.
    status.senderPID = ownPID();
    // These figures all differ from the kernel fixture's, so each check below shows that the value
    // came from the status.
    status.physicalTotalBytes = 32'000'000'000;
    status.physicalUsedBytes = 20'000'000'000;
    status.compressedBytes = 1'000'000'000;
    status.swapTotalBytes = 4'000'000'000;
    status.swapUsedBytes = 3'000'000'000;
    status.pressureLevel = "WaRnInG";
    status.diskPoolVirtualBytes = 10'000'000'000;
    status.sparseDiskVirtualBytes = 5'000'000'000;
    status.ramDiskTotalBytes = 2'000'000'000;
    bus.publishRAMStatus(status, false);

    const auto snapshot = Engine().captureLiveSnapshot(bus);
    EXPECT_TRUE(snapshot.isRodeDOZRunning);
    EXPECT_EQ(snapshot.physicalTotalBytes, 32'000'000'000);
    EXPECT_EQ(snapshot.physicalUsedBytes, 20'000'000'000);
    EXPECT_EQ(snapshot.compressedBytes, 1'000'000'000);
    EXPECT_EQ(snapshot.swapTotalBytes, 4'000'000'000);
    EXPECT_EQ(snapshot.swapUsedBytes, 3'000'000'000);
    // The text is passed on as published, although its letter case is ignored when the budget is
    // cut.
    EXPECT_EQ(snapshot.pressureLevel, "WaRnInG");
    // The three virtual sizes add up: 10 + 5 + 2 GB. The pool is reported in a field of its own
    // and does not raise the model budget.
    EXPECT_EQ(snapshot.rodeDOZVirtualPoolBytes, 17'000'000'000);
    // Reserve 24 % of 32 GB, then the warning cut: (32 − 7.68) × 0.86.
    EXPECT_EQ(snapshot.safeModelBudgetBytes, 20'915'200'000);

    // The same status from a process that has ended is not believed.
    status.senderPID = deadPID();
    // Published again so that the next capture reads the changed sender. All figures then return
    // to the kernel's, and none of the app's values stays behind.
    bus.publishRAMStatus(status, false);
    const auto withoutApp = Engine().captureLiveSnapshot(bus);
    EXPECT_FALSE(withoutApp.isRodeDOZRunning);
    EXPECT_EQ(withoutApp.physicalTotalBytes, 16'384'000'000);
    EXPECT_EQ(withoutApp.rodeDOZVirtualPoolBytes, 0);
    EXPECT_EQ(withoutApp.safeModelBudgetBytes, 12'384'000'000);
}

TEST_F(UnifiedMemoryFitCapture, HardwareStatusIsUsedOnlyWhenFreshAndFromALiveSender) {
    // Read once for the whole table, so the stamps are relative to a moment slightly before each
    // capture.
    const auto now = vexa_json::nowSeconds();
    const std::int32_t dead = deadPID();
    struct Case {
        const char* tag;
        vexa_json::SysSeconds stamp;
        std::int32_t sender;
        bool used;
    };
    // Stamps are whole seconds, so the margins leave room for the capture's own clock reading.
    const Case cases[] = {
        {"just now", now, ownPID(), true},
        {"16 s old", now - 16s, ownPID(), true},
        {"16 s ahead", now + 16s, ownPID(), true},
        {"19 s old", now - 19s, ownPID(), false},
        {"20 s ahead", now + 20s, ownPID(), false},
        {"a sender that has ended", now, dead, false},
        {"sender 0", now, 0, false},
    };
    for (const Case& item : cases) {
        ReriDevevLiveStatus pulse;
        pulse.timestamp = item.stamp;
        pulse.senderPID = item.sender;
        pulse.cpuTotalPercent = 37.5;
        pulse.gpuTotalPercent = 12.25;
        pulse.cpuTempCelsius = 61.0;
        pulse.socTempCelsius = 55.0;
        pulse.thermalState = "nominal";
        // Each round publishes a new status on the same bus, so a refused row also shows that
        // values from the earlier accepted rows are not kept.
        bus.publishPulseStatus(pulse);

        const auto snapshot = Engine().captureLiveSnapshot(bus);
        if (item.used) {
            EXPECT_EQ(snapshot.cpuPercent, 37.5) << item.tag;
            EXPECT_EQ(snapshot.gpuPercent, 12.25) << item.tag;
            EXPECT_EQ(snapshot.cpuTempCelsius, 61.0) << item.tag;
            EXPECT_EQ(snapshot.thermalState, "nominal") << item.tag;
        } else {
            // A refused status is dropped as a whole: all four fields must be absent, not just the
            // ones that change quickly.
            EXPECT_EQ(snapshot.cpuPercent, std::nullopt) << item.tag;
            EXPECT_EQ(snapshot.gpuPercent, std::nullopt) << item.tag;
            EXPECT_EQ(snapshot.cpuTempCelsius, std::nullopt) << item.tag;
            EXPECT_EQ(snapshot.thermalState, std::nullopt) << item.tag;
        }
    }
}

TEST_F(UnifiedMemoryFitCapture, HeadlineTemperatureFallsBackFromProcessorToChipToGraphics) {
    struct Case {
        std::optional<double> cpu, soc, gpu, want;
    };
    // The first temperature present wins, in the order processor, chip, graphics. The three
    // numbers differ so that the result shows its source; 55.0 can only be the chip. With none
    // present the headline is absent.
    const Case cases[] = {
        {61.0, 55.0, 70.0, 61.0},
        {std::nullopt, 55.0, 70.0, 55.0},
        {std::nullopt, std::nullopt, 70.0, 70.0},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& item : cases) {
        ReriDevevLiveStatus pulse;
        pulse.timestamp = vexa_json::nowSeconds();
        pulse.senderPID = ownPID();
        pulse.cpuTempCelsius = item.cpu;
        pulse.socTempCelsius = item.soc;
        pulse.gpuTempCelsius = item.gpu;
        pulse.thermalState = "fair";
        bus.publishPulseStatus(pulse);

        const auto snapshot = Engine().captureLiveSnapshot(bus);
        EXPECT_EQ(snapshot.cpuTempCelsius, item.want);
        // The thermal state does not depend on the temperatures and is taken even when no sensor
        // reported one.
        EXPECT_EQ(snapshot.thermalState, "fair");
    }
}

// ---------------------------------------------------------------------------------------------
// Runtime executables

struct UnifiedMemoryFitBinaries : ::testing::Test {
    // The folders are declared before the variables that point to them. They must exist when HOME
    // and PATH are set, and as members are destroyed in reverse order, the variables are released
    // before the folders are removed.
    vexa_test::TemporaryDirectory home;
    vexa_test::TemporaryDirectory pathFolder;
    vexa_test::ScopedEnvironment homeVariable{"HOME", home.path().string()};
    vexa_test::ScopedEnvironment pathVariable{"PATH", pathFolder.path().string()};

    // Whether the machine itself has the tool where the locator always looks (PATH is empty).
    static bool installedOnMachine(std::string_view name) {
        return VexaBinaryLocator::locate(name, vexa_resources::resourcesDirectory(), {})
            .has_value();
    }
};

TEST_F(UnifiedMemoryFitBinaries, FakeOllamaOnThePathIsDetected) {
    // A copy installed on the machine could be found ahead of the one made here, and the path
    // check would then fail for reasons outside the code.
    if (installedOnMachine("ollama")) GTEST_SKIP() << "ollama is installed system-wide";
    const auto tool = makeTool(pathFolder.path() / "ollama");

    const auto binaries = Engine::detectLocalBinaries();
    ASSERT_EQ(binaries.size(), 4u);
    // Position 0 can be checked by index because the results follow the fixed order of
    // watchedBinaries.
    EXPECT_EQ(binaries[0].name, "ollama");
    EXPECT_TRUE(binaries[0].isInstalled());
    EXPECT_EQ(binaries[0].resolvedPath, tool.string());
}

TEST_F(UnifiedMemoryFitBinaries, RuntimeFoldersInTheHomeFolderAreSearchedFirst) {
    // Four different home folders are used, one for each tool, so dropping any of them from the
    // search fails this test.
    const auto llama = makeTool(home.path() / "miniforge3" / "bin" / "llama-server");
    const auto mlx = makeTool(home.path() / "miniconda3" / "bin" / "mlx_lm.server");
    const auto python = makeTool(home.path() / ".pyenv" / "shims" / "python3");
    const auto ollama = makeTool(home.path() / ".local" / "bin" / "ollama");
    makeTool(pathFolder.path() / "python3");  // found later than the home folder's

    const auto binaries = Engine::detectLocalBinaries();
    // The wanted order is that of the watched list, not the order in which the tools were made.
    // The python3 entry must be the home folder's, although another one lies on PATH.
    const std::vector<LumoBinaryAvailability> want{
        {"ollama", ollama.string()},
        {"mlx_lm.server", mlx.string()},
        {"llama-server", llama.string()},
        {"python3", python.string()},
    };
    EXPECT_EQ(binaries, want);
}

TEST_F(UnifiedMemoryFitBinaries, MissingExecutablesGiveRecordsWithoutPathsInWatchedOrder) {
    const auto binaries = Engine::detectLocalBinaries();
    ASSERT_EQ(binaries.size(), 4u);
    for (std::size_t index = 0; index < binaries.size(); ++index) {
        const auto& record = binaries[index];
        // A tool that is not found keeps its record and its place, so callers can rely on position
        // and name.
        EXPECT_EQ(record.name, Engine::watchedBinaries[index]);
        EXPECT_EQ(record.id(), record.name);
        // Being installed means exactly that a path was resolved; there is no separate flag that
        // could disagree with it.
        EXPECT_EQ(record.isInstalled(), record.resolvedPath.has_value());
        // The machine may really have some of these tools in a place that is searched regardless
        // of PATH, so absence is required only of the others.
        if (!installedOnMachine(record.name)) {
            EXPECT_FALSE(record.isInstalled()) << record.name;
        }
    }
}

}  // namespace
