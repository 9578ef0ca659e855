/*
 * Checks the records that the suite's apps write as JSON: decoding, encoding, freshness, limits
 * and derived figures. Each record type has a full sample from sampleJSON, and most tests change
 * one key or field of a fresh copy and watch what happens. Typed tests run the rules common to the
 * eight records, while the plain tests below them cover what differs, above all whether a limit
 * holds only in the initialiser or also when a file is decoded. Decoding failures show up as
 * VexaDecodingError, and numbers that JSON cannot hold as VexaEncodingError.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "VexaKit/System/VexaLiveActivityTile.hpp"
#include "VexaKit/System/VexaSuiteFocusTaskLiveRecords.hpp"
#include "VexaKit/System/VexaSuiteMediaLiveRecords.hpp"
#include "VexaKit/System/VexaSuiteMemoryLiveRecords.hpp"
#include "VexaKit/System/VexaSuiteMonitorLiveRecords.hpp"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// The parse result is dereferenced without a check, so the text must be a valid ISO 8601 time with
// its zone.
vexa_json::SysSeconds date(const char* text) { return *vexa_json::parseISO8601(text); }

// The same instant as the top-level timestamp in every sample below. The round-trip test compares
// against it, and the freshness tests measure their offsets from it, so change them together.
const vexa_json::SysSeconds kStamp = date("2026-03-01T12:00:00Z");

// Returns a sorted set, so two objects compare equal by their keys whatever order they were
// written in.
std::set<std::string> keysOf(const Json& json) {
    std::set<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.insert(key);
    return keys;
}

template <class Record>
Json encode(const Record& record) {
    // A named function is needed inside EXPECT_THROW: there, a bare Json(status) would stand as a
    // statement of its own, which C++ reads as declaring a new variable called status, so nothing
    // would be encoded and nothing thrown.
    return Json(record);
}

// The id of a process that has ended and been reaped.
std::int32_t endedProcessID() {
    // The child leaves through _exit, which skips exit handlers and the flushing of buffers copied
    // from the test process; with a plain return it would go on running the tests a second time.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    // Waiting is what frees the id. Until it is reaped, an ended child stays in the process table
    // and a probe with signal 0 can still find it.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// One written file of each record, with every key its record names.
template <class Record>
Json sampleJSON();

// The general template has no body, so a record type without a specialisation like this one fails
// at link time instead of running with an empty sample.
template <>
Json sampleJSON<VexaLiveActivityTile>() {
    return Json::parse(R"({"app": "VexaLumo", "timestamp": "2026-03-01T12:00:00Z",
        "senderPID": 77, "titleEN": "Answering", "titleTR": "Yanıtlıyor",
        "primaryMetric": "41 tok/s", "secondaryMetric": "llama3", "progress": 0.5,
        "symbolName": "brain.head.profile", "tone": "active", "priority": 3})");
}

// Kept apart from the main sample so that a test can spoil one nested key and put the object back.
// Its timestamp is two seconds before the outer one, so mixing up the two would show.
Json offloadProgressJSON() {
    return Json::parse(R"({"timestamp": "2026-03-01T11:59:58Z", "isRunning": true,
        "isCompletedSummary": false, "stepIndex": 2, "totalSteps": 5, "fractionCompleted": 0.4,
        "phaseTitleEN": "Freezing", "phaseTitleTR": "Donduruluyor", "detailEN": "Safari",
        "detailTR": "Safari", "allocatedBytes": 1200000000, "targetBytes": 3000000000,
        "frozenAppNames": ["Safari", "Mail"], "livePressure": "warning"})");
}

// Holds 26 keys besides offloadProgress, a number that a test below relies on. The pool and sparse
// disk sizes are also used there: 8 + 4 billion virtual bytes and 500 + 250 million actual ones.
template <>
Json sampleJSON<RodeDOZLiveStatus>() {
    auto json = Json::parse(R"({"timestamp": "2026-03-01T12:00:00Z", "senderPID": 501,
        "physicalTotalBytes": 17179869184, "physicalUsedBytes": 12884901888,
        "compressedBytes": 1073741824, "usedPercent": 75.5, "swapTotalBytes": 2147483648,
        "swapUsedBytes": 536870912, "swapFileCount": 2, "swapEncrypted": true,
        "pressureLevel": "warning", "healthScore": 81, "activeDiskPoolCount": 1,
        "diskPoolVirtualBytes": 8000000000, "diskPoolActualDiskBytes": 500000000,
        "diskPoolNames": ["pool-a"], "mountedSparseDiskCount": 2,
        "sparseDiskVirtualBytes": 4000000000, "sparseDiskActualBytes": 250000000,
        "sparseDiskNames": ["s1", "s2"], "mountedRAMDiskCount": 0, "ramDiskTotalBytes": 0,
        "ramDiskNames": [], "frozenAppCount": 1, "frozenPIDs": [812],
        "reclaimedFromFrozenBytes": 734003200})");
    json["offloadProgress"] = offloadProgressJSON();
    return json;
}

// Fourteen keys, of which six may be missing. The test for the optional keys counts on the
// remaining eight.
template <>
Json sampleJSON<ReriDevevLiveStatus>() {
    return Json::parse(R"({"timestamp": "2026-03-01T12:00:00Z", "senderPID": 502,
        "cpuTotalPercent": 37.5, "gpuTotalPercent": 12.25, "memoryUsedPercent": 66.0,
        "swapUsedBytes": 104857600, "cpuTempCelsius": 71.5, "gpuTempCelsius": 58.0,
        "socTempCelsius": 64.0, "fanMaxRPM": 1800, "systemWatts": 23.5, "healthScore": 92,
        "thermalState": "nominal", "nvmeHealthPercent": 98})");
}

template <>
Json sampleJSON<VexaKillLiveStatus>() {
    return Json::parse(R"({"timestamp": "2026-03-01T12:00:00Z", "senderPID": 503,
        "totalProcessCount": 412, "unresponsiveCount": 1, "problematicCount": 3,
        "unresponsiveAppNames": ["Stuck"], "memoryLeakCount": 0, "autoFrozenPIDs": [901, 902],
        "activeFocusProfileName": "Deep Work", "reclaimedFocusBytes": 52428800,
        "listeningPortCount": 14})");
}

// The rmsLevel values are exact in a 32-bit float. A value such as 0.1 is not, and after passing
// through the float it could differ from the written number and break the comparison in the round
// trip.
template <>
Json sampleJSON<VexaMixerLiveStatus>() {
    return Json::parse(R"({"timestamp": "2026-03-01T12:00:00Z", "senderPID": 504,
        "masterVolume": 0.75, "outputDeviceName": "Speakers", "channels": [
        {"id": "c1", "bundleID": "org.example.player", "appName": "Player",
         "isPlayingAudio": true, "isMuted": false, "volume": 1.5, "rmsLevel": 0.25},
        {"id": "c2", "bundleID": "org.example.chat", "appName": "Chat",
         "isPlayingAudio": false, "isMuted": true, "volume": 0.5, "rmsLevel": 0.0}]})");
}

template <>
Json sampleJSON<VexaMusicLiveStatus>() {
    return Json::parse(R"({"timestamp": "2026-03-01T12:00:00Z", "senderPID": 505,
        "title": "Song", "artist": "Band", "album": "Record", "qualityBadge": "Hi-Res",
        "isPlaying": true, "elapsedSeconds": 30.0, "durationSeconds": 120.0, "volume": 0.8})");
}

// Twenty-one keys; the task id, task title and project name are the ones left out when they have
// no value. The limits test starts from these numbers, so they lie within the limits.
template <>
Json sampleJSON<VexaFocusLiveStatus>() {
    return Json::parse(R"({"timestamp": "2026-03-01T12:00:00Z", "senderPID": 506,
        "isRunning": true, "isBreak": false, "sessionModeRaw": "deep50", "remainingSeconds": 300,
        "totalSeconds": 1500, "currentIntention": "Write", "activeTaskID": "T-1",
        "activeTaskTitle": "Draft", "activeProjectName": "Book", "isShieldActive": true,
        "lockedAppsCount": 3, "blockedDomainsCount": 12, "isStrictMode": false,
        "isAmbientPlaying": true, "focusScorePercent": 88, "completedSessionsToday": 4,
        "currentStreakDays": 9, "todayProductiveSeconds": 7200.5,
        "isDockedInsideVexaTask": true})");
}

// The studio frame starts at x = -1440, so the round trip also shows that a negative origin
// survives.
template <>
Json sampleJSON<VexaTaskLiveStatus>() {
    return Json::parse(R"({"timestamp": "2026-03-01T12:00:00Z", "senderPID": 507,
        "openTodayCount": 5, "completedTodayCount": 2, "overdueCount": 1, "inProgressCount": 1,
        "plannedMinutesToday": 240, "dailyCapacityMinutes": 420, "nextBestTaskID": "T-9",
        "nextBestTaskTitle": "Review", "nextBestTaskMinutes": 45,
        "miniPanelFrame": {"x": 10.0, "y": 20.0, "width": 300.0, "height": 120.0},
        "studioWindowFrame": {"x": -1440.0, "y": 0.0, "width": 1200.0, "height": 800.0},
        "isFocusDockedInside": true})");
}

// An empty fixture: GoogleTest runs each TYPED_TEST once per type in LiveRecords, with the record
// as TypeParam. A new record needs a place in that list, a sampleJSON specialisation, timestamp
// and senderPID fields, equality and isFresh.
template <class Record>
class VexaSuiteLiveRecord : public testing::Test {};

using LiveRecords = testing::Types<VexaLiveActivityTile, RodeDOZLiveStatus, ReriDevevLiveStatus,
                                   VexaKillLiveStatus, VexaMixerLiveStatus, VexaMusicLiveStatus,
                                   VexaFocusLiveStatus, VexaTaskLiveStatus>;
TYPED_TEST_SUITE(VexaSuiteLiveRecord, LiveRecords);

TYPED_TEST(VexaSuiteLiveRecord, AFullFileRoundTripsWithExactlyItsKeys) {
    const Json written = sampleJSON<TypeParam>();
    const auto decoded = written.template get<TypeParam>();
    // Passing through compact text and back compares what a file would really hold, including how
    // numbers and times are spelled, not just the Json value in memory.
    const Json encoded = Json::parse(vexa_json::dumpCompact(Json(decoded)));
    // The key sets are compared first because their difference is easy to read; a dropped or an
    // added key shows by name before the comparison of whole objects.
    EXPECT_EQ(keysOf(encoded), keysOf(written));
    EXPECT_EQ(encoded, written);
    EXPECT_EQ(encoded.template get<TypeParam>(), decoded);
    EXPECT_EQ(decoded.timestamp, kStamp);
}

TYPED_TEST(VexaSuiteLiveRecord, EveryRecordNeedsItsTimestampAndSender) {
    for (const char* key : {"timestamp", "senderPID"}) {
        SCOPED_TRACE(key);
        auto json = sampleJSON<TypeParam>();
        // A null is refused just like a missing key here. That is stricter than for the optional
        // fields, where null means no value.
        json[key] = nullptr;
        EXPECT_THROW(json.template get<TypeParam>(), VexaDecodingError);
        json.erase(key);
        EXPECT_THROW(json.template get<TypeParam>(), VexaDecodingError);
    }
    // The first two lie one step outside the 32-bit range, so decoding has to check the range
    // instead of wrapping: 2147483648 would otherwise turn into a negative id. Fractions and
    // digits in quotes are refused as well.
    for (const Json& badSender : {Json(2147483648LL), Json(-2147483649LL), Json(5.5), Json("5")}) {
        auto json = sampleJSON<TypeParam>();
        json["senderPID"] = badSender;
        EXPECT_THROW(json.template get<TypeParam>(), VexaDecodingError) << badSender.dump();
    }
    // A time without a zone, a word and a plain number of seconds: a timestamp has to be the full
    // text form, zone included.
    for (const Json& badStamp : {Json("2026-03-01T12:00:00"), Json("yesterday"), Json(1.7e9)}) {
        auto json = sampleJSON<TypeParam>();
        json["timestamp"] = badStamp;
        EXPECT_THROW(json.template get<TypeParam>(), VexaDecodingError) << badStamp.dump();
    }
}

TYPED_TEST(VexaSuiteLiveRecord, FreshnessCountsTheDistanceEitherWayUpToTheLimit) {
    auto record = sampleJSON<TypeParam>().template get<TypeParam>();
    // Our own process is surely alive, so the sender check passes and the age alone decides each
    // case below.
    record.senderPID = static_cast<std::int32_t>(::getpid());
    using std::chrono::seconds;
    struct Case {
        VexaLiveTime now;
        double maxAge;
        bool fresh;
    };
    // The rule is |now - timestamp| <= maxAge, with the limit included. A stamp 10 s ahead is
    // fresh for 10 and stale for 9.9, and 17.5 s shows that fractions count. An age of 0 passes a
    // limit of 0 but not -1. Comparisons with NaN are false, so a NaN limit or time has to come
    // out as stale.
    const Case cases[] = {
        {kStamp - seconds(10), 10, true},  // stamped 10 s in the future
        {kStamp - seconds(10), 9.9, false},
        {kStamp + seconds(18), 18, true},
        {kStamp + seconds(18), 17.9, false},
        {kStamp + seconds(19), 18, false},
        {kStamp + std::chrono::duration<double>(17.5), 18, true},
        {kStamp, 0, true},
        {kStamp, -1, false},
        {kStamp, kNaN, false},
        {VexaLiveTime(std::chrono::duration<double>(kNaN)), 18, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE((item.now - VexaLiveTime(kStamp)).count());
        SCOPED_TRACE(item.maxAge);
        EXPECT_EQ(record.isFresh(item.now, item.maxAge), item.fresh);
    }
}

TYPED_TEST(VexaSuiteLiveRecord, OnlyALiveSenderAboveZeroIsBelieved) {
    auto record = sampleJSON<TypeParam>().template get<TypeParam>();
    struct Case {
        std::int32_t sender;
        bool fresh;
    };
    // Asking at kStamp itself makes the age 0, so just the sender matters. To POSIX kill, 0 and
    // negative ids stand for process groups or for many processes at once, so a probe alone could
    // take them for a live sender; they have to be turned away by their sign. The highest 32-bit
    // value stands for an id that no process holds.
    const Case cases[] = {
        {static_cast<std::int32_t>(::getpid()), true},
        {1, true},  // init: alive, whether or not signals to it are permitted
        {0, false},
        {-1, false},
        {std::numeric_limits<std::int32_t>::min(), false},
        {endedProcessID(), false},
        {std::numeric_limits<std::int32_t>::max(), false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.sender);
        record.senderPID = item.sender;
        EXPECT_EQ(record.isFresh(kStamp, 18), item.fresh);
    }
}

}  // namespace

// --- Memory app -------------------------------------------------------------------------------

TEST(RodeDOZOffloadLiveProgress, TheInitialiserKeepsStepsAboveZeroAndTheFractionWithinOne) {
    struct Case {
        std::int64_t totalSteps;
        double fraction;
        std::int64_t storedSteps;
        double storedFraction;
    };
    // Steps below 1 become 1, even the lowest 64-bit value, so dividing by the total is always
    // possible. The fraction is held between 0 and 1: 1.5 becomes 1 and -0.2 becomes 0. NaN needs
    // its own handling, since an ordinary clamp lets it through; here it becomes 0.
    const Case cases[] = {
        {0, -0.2, 1, 0.0},
        {5, 1.5, 5, 1.0},
        {-3, kNaN, 1, 0.0},
        {1, kInf, 1, 1.0},
        {2, -kInf, 2, 0.0},
        {7, 0.35, 7, 0.35},
        {std::numeric_limits<std::int64_t>::min(), 0, 1, 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.totalSteps);
        const RodeDOZOffloadLiveProgress progress(kStamp, true, false, 9, item.totalSteps,
                                                  item.fraction, "a", "b", "c", "d", 1, 2, {}, "");
        EXPECT_EQ(progress.totalSteps, item.storedSteps);
        EXPECT_EQ(progress.fractionCompleted, item.storedFraction);
        EXPECT_EQ(progress.stepIndex, 9);  // kept even beyond totalSteps
    }
}

TEST(RodeDOZLiveStatus, TheOffloadProgressIsOptionalButMustBeWholeWhenPresent) {
    auto json = sampleJSON<RodeDOZLiveStatus>();
    json.erase("offloadProgress");
    auto status = json.get<RodeDOZLiveStatus>();
    EXPECT_EQ(status.offloadProgress, std::nullopt);
    // The sample's 26 other keys and no more: a missing progress is left out of the output and not
    // written as null.
    EXPECT_EQ(Json(status).size(), 26u);

    json["offloadProgress"] = nullptr;
    EXPECT_EQ(json.get<RodeDOZLiveStatus>().offloadProgress, std::nullopt);

    // One missing nested key fails the whole record; the progress is not quietly dropped as if it
    // had been absent.
    auto progress = offloadProgressJSON();
    progress.erase("livePressure");
    json["offloadProgress"] = progress;
    EXPECT_THROW(json.get<RodeDOZLiveStatus>(), VexaDecodingError);

    // A file keeps what was written: no initialiser rule on decoding.
    progress = offloadProgressJSON();
    // Given to the initialiser, these two values would become 1 and 1.0. Read from a file they
    // stay 0 and 2.5, so code that divides by totalSteps cannot count on it being above zero.
    progress["totalSteps"] = 0;
    progress["fractionCompleted"] = 2.5;
    json["offloadProgress"] = progress;
    status = json.get<RodeDOZLiveStatus>();
    EXPECT_EQ(status.offloadProgress->totalSteps, 0);
    EXPECT_EQ(status.offloadProgress->fractionCompleted, 2.5);
}

TEST(RodeDOZLiveStatus, EveryKeyIsRequiredAndStrictlyTyped) {
    for (const char* key : {"ramDiskNames", "mountedRAMDiskCount", "usedPercent", "swapEncrypted",
                            "frozenPIDs", "reclaimedFromFrozenBytes"}) {
        auto json = sampleJSON<RodeDOZLiveStatus>();
        json.erase(key);
        EXPECT_THROW(json.get<RodeDOZLiveStatus>(), VexaDecodingError) << key;
    }
    struct Case {
        const char* key;
        Json value;
    };
    // Each value is close to a valid one but of the wrong kind. 4294967296 is 2 to the power of
    // 32, which would wrap to 0 if it were cut down to a 32-bit id. A number does not pass for a
    // Boolean, nor quoted digits for a number, and list elements are checked one by one.
    const Case cases[] = {
        {"swapFileCount", 2.5},
        {"swapEncrypted", 1},
        {"pressureLevel", nullptr},
        {"frozenPIDs", Json::array({4294967296LL})},
        {"frozenPIDs", Json::array({1.5})},
        {"diskPoolNames", Json::array({1})},
        {"physicalTotalBytes", "16 GB"},
        {"usedPercent", "75"},
    };
    for (const Case& item : cases) {
        auto json = sampleJSON<RodeDOZLiveStatus>();
        json[item.key] = item.value;
        EXPECT_THROW(json.get<RodeDOZLiveStatus>(), VexaDecodingError) << item.key;
    }
}

TEST(RodeDOZLiveStatus, VirtualDiskFiguresCountPoolsAndSparseDisksAndSaturate) {
    auto status = sampleJSON<RodeDOZLiveStatus>().get<RodeDOZLiveStatus>();
    // With no pool and no sparse disk, a single RAM disk is enough for hasVirtualDiskExpansion().
    // Its 1,000,000,000 bytes enter neither total, though: these stay 8 + 4 = 12 billion and 500 +
    // 250 = 750 million. The byte fields are added even while the matching counts are 0.
    status.activeDiskPoolCount = 0;
    status.mountedSparseDiskCount = 0;
    status.mountedRAMDiskCount = 1;
    status.ramDiskTotalBytes = 1'000'000'000;
    EXPECT_TRUE(status.hasVirtualDiskExpansion());
    EXPECT_EQ(status.totalVirtualPoolCapacityBytes(), 12'000'000'000);
    EXPECT_EQ(status.totalVirtualDiskActualBytes(), 750'000'000);
    status.mountedRAMDiskCount = 0;
    EXPECT_FALSE(status.hasVirtualDiskExpansion());

    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    // The sums stop at the ends of the 64-bit range: the maximum plus 1 stays the maximum, and the
    // minimum plus -1 stays the minimum. Plain signed addition would overflow here, which is
    // undefined in C++.
    status.diskPoolVirtualBytes = kMax;
    status.sparseDiskVirtualBytes = 1;
    status.diskPoolActualDiskBytes = kMin;
    status.sparseDiskActualBytes = -1;
    EXPECT_EQ(status.totalVirtualPoolCapacityBytes(), kMax);
    EXPECT_EQ(status.totalVirtualDiskActualBytes(), kMin);
}

TEST(RodeDOZLiveStatus, ANonFinitePercentageDoesNotEncode) {
    auto status = sampleJSON<RodeDOZLiveStatus>().get<RodeDOZLiveStatus>();
    // JSON has no number for NaN or infinity, so encoding throws instead of writing a file that
    // could not be read back as the same record.
    for (const double bad : {kNaN, kInf, -kInf}) {
        status.usedPercent = bad;
        EXPECT_THROW(encode(status), VexaEncodingError);
    }
}

// --- Hardware monitor and process manager ---------------------------------------------------

TEST(ReriDevevLiveStatus, TheHeadlineTemperatureIsProcessorThenChipThenGraphics) {
    struct Case {
        std::optional<double> cpu, soc, gpu, headline;
    };
    // The first value present wins, in the order cpu, soc, gpu. Without cpu the result is 64.0
    // from soc, not the 58.0 from gpu, and with none of the three there is no headline at all.
    const Case cases[] = {
        {71.5, 64.0, 58.0, 71.5},
        {std::nullopt, 64.0, 58.0, 64.0},
        {std::nullopt, std::nullopt, 58.0, 58.0},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {71.5, std::nullopt, std::nullopt, 71.5},
    };
    auto status = sampleJSON<ReriDevevLiveStatus>().get<ReriDevevLiveStatus>();
    for (const Case& item : cases) {
        // The record is reused, so all three readings are set on each pass, empty ones included;
        // otherwise a temperature from the previous case would linger.
        status.cpuTempCelsius = item.cpu;
        status.socTempCelsius = item.soc;
        status.gpuTempCelsius = item.gpu;
        EXPECT_EQ(status.headlineTempCelsius(), item.headline);
    }
}

TEST(ReriDevevLiveStatus, WithoutItsSixOptionalKeysItStillRoundTripsWithEightKeys) {
    auto json = sampleJSON<ReriDevevLiveStatus>();
    for (const char* key : {"cpuTempCelsius", "gpuTempCelsius", "socTempCelsius", "fanMaxRPM",
                            "systemWatts", "nvmeHealthPercent"}) {
        json.erase(key);
    }
    const auto status = json.get<ReriDevevLiveStatus>();
    EXPECT_EQ(status.fanMaxRPM, std::nullopt);
    // Equality with the input that lacks the six keys shows that empty readings are left out and
    // not written as null: 14 - 6 = 8.
    const Json encoded = status;
    EXPECT_EQ(encoded, json);
    EXPECT_EQ(encoded.size(), 8u);
}

TEST(ReriDevevLiveStatus, AFractionWhereAnIntegerBelongsFailsTheRecord) {
    struct Case {
        const char* key;
        Json value;
        bool decodes;
    };
    // Integer fields refuse a fraction instead of rounding it, while a field for fractions accepts
    // a whole number such as 40. Null passes for fanMaxRPM, which is optional, but not for
    // cpuTotalPercent.
    const Case cases[] = {
        {"fanMaxRPM", 1800.5, false},    {"fanMaxRPM", 1800, true},
        {"fanMaxRPM", nullptr, true},    {"nvmeHealthPercent", 97.5, false},
        {"healthScore", 91.2, false},    {"swapUsedBytes", "1", false},
        {"cpuTempCelsius", "71", false}, {"cpuTotalPercent", nullptr, false},
        {"thermalState", 1, false},      {"cpuTotalPercent", 40, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.key) + " = " + item.value.dump());
        auto json = sampleJSON<ReriDevevLiveStatus>();
        json[item.key] = item.value;
        if (item.decodes) {
            EXPECT_NO_THROW(json.get<ReriDevevLiveStatus>());
        } else {
            EXPECT_THROW(json.get<ReriDevevLiveStatus>(), VexaDecodingError);
        }
    }
}

TEST(VexaKillLiveStatus, TheProfileIsOptionalAndListsAreAlwaysWritten) {
    auto json = sampleJSON<VexaKillLiveStatus>();
    // Two kinds of emptiness: a missing profile disappears from the output, while an empty list is
    // still written as []. It has to be, because list keys are required when decoding.
    json["activeFocusProfileName"] = nullptr;
    json["autoFrozenPIDs"] = Json::array();
    const auto status = json.get<VexaKillLiveStatus>();
    EXPECT_EQ(status.activeFocusProfileName, std::nullopt);
    const Json encoded = status;
    EXPECT_FALSE(encoded.contains("activeFocusProfileName"));
    EXPECT_EQ(encoded.at("autoFrozenPIDs"), Json::array());
    EXPECT_EQ(vexa_json::dumpCompact(encoded).find("\"autoFrozenPIDs\":[]") != std::string::npos,
              true);

    // The null profile and the empty list decoded without trouble above, so the missing port count
    // is the sole cause of this failure.
    json.erase("listeningPortCount");
    EXPECT_THROW(json.get<VexaKillLiveStatus>(), VexaDecodingError);
}

// --- Mixer and music ----------------------------------------------------------------------------

TEST(VexaMixerAudioAppItem, TheInitialiserBoundsVolumeToTwoAndLevelToZero) {
    struct Case {
        double volume;
        float rms;
        double storedVolume;
        float storedRMS;
    };
    const float nanFloat = std::nanf("");
    // Volume is held between 0 and 2, so 2.5 becomes 2. The level has a floor of 0 but no ceiling,
    // so 3.0 stays. NaN goes to different ends: a NaN volume becomes the upper limit 2, a NaN
    // level becomes 0.
    const Case cases[] = {
        {2.5, -0.1f, 2.0, 0.0f}, {-0.3, nanFloat, 0.0, 0.0f}, {kNaN, 3.0f, 2.0, 3.0f},
        {1.4, 0.5f, 1.4, 0.5f},  {kInf, 0.0f, 2.0, 0.0f},     {-kInf, 0.0f, 0.0, 0.0f},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.volume);
        const VexaMixerAudioAppItem channel("c", "b", "n", true, false, item.volume, item.rms);
        EXPECT_EQ(channel.volume, item.storedVolume);
        EXPECT_EQ(channel.rmsLevel, item.storedRMS);
    }
    // An infinite level passes the rule and then cannot be written.
    const VexaMixerAudioAppItem loud("c", "b", "n", true, false, 1,
                                     std::numeric_limits<float>::infinity());
    EXPECT_THROW(encode(loud), VexaEncodingError);
}

TEST(VexaMixerLiveStatus, TheInitialiserBoundsTheMasterVolumeToOne) {
    struct Case {
        double given;
        double stored;
    };
    // The limit here is 1, not the 2 of a single channel. NaN again ends at the upper limit, so a
    // broken reading gives full volume and not silence.
    const Case cases[] = {{1.2, 1.0},   {-1, 0.0},   {kNaN, 1.0},
                          {0.35, 0.35}, {kInf, 1.0}, {-kInf, 0.0}};
    for (const Case& item : cases) {
        EXPECT_EQ(VexaMixerLiveStatus(kStamp, 1, item.given, "Out", {}).masterVolume, item.stored)
            << item.given;
    }
}

TEST(VexaMixerLiveStatus, CountsPlayingUnmutedChannelsAndMutedChannelsApart) {
    const VexaMixerAudioAppItem playing("1", "b", "n", true, false, 1, 0);
    const VexaMixerAudioAppItem playingMuted("2", "b", "n", true, true, 1, 0);
    const VexaMixerAudioAppItem silentMuted("3", "b", "n", false, true, 1, 0);
    const VexaMixerAudioAppItem silent("4", "b", "n", false, false, 1, 0);
    // The two playing entries count as active, though they share an id, because entries are
    // counted and not distinct ids. The muted count takes playingMuted and silentMuted, whether
    // they play or not, so a muted playing channel adds to that count alone.
    const VexaMixerLiveStatus status(kStamp, 1, 1, "Out",
                                     {playing, playingMuted, silentMuted, silent, playing});
    EXPECT_EQ(status.activePlayingCount(), 2);
    EXPECT_EQ(status.mutedCount(), 2);

    // With no channels the list is still written, as [], and decodes back to an equal record with
    // both counts at 0.
    const VexaMixerLiveStatus empty(kStamp, 1, 1, "Out", {});
    const Json encoded = empty;
    EXPECT_EQ(encoded.at("channels"), Json::array());
    const auto decoded = encoded.get<VexaMixerLiveStatus>();
    EXPECT_EQ(decoded, empty);
    EXPECT_EQ(decoded.activePlayingCount(), 0);
    EXPECT_EQ(decoded.mutedCount(), 0);
}

TEST(VexaMixerLiveStatus, DecodingTakesValuesAsWrittenAndNeedsEveryKey) {
    auto json = sampleJSON<VexaMixerLiveStatus>();
    // Each of these would be changed by the initialisers, to 1, 2 and 0. Decoding keeps them, so
    // code working on a decoded record must expect values out of range. A key it does not know is
    // passed over.
    json["masterVolume"] = 3;
    json["channels"][0]["volume"] = 5;
    json["channels"][0]["rmsLevel"] = -0.5;
    json["unknown"] = "ignored";
    const auto status = json.get<VexaMixerLiveStatus>();
    EXPECT_EQ(status.masterVolume, 3.0);
    EXPECT_EQ(status.channels.at(0).volume, 5.0);
    EXPECT_EQ(status.channels.at(0).rmsLevel, -0.5f);

    struct Case {
        const char* what;
        Json json;
    };
    // Each bad file starts from a fresh sample with a single fault, so every failure has one
    // possible cause. A null list does not count as an empty one, and one bad channel fails the
    // whole record.
    auto withoutChannels = sampleJSON<VexaMixerLiveStatus>();
    withoutChannels["channels"] = nullptr;
    auto channelWithoutID = sampleJSON<VexaMixerLiveStatus>();
    channelWithoutID["channels"][1].erase("id");
    auto hugeLevel = sampleJSON<VexaMixerLiveStatus>();
    // The largest 32-bit float is about 3.4e38, so 1e39 fits in a double but not in the field;
    // decoding refuses it instead of storing infinity.
    hugeLevel["channels"][0]["rmsLevel"] = 1e39;
    auto mutedAsNumber = sampleJSON<VexaMixerLiveStatus>();
    mutedAsNumber["channels"][0]["isMuted"] = 0;
    const Case cases[] = {{"channels null", withoutChannels},
                          {"channel without id", channelWithoutID},
                          {"level beyond a 32-bit float", hugeLevel},
                          {"Boolean as a number", mutedAsNumber}};
    for (const Case& item : cases) {
        EXPECT_THROW(item.json.get<VexaMixerLiveStatus>(), VexaDecodingError) << item.what;
    }
}

TEST(VexaMusicLiveStatus, TheInitialiserKeepsTimesAtZeroOrAboveAndVolumeWithinOne) {
    struct Case {
        double elapsed, duration, volume;
        double storedElapsed, storedDuration, storedVolume;
    };
    // Times have a floor of 0 and no ceiling, and elapsed may exceed duration: 200 of 100 is kept,
    // leaving progress() to cap the share. NaN becomes 0 in all three fields, volume included,
    // unlike the mixer volumes where it becomes the upper limit.
    const Case cases[] = {
        {-5, 120, 1.5, 0, 120, 1},    {30, kNaN, -0.2, 30, 0, 0}, {200, 100, kNaN, 200, 100, 0},
        {kNaN, -kInf, kInf, 0, 0, 1}, {10, 20, 0.6, 10, 20, 0.6},
    };
    for (const Case& item : cases) {
        const VexaMusicLiveStatus status(kStamp, 1, "t", "a", "b", "q", true, item.elapsed,
                                         item.duration, item.volume);
        EXPECT_EQ(status.elapsedSeconds, item.storedElapsed);
        EXPECT_EQ(status.durationSeconds, item.storedDuration);
        EXPECT_EQ(status.volume, item.storedVolume);
    }
}

TEST(VexaMusicLiveStatus, ProgressIsTheShareOfTheTrackPlayed) {
    struct Case {
        double elapsed, duration, progress;
    };
    // The share is elapsed over duration, held between 0 and 1: 30 / 120 = 0.25, and 150 / 120 =
    // 1.25 is cut to 1. A duration of 0 or below gives 0 without dividing. Infinity over infinity
    // would be NaN, and that has to come out as 0 too.
    const Case cases[] = {{30, 120, 0.25}, {150, 120, 1}, {120, 120, 1}, {50, 0, 0},
                          {0, 120, 0},     {-10, 100, 0}, {10, -100, 0}, {kInf, kInf, 0}};
    for (const Case& item : cases) {
        // Built field by field: a file may carry what the initialiser would not make.
        VexaMusicLiveStatus status;
        status.elapsedSeconds = item.elapsed;
        status.durationSeconds = item.duration;
        EXPECT_EQ(status.progress(), item.progress) << item.elapsed << " of " << item.duration;
    }
}

TEST(VexaMusicLiveStatus, EveryKeyIsRequired) {
    for (const char* key : {"qualityBadge", "volume", "isPlaying"}) {
        auto json = sampleJSON<VexaMusicLiveStatus>();
        json.erase(key);
        EXPECT_THROW(json.get<VexaMusicLiveStatus>(), VexaDecodingError) << key;
    }
    // Infinity satisfies the floor of 0, so the initialiser keeps it, and the problem appears only
    // when the record is encoded.
    const VexaMusicLiveStatus endless(kStamp, 1, "t", "a", "b", "q", true, kInf, 10, 1);
    EXPECT_THROW(encode(endless), VexaEncodingError);
}

// --- Focus and task ------------------------------------------------------------------------

TEST(VexaFocusLiveStatus, AFileWithOnlyStampAndSenderTakesEveryDefault) {
    const auto status = Json::parse(R"({"timestamp": "2026-03-01T12:00:00Z", "senderPID": 9})")
                            .get<VexaFocusLiveStatus>();
    // The defaults are 1500 of 1500 seconds left, so nothing has passed and progress() is 0.
    // Comparing whole records also catches a default that is changed in the decoder alone.
    VexaFocusLiveStatus expected(kStamp, 9, false, false, "pomodoro25", 1500, 1500, "",
                                 std::nullopt, std::nullopt, std::nullopt, false, 0, 0, false,
                                 false, 0, 0, 0, 0, false);
    EXPECT_EQ(status, expected);
    EXPECT_EQ(status.progress(), 0);
    const Json encoded = status;
    // Twenty-one keys less the three optional texts. The defaults are written out, so a short file
    // grows to 18 keys when it is saved again.
    EXPECT_EQ(encoded.size(), 18u);
    EXPECT_FALSE(encoded.contains("activeTaskID"));
}

TEST(VexaFocusLiveStatus, LimitsApplyAlikeToFilesAndTheInitialiser) {
    struct Case {
        const char* key;
        Json value;
        Json stored;
    };
    // Unlike the memory and audio records, this one applies its limits to files as well. Null is
    // treated as a missing key and takes the default, which is not the limit: totalSeconds becomes
    // 1500 from null but 1 from 0.
    const Case cases[] = {
        {"focusScorePercent", 140, 100},
        {"focusScorePercent", -5, 0},
        {"remainingSeconds", -30, 0},
        {"totalSeconds", 0, 1},
        {"totalSeconds", -9, 1},
        {"todayProductiveSeconds", -2.5, 0.0},
        {"lockedAppsCount", -1, 0},
        {"blockedDomainsCount", -2, 0},
        {"completedSessionsToday", -3, 0},
        {"currentStreakDays", -4, 0},
        {"isRunning", nullptr, false},
        {"totalSeconds", nullptr, 1500},
        {"sessionModeRaw", nullptr, "pomodoro25"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.key) + " = " + item.value.dump());
        auto json = sampleJSON<VexaFocusLiveStatus>();
        json[item.key] = item.value;
        const auto decoded = json.get<VexaFocusLiveStatus>();
        const Json reencoded = decoded;
        EXPECT_EQ(reencoded.at(item.key), item.stored);
        // The initialiser given the decoded file's values (the raw one in place) agrees.
        const auto& d = decoded;
        // Gives the unlimited value for the key under test and the decoded one for the others. For
        // totalSeconds = 0 it hands 0 to the initialiser, which must arrive at the same 1 as the
        // decoder. The type comes from fallback. A null has no counterpart among the arguments, so
        // the decoded default is used instead.
        auto raw = [&](const char* key, auto fallback) {
            return item.value.is_null() || std::string(key) != item.key
                       ? fallback
                       : item.value.get<decltype(fallback)>();
        };
        const VexaFocusLiveStatus built(
            d.timestamp, d.senderPID, d.isRunning, d.isBreak, d.sessionModeRaw,
            raw("remainingSeconds", d.remainingSeconds), raw("totalSeconds", d.totalSeconds),
            d.currentIntention, d.activeTaskID, d.activeTaskTitle, d.activeProjectName,
            d.isShieldActive, raw("lockedAppsCount", d.lockedAppsCount),
            raw("blockedDomainsCount", d.blockedDomainsCount), d.isStrictMode, d.isAmbientPlaying,
            raw("focusScorePercent", d.focusScorePercent),
            raw("completedSessionsToday", d.completedSessionsToday),
            raw("currentStreakDays", d.currentStreakDays),
            raw("todayProductiveSeconds", d.todayProductiveSeconds), d.isDockedInsideVexaTask);
        EXPECT_EQ(built, decoded);
    }
}

TEST(VexaFocusLiveStatus, WrongDataIsNeverReplacedByADefault) {
    struct Case {
        const char* key;
        Json value;
    };
    // A default stands in for null or a missing key, not for a value of the wrong type. A fraction
    // in a whole-number field throws instead of being cut, so 9.9 does not turn into 9.
    const Case cases[] = {
        {"isRunning", "yes"},       {"isRunning", 1},           {"remainingSeconds", 1.5},
        {"remainingSeconds", "60"}, {"activeTaskID", 12},       {"todayProductiveSeconds", "1"},
        {"sessionModeRaw", false},  {"focusScorePercent", 9.9},
    };
    for (const Case& item : cases) {
        auto json = sampleJSON<VexaFocusLiveStatus>();
        json[item.key] = item.value;
        EXPECT_THROW(json.get<VexaFocusLiveStatus>(), VexaDecodingError) << item.key;
    }
    auto json = sampleJSON<VexaFocusLiveStatus>();
    json["activeTaskID"] = nullptr;
    const auto status = json.get<VexaFocusLiveStatus>();
    EXPECT_EQ(status.activeTaskID, std::nullopt);
    EXPECT_FALSE(Json(status).contains("activeTaskID"));
}

TEST(VexaFocusLiveStatus, ProgressIsThePartOfTheIntervalThatHasPassed) {
    struct Case {
        std::int64_t remaining, total;
        double progress;
    };
    // Progress is (total - remaining) / total, held between 0 and 1: (1500 - 300) / 1500 = 0.8,
    // and 2000 left of 1500 gives 0 instead of a negative share. The last two rows give what a
    // total raised to 1 would give: 0 left is 1, and 1 left is 0.
    const Case cases[] = {{300, 1500, 0.8}, {1500, 1500, 0}, {0, 1500, 1},
                          {2000, 1500, 0},  {0, 0, 1},       {1, -5, 0}};
    for (const Case& item : cases) {
        // Field by field, as a file may carry them.
        VexaFocusLiveStatus status;
        status.remainingSeconds = item.remaining;
        status.totalSeconds = item.total;
        // 0.8 has no exact binary form, so the comparison allows for a few units in the last
        // place.
        EXPECT_DOUBLE_EQ(status.progress(), item.progress) << item.remaining << "/" << item.total;
    }
}

TEST(VexaFocusLiveStatus, AnInfiniteProductiveTimePassesTheLimitAndCannotBeWritten) {
    VexaFocusLiveStatus status(kStamp, 1, true, false, "m", 1, 2, "", std::nullopt, std::nullopt,
                               std::nullopt, false, 0, 0, false, false, 0, 0, 0, kInf, false);
    // The floor of 0 lets infinity through, and the encoder is what stops it. NaN, in contrast, is
    // already turned into 0 by the initialiser, as the second half shows.
    EXPECT_EQ(status.todayProductiveSeconds, kInf);
    EXPECT_THROW(encode(status), VexaEncodingError);
    status = VexaFocusLiveStatus(kStamp, 1, true, false, "m", 1, 2, "", std::nullopt, std::nullopt,
                                 std::nullopt, false, 0, 0, false, false, 0, 0, 0, kNaN, false);
    EXPECT_EQ(status.todayProductiveSeconds, 0);
}

TEST(VexaTaskLiveStatus, AFileWithOnlyStampAndSenderTakesEveryDefault) {
    const auto status = Json::parse(R"({"timestamp": "2026-03-01T12:00:00Z", "senderPID": 9})")
                            .get<VexaTaskLiveStatus>();
    // The defaults that are not zero or empty are a capacity of 360 minutes and a next task of 25
    // minutes.
    const VexaTaskLiveStatus expected(kStamp, 9, 0, 0, 0, 0, 0, 360, std::nullopt, std::nullopt, 25,
                                      std::nullopt, std::nullopt, false);
    EXPECT_EQ(status, expected);
    // Fourteen keys less the next task's id and title and the two frames, which are left out when
    // empty.
    EXPECT_EQ(Json(status).size(), 10u);
}

TEST(VexaTaskLiveStatus, DefaultsAreNotLimits) {
    struct Case {
        const char* key;
        Json value;
        std::int64_t stored;
    };
    // The floor and the default of a field are different numbers. A capacity of 10 is raised to 30
    // while null gives 360, and a next task of 3 minutes is raised to 5 while null gives 25. The
    // rows for 30 and 31 show that values from the floor upwards stay as they are.
    const Case cases[] = {
        {"dailyCapacityMinutes", 10, 30}, {"dailyCapacityMinutes", 30, 30},
        {"dailyCapacityMinutes", 31, 31}, {"dailyCapacityMinutes", nullptr, 360},
        {"nextBestTaskMinutes", 3, 5},    {"nextBestTaskMinutes", nullptr, 25},
        {"overdueCount", -2, 0},          {"plannedMinutesToday", -60, 0},
    };
    for (const Case& item : cases) {
        auto json = sampleJSON<VexaTaskLiveStatus>();
        json[item.key] = item.value;
        EXPECT_EQ(Json(json.get<VexaTaskLiveStatus>()).at(item.key), item.stored) << item.key;
    }
    // The initialiser has to apply the same floors as the decoder: -1 becomes 0, 10 becomes 30 and
    // 2 becomes 5.
    const VexaTaskLiveStatus built(kStamp, 1, -1, -1, -1, -1, -1, 10, "id", "t", 2, std::nullopt,
                                   std::nullopt, true);
    EXPECT_EQ(built.openTodayCount, 0);
    EXPECT_EQ(built.dailyCapacityMinutes, 30);
    EXPECT_EQ(built.nextBestTaskMinutes, 5);
}

TEST(VexaTaskLiveStatus, FramesAreOptionalButNeedAllFourKeys) {
    auto json = sampleJSON<VexaTaskLiveStatus>();
    json["miniPanelFrame"] = nullptr;
    EXPECT_EQ(json.get<VexaTaskLiveStatus>().miniPanelFrame, std::nullopt);
    // Leaving the frame out is allowed, but one that is present must be whole: a missing height
    // fails the record, and so does a height given as text. A negative width is no error and is
    // kept.
    json["miniPanelFrame"] = {{"x", 1}, {"y", 2}, {"width", 3}};
    EXPECT_THROW(json.get<VexaTaskLiveStatus>(), VexaDecodingError);
    json["miniPanelFrame"] = {{"x", 1}, {"y", 2}, {"width", -40}, {"height", "4"}};
    EXPECT_THROW(json.get<VexaTaskLiveStatus>(), VexaDecodingError);
    json["miniPanelFrame"] = {{"x", 1}, {"y", 2}, {"width", -40}, {"height", 4}};
    EXPECT_EQ(json.get<VexaTaskLiveStatus>().miniPanelFrame->width, -40);
}

TEST(VexaScreenRect, TheInitialisersClampTheSizeAndDecodingDoesNot) {
    // Just the size is limited: -40 and NaN become 0, while the negative y stays, since an origin
    // may lie left of or below the main screen.
    const VexaScreenRect fromPlatform(VexaPlatformRect{5, -6, -40, kNaN});
    EXPECT_EQ(fromPlatform, VexaScreenRect(5, -6, 0, 0));
    EXPECT_EQ(fromPlatform.width, 0);
    const VexaScreenRect rect(-10.5, 20, 300, 120);
    EXPECT_EQ(rect.nsRect(), (VexaPlatformRect{-10.5, 20, 300, 120}));
    const Json encoded = rect;
    EXPECT_EQ(keysOf(encoded), (std::set<std::string>{"x", "y", "width", "height"}));
    EXPECT_EQ(encoded.get<VexaScreenRect>(), rect);

    const auto decoded =
        Json::parse(R"({"x": 1, "y": 2, "width": -40, "height": 3})").get<VexaScreenRect>();
    EXPECT_EQ(decoded.width, -40);
    // The origin is not limited by the initialiser, so an infinite x reaches the encoder and is
    // refused there.
    EXPECT_THROW(encode(VexaScreenRect(kInf, 0, 1, 1)), VexaEncodingError);
}
