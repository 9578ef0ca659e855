// Arena races against the scripted runtime: one side failing while the other answers, votes,
// loading and deleting, the 40 comparisons kept in memory and in the file, and the tallies.
#include <QSignalSpy>

#include "LumoStudioTestSupport.hpp"

namespace {

using namespace lumo_studio_test;

// Builds a comparison with just the fields that the tallies need. A null winner stands for a race
// that nobody has voted on.
LumoArenaComparison voted(std::string modelA, std::string modelB,
                          std::optional<LumoArenaWinner> winner) {
    LumoArenaComparison comparison;
    comparison.modelA = std::move(modelA);
    comparison.modelB = std::move(modelB);
    comparison.winner = winner;
    return comparison;
}

TEST(LumoArenaRules, SummaryAndLeaderboard) {
    using W = LumoArenaWinner;
    // The two spellings of é, a letter with a combining accent and a single code point, are
    // different bytes but have to count as one model. The last entry has no vote.
    const std::vector<LumoArenaComparison> history{
        voted("beta", "alpha", W::modelA),   voted("alpha", "beta", W::modelB),
        voted("gamma", "alpha", W::modelB),  voted("alpha", "gamma", W::tie),
        voted("e\u0301", "alpha", W::modelA), voted("\u00e9", "zeta", W::modelA),
        voted("zeta", "beta", std::nullopt),
    };
    // Side A wins the first, fifth and sixth entries, side B the second and third, and the fourth
    // is a tie. The seventh, without a vote, adds to none of them.
    EXPECT_EQ(lumo_arena::winSummary(history), (lumo_arena::WinSummary{3, 2, 1}));
    // Wins follow the model and not the side: beta wins once as A and once as B, which makes 2.
    // The models gamma and zeta have no win and get no row, and a tie gives a point to neither
    // side.
    EXPECT_EQ(lumo_arena::leaderboard(history),
              (std::vector<lumo_arena::LeaderboardRow>{{"beta", 2}, {"\u00e9", 2}, {"alpha", 1}}));
    EXPECT_TRUE(lumo_arena::leaderboard({}).empty());
}

class LumoStudioArenaFlowTest : public StudioTest {
protected:
    // The sides end independently, so both flags have to fall before the results are read.
    static void waitForRace(LumoStudioViewModel& studio) {
        VEXA_TRY_VERIFY(!studio.streamBuffer()->arenaIsStreamingA() &&
                            !studio.streamBuffer()->arenaIsStreamingB(),
                        vexa_test::kGuiWaitMs);
    }
};

TEST_F(LumoStudioArenaFlowTest, SideAFailsSideBAnswersAndTheComparisonKeepsBoth) {
    // The connection closes after the first piece, so "partial A" arrives and "never" does not.
    Json failing = ollamaStream({"partial A", "never"});
    failing["close_after"] = 1;
    Json answering{{"kind", "sse"},
                   {"events", Json::array({{{"choices", {{{"index", 0}, {"delta", {{"content", "B answer"}}}}}}},
                                           {{"choices", {{{"index", 0}, {"delta", Json::object()},
                                                          {"finish_reason", "stop"}}}}}})}};
    // The two providers use different paths, which lets one side fail and the other answer in the
    // same race.
    startRuntime(routes({{"POST /api/chat", failing}, {"POST /v1/chat/completions", answering}}));
    const auto studio = makeStudio();
    LumoStudioArena& arena = *studio->arena();
    arena.setProviderA("ollama");
    arena.setModelA("model-a");
    arena.setProviderB("lmStudio");
    arena.setModelB("model-b");
    arena.setPrompt("  race me  ");
    arena.startArenaRace();
    // The comparison is in the history as soon as the race starts, before either side has
    // answered, and the results are filled into that entry.
    ASSERT_EQ(arena.history().size(), 1u);
    EXPECT_EQ(arena.currentComparisonID(), arena.history().front().id);
    waitForRace(*studio);

    const LumoStreamBuffer& buffer = *studio->streamBuffer();
    EXPECT_TRUE(buffer.arenaError(LumoStreamBuffer::ArenaSide::a));
    EXPECT_FALSE(buffer.arenaError(LumoStreamBuffer::ArenaSide::b));
    EXPECT_TRUE(buffer.arenaMetrics(LumoStreamBuffer::ArenaSide::b));
    const LumoArenaComparison& comparison = *arena.currentComparison();
    EXPECT_EQ(comparison.prompt, "race me");
    EXPECT_EQ(comparison.responseA, "partial A");
    EXPECT_EQ(comparison.responseB, "B answer");
    // A side that breaks off keeps its text but gets no metrics, so missing metrics beside a
    // response mark an answer that did not finish.
    EXPECT_FALSE(comparison.metricsA);
    EXPECT_TRUE(comparison.metricsB);
    EXPECT_EQ(store().arena().loadArenaHistory().front(), comparison);
    // Both wire formats have to carry the same two turns, with the system text first and the
    // trimmed prompt after it.
    for (const char* path : {"/api/chat", "/v1/chat/completions"}) {
        const Json messages = body(requestsTo(path).at(0))["messages"];
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0]["role"], "system");
        EXPECT_EQ(messages[1]["content"], "race me");
    }

    arena.pickArenaWinner(LumoArenaWinner::modelA);
    // The second vote replaces the first. If both counted, the summary below would be {1, 1, 0}
    // instead of {0, 1, 0}.
    arena.pickArenaWinner(LumoArenaWinner::modelB);
    EXPECT_EQ(studio->toastMessageValue().toString(), "Arena winner saved: model-b");
    EXPECT_EQ(arena.winSummary(), (lumo_arena::WinSummary{0, 1, 0}));
    EXPECT_EQ(store().arena().loadArenaHistory().front().winner, LumoArenaWinner::modelB);
}

TEST_F(LumoStudioArenaFlowTest, FortyFiveRacesKeepFortyInMemoryAndInTheFile) {
    saveSettings();
    const auto studio = makeStudio();
    LumoStudioArena& arena = *studio->arena();
    // The newest race goes to the front and the oldest fall off the back. Of 45 races the first
    // five are dropped, which leaves race 45 in front and race 6 last.
    for (int i = 1; i <= 45; ++i) {
        arena.setPrompt(QString("race %1").arg(i));
        arena.startArenaRace();
    }
    waitForRace(*studio);
    // Sides of races that were overtaken may still report late. This gives them time to do so
    // before the counts are checked.
    QTest::qWait(200);
    ASSERT_EQ(arena.history().size(), 40u);
    EXPECT_EQ(arena.history().front().prompt, "race 45");
    EXPECT_EQ(arena.history().back().prompt, "race 6");
    EXPECT_EQ(store().arena().loadArenaHistory().size(), 40u);

    // Loading, deleting and voting work on what both places hold.
    const std::string oldest = arena.history().back().id;
    // Loading makes the old comparison the current one, so the vote below goes to it and not to
    // the newest race.
    arena.loadArenaComparisonIntoView(QString::fromStdString(oldest));
    EXPECT_EQ(arena.prompt(), "race 6");
    EXPECT_FALSE(studio->streamBuffer()->arenaIsStreamingA());
    arena.pickArenaWinner(LumoArenaWinner::tie);
    EXPECT_EQ(studio->toastMessageValue().toString(), "Arena winner saved: Tie");
    EXPECT_EQ(store().arena().loadArenaHistory().back().winner, LumoArenaWinner::tie);
    // Deleting the comparison on view leaves none selected; the view does not move on to a
    // neighbour.
    arena.deleteArenaComparison(QString::fromStdString(oldest));
    EXPECT_EQ(arena.currentComparisonID(), std::nullopt);
    EXPECT_EQ(arena.history().size(), 39u);
}

TEST_F(LumoStudioArenaFlowTest, LoadingStopsTheRaceAndSavesItsPartialAnswers) {
    startRuntime(routes({{"POST /api/chat", ollamaStream({"slow ", "words ", "here"}, 600)}}));
    const auto studio = makeStudio();
    LumoStudioArena& arena = *studio->arena();
    arena.setPrompt("first");
    arena.startArenaRace();
    // Copied now, because starting the second race makes another comparison current.
    const std::string first = *arena.currentComparisonID();
    arena.setPrompt("second");
    arena.startArenaRace();
    // The race is stopped only once side A has shown some text, so that there is a partial answer
    // to save.
    VEXA_TRY_VERIFY(!studio->streamBuffer()->arenaContent(LumoStreamBuffer::ArenaSide::a).empty(),
                    vexa_test::kGuiWaitMs);
    arena.loadArenaComparisonIntoView(QString::fromStdString(first));
    // The front entry is the second race, which was running when the older one was loaded.
    const std::string partial = arena.history().front().responseA;
    // More pieces may have come in before the stop, so just the beginning of the text is certain.
    EXPECT_TRUE(partial.starts_with("slow ")) << partial;
    EXPECT_EQ(arena.currentComparisonID(), first);
    // The stopped sides never write into the comparison now shown, nor their own again.
    QTest::qWait(2000);
    // The first race was overtaken before the event loop could deliver an answer, so its side A is
    // empty. Text here would have come from the stopped race.
    EXPECT_EQ(studio->streamBuffer()->arenaContent(LumoStreamBuffer::ArenaSide::a), "");
    EXPECT_EQ(arena.history().front().responseA, partial);
}

}  // namespace
