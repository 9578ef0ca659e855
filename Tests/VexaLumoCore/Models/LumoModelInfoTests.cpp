#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Support/LumoRecordTestSupport.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"

namespace {

using lumo_record_test::date;
using lumo_record_test::decode;
using lumo_record_test::keysOf;

LumoModelInfo model(LumoProviderKind provider, std::int64_t sizeBytes, int contextLength,
                    std::optional<vexa_json::SysSeconds> modifiedAt = std::nullopt) {
    return LumoModelInfo(std::nullopt, "qwen3:8b", provider, sizeBytes, "Q4_K_M", "8.2B", "qwen3",
                         contextLength, false, modifiedAt);
}

TEST(LumoModelInfo, IdJoinsProviderAndNameUnlessOneIsGiven) {
    EXPECT_EQ(model(LumoProviderKind::ollama, 1, 4096).id, "ollama::qwen3:8b");
    EXPECT_EQ(model(LumoProviderKind::lmStudio, 1, 4096).id, "lmStudio::qwen3:8b");
    const LumoModelInfo explicitID("custom", "qwen3:8b", LumoProviderKind::ollama, 1, "", "", "",
                                   4096, false);
    EXPECT_EQ(explicitID.id, "custom");
}

TEST(LumoModelInfo, InitializerRaisesSizeAndContextToTheirFloors) {
    struct Case {
        std::int64_t size;
        int context;
        std::int64_t wantSize;
        int wantContext;
    };
    const Case cases[] = {{-1, 0, 0, 1024},
                          {0, 512, 0, 1024},
                          {5, 1024, 5, 1024},
                          {5'000'000'000, 32768, 5'000'000'000, 32768}};
    for (const Case& item : cases) {
        const LumoModelInfo info = model(LumoProviderKind::ollama, item.size, item.context);
        EXPECT_EQ(info.sizeBytes, item.wantSize);
        EXPECT_EQ(info.contextLength, item.wantContext);
    }
}

TEST(LumoModelInfo, WritesItsKeysAndLeavesOutAnAbsentDate) {
    const LumoModelInfo withoutDate = model(LumoProviderKind::ollama, 5, 8192);
    const Json json = withoutDate;
    const std::set<std::string> keys = {"id",        "name",          "provider",
                                        "sizeBytes", "quantization",  "parameterSize",
                                        "family",    "contextLength", "isLoaded"};
    EXPECT_EQ(keysOf(json), keys);
    EXPECT_EQ(json.at("provider"), "ollama");
    EXPECT_EQ(decode<LumoModelInfo>(json), withoutDate);

    const LumoModelInfo withDate =
        model(LumoProviderKind::mlxServer, 5, 8192, date("2026-03-01T10:20:30Z"));
    const Json dated = withDate;
    EXPECT_EQ(dated.at("modifiedAt"), "2026-03-01T10:20:30Z");
    EXPECT_EQ(decode<LumoModelInfo>(dated), withDate);

    Json nullDate = dated;
    nullDate["modifiedAt"] = nullptr;
    EXPECT_FALSE(decode<LumoModelInfo>(nullDate).modifiedAt.has_value());
}

TEST(LumoModelInfo, DecodingKeepsStoredValuesAndFailsOnMissingKeysOrUnknownProviders) {
    Json json = model(LumoProviderKind::ollama, 5, 8192);
    json["contextLength"] = 0;
    json["sizeBytes"] = -7;
    json["id"] = "not-rebuilt";
    const LumoModelInfo decoded = decode<LumoModelInfo>(json);
    EXPECT_EQ(decoded.contextLength, 0);
    EXPECT_EQ(decoded.sizeBytes, -7);
    EXPECT_EQ(decoded.id, "not-rebuilt");

    lumo_record_test::expectEachKeyRequired<LumoModelInfo>(
        json, {"id", "name", "provider", "sizeBytes", "quantization", "parameterSize", "family",
               "contextLength", "isLoaded"});
    lumo_record_test::expectRejected<LumoModelInfo>(json, "provider", "Ollama");
    lumo_record_test::expectRejected<LumoModelInfo>(json, "isLoaded", "yes");
    lumo_record_test::expectRejected<LumoModelInfo>(json, "modifiedAt", "2026-03-01 10:20:30");
}

TEST(LumoModelInfo, RecordsDifferingInAnyDetailAreDifferentValues) {
    const LumoModelInfo a = model(LumoProviderKind::ollama, 5, 8192);
    LumoModelInfo b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<LumoModelInfo>{}(a), std::hash<LumoModelInfo>{}(b));
    b.isLoaded = true;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<LumoModelInfo>{}(a), std::hash<LumoModelInfo>{}(b));
}

}  // namespace
