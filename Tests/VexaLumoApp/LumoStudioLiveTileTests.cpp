// The live activity tile's content: the stream before the gateway, the rate in the C form even
// in a Turkish session, and no tile when nothing runs.
#include <gtest/gtest.h>

#include <clocale>

#include "Support/VexaTestSupport.hpp"
#include "VexaLumoApp/ViewModels/LumoLiveTileRules.hpp"

namespace {

// The tile functions take the time and the process id as arguments, so a fixed moment can be
// compared exactly.
const vexa_json::SysSeconds kNow{std::chrono::seconds(1'700'000'000)};

TEST(LumoStudioLiveTile, StreamingRateOrThinkingInBothLanguages) {
    // A Turkish numeric locale would write a comma if the format followed the process locale.
    const char* const turkish = std::setlocale(LC_ALL, "tr_TR.UTF-8");
    struct Case {
        double rate;
        VexaLanguage language;
        std::string want;
    };
    // The rate has to be above 0.1 before it is shown, and the unrounded value decides: 0.1 still
    // reads as thinking, while 0.11 is shown and rounds to 0.1 tok/s.
    const Case cases[] = {
        {12.34, VexaLanguage::en, "12.3 tok/s"}, {12.34, VexaLanguage::tr, "12.3 tok/s"},
        {0.1, VexaLanguage::en, "Thinking…"},    {0, VexaLanguage::tr, "Düşünüyor…"},
        {0.11, VexaLanguage::en, "0.1 tok/s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lumo_live_tile::streamingMetric(c.rate, c.language), c.want) << c.rate;
    // The locale belongs to the whole process, so later tests would inherit the Turkish one. A
    // null result means it is not installed and nothing was changed, and the cases then run in the
    // locale already set.
    if (turkish != nullptr) std::setlocale(LC_ALL, "C");
}

TEST(LumoStudioLiveTile, StreamWinsOverGatewayAndIdleGivesNone) {
    // Both sources are active and name different models, so the second metric shows which one the
    // tile was built from.
    LumoLiveTileState state{.isStreaming = true,
                            .liveTokensPerSecond = 12.34,
                            .activeModelName = "llama3",
                            .isGatewayRunning = true,
                            .gatewayBoundPort = 11439,
                            .selectedModel = "qwen3:8b",
                            .gatewayRequestCount = 7};
    const auto streaming = lumo_live_tile::tileFor(state, kNow, 42);
    // Asserted because the lines below read through the optional.
    ASSERT_TRUE(streaming);
    EXPECT_EQ(streaming->app, VexaSuiteApp::vexaLumo);
    EXPECT_EQ(streaming->timestamp, kNow);
    EXPECT_EQ(streaming->senderPID, 42);
    EXPECT_EQ(streaming->titleEN, "VexaLumo Streaming");
    EXPECT_EQ(streaming->titleTR, "VexaLumo Yanıtlıyor");
    EXPECT_EQ(streaming->primaryMetric, "12.3 tok/s");
    EXPECT_EQ(streaming->secondaryMetric, "llama3");
    EXPECT_EQ(streaming->progress, std::nullopt);
    EXPECT_EQ(streaming->symbolName, "brain.head.profile");
    EXPECT_EQ(streaming->tone, VexaLiveActivityTile::Tone::active);
    EXPECT_EQ(streaming->priority, 82);

    // The rate and the streaming model stay filled in, so this also shows that they are ignored
    // once the stream has ended. The gateway tile names the selected model instead and has a lower
    // priority, 55 against 82.
    state.isStreaming = false;
    const auto gateway = lumo_live_tile::tileFor(state, kNow, 42);
    ASSERT_TRUE(gateway);
    EXPECT_EQ(gateway->titleEN, "VexaLumo AI Gateway");
    EXPECT_EQ(gateway->titleTR, "VexaLumo AI Geçidi");
    EXPECT_EQ(gateway->primaryMetric, ":11439");
    EXPECT_EQ(gateway->secondaryMetric, "qwen3:8b · 7 req");
    EXPECT_EQ(gateway->symbolName, "network.badge.shield.half.filled");
    EXPECT_EQ(gateway->tone, VexaLiveActivityTile::Tone::success);
    EXPECT_EQ(gateway->priority, 55);

    // With neither source active the result is empty, although the port and the request count are
    // still set.
    state.isGatewayRunning = false;
    EXPECT_EQ(lumo_live_tile::tileFor(state, kNow, 42), std::nullopt);
}

}  // namespace
