// The stream buffer: chat pieces coalesced into flushes at most every 33 ms with nothing lost,
// live figures counted in characters, and the Quick Ask and Arena streams' life cycle.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <random>

#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/ViewModels/LumoStreamBuffer.hpp"

namespace {

class LumoStreamBufferTest : public testing::Test {
protected:
    void SetUp() override { VEXA_REQUIRE_GUI_APPLICATION(); }

    LumoStreamBuffer buffer_;
};

TEST(LumoStreamRate, TokensPerSecondFromCharactersAndElapsedTime) {
    EXPECT_DOUBLE_EQ(lumo_stream_rate::tokensPerSecond(380, 2.0), 50.0);
    // Ten characters 10 ms after the first token: the time counts as 0.05 s.
    EXPECT_NEAR(lumo_stream_rate::tokensPerSecond(10, 0.01), 52.63, 0.01);
    EXPECT_DOUBLE_EQ(lumo_stream_rate::tokensPerSecond(0, 3.0), 0.0);
}

TEST(LumoStreamRate, TallyOfAGrowingTextEqualsAFreshCount) {
    // Pieces (whole code points, as streams deliver them) that split clusters: a family emoji,
    // a flag pair, combining accents, a skin tone.
    const std::string text = "a👨‍👩‍👧b🇹🇷🇩🇪e\u0301\u0302x👍🏽 done";
    std::mt19937 random(3);
    const auto isContinuation = [&](std::size_t at) {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    for (int round = 0; round < 50; ++round) {
        LumoGraphemeTally tally;
        std::size_t end = 0;
        while (end < text.size()) {
            end = std::min(text.size(), end + 1 + random() % 5);
            while (isContinuation(end)) ++end;
            EXPECT_EQ(tally.count(std::string_view(text).substr(0, end)),
                      vexa_unicode::graphemeCount(std::string_view(text).substr(0, end)));
        }
    }
    LumoGraphemeTally tally;
    EXPECT_EQ(tally.count(""), 0u);
    EXPECT_EQ(tally.count("👨‍👩‍👧"), 1u);
}

TEST_F(LumoStreamBufferTest, PiecesFiveMillisecondsApartArriveInBatchesAndWhole) {
    QSignalSpy contentChanges(&buffer_, &LumoStreamBuffer::contentChanged);
    buffer_.beginChatStream("C", "M", "llama3", {});
    contentChanges.clear();
    QElapsedTimer elapsed;
    elapsed.start();
    std::string sent;
    for (int piece = 0; piece < 100; ++piece) {
        const std::string text = "piece " + std::to_string(piece) + " ";
        buffer_.appendChatChunk(text, "");
        sent += text;
        QTest::qWait(5);
    }
    const auto [content, reasoning] = buffer_.finishChatStream();
    EXPECT_EQ(content, sent);
    EXPECT_EQ(buffer_.content(), sent);
    EXPECT_TRUE(reasoning.empty());
    // Flushes are at least 33 ms apart, plus the one at the finish: about 17 for the nominal
    // half second, more only when the machine stretched the loop.
    const auto allowed = elapsed.elapsed() / 33 + 2;
    EXPECT_LE(contentChanges.count(), allowed);
    EXPECT_LT(contentChanges.count(), 50);
    EXPECT_GT(buffer_.liveTokensPerSecond(), 0.0);
}

TEST_F(LumoStreamBufferTest, FinishReturnsPendingPiecesAndEndsTheStream) {
    QSignalSpy streaming(&buffer_, &LumoStreamBuffer::isStreamingChanged);
    buffer_.beginChatStream("C", "M", "llama3", {{.id = "1", .documentTitle = "Doc"}});
    EXPECT_TRUE(buffer_.isStreaming());
    EXPECT_EQ(buffer_.activeConversationIDValue(), "C");
    EXPECT_EQ(buffer_.citationItems().size(), 1);
    buffer_.appendChatChunk("", "thinking ");
    EXPECT_GE(buffer_.liveTTFTMs(), 0.0);
    buffer_.appendChatChunk("Hello", "more");
    EXPECT_TRUE(buffer_.content().empty());  // not flushed yet
    const auto [content, reasoning] = buffer_.finishChatStream();
    EXPECT_EQ(content, "Hello");
    EXPECT_EQ(reasoning, "thinking more");
    EXPECT_FALSE(buffer_.isStreaming());
    EXPECT_EQ(buffer_.activeConversationID(), std::nullopt);
    EXPECT_EQ(buffer_.streamingMessageID(), std::nullopt);
    EXPECT_EQ(buffer_.content(), "Hello");
    EXPECT_EQ(buffer_.activeModelName(), "llama3");
    EXPECT_EQ(streaming.count(), 2);
    // A flush timer left from the stream must not bring anything back.
    QTest::qWait(50);
    EXPECT_EQ(buffer_.content(), "Hello");
}

TEST_F(LumoStreamBufferTest, EmptyPiecesSetNoFirstTokenAndANewStreamStartsClean) {
    buffer_.beginChatStream("C", "M", "m", {});
    buffer_.appendChatChunk("", "");
    const auto [content, reasoning] = buffer_.finishChatStream();
    EXPECT_TRUE(content.empty());
    EXPECT_TRUE(reasoning.empty());
    EXPECT_EQ(buffer_.liveTTFTMs(), 0.0);
    EXPECT_EQ(buffer_.liveTokensPerSecond(), 0.0);

    buffer_.beginChatStream("C", "M1", "m", {});
    buffer_.appendChatChunk("old", "");
    // A new stream before the flush: the first stream's pending text is dropped, not mixed in.
    buffer_.beginChatStream("C", "M2", "m", {});
    buffer_.appendChatChunk("new", "");
    VEXA_TRY_VERIFY(!buffer_.content().empty(), 30000);
    EXPECT_EQ(buffer_.content(), "new");
    EXPECT_EQ(buffer_.finishChatStream().first, "new");
}

TEST_F(LumoStreamBufferTest, QuickAskAndArenaStreamsKeepTheirOwnState) {
    QSignalSpy quickContent(&buffer_, &LumoStreamBuffer::quickContentChanged);
    buffer_.beginQuickStream();
    buffer_.appendQuickChunk("a", "");
    buffer_.appendQuickChunk("b", "r");
    EXPECT_EQ(buffer_.quickContent(), "ab");
    EXPECT_EQ(buffer_.quickReasoning(), "r");
    EXPECT_EQ(quickContent.count(), 3);  // the begin, then one per piece
    buffer_.finishQuickStream(std::nullopt, "failed");
    EXPECT_FALSE(buffer_.quickIsStreaming());
    EXPECT_EQ(buffer_.quickContent(), "ab");
    EXPECT_EQ(buffer_.quickErrorValue().toString(), "failed");
    buffer_.resetQuickStream();
    EXPECT_FALSE(buffer_.quickIsStreaming());
    EXPECT_FALSE(buffer_.quickErrorValue().isValid());
    EXPECT_FALSE(buffer_.quickMetricsValue().isValid());
    EXPECT_TRUE(buffer_.quickContent().empty());

    using Side = LumoStreamBuffer::ArenaSide;
    buffer_.beginArenaRace();
    buffer_.appendArenaChunk(Side::a, "left", "");
    buffer_.appendArenaChunk(Side::b, "right", "why");
    buffer_.finishArena(Side::a, LumoInferenceMetrics(10, 20, 3, 4, 50, "m"), std::nullopt);
    EXPECT_FALSE(buffer_.arenaIsStreamingA());
    EXPECT_TRUE(buffer_.arenaIsStreamingB());
    EXPECT_EQ(buffer_.arenaContent(Side::a), "left");
    EXPECT_EQ(buffer_.arenaReasoning(Side::b), "why");
    EXPECT_TRUE(buffer_.arenaMetricsAValue().isValid());
    EXPECT_FALSE(buffer_.arenaMetricsBValue().isValid());
    EXPECT_FALSE(buffer_.isStreaming());
}

}  // namespace
