// Quick Ask against the scripted runtime: the request it sends, its answer-length cap, its
// grounding searched without the main thread waiting, and carrying a running answer into the
// studio.
#include <QSignalSpy>

#include "LumoStudioTestSupport.hpp"

namespace {

using namespace lumo_studio_test;

// Runs Quick Ask prompts against scripted chat streams and checks the request sent as well as what
// the stream buffer, toast, log and conversations hold afterwards. A test sets the prompt text,
// runs it and waits on the buffer; continueQuickAskInStudio() then moves the exchange into a
// conversation and empties the panel. Streams with pauses or an early close catch an answer
// halfway. The last test holds an index build to show that running a prompt returns while the
// build is still waiting.
class LumoStudioQuickAskFlowTest : public StudioTest {};

TEST_F(LumoStudioQuickAskFlowTest, SendsTwoTurnsAndCapsTheAnswerLengthAt1024) {
    struct Case {
        int maxTokens;
        int sent;
    };
    // 4096 lies above the cap and goes out as 1024; 512 lies below it and goes out unchanged.
    for (const Case c : {Case{4096, 1024}, Case{512, 512}}) {
        startRuntime(routes({{"POST /api/chat", ollamaStream({"Quick ", "answer"})}}),
                     [&](LumoSettings& settings) {
                         settings.maxTokens = c.maxTokens;
                         settings.systemPrompt = "";
                     });
        const auto studio = makeStudio();
        LumoStudioQuickAsk& quick = *studio->quickAsk();
        quick.setPromptText(std::string("  what now?  "));
        quick.runQuickAskPrompt();
        // True as soon as the call returns, so the wait for false on the next line cannot pass
        // before the answer has begun.
        EXPECT_TRUE(studio->streamBuffer()->quickIsStreaming());
        VEXA_TRY_VERIFY(!studio->streamBuffer()->quickIsStreaming(), vexa_test::kGuiWaitMs);
        EXPECT_EQ(studio->streamBuffer()->quickContent(), "Quick answer");
        EXPECT_TRUE(studio->streamBuffer()->quickMetrics());
        // Trimming touches only the text that is sent; the field keeps its blanks.
        EXPECT_EQ(quick.promptText(), "  what now?  ");

        const Json sent = body(requestsTo("/api/chat").at(0));
        EXPECT_EQ(sent["options"]["num_predict"], c.sent);
        // An empty system prompt still goes out as a turn of its own, ahead of the user's.
        EXPECT_EQ(sent["messages"], (Json::array({{{"role", "system"}, {"content", ""}},
                                                  {{"role", "user"}, {"content", "what now?"}}})));
    }
}

TEST_F(LumoStudioQuickAskFlowTest, AFailureShowsInThePanelOnly) {
    startRuntime(routes({{"POST /api/chat", Json{{"status", 500}, {"body", "no model"}}}}));
    const auto studio = makeStudio();
    studio->quickAsk()->setPromptText(std::string("hi"));
    studio->quickAsk()->runQuickAskPrompt();
    VEXA_TRY_VERIFY(!studio->streamBuffer()->quickIsStreaming(), vexa_test::kGuiWaitMs);
    ASSERT_TRUE(studio->streamBuffer()->quickError());
    EXPECT_NE(studio->streamBuffer()->quickError()->find("no model"), std::string::npos);
    // The panel already shows the error, so neither a toast nor an error line in the log may
    // repeat it.
    EXPECT_FALSE(studio->toastMessageValue().isValid());
    EXPECT_TRUE(logLines(VexaLogLevel::error).empty());
}

TEST_F(LumoStudioQuickAskFlowTest, ContinueInStudioStopsTheAnswerAndMovesWhatArrived) {
    startRuntime(routes({{"POST /api/chat", ollamaStream({"first ", "second ", "third"}, 500)}}));
    const auto studio = makeStudio();
    LumoStudioQuickAsk& quick = *studio->quickAsk();
    QSignalSpy openStudio(studio.get(), &LumoStudioViewModel::openStudioRequested);

    // Nothing has been asked yet: the studio is still requested, and the list holds a single
    // conversation.
    quick.continueQuickAskInStudio();
    EXPECT_EQ(openStudio.count(), 1);
    EXPECT_EQ(studio->conversations()->all().size(), 1u);

    const std::string prompt = "line one\n" + std::string(50, 'q');
    quick.setPromptText(prompt);
    quick.runQuickAskPrompt();
    // Waits for the first piece only. The pieces are 500 ms apart, so the answer is still running
    // when it is moved.
    VEXA_TRY_VERIFY(!studio->streamBuffer()->quickContent().empty(), vexa_test::kGuiWaitMs);
    quick.continueQuickAskInStudio();
    EXPECT_EQ(openStudio.count(), 2);
    EXPECT_EQ(quick.promptText(), "");
    EXPECT_FALSE(studio->streamBuffer()->quickIsStreaming());

    const LumoConversation& moved = *studio->conversations()->selectedConversation();
    // The prompt has 59 characters, 9 up to and including the line feed and 50 q. The title keeps
    // the first 44, which are those 9 and 35 q, with the line feed left in.
    EXPECT_EQ(moved.title, "line one\n" + std::string(35, 'q'));
    ASSERT_EQ(moved.messages.size(), 2u);
    EXPECT_EQ(moved.messages[0].content, prompt);
    const std::string answer = moved.messages[1].content;
    // Only the start is certain, as another piece may have arrived before the stream was stopped.
    EXPECT_TRUE(answer.starts_with("first ")) << answer;
    // The stopped stream's later pieces reach neither the panel nor the conversation.
    QTest::qWait(1500);
    // The third piece was due about 1000 ms after the first, so the wait above outlasts it.
    EXPECT_EQ(studio->streamBuffer()->quickContent(), "");
    EXPECT_EQ(studio->conversations()->selectedConversation()->messages[1].content, answer);
    EXPECT_EQ(store().conversations().loadConversations().front().messages.size(), 2u);
}

TEST_F(LumoStudioQuickAskFlowTest, ACutOffAnswerShowsItsErrorAndStaysMarkedInTheStudio) {
    Json cutOff = ollamaStream({"half ", "an answer", " never"});
    // The connection ends after two events: "half " and "an answer" arrive, " never" and the
    // closing `done` event do not.
    cutOff["close_after"] = 2;
    startRuntime(routes({{"POST /api/chat", Json::array({cutOff, ollamaStream({"whole"})})}}));
    const auto studio = makeStudio();
    LumoStudioQuickAsk& quick = *studio->quickAsk();
    // Looks the rows up anew on each call, since continuing in the studio can change which
    // conversation is selected.
    const auto lastRow = [&] {
        VexaRecordListModel& rows = *studio->conversations()->selectedMessageRows();
        return rows.get(rows.count() - 1).value<LumoMessageItem>();
    };

    quick.setPromptText(std::string("question"));
    quick.runQuickAskPrompt();
    VEXA_TRY_VERIFY(!studio->streamBuffer()->quickIsStreaming(), vexa_test::kGuiWaitMs);
    const std::optional<std::string> error = studio->streamBuffer()->quickError();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->starts_with("Network error: ")) << *error;
    quick.continueQuickAskInStudio();
    EXPECT_EQ(lastRow().content(), "half an answer");
    // Without this mark the moved text would pass for a complete answer.
    EXPECT_TRUE(lastRow().isUnfinished());

    quick.setPromptText(std::string("again"));
    quick.runQuickAskPrompt();
    VEXA_TRY_VERIFY(!studio->streamBuffer()->quickIsStreaming(), vexa_test::kGuiWaitMs);
    // The second answer ends properly, so the error of the first must be gone from the panel and
    // its mark absent from the new row.
    EXPECT_FALSE(studio->streamBuffer()->quickError());
    quick.continueQuickAskInStudio();
    EXPECT_EQ(lastRow().content(), "whole");
    EXPECT_FALSE(lastRow().isUnfinished());
}

TEST_F(LumoStudioQuickAskFlowTest, AGroundedPromptNeverWaitsForAnIndexBuildOnTheMainThread) {
    startRuntime(routes({{"POST /api/chat", ollamaStream({"ok"})}}),
                 [](LumoSettings& settings) { settings.systemPrompt = "S"; });
    // The order of these three matters at the end of the test, when they go in reverse. `late`
    // goes first and opens the gate, so a build still held can end; then the studio goes; the gate
    // goes last, because the studio's build hook uses its lock.
    BuildGate builds;
    const auto studio = makeStudioGroundedInAHeldBuild(builds);
    const LateOpening late(builds);
    studio->quickAsk()->setPromptText(std::string("heliotrope launch"));
    studio->quickAsk()->runQuickAskPrompt();
    // Had the call waited for the build, only `late` could have ended that wait, and opened()
    // would be true by now.
    EXPECT_FALSE(late.opened()) << "the prompt waited for the build";
    EXPECT_TRUE(studio->streamBuffer()->quickIsStreaming());

    builds.open();
    VEXA_TRY_VERIFY(!studio->streamBuffer()->quickIsStreaming(), vexa_test::kGuiWaitMs);
    EXPECT_EQ(studio->streamBuffer()->quickContent(), "ok");
    // The search found what the held build added, grounding the prompt after two line feeds.
    const Json system = body(requestsTo("/api/chat").at(0))["messages"].at(0);
    EXPECT_EQ(system["role"], "system");
    EXPECT_TRUE(system["content"].get<std::string>().starts_with("S\n\n")) << system;
    EXPECT_NE(system["content"].get<std::string>().find("heliotrope"), std::string::npos);
}

}  // namespace
