/*
 * Checks how temperatures and trip points in a sysfs tree become one word for the thermal state.
 * Each case builds its own small tree in a temporary folder and passes its root to
 * vexaThermalState; the last test reads the real system, where only the set of possible words is
 * certain.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaThermalState.hpp"

namespace {

namespace fs = std::filesystem;
using vexa_test::writeFile;

// One thermal_zone folder to be written. The figures are text so that a case can hold unreadable
// ones.
struct Zone {
    const char* temperature;  // millidegrees; nullptr: the zone reports none
    std::vector<std::pair<const char*, const char*>> trips;  // type, millidegrees
};

struct Case {
    const char* what;
    std::vector<Zone> zones;
    const char* expected;
};

TEST(VexaThermalState, TheWorstTripPointReachedInAnyZoneDecides) {
    // A trip point counts as reached when the temperature equals it: 95000 against a hot point of
    // 95000 gives serious. Reached passive points give fair, active ones change nothing. A
    // critical point of 0 is skipped, or 50000 would count as critical. Unknown is left for when
    // no zone has a usable temperature; in the last row the second zone's 40000 is enough for
    // nominal.
    const std::vector<Case> cases{
        {"no thermal zones", {}, "unknown"},
        {"zones without a temperature", {{nullptr, {{"critical", "90000"}}}}, "unknown"},
        {"below every trip point",
         {{"45000", {{"passive", "80000"}, {"critical", "100000"}}}},
         "nominal"},
        {"fans running count as normal", {{"60000\n", {{"active", "50000"}}}}, "nominal"},
        {"throttling", {{"85000", {{"passive", "80000"}, {"critical", "100000"}}}}, "fair"},
        {"hot", {{"95000", {{"passive", "80000"}, {"hot", "95000"}}}}, "serious"},
        {"the worst of several zones",
         {{"30000", {{"passive", "80000"}}}, {"101000", {{"critical", "100000"}}}},
         "critical"},
        {"disabled trip points are ignored", {{"50000", {{"critical", "0"}}}}, "nominal"},
        {"unreadable figures are ignored", {{"abc", {}}, {"40000", {{"hot", "x"}}}}, "nominal"},
    };
    for (const auto& testCase : cases) {
        vexa_test::TemporaryDirectory sys;
        const auto thermal = sys.path() / "class" / "thermal";
        // A neighbour that is not a zone. In the first case it is the only entry, and the answer
        // must still be unknown.
        fs::create_directories(thermal / "cooling_device0");
        for (std::size_t i = 0; i < testCase.zones.size(); ++i) {
            const auto zone = thermal / ("thermal_zone" + std::to_string(i));
            fs::create_directories(zone);
            const auto& spec = testCase.zones[i];
            if (spec.temperature) writeFile(zone / "temp", spec.temperature);
            for (std::size_t k = 0; k < spec.trips.size(); ++k) {
                const auto stem = "trip_point_" + std::to_string(k);
                // The trailing newline mimics how sysfs ends its values, so the reader has to cope
                // with it.
                writeFile(zone / (stem + "_type"), std::string(spec.trips[k].first) + "\n");
                writeFile(zone / (stem + "_temp"), std::string(spec.trips[k].second) + "\n");
            }
        }
        EXPECT_EQ(vexaThermalState(sys.path()), testCase.expected) << testCase.what;
    }
}

TEST(VexaThermalState, TheRunningSystemGivesOneOfTheFiveWords) {
    const auto state = vexaThermalState();
    EXPECT_TRUE(state == "nominal" || state == "fair" || state == "serious" ||
                state == "critical" || state == "unknown")
        << state;
    EXPECT_GE(vexaActiveProcessorCount(), 1);
}

}  // namespace
