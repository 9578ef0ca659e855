// The chat flow against the scripted runtime: what a send puts on the wire, how an answer, a
// failure and a stop end in the conversation, and that a stopped answer never touches a newer one.
#include <QSignalSpy>
#include <optional>
#include <tuple>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoRAGStoreTestAccess.hpp"
#include "VexaLumoApp/ViewModels/LumoPromptRules.hpp"

namespace {

using namespace lumo_studio_test;

TEST(LumoPromptRules, SystemTextAndTurns) {
    struct Case {
        std::string_view own, settings, grounded, want;
    };
    // A conversation's own prompt is trimmed and wins over the settings unless it is blank. The
    // settings' text is used as it stands, with its trailing space. Grounding follows after a
    // blank line, or alone when there is no prompt before it.
    const Case cases[] = {
        {"  Be brief \n", "Settings", "", "Be brief"},
        {" \n", "Settings ", "", "Settings "},
        {"", "", "", ""},
        {"", "", "[1] doc", "[1] doc"},
        {"Own", "Settings", "[1] doc", "Own\n\n[1] doc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lumo_prompts::chatSystemPrompt(c.own, c.settings, c.grounded), c.want)
            << c.own << "|" << c.settings;
    }
    // Unlike the chat's rule above, this one puts the blank line before the grounding even when
    // the prompt is empty.
    EXPECT_EQ(lumo_prompts::quickAskSystemText("", "[1] doc"), "\n\n[1] doc");
    EXPECT_EQ(lumo_prompts::quickAskSystemText("P", ""), "P");

    // An error reply is the app's, never the model's: it stays out with its reasoning. An
    // answer with figures is the model's, whatever it starts with.
    LumoConversation conversation;
    // Metrics are what tell a model's answer from an error reply of the app when both start with
    // the warning sign.
    const LumoInferenceMetrics figures(10, 5, 3, 2, 40, "m");
    for (const auto& [role, text, metrics] :
         std::vector<std::tuple<LumoMessageRole, std::string, std::optional<LumoInferenceMetrics>>>{
             {LumoMessageRole::system, "s", std::nullopt},
             {LumoMessageRole::user, "q", std::nullopt},
             {LumoMessageRole::tool, "t", std::nullopt},
             {LumoMessageRole::assistant, "⚠️ HTTP 500: failed", std::nullopt},
             {LumoMessageRole::user, "again", std::nullopt},
             {LumoMessageRole::assistant, "⚠️ careful", figures},
             {LumoMessageRole::assistant, "partial ⚠️ ", std::nullopt}}) {
        // Each message carries reasoning, and none of it turns up in the expected turns.
        conversation.messages.push_back(LumoMessage{
            .role = role, .content = text, .reasoningContent = "hidden", .metrics = metrics});
    }
    // Seven messages become four turns. The system and tool messages drop out, and so does the
    // reply that starts with the warning sign and has no metrics. The last one stays because its
    // sign is not at the start. An empty system text adds no turn.
    EXPECT_EQ(lumo_prompts::chatTurns(conversation, ""),
              (std::vector<LumoChatTurn>{{"user", "q"},
                                         {"user", "again"},
                                         {"assistant", "⚠️ careful"},
                                         {"assistant", "partial ⚠️ "}}));
    EXPECT_EQ(lumo_prompts::chatTurns(conversation, "S").front(), (LumoChatTurn{"system", "S"}));

    // The line break becomes a space and the title is cut at 44 characters: 18 for "line one line
    // two " and 26 of the 40 x's.
    const std::string longPrompt = "line one\nline two " + std::string(40, 'x');
    EXPECT_EQ(lumo_prompts::titleFromPrompt(longPrompt, true),
              "line one line two " + std::string(26, 'x'));
    // With the flag off, the prompt is taken as it is, line break included.
    EXPECT_EQ(lumo_prompts::titleFromPrompt("a\nb", false), "a\nb");
}

class LumoStudioChatFlowTest : public StudioTest {
protected:
    // Waits for the chat's task rather than the buffer's streaming flag, so that the conversation
    // is read after the answer has been dealt with.
    void waitForAnswer(LumoStudioViewModel& studio) {
        VEXA_TRY_VERIFY(!studio.chat()->hasActiveTask(), vexa_test::kGuiWaitMs);
    }

    static const LumoMessage& lastMessage(LumoStudioViewModel& studio) {
        // The reference points into the live conversation. Copy what is needed before another send
        // changes the messages.
        return studio.conversations()->selectedConversation()->messages.back();
    }
};

TEST_F(LumoStudioChatFlowTest, AnswerStreamsIntoTheConversationWithTitleAndNoEmptySystemTurn) {
    startRuntime(routes({{"POST /api/chat", ollamaStream({"Hel", "lo"})}}),
                 [](LumoSettings& settings) {
                     settings.systemPrompt = "";
                     settings.selectedModel = "llama3";
                 });
    const auto studio = makeStudio();
    // A composer with nothing but white space sends nothing and keeps its text, so the request
    // count further down stays at one.
    studio->chat()->setComposerText(std::string(" \n "));
    studio->chat()->sendCurrentComposerMessage();
    EXPECT_EQ(studio->chat()->composerText(), " \n ");
    EXPECT_FALSE(studio->chat()->hasActiveTask());

    studio->chat()->setComposerText(std::string("  first\nquestion  "));
    studio->chat()->sendCurrentComposerMessage();
    EXPECT_EQ(studio->chat()->composerText(), "");
    // The stream is already marked as running when the send returns, before any events are
    // handled.
    EXPECT_TRUE(studio->streamBuffer()->isStreaming());
    waitForAnswer(*studio);

    const LumoConversation& conversation = *studio->conversations()->selectedConversation();
    EXPECT_EQ(conversation.title, "first question");
    ASSERT_EQ(conversation.messages.size(), 2u);
    // Trimming takes the outer spaces and leaves the line break between the words. Only the title
    // is put on one line.
    EXPECT_EQ(conversation.messages[0].content, "first\nquestion");
    EXPECT_EQ(conversation.messages[1].content, "Hello");
    ASSERT_TRUE(conversation.messages[1].metrics);
    EXPECT_FALSE(studio->streamBuffer()->isStreaming());
    const auto chats = requestsTo("/api/chat");
    ASSERT_EQ(chats.size(), 1u);
    // With an empty system prompt the request must hold the user's turn alone, not an empty system
    // turn ahead of it.
    EXPECT_EQ(body(chats[0])["messages"],
              (Json::array({{{"role", "user"}, {"content", "first\nquestion"}}})));
    EXPECT_EQ(body(chats[0])["model"], "llama3");
    // What reached the disk is the finished answer.
    const auto stored = store().conversations().loadConversations();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].messages.back().content, "Hello");

    // A second prompt keeps the title and sends the history.
    studio->chat()->sendPrompt(std::string_view("second"));
    waitForAnswer(*studio);
    EXPECT_EQ(studio->conversations()->selectedConversation()->title, "first question");
    // The three turns are the first question, its answer and the second question.
    EXPECT_EQ(body(requestsTo("/api/chat").at(1))["messages"].size(), 3u);
}

TEST_F(LumoStudioChatFlowTest, GroundingFollowsTheSystemPromptAfterABlankLine) {
    vexa_test::TemporaryDirectory docs;
    vexa_test::writeFile(docs.path() / "notes.txt", "The launch code word is heliotrope.");
    const LumoRAGIndexResult indexed = OfflineRAGEngine().indexURLs(
        LumoRAGIndexRequest{.urls = {docs.path()}, .collectionName = "docs"});
    {
        // The index is written and the store closed before the studio opens the same folder, so
        // the studio finds the collection in its data.
        LumoPersistenceStore store(dataFolder());
        LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), {indexed.collection});
        LumoRAGStoreTestAccess::saveRAGChunks(store.rag(), indexed.chunks);
    }
    startRuntime(routes({{"POST /api/chat", ollamaStream({"ok"})}}),
                 [](LumoSettings& settings) { settings.systemPrompt = "Answer kindly."; });
    const auto studio = makeStudio();
    // The collection has to be attached to the chat before the send, or there would be nothing to
    // ground the answer in.
    studio->conversations()->toggleRAGCollectionForCurrentChat(
        QString::fromStdString(indexed.collection.id));
    studio->chat()->sendPrompt(std::string_view("heliotrope launch"));
    waitForAnswer(*studio);

    const LumoMessage& answer = lastMessage(*studio);
    ASSERT_FALSE(answer.citations.empty());
    const Json messages = body(requestsTo("/api/chat").at(0))["messages"];
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["role"], "system");
    // The expected text is rebuilt from the citations kept with the answer, which ties what the
    // reader sees cited to what the model was given.
    EXPECT_EQ(messages[0]["content"],
              "Answer kindly.\n\n" + OfflineRAGEngine::buildGroundedContext(answer.citations));
}

TEST_F(LumoStudioChatFlowTest, FailuresBeforeAndAfterTextEndTheAnswerDifferently) {
    // The answers are served in order: the first send gets the HTTP error, and the second gets one
    // piece before the connection closes.
    startRuntime(routes(
        {{"POST /api/chat", Json::array({{{"status", 500}, {"body", "model crashed"}}, [] {
                                             Json answer = ollamaStream({"partial", "never"});
                                             answer["close_after"] = 1;
                                             return answer;
                                         }()})}}));
    const auto studio = makeStudio();
    studio->chat()->sendPrompt(std::string_view("first"));
    waitForAnswer(*studio);
    // Copied, because the second send adds messages to the conversation while this text is still
    // needed.
    const std::string content = lastMessage(*studio).content;
    EXPECT_TRUE(content.starts_with("⚠️ ")) << content;
    EXPECT_NE(content.find("model crashed"), std::string::npos) << content;
    EXPECT_TRUE(studio->toastIsError());
    // The prefix is 7 bytes of UTF-8: three for the warning sign, three for its variation selector
    // and one for the space. What follows is the same text as the toast.
    EXPECT_EQ(studio->toastMessageValue().toString().toStdString(), content.substr(7));
    const auto errors = logLines(VexaLogLevel::error);
    ASSERT_EQ(errors.size(), 1u);
    // The default model name is expected because this test leaves the settings as they are.
    EXPECT_EQ(errors[0], "inference: Chat inference failed (ollama/" +
                             LumoSettings().selectedModel + "): " + content.substr(7));

    // A neutral toast replaces the first error, so that the check at the end cannot pass on what
    // the first failure left behind.
    studio->showToast(std::string("marker"), false);
    studio->chat()->sendPrompt(std::string_view("second"));
    waitForAnswer(*studio);
    EXPECT_EQ(lastMessage(*studio).content, "partial");
    // The stored error stays on screen but never reaches a model as its own turn.
    const Json sent = body(requestsTo("/api/chat").at(1))["messages"];
    // This guards the index below: size() - 2 would wrap around on a shorter list.
    ASSERT_GE(sent.size(), 2u);
    for (const Json& turn : sent) EXPECT_NE(turn["role"], "assistant") << sent.dump();
    // The two questions stand next to each other, because the error reply between them is left out
    // of the request.
    EXPECT_EQ(sent[sent.size() - 2], (Json{{"role", "user"}, {"content", "first"}}));
    EXPECT_EQ(sent.back(), (Json{{"role", "user"}, {"content", "second"}}));
    // The text that came stays the answer, and the failure is told all the same.
    EXPECT_TRUE(studio->toastIsError());
    EXPECT_TRUE(studio->toastMessageValue().toString().startsWith("Network error: "))
        << studio->toastMessageValue().toString().toStdString();
    // One line for each failure: an answer that kept its text is logged as well.
    EXPECT_EQ(logLines(VexaLogLevel::error).size(), 2u);
}

// What the message list shows of the selected conversation's last message.
LumoMessageItem lastRow(LumoStudioViewModel& studio) {
    // The row is fetched anew on each call, so it shows the state at that moment. The list must
    // not be empty.
    VexaRecordListModel& rows = *studio.conversations()->selectedMessageRows();
    return rows.get(rows.count() - 1).value<LumoMessageItem>();
}

TEST_F(LumoStudioChatFlowTest, AnAnswerCutOffByTheProviderKeepsItsTextIsToldAndIsMarked) {
    // A runtime that drops the connection mid-answer, in each wire format.
    Json sse{{"kind", "sse"}, {"close_after", 3}};
    // Four pieces are scripted and the connection closes after three, so " never" is not
    // delivered. The first three join to "This answer comes slowly from a provider".
    sse["events"] = Json::array();
    for (const char* piece : {"This answer ", "comes slowly ", "from a provider", " never"})
        sse["events"].push_back({{"choices", {{{"index", 0}, {"delta", {{"content", piece}}}}}}});
    Json ndjson = ollamaStream({"This answer ", "comes slowly ", "from a provider", " never"});
    ndjson["close_after"] = 3;
    struct Case {
        LumoProviderKind provider;
        std::string route;
        Json answer;
        VexaLanguage language;
        std::string toastStart;
    };
    // The second case also switches the language, so the start of the toast has to follow the
    // settings.
    const Case cases[] = {
        {LumoProviderKind::lmStudio, "POST /v1/chat/completions", sse, VexaLanguage::en,
         "Network error: "},
        {LumoProviderKind::ollama, "POST /api/chat", ndjson, VexaLanguage::tr, "Ağ hatası: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        // The same cut-off answer is scripted twice, once for the send and once for the
        // regeneration.
        startRuntime(routes({{c.route, Json::array({c.answer, c.answer})}}),
                     [&](LumoSettings& settings) {
                         settings.selectedProvider = c.provider;
                         settings.language = c.language;
                     });
        const auto studio = makeStudio();
        studio->chat()->sendPrompt(std::string_view("slow"));
        waitForAnswer(*studio);

        const LumoMessage& answer = lastMessage(*studio);
        EXPECT_EQ(answer.content, "This answer comes slowly from a provider");
        EXPECT_TRUE(studio->toastIsError());
        const std::string toast = studio->toastMessageValue().toString().toStdString();
        EXPECT_TRUE(toast.starts_with(c.toastStart)) << toast;
        EXPECT_TRUE(lastRow(*studio).isUnfinished());
        // The first row is the user's message, and the mark must not spread to it.
        EXPECT_FALSE(studio->conversations()
                         ->selectedMessageRows()
                         ->get(0)
                         .value<LumoMessageItem>()
                         .isUnfinished());
        // What is stored is the text the answer has, and nothing more.
        const std::string id = *studio->conversations()->selectedConversationID();
        bool found = false;
        // Both rounds may share one data folder, so the conversation is looked up by its id and
        // not by its position.
        for (const LumoConversation& stored : store().conversations().loadConversations()) {
            if (stored.id != id) continue;
            found = true;
            EXPECT_EQ(stored.messages.back(), answer);
        }
        EXPECT_TRUE(found);

        // A regenerated answer that is cut off again is marked again; a new one starts unmarked.
        studio->chat()->regenerateLastAssistantMessage(QString::fromStdString(id));
        // Checked before the event loop turns again, while the new answer has no text and the old
        // mark has to be gone.
        EXPECT_FALSE(lastRow(*studio).isUnfinished());
        waitForAnswer(*studio);
        EXPECT_TRUE(lastRow(*studio).isUnfinished());
    }
}

TEST_F(LumoStudioChatFlowTest, ACredentialTheRuntimeQuotesReachesNoToastMessageFileOrLog) {
    // The scripted error body repeats this token, as a provider might that quotes the rejected
    // key.
    const std::string token = "tok-studio-account-0042";
    startRuntime(routes({{"POST /v1/chat/completions",
                          {{"status", 401}, {"body", "Incorrect API key provided: " + token}}}}),
                 [](LumoSettings& settings) {
                     settings.selectedProvider = LumoProviderKind::trelvinCredits;
                     settings.selectedModel = "trelvin-auto";
                 });
    // Built by hand, since the test has to supply the account token itself. For the same reason it
    // waits for the data before sending.
    const auto studio = std::make_unique<LumoStudioViewModel>(
        LumoStudioViewModel::Environment{.dataFolder = dataFolder(),
                                         .accountToken = [token] { return token; },
                                         .telemetryBus = bus_,
                                         .logger = &logger_});
    waitForData(*studio);
    studio->chat()->sendPrompt(std::string_view("hello"));
    waitForAnswer(*studio);

    const std::string toast = studio->toastMessageValue().toString().toStdString();
    // Just the credential is replaced; the status and the rest of the provider's sentence stay
    // readable.
    EXPECT_EQ(toast, "HTTP 401: Incorrect API key provided: [REDACTED_KEY]");
    EXPECT_EQ(lastMessage(*studio).content, std::string(lumo_prompts::kErrorReplyPrefix) + toast);
    // The file may be written after the answer has ended. Waiting for the replacement text makes
    // sure the reply is in it, otherwise the search for the token below could pass on a file that
    // does not hold the reply yet.
    VEXA_TRY_VERIFY(vexa_test::readFile(dataFile("conversations.json")).find("[REDACTED_KEY]") !=
                        std::string::npos,
                    vexa_test::kGuiWaitMs);
    EXPECT_EQ(vexa_test::readFile(dataFile("conversations.json")).find(token), std::string::npos);
    const auto lines = logLines(VexaLogLevel::debug);
    // Without any lines the loop below would check nothing and still pass.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(LumoStudioChatFlowTest, StopKeepsThePartialAnswerAndTheStoppedStreamLeavesTheNextAlone) {
    startRuntime(
        routes({{"POST /api/chat", Json::array({ollamaStream({"one ", "two ", "three"}, 400),
                                                ollamaStream({"fresh"}, 0)})}}));
    const auto studio = makeStudio();
    studio->chat()->sendPrompt(std::string_view("slow"));
    // The id is copied while the stream runs, because the buffer gives it up when the stream ends.
    const std::string stoppedID = *studio->streamBuffer()->streamingMessageID();
    VEXA_TRY_VERIFY(!studio->streamBuffer()->content().empty(), vexa_test::kGuiWaitMs);
    studio->chat()->stopStreaming();
    EXPECT_FALSE(studio->streamBuffer()->isStreaming());
    EXPECT_FALSE(studio->chat()->hasActiveTask());
    const std::string partial = lastMessage(*studio).content;
    // The stop may come after more than one piece, so the text is checked by its beginning and
    // kept for the comparison at the end.
    EXPECT_TRUE(partial.starts_with("one ")) << partial;
    // Metrics belong to a finished answer, and a stopped one gets none.
    EXPECT_FALSE(lastMessage(*studio).metrics);

    // The next answer starts while the stopped stream may still deliver.
    studio->chat()->sendPrompt(std::string_view("again"));
    waitForAnswer(*studio);
    // The pause gives pieces left over from the stopped stream time to arrive, so that a late
    // write would show up in the checks below.
    QTest::qWait(1200);
    const auto& messages = studio->conversations()->selectedConversation()->messages;
    // Two questions and two answers: the stopped answer keeps its place and its id, and the new
    // one follows its own question.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].id, stoppedID);
    EXPECT_EQ(messages[1].content, partial);
    EXPECT_EQ(messages[3].content, "fresh");
    EXPECT_FALSE(studio->streamBuffer()->isStreaming());
}

TEST_F(LumoStudioChatFlowTest, RegenerateReplacesWhatFollowsTheLastUserMessage) {
    // The first request is answered with "old" and the second with "new", so the text shows which
    // request an answer came from.
    startRuntime(
        routes({{"POST /api/chat", Json::array({ollamaStream({"old"}), ollamaStream({"new"})})}}));
    const auto studio = makeStudio();
    studio->chat()->sendPrompt(std::string_view("question"));
    waitForAnswer(*studio);
    const QString id = QString::fromStdString(*studio->conversations()->selectedConversationID());
    studio->chat()->regenerateLastAssistantMessage(id);
    waitForAnswer(*studio);
    const auto& messages = studio->conversations()->selectedConversation()->messages;
    // The new answer takes the place of the old one. If it were appended, there would be three
    // messages.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].content, "new");
    EXPECT_EQ(body(requestsTo("/api/chat").at(1))["messages"].size(), 2u);
}

}  // namespace

namespace {

using namespace lumo_studio_test;

TEST_F(LumoStudioChatFlowTest, AGroundedSendNeverWaitsForAnIndexBuildOnTheMainThread) {
    startRuntime(routes({{"POST /api/chat", ollamaStream({"ok"})}}));
    // Declared before the studio, so the gate outlives it and whatever work of the studio still
    // waits there.
    BuildGate builds;
    const auto studio = makeStudioGroundedInAHeldBuild(builds);
    const LateOpening late(builds);
    studio->chat()->sendPrompt(std::string_view("heliotrope launch"));
    // The send has returned while the build was still held. If the gate had been opened by now,
    // the send could have been waiting for it on this thread.
    EXPECT_FALSE(late.opened()) << "the send waited for the build";
    EXPECT_TRUE(studio->chat()->hasActiveTask());
    // The question is shown at once, while the answer's message is not added until the search can
    // run.
    EXPECT_EQ(studio->conversations()->selectedConversation()->messages.size(), 1u);

    // From here the build can finish, then the search runs and the request goes out, all while
    // waitForAnswer() keeps the event loop turning.
    builds.open();
    waitForAnswer(*studio);
    const LumoMessage& answer = lastMessage(*studio);
    EXPECT_EQ(answer.content, "ok");
    // The search found what the held build added.
    EXPECT_FALSE(answer.citations.empty());
}

}  // namespace
