/*
 * Pins down how a live activity tile is built and how it travels as JSON. The two ways in differ:
 * the initialiser adjusts its input, limiting progress and supplying a missing symbol, whereas
 * decoding keeps values as written and throws VexaDecodingError for a wrong type, a missing
 * required key or an unknown name. Most tests start from makeTile or fullTileJSON and change one
 * part.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "VexaKit/System/VexaLiveActivityTile.hpp"

namespace {

using Tone = VexaLiveActivityTile::Tone;

// The text must be a valid timestamp, because the parsed result is dereferenced at once.
vexa_json::SysSeconds date(const char* text) { return *vexa_json::parseISO8601(text); }

// The secondary metric is absent, so with no progress given the tile has both of its optional keys
// unset.
VexaLiveActivityTile makeTile(std::optional<double> progress,
                              std::optional<std::string> symbol = "sparkles") {
    return {VexaSuiteApp::vexaLumo,
            date("2026-03-01T12:00:05Z"),
            static_cast<std::int32_t>(::getpid()),
            "Answering",
            "Yanıtlıyor",
            "42 tok/s",
            std::nullopt,
            progress,
            std::move(symbol),
            Tone::active,
            5};
}

std::set<std::string> keysOf(const Json& json) {
    std::set<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.insert(key);
    return keys;
}

// Holds all eleven keys and is parsed anew on each call, so a test can alter its copy freely.
Json fullTileJSON() {
    return Json::parse(R"({"app": "RodeDOZ", "timestamp": "2026-03-01T12:00:05Z",
        "senderPID": 4242, "titleEN": "Offloading", "titleTR": "Boşaltılıyor",
        "primaryMetric": "3.2 GB", "secondaryMetric": "step 2 of 5", "progress": 0.4,
        "symbolName": "memorychip.fill", "tone": "warning", "priority": 9})");
}

}  // namespace

TEST(VexaLiveActivityTile, TheInitialiserKeepsProgressWithinZeroAndOne) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> given;
        std::optional<double> stored;
    };
    // NaN is stored as 0, and the infinities go to the nearer end. An absent progress stays absent
    // and doesn't become 0.
    const Case cases[] = {
        {-0.5, 0.0}, {1.7, 1.0},  {std::nan(""), 0.0},
        {inf, 1.0},  {-inf, 0.0}, {0.42, 0.42},
        {0.0, 0.0},  {1.0, 1.0},  {std::nullopt, std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.given ? std::to_string(*item.given) : "absent");
        const auto tile = makeTile(item.given);
        EXPECT_EQ(tile.progress, item.stored);
        // JSON has no way to write NaN or infinity, so the limits also guarantee a number that can
        // be encoded.
        EXPECT_NO_THROW(vexa_json::dumpCompact(Json(tile)));
    }
}

TEST(VexaLiveActivityTile, AnAbsentSymbolBecomesTheAppsOwnAndAnEmptyOneStays) {
    // The fallback symbol belongs to the app, here vexaLumo. An empty text is a given value and
    // doesn't trigger it.
    EXPECT_EQ(makeTile(std::nullopt, std::nullopt).symbolName, "brain.head.profile");
    EXPECT_EQ(makeTile(std::nullopt, "").symbolName, "");
    EXPECT_EQ(makeTile(std::nullopt, "bolt").symbolName, "bolt");
}

TEST(VexaLiveActivityTile, EncodesNineKeysWithoutOptionalsAndDecodesToAnEqualTile) {
    const auto tile = makeTile(std::nullopt);
    // Going through text compares what a reader would receive. Unset optionals are left out, not
    // written as null, which leaves nine keys.
    const Json encoded = Json::parse(vexa_json::dumpCompact(Json(tile)));
    EXPECT_EQ(keysOf(encoded),
              (std::set<std::string>{"app", "timestamp", "senderPID", "titleEN", "titleTR",
                                     "primaryMetric", "symbolName", "tone", "priority"}));
    EXPECT_EQ(encoded["app"], "VexaLumo");
    EXPECT_EQ(encoded["timestamp"], "2026-03-01T12:00:05Z");
    EXPECT_EQ(encoded["tone"], "active");
    EXPECT_EQ(encoded.get<VexaLiveActivityTile>(), tile);
    EXPECT_EQ(encoded.get<VexaLiveActivityTile>().id(), "VexaLumo");
}

TEST(VexaLiveActivityTile, AFullTileRoundTripsWithElevenKeys) {
    const auto decoded = fullTileJSON().get<VexaLiveActivityTile>();
    EXPECT_EQ(decoded.app, VexaSuiteApp::rodeDOZ);
    EXPECT_EQ(decoded.senderPID, 4242);
    EXPECT_EQ(decoded.secondaryMetric, "step 2 of 5");
    EXPECT_EQ(decoded.progress, 0.4);
    EXPECT_EQ(decoded.tone, Tone::warning);
    EXPECT_EQ(decoded.priority, 9);
    const Json encoded = decoded;
    EXPECT_EQ(encoded, fullTileJSON());
    EXPECT_EQ(keysOf(encoded).size(), 11u);
}

TEST(VexaLiveActivityTile, DecodingTakesWhatWasWrittenAndIgnoresUnknownKeys) {
    auto json = fullTileJSON();
    // A null and a missing key both decode to an absent value, and encoding again drops the key.
    json["progress"] = nullptr;
    json.erase("secondaryMetric");
    json["extra"] = {{"nested", true}};
    auto decoded = json.get<VexaLiveActivityTile>();
    EXPECT_EQ(decoded.progress, std::nullopt);
    EXPECT_EQ(decoded.secondaryMetric, std::nullopt);
    EXPECT_FALSE(Json(decoded).contains("progress"));

    // Decoding doesn't limit progress: 3 stays 3.0, where the initialiser would store 1.0. A whole
    // number is accepted for it.
    json["progress"] = 3;
    json["symbolName"] = "";
    decoded = json.get<VexaLiveActivityTile>();
    EXPECT_EQ(decoded.progress, 3.0);
    EXPECT_EQ(decoded.symbolName, "");
}

TEST(VexaLiveActivityTile, ATileWithAnyWrongValueDoesNotDecode) {
    struct Case {
        const char* key;
        Json value;  // null erases the key
    };
    // Names are compared exactly, so "Active" and "rodedoz" fail. 2147483648 is one more than a
    // 32-bit signed integer holds, and 9.3e18 lies beyond the 64-bit range of about 9.22e18.
    // Optional keys may be missing, but a present one needs the right type: a quoted "0.4" is
    // refused.
    const Case cases[] = {
        {"symbolName", nullptr},
        {"titleTR", nullptr},
        {"priority", nullptr},
        {"tone", "Active"},
        {"tone", "bright"},
        {"app", "rodedoz"},
        {"app", "VexaUnknown"},
        {"senderPID", 2147483648LL},
        {"senderPID", 12.5},
        {"senderPID", "4242"},
        {"priority", 1.5},
        {"priority", 9.3e18},
        {"timestamp", "2026-03-01 12:00:05"},
        {"timestamp", 1.7e9},
        {"progress", "0.4"},
        {"secondaryMetric", 7},
        {"titleEN", false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.key) + " = " + item.value.dump());
        auto json = fullTileJSON();
        if (item.value.is_null()) {
            json.erase(item.key);
        } else {
            json[item.key] = item.value;
        }
        EXPECT_THROW(json.get<VexaLiveActivityTile>(), VexaDecodingError);
    }
    EXPECT_THROW(Json::array().get<VexaLiveActivityTile>(), VexaDecodingError);
}

TEST(VexaLiveActivityTile, TonesMatchTheirRawTextsExactly) {
    EXPECT_EQ(fromRaw<Tone>("danger"), Tone::danger);
    EXPECT_EQ(fromRaw<Tone>("Danger"), std::nullopt);
    EXPECT_EQ(allCases<Tone>().size(), 5u);
    EXPECT_EQ(allCases<Tone>().front(), Tone::neutral);
}

TEST(VexaLiveActivityTile, TilesDifferingOnlyInPriorityAreUnequalButShareTheirID) {
    const auto first = makeTile(0.5);
    auto second = first;
    // The id comes from the app alone, so two states of one app's tile share it while equality
    // still tells them apart.
    second.priority = 6;
    EXPECT_NE(first, second);
    EXPECT_EQ(first.id(), second.id());
}
