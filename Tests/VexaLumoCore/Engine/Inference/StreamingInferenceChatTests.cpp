/*
 * Runs StreamingInferenceEngine against scripted local HTTP servers and checks both sides: the
 * request that arrives there and the chunks, balance or error that come back. Ollama answers as
 * one JSON object per line, the other providers as server-sent events, and both must end up as the
 * same kind of chunks: text pieces first, then one final piece with metrics. A failure throws
 * after the pieces that came before it, while a stop request ends the stream quietly without the
 * final piece. The last parts cover account tokens, masking of keys in error texts, and gathering
 * a whole answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

#include "StreamingInferenceTestSupport.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"

namespace {

using namespace inference_test;
using vexa_test::FakePeer;
using Chunks = std::vector<LumoStreamChunk>;

// Scripts a single answer for the chat route. update overwrites equal keys, so extra can add
// settings such as "close_after" or replace "kind" and turn the stream into a plain refusal.
Json ollamaAnswer(Json events, Json extra = Json::object()) {
    Json answer{{"kind", "ndjson"}, {"events", std::move(events)}};
    answer.update(extra);
    return Json{{"routes", {{"POST /api/chat", Json::array({answer})}}}};
}

// The path can be changed because the credits provider posts to /v1/ai/chat/completions. Tests
// that pass "done" as false either write their own "[DONE]" or want an answer without one.
Json sseAnswer(Json events, Json extra = Json::object(),
               std::string path = "/v1/chat/completions") {
    Json answer{{"kind", "sse"}, {"events", std::move(events)}};
    answer.update(extra);
    return Json{{"routes", {{"POST " + path, Json::array({answer})}}}};
}

// Wraps the fields as the one choice of an OpenAI-style chunk, which is where the engine looks for
// text.
Json delta(Json fields) {
    return Json{{"choices", {{{"index", 0}, {"delta", std::move(fields)}}}}};
}

// A piece that is not the last: no metrics, and the final flag is false. Content comes before
// reasoning in the arguments, in the order the chunk holds them.
LumoStreamChunk piece(std::string content, std::string reasoning) {
    return LumoStreamChunk{std::move(content), std::move(reasoning), false, std::nullopt};
}

TEST(StreamingInferenceOllamaChat, SendsExactlyModelMessagesStreamAndOptionsWithoutAuthorization) {
    const auto peer = FakePeer::runtime(ollamaAnswer({{{"done", true}}}));
    // Each argument carries something to be cleaned up: the slash at the end must not double in
    // the path, the blanks around the model name are trimmed, and the key is not sent to Ollama at
    // all.
    const auto chunks = collect(
        chatRequest(LumoProviderKind::ollama, peer->baseURL() + "/", "  llama3 \n", "sk-ignored"));

    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["path"], "/api/chat");
    // Compares the whole body, so an extra key fails the test just as a missing one does.
    EXPECT_EQ(requestBody(requests[0]),
              (Json{{"model", "llama3"},
                    {"messages", {{{"role", "user"}, {"content", "Hi"}}}},
                    {"stream", true},
                    {"options", {{"temperature", 0.7}, {"top_p", 0.9}, {"num_predict", 512}}}}));
    EXPECT_EQ(FakePeer::header(requests[0], "Content-Type"), "application/json");
    EXPECT_EQ(FakePeer::header(requests[0], "Authorization"), std::nullopt);
    // A stream with no text still ends with its final piece, and the name in it is the trimmed one
    // that was sent.
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].metrics->modelName, "llama3");
}

TEST(StreamingInferenceOllamaChat, SplitsThinkingAndThinkTagsAndReportsRuntimeMetrics) {
    // The first line joins the "thinking" field with the text of the think tag, giving "T a", and
    // drops the line feeds before "b". The tag cut between the next two lines is put together
    // again. The line that is not JSON and the empty one yield nothing. The line with "done" still
    // delivers its "?" before the metrics, and what follows it is not read.
    const auto peer = FakePeer::runtime(ollamaAnswer({
        {{"message",
          {{"role", "assistant"}, {"thinking", "T "}, {"content", "<think>a</think>\n\nb"}}}},
        {{"message", {{"content", "Hello <thi"}}}},
        {{"message", {{"content", "nk>x</think>!"}}}},
        "not json\n",
        "\n",
        {{"message", {{"content", "?"}}},
         {"done", true},
         {"eval_count", 20},
         {"eval_duration", 2000000000},
         {"prompt_eval_count", 5}},
        {{"message", {{"content", "after done"}}}},
    }));
    const auto chunks = collect(chatRequest(LumoProviderKind::ollama, peer->baseURL()));

    expectWellFormedStream(chunks);
    ASSERT_EQ(chunks.size(), 5u);
    EXPECT_EQ(chunks[0], piece("b", "T a"));
    EXPECT_EQ(chunks[1], piece("Hello ", ""));
    EXPECT_EQ(chunks[2], piece("!", "x"));
    EXPECT_EQ(chunks[3], piece("?", ""));
    const auto& metrics = *chunks[4].metrics;
    // eval_duration is in nanoseconds: 20 tokens in 2000000000 ns, or 2 seconds, make 10 per
    // second.
    EXPECT_DOUBLE_EQ(metrics.tokensPerSecond, 10.0);
    EXPECT_EQ(metrics.completionTokens, 20);
    EXPECT_EQ(metrics.promptTokens, 5);
    EXPECT_GE(metrics.totalDurationMs, metrics.ttftMs);
    EXPECT_EQ(chunks[4].contentDelta, "");
}

TEST(StreamingInferenceOllamaChat, WithoutDoneOrCountsEstimatesAndReleasesHeldText) {
    // The second line ends in a possible tag, so just its blank is released at once. The body then
    // ends without "done", and the held "<thi" comes out in the same final piece as the metrics.
    const auto peer = FakePeer::runtime(ollamaAnswer({
        {{"message", {{"content", "0123456789"}}}},
        {{"message", {{"content", " <thi"}}}},
    }));
    const auto chunks = collect(chatRequest(LumoProviderKind::ollama, peer->baseURL()));

    expectWellFormedStream(chunks);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[1], piece(" ", ""));
    EXPECT_EQ(chunks[2].contentDelta, "<thi");
    // The estimate leaves out the four characters of that held text; with them there would be 15.
    EXPECT_EQ(chunks[2].metrics->completionTokens, 2);  // 11 characters yielded
    EXPECT_EQ(chunks[2].metrics->promptTokens, 0);
}

TEST(StreamingInferenceOllamaChat, ZeroEvalCountReportsZeroTokensAndSpeed) {
    const auto peer = FakePeer::runtime(
        ollamaAnswer({{{"message", {{"content", "abc"}}}},
                      {{"done", true}, {"eval_count", 0}, {"eval_duration", 0}}}));
    const auto chunks = collect(chatRequest(LumoProviderKind::ollama, peer->baseURL()));
    ASSERT_EQ(chunks.size(), 2u);
    // A reported zero is taken as it is and not treated as a missing count, which would bring in
    // the estimate for "abc". The zero duration must give a speed of 0, not the result of dividing
    // by it.
    EXPECT_EQ(chunks[1].metrics->completionTokens, 0);
    EXPECT_EQ(chunks[1].metrics->tokensPerSecond, 0);
}

TEST(StreamingInferenceOllamaChat, AnErrorLineEndsTheStreamAfterThePiecesBeforeIt) {
    struct Case {
        Json line;
        LumoInferenceError want;
    };
    // The error may be a plain string or an object with a message. Neither line carries a status
    // of its own, so both are reported as 500.
    const Case cases[] = {
        {Json{{"error", "model runner crashed"}},
         LumoInferenceError::httpStatus(500, "model runner crashed")},
        {Json{{"error", {{"message", "out of memory"}}}},
         LumoInferenceError::httpStatus(500, "out of memory")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.line.dump());
        // An empty "error" is no error: the second line still delivers " more". The line after the
        // real error must not be delivered.
        const auto peer = FakePeer::runtime(ollamaAnswer({
            {{"message", {{"content", "partial"}}}},
            {{"error", ""}, {"message", {{"content", " more"}}}},
            item.line,
            {{"message", {{"content", "never"}}}},
        }));
        // Kept outside the lambda so that the pieces delivered before the throw can still be
        // checked.
        Chunks chunks;
        const auto error = thrown<LumoInferenceError>([&] {
            StreamingInferenceEngine().streamChat(
                chatRequest(LumoProviderKind::ollama, peer->baseURL()),
                [&](const LumoStreamChunk& chunk) { chunks.push_back(chunk); });
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, item.want);
        EXPECT_TRUE(error->errorDescription().starts_with("HTTP 500: "));
        EXPECT_EQ(chunks, (Chunks{piece("partial", ""), piece(" more", "")}));
    }
}

TEST(StreamingInferenceOllamaChat, FailedStatusesMapTheirBody) {
    const auto peer = FakePeer::runtime(Json{
        {"routes",
         {{"POST /api/chat",
           Json::array({{{"status", 404}, {"body", R"({"error":"model 'x' not found"})"}}})}}}});
    const auto error = thrown<LumoInferenceError>(
        [&] { collect(chatRequest(LumoProviderKind::ollama, peer->baseURL())); });
    ASSERT_TRUE(error);
    // The body is kept as it was sent, JSON and all; the message is not picked out of it as it is
    // for an error line inside a stream.
    EXPECT_EQ(*error, LumoInferenceError::httpStatus(404, R"({"error":"model 'x' not found"})"));
}

TEST(StreamingInferenceOllamaChat, AConnectionLostMidAnswerIsAnError) {
    const auto peer = FakePeer::runtime(
        ollamaAnswer({{{"message", {{"content", "one"}}}}, {{"message", {{"content", "two"}}}}},
                     {{"close_after", 1}}));
    // A broken connection is a VexaHTTPError, while an error the runtime itself reports is a
    // LumoInferenceError. Without the throw, a cut-off answer would look like one that merely
    // ended without "done".
    EXPECT_TRUE(thrown<VexaHTTPError>(
        [&] { collect(chatRequest(LumoProviderKind::ollama, peer->baseURL())); }));
}

TEST(StreamingInferenceChatDriver, StopAfterTheFirstPieceClosesTheConnectionWithoutADonePiece) {
    Json events = Json::array();
    // With 101 events 100 ms apart the full answer takes about ten seconds, so the stop falls well
    // inside it.
    for (int i = 0; i < 100; ++i) events.push_back({{"message", {{"content", "token "}}}});
    events.push_back({{"done", true}});
    const auto peer = FakePeer::runtime(ollamaAnswer(events, {{"interval_ms", 100}}));
    std::stop_source stop;
    Chunks chunks;
    StreamingInferenceEngine().streamChat(
        chatRequest(LumoProviderKind::ollama, peer->baseURL()),
        [&](const LumoStreamChunk& chunk) {
            chunks.push_back(chunk);
            // The stop is asked for from inside the callback, on the stream's first piece, and
            // must take effect before a second one is delivered.
            stop.request_stop();
        },
        stop.get_token());

    EXPECT_EQ(chunks, Chunks{piece("token ", "")});
    const auto disconnected = peer->waitForEvent("disconnected");
    ASSERT_TRUE(disconnected.has_value()) << "the runtime kept streaming";
    // Fewer events sent than the script holds shows that the connection was closed early, not just
    // that the engine stopped passing pieces on.
    EXPECT_LT(disconnected->at("sent").get<int>(), 101);
}

TEST(StreamingInferenceChatDriver, RefusesBlankModelsAndMissingKeysBeforeSendingAnything) {
    const auto peer = FakePeer::runtime(Json{{"routes", Json::object()}});
    // Has a gateway address but no token, so a blank key finds nothing saved to fall back on.
    const CloudAccount account(peer->baseURL());
    struct Case {
        std::string_view name;
        LumoChatRequest request;
        LumoInferenceError want;
    };
    // A model or key made up of blanks counts as missing. The refused endpoint comes back in the
    // error just as it was typed.
    const Case cases[] = {
        {"blank model, local runtime",
         chatRequest(LumoProviderKind::ollama, peer->baseURL(), " \n\t"),
         LumoInferenceError::missingModel()},
        {"blank model, cloud", chatRequest(LumoProviderKind::trelvinCredits, peer->baseURL(), ""),
         LumoInferenceError::missingModel()},
        {"OpenAI-compatible without a key",
         chatRequest(LumoProviderKind::openAICompatible, peer->baseURL(), "gpt", "  "),
         LumoInferenceError::emptyAPIKey(LumoProviderKind::openAICompatible)},
        {"credits with a blank key and no saved token",
         chatRequest(LumoProviderKind::trelvinCredits, peer->baseURL(), "auto", " "),
         LumoInferenceError::emptyAPIKey(LumoProviderKind::trelvinCredits)},
        {"endpoint without a scheme", chatRequest(LumoProviderKind::ollama, "localhost:11434"),
         LumoInferenceError::invalidEndpoint("localhost:11434")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const auto error = thrown<LumoInferenceError>([&] { collect(item.request); });
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, item.want);
    }
    EXPECT_EQ(LumoInferenceError::missingModel().errorDescription(),
              "No model selected. Pick or pull a local model first.");
    // One peer serves the whole table, so this one check covers each case that uses its address.
    EXPECT_TRUE(peer->requests().empty());
}

TEST(StreamingInferenceChatDriver, NonFiniteSamplingValuesNeverReachTheWire) {
    const auto peer = FakePeer::runtime(ollamaAnswer({{{"done", true}}}));
    // JSON has no form for NaN or infinity, so such a value must stop the request before it is
    // sent. The temperature is tried through the Ollama body and top_p through the OpenAI one,
    // because the two bodies are laid out differently.
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto request = chatRequest(LumoProviderKind::ollama, peer->baseURL());
        request.temperature = bad;
        EXPECT_TRUE(thrown<VexaEncodingError>([&] { collect(request); }));
        auto openAI = chatRequest(LumoProviderKind::lmStudio, peer->baseURL());
        openAI.topP = bad;
        EXPECT_TRUE(thrown<VexaEncodingError>([&] { collect(openAI); }));
    }
    EXPECT_TRUE(peer->requests().empty());
}

TEST(StreamingInferenceOpenAIChat, SendsTheSixKeysToTheVersionedAddressWithoutABlankKey) {
    const auto peer = FakePeer::runtime(sseAnswer({delta({{"content", "ok"}})}));
    // The address has no version, so /v1 is added to the path. The key is just blanks, which for a
    // local runtime means that no Authorization header is sent; for openAICompatible a blank key
    // is refused instead.
    const auto chunks =
        collect(chatRequest(LumoProviderKind::lmStudio, peer->baseURL(), "qwen", " \n "));

    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/v1/chat/completions");
    // Unlike the Ollama body, the sampling values sit at the top level and the length limit is
    // called max_tokens.
    EXPECT_EQ(requestBody(requests[0]), (Json{{"model", "qwen"},
                                              {"messages", {{{"role", "user"}, {"content", "Hi"}}}},
                                              {"temperature", 0.7},
                                              {"stream", true},
                                              {"top_p", 0.9},
                                              {"max_tokens", 512}}));
    EXPECT_EQ(FakePeer::header(requests[0], "Accept"), "text/event-stream");
    EXPECT_EQ(FakePeer::header(requests[0], "Content-Type"), "application/json");
    EXPECT_EQ(FakePeer::header(requests[0], "Authorization"), std::nullopt);
    // The app header belongs to the credits gateway and must not be sent to other runtimes.
    EXPECT_EQ(FakePeer::header(requests[0], "X-Trelvin-App"), std::nullopt);
    expectWellFormedStream(chunks);
}

TEST(StreamingInferenceOpenAIChat, SendsAUserKeyToARuntimeOnThisMachine) {
    const auto peer = FakePeer::runtime(sseAnswer({delta({{"content", "ok"}})}));
    // The key reaches the header trimmed, and being on this machine does not keep the runtime from
    // getting a key the user typed.
    collect(chatRequest(LumoProviderKind::openAICompatible, peer->baseURL() + "/v1", "gpt",
                        " sk-test \n"));
    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(FakePeer::header(requests[0], "Authorization"), "Bearer sk-test");
}

TEST(StreamingInferenceOpenAIChat, ReadsDataEventsReasoningFieldsThinkTagsAndUsage) {
    // When "reasoning_content" is present, "reasoning" is ignored, even if the first is empty;
    // "reasoning" counts just when it stands alone. The field name "data" must be in lower case,
    // but the blank after its colon may be missing and lines may end in "\r\n". The first choice
    // alone is read, so "x" is lost. An event with no choices still brings the usage, and one
    // whose choices are not a list is passed over. Nothing after "[DONE]" is read.
    const auto peer = FakePeer::runtime(sseAnswer(
        {
            ": keep-alive comment\n\n",
            "event: message\nid: 7\n",
            delta({{"role", "assistant"}}),
            delta({{"reasoning_content", "R1 "}, {"reasoning", "ignored"}}),
            delta({{"reasoning_content", ""}, {"reasoning", "also ignored"}}),
            delta({{"reasoning", "R2"}, {"content", "<think>t</think>Answer"}}),
            "DATA: {\"choices\":[{\"delta\":{\"content\":\"skipped\"}}]}\n\n",
            "data:{\"choices\":[{\"delta\":{\"content\":\" "
            "more\"}},{\"delta\":{\"content\":\"x\"}}]}\r\n\r\n",
            Json{{"choices", Json::array()},
                 {"usage", {{"prompt_tokens", 9}, {"completion_tokens", 12}}}},
            "data: {\"choices\": 5}\n\n",
            "data: [DONE]\n\n",
            delta({{"content", "after the end"}}),
        },
        {{"done", false}}));
    const auto chunks = collect(chatRequest(LumoProviderKind::mlxServer, peer->baseURL()));

    expectWellFormedStream(chunks);
    // The events with just a role, an empty "reasoning_content" or no text give no piece of their
    // own, leaving three pieces and the final one.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0], piece("", "R1 "));
    // Text from the reasoning field goes before text from the think tag of the same event: "R2"
    // and "t" make "R2t".
    EXPECT_EQ(chunks[1], piece("Answer", "R2t"));
    EXPECT_EQ(chunks[2], piece(" more", ""));
    EXPECT_EQ(chunks[3].metrics->promptTokens, 9);
    EXPECT_EQ(chunks[3].metrics->completionTokens, 12);
}

TEST(StreamingInferenceOpenAIChat, EstimatesCompletionTokensWithoutUsage) {
    struct Case {
        std::vector<std::string> pieces;
        std::int64_t want;
    };
    // The expected values fit the larger of two counts, the pieces and a quarter of the
    // characters. Three characters in 2 pieces give 2, twelve in 5 pieces give 5, and 400 in 20
    // pieces give 100.
    const Case cases[] = {
        {{"ab", "c"}, 2},
        {{"ab", "cd", "ef", "gh", "ijkl"}, 5},
        {std::vector<std::string>(20, std::string(20, 'w')), 100},
    };
    for (const Case& item : cases) {
        Json events = Json::array();
        for (const auto& text : item.pieces) events.push_back(delta({{"content", text}}));
        // A body that ends without "[DONE]" still gets its final piece.
        const auto peer = FakePeer::runtime(sseAnswer(events, {{"done", false}}));
        const auto chunks = collect(chatRequest(LumoProviderKind::lmStudio, peer->baseURL()));
        expectWellFormedStream(chunks);
        EXPECT_EQ(chunks.back().metrics->completionTokens, item.want);
    }
}

TEST(StreamingInferenceOpenAIChat, AConnectionLostMidAnswerIsAnErrorAfterThePiecesThatCame) {
    Json events = Json::array();
    for (const char* text : {"This ", "answer ", "comes ", "slowly"})
        events.push_back(delta({{"content", text}}));
    // The connection breaks after three of the four events, so "slowly" never arrives.
    const auto peer = FakePeer::runtime(sseAnswer(events, {{"close_after", 3}}));
    Chunks chunks;
    const auto error = thrown<VexaHTTPError>([&] {
        StreamingInferenceEngine().streamChat(
            chatRequest(LumoProviderKind::lmStudio, peer->baseURL()),
            [&](const LumoStreamChunk& chunk) { chunks.push_back(chunk); });
    });
    ASSERT_TRUE(error);
    // The kind tells a broken connection from other HTTP errors, and the shown text is the detail
    // behind a fixed prefix.
    EXPECT_EQ(error->kind(), VexaHTTPError::Kind::transport);
    EXPECT_EQ(error->localizedDescription(VexaLanguage::en), "Network error: " + error->detail());
    std::string content;
    for (const LumoStreamChunk& chunk : chunks) {
        content += chunk.contentDelta;
        EXPECT_FALSE(chunk.metrics) << "a cut-off answer got its final piece";
    }
    EXPECT_EQ(content, "This answer comes ");
}

TEST(StreamingInferenceOpenAIChat, AnErrorEventEndsTheStreamWithAnError) {
    struct Case {
        Json event;
        LumoInferenceError want;
    };
    // A number in "code" becomes the status; without one it is 500. With no message to show, the
    // text is the whole event. The blanks after its colons are part of what is expected, so
    // item.event.dump(), which writes none, could not stand in for the literal.
    const Case cases[] = {
        {Json{{"error", {{"message", "context too long"}, {"code", 400}}}},
         LumoInferenceError::httpStatus(400, "context too long")},
        {Json{{"error", "model crashed"}}, LumoInferenceError::httpStatus(500, "model crashed")},
        {Json{{"error", {{"type", "server_error"}}}},
         LumoInferenceError::httpStatus(500, R"({"error": {"type": "server_error"}})")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.event.dump());
        const auto peer =
            FakePeer::runtime(sseAnswer({delta({{"content", "partial"}}), item.event}));
        Chunks chunks;
        const auto error = thrown<LumoInferenceError>([&] {
            StreamingInferenceEngine().streamChat(
                chatRequest(LumoProviderKind::lmStudio, peer->baseURL()),
                [&](const LumoStreamChunk& chunk) { chunks.push_back(chunk); });
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, item.want);
        EXPECT_EQ(chunks, Chunks{piece("partial", "")});
    }
}

// The account token, the app header and the balance hand-over of the metered cloud gateway.
class StreamingInferenceCreditsChat : public testing::Test {
protected:
    // Runs main-queue tasks at once on the calling thread and notes whether the caller asked to
    // wait, so a test can see a wait that would block the stream's thread.
    void SetUp() override {
        vexa_main_queue::installExecutor([this](vexa_main_queue::Task task, bool wait) {
            mainQueueWaits_.push_back(wait);
            task();
        });
    }
    // The executor holds a pointer to this fixture and must be taken out before the fixture is
    // destroyed.
    void TearDown() override { vexa_main_queue::installExecutor(nullptr); }

    // Notes, with each balance, how many chunks had been delivered by then. That number is what
    // lets a test place the balance between two chunks.
    void stream(const LumoChatRequest& request) {
        accountEngine([this](std::optional<double> usd, std::optional<double> credits) {
            balances_.push_back({usd, credits});
            chunksAtBalance_.push_back(chunks_.size());
        }).streamChat(request, [this](const LumoStreamChunk& chunk) { chunks_.push_back(chunk); });
    }

    // The token given here is the one the tests expect in the Authorization header of a request
    // that succeeds.
    FakePeer gateway_{"fake_cloud_gateway.py", {"--token", "shared-token"}};
    Chunks chunks_;
    std::vector<StreamingInferenceEngine::TrelvinBilling> balances_;
    // Runs in step with balances_: one entry for each balance handed over.
    std::vector<std::size_t> chunksAtBalance_;
    std::vector<bool> mainQueueWaits_;
};

TEST_F(StreamingInferenceCreditsChat, UsesTheSavedTokenAndHandsOverTheBalanceOnceBeforeTheEnd) {
    // The saved address ends in a slash and the endpoint used below does not, yet both must count
    // as the same gateway, or the token would be held back.
    const CloudAccount account(gateway_.baseURL() + "/", "shared-token");
    stream(chatRequest(LumoProviderKind::trelvinCredits, gateway_.baseURL(), "trelvin-auto"));

    const auto requests = gateway_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/v1/ai/chat/completions");
    EXPECT_EQ(FakePeer::header(requests[0], "Authorization"), "Bearer shared-token");
    EXPECT_EQ(FakePeer::header(requests[0], "X-Trelvin-App"),
              VexaCreditsAccountManager::currentAppHeader());

    expectWellFormedStream(chunks_);
    ASSERT_EQ(chunks_.size(), 4u);
    EXPECT_EQ(chunks_[0].contentDelta + chunks_[1].contentDelta + chunks_[2].contentDelta,
              "Hello from the cloud");
    EXPECT_EQ(chunks_[3].metrics->promptTokens, 7);
    EXPECT_EQ(chunks_[3].metrics->completionTokens, 3);
    // The event's micro-dollars win over the header's dollars; credits come from the event.
    ASSERT_EQ(balances_.size(), 1u);
    // 4.25 dollars, which is 4250000 micro-dollars, and 4250 credits.
    EXPECT_EQ(balances_[0], (StreamingInferenceEngine::TrelvinBilling{4.25, 4250.0}));
    // Three chunks were out when the balance came, so it arrived after the text and before the
    // fourth, final chunk.
    EXPECT_EQ(chunksAtBalance_, std::vector<std::size_t>{3});
    // The stream's thread hands the balance to the sink itself and never waits on the main thread.
    EXPECT_EQ(mainQueueWaits_, std::vector<bool>{});
}

TEST_F(StreamingInferenceCreditsChat, PaymentRequiredAnswersBecomeCreditErrorsInBothLanguages) {
    const CloudAccount account(gateway_.baseURL(), "shared-token");
    // The model name picks the gateway's answer here. The endpoint already ends in /v1/ai, while
    // the second request below gives just the bare address; both forms must reach the chat route.
    const auto budget = thrown<LumoInferenceError>([&] {
        stream(chatRequest(LumoProviderKind::trelvinCredits, gateway_.baseURL() + "/v1/ai",
                           "budget-exceeded"));
    });
    ASSERT_TRUE(budget);
    // The app's own spending limit and an empty account are separate errors, because the user has
    // to act differently on each.
    EXPECT_EQ(*budget, LumoInferenceError::appBudgetExceeded("VexaLumo", "Daily limit reached"));
    EXPECT_TRUE(budget->localizedDescription(VexaLanguage::en)
                    .starts_with("VexaLumo reached its Trelvin credit spending limit."));
    EXPECT_TRUE(budget->localizedDescription(VexaLanguage::tr)
                    .starts_with("VexaLumo için belirlediğiniz Trelvin kredi harcama limitine"));
    // The server's own message is kept, in brackets, after the translated sentence.
    EXPECT_TRUE(budget->localizedDescription(VexaLanguage::tr).ends_with("(Daily limit reached)"));

    const auto credits = thrown<LumoInferenceError>([&] {
        stream(chatRequest(LumoProviderKind::trelvinCredits, gateway_.baseURL(), "no-credits"));
    });
    ASSERT_TRUE(credits);
    EXPECT_EQ(*credits, LumoInferenceError::insufficientCredits("Balance too low"));
    // The fixture gathers over both requests, so this shows that neither refusal handed over a
    // balance or a piece.
    EXPECT_TRUE(balances_.empty());
    EXPECT_TRUE(chunks_.empty());
}

TEST_F(StreamingInferenceCreditsChat, ATypedKeyWinsOverTheSavedToken) {
    // The saved token differs from the typed key, so the header checked below shows which of the
    // two was used.
    const CloudAccount account(gateway_.baseURL(), "saved-elsewhere");
    stream(chatRequest(LumoProviderKind::trelvinCredits, gateway_.baseURL(), "auto",
                       " shared-token "));
    EXPECT_EQ(FakePeer::header(gateway_.requests().at(0), "Authorization"), "Bearer shared-token");
    expectWellFormedStream(chunks_);
}

TEST_F(StreamingInferenceCreditsChat, TheSharedTokenNeverGoesToAnotherServer) {
    // The gateway stays the built-in one; the endpoint points at a server on this machine.
    const CloudAccount account(std::nullopt, "shared-token");
    const auto other = FakePeer::runtime(
        sseAnswer({delta({{"content", "hi"}})}, Json::object(), "/v1/ai/chat/completions"));
    stream(chatRequest(LumoProviderKind::trelvinCredits, other->baseURL() + "/v1/ai", "auto"));
    const auto requests = other->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/v1/ai/chat/completions");
    // A token is saved, but the endpoint is not the account's gateway, so the request goes out
    // unsigned instead of carrying the token or failing as if no account were connected.
    EXPECT_EQ(FakePeer::header(requests[0], "Authorization"), std::nullopt);
    EXPECT_TRUE(FakePeer::header(requests[0], "X-Trelvin-App").has_value());
}

TEST_F(StreamingInferenceCreditsChat, MissingTokenAsksToConnectTheAccountInBothLanguages) {
    // No token is saved and no key is typed, which is an error before anything is sent. The text
    // names the places in the app where the account is connected, not a key field.
    const CloudAccount account(gateway_.baseURL());
    const auto error = thrown<LumoInferenceError>(
        [&] { stream(chatRequest(LumoProviderKind::trelvinCredits, gateway_.baseURL(), "auto")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(VexaLanguage::en),
              "Connect your trelvin.example account in the Credits menu or Settings to use "
              "Trelvin Credits.");
    EXPECT_EQ(error->localizedDescription(VexaLanguage::tr),
              "Trelvin Kredisi kullanmak için üst çubuktaki Kredi menüsünden veya Ayarlardan "
              "trelvin.example hesabınızı bağlayın.");
    EXPECT_TRUE(gateway_.requests().empty());
}

// What a refusing server quotes of the key it was sent never reaches the error's texts, which
// the app shows, stores and logs and the gateway and the command line answer with.
void expectMasked(const LumoInferenceError& error, const std::string& secret, bool masked) {
    // Gathers each text the error can give out: both languages, what(), and below them the raw
    // text and the detail where the error has them. One that escaped the masking would be enough
    // to show the key.
    std::vector<std::string> texts{error.localizedDescription(VexaLanguage::en),
                                   error.localizedDescription(VexaLanguage::tr), error.what()};
    // The text is read just for errors of the HTTP status kind; the detail is optional and is
    // checked when present.
    if (error.kind() == LumoInferenceError::Kind::httpStatus) texts.push_back(error.text());
    if (error.detail()) texts.push_back(*error.detail());
    for (const std::string& text : texts) {
        // With masked true the secret must be missing from each text; with false it must still
        // stand in each one.
        EXPECT_EQ(text.find(secret) == std::string::npos, masked) << text;
    }
    // The marker has to appear exactly when masking is expected, so dropping the server's message
    // altogether would not pass as masking.
    EXPECT_EQ(
        error.localizedDescription(VexaLanguage::en).find("[REDACTED_KEY]") != std::string::npos,
        masked)
        << error.what();
}

TEST(StreamingInferenceErrors, AKeyTheRuntimeQuotesIsMaskedWhereverTheErrorComesFrom) {
    const std::string key = "sk-echoed-0123456789";
    // Handed over as extra, this replaces the stream's "kind" with "body", so the server refuses
    // the request at once with the given status.
    const auto refusal = [](int status, Json body) {
        return Json{{"kind", "body"}, {"status", status}, {"body", std::move(body)}};
    };
    // key is both what the request carries and what must not come back, and status is the code the
    // error must report, whether it came from the HTTP answer, the event or the default.
    struct Case {
        std::string_view name;
        LumoProviderKind provider;
        Json script;
        std::string key;
        int status;
        bool masked;
    };
    // The same masking is needed on each path an error can take: a refused request, an event in
    // mid-stream and an Ollama line. Ollama is not sent the key, but a text that holds it is
    // masked all the same, and both times when it is quoted twice. The seven-character key is left
    // as it is: a key that short is not masked.
    const Case cases[] = {
        {"status of an OpenAI-compatible runtime", LumoProviderKind::lmStudio,
         sseAnswer({},
                   refusal(401, {{"error", {{"message", "Incorrect API key provided: " + key}}}})),
         key, 401, true},
        {"error event in the stream", LumoProviderKind::openAICompatible,
         sseAnswer({delta({{"content", "partial"}}),
                    {{"error", {{"message", "key " + key + " revoked"}, {"code", 403}}}}}),
         key, 403, true},
        {"status of Ollama, which is never sent the key", LumoProviderKind::ollama,
         ollamaAnswer({}, refusal(401, "unauthorized: " + key)), key, 401, true},
        {"error line of Ollama", LumoProviderKind::ollama,
         ollamaAnswer({{{"error", "bad key " + key + " (" + key + ")"}}}), key, 500, true},
        {"a key of seven characters", LumoProviderKind::lmStudio,
         sseAnswer({}, refusal(401, "Incorrect API key provided: abc1234")), "abc1234", 401, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const auto peer = FakePeer::runtime(item.script);
        const auto error = thrown<LumoInferenceError>([&] {
            // The key goes in with blanks around it while the server quotes it without them, so
            // the masking must look for the trimmed form.
            collect(chatRequest(item.provider, peer->baseURL(), "m", " " + item.key + "\n"));
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), LumoInferenceError::Kind::httpStatus);
        EXPECT_EQ(error->statusCode(), item.status);
        expectMasked(*error, item.key, item.masked);
    }
}

TEST(StreamingInferenceErrors, TheAccountTokenAndAListedKeyAreMaskedToo) {
    const std::string token = "tok-shared-account-42";
    // One peer plays both parts: the credits gateway that refuses the chat and the runtime that
    // refuses the model list. Each quotes the secret that its own request carried.
    const auto peer = FakePeer::runtime(Json{
        {"routes",
         {{"POST /v1/ai/chat/completions",
           Json::array({{{"status", 402},
                         {"body", Json{{"error", "insufficient_credits"},
                                       {"message", "no credits left on " + token}}}}})},
          {"GET /v1/models",
           Json::array(
               {{{"status", 401}, {"body", "Incorrect API key provided: sk-listed-key-1"}}})}}}});
    // The saved address is the peer's own, so the token is really sent to it, as the header check
    // further down confirms.
    const CloudAccount account(peer->baseURL(), token);

    const auto credits = thrown<LumoInferenceError>([&] {
        accountEngine().streamChat(
            chatRequest(LumoProviderKind::trelvinCredits, peer->baseURL(), "trelvin-auto"),
            [](const LumoStreamChunk&) {});
    });
    ASSERT_TRUE(credits);
    EXPECT_EQ(credits->kind(), LumoInferenceError::Kind::insufficientCredits);
    // Just the token is replaced; the rest of the server's sentence stays readable.
    EXPECT_EQ(credits->detail(), "no credits left on [REDACTED_KEY]");
    expectMasked(*credits, token, true);
    EXPECT_EQ(FakePeer::header(peer->requests().at(0), "Authorization"), "Bearer " + token);

    const auto listing = thrown<LumoInferenceError>([&] {
        // The key is passed straight to listModels and not in a chat request, so this path needs
        // its own masking, again by the trimmed key.
        StreamingInferenceEngine().listModels(LumoProviderKind::openAICompatible,
                                              peer->baseURL() + "/v1", " sk-listed-key-1 ");
    });
    ASSERT_TRUE(listing);
    EXPECT_EQ(*listing,
              LumoInferenceError::httpStatus(401, "Incorrect API key provided: [REDACTED_KEY]"));
}

TEST(StreamingInferenceCompleteChat, GathersTheAnswerWithItsMetrics) {
    const auto peer = FakePeer::runtime(ollamaAnswer({
        {{"message", {{"content", "<think>why</think>Because"}}}},
        {{"message", {{"content", " so."}}}, {"done", true}, {"eval_count", 4}},
    }));
    const auto answer = StreamingInferenceEngine().completeChat(
        chatRequest(LumoProviderKind::ollama, peer->baseURL()));
    // The content and the reasoning of the pieces are joined separately, in the order they came,
    // and the metrics are those of the final piece.
    EXPECT_EQ(answer.content, "Because so.");
    EXPECT_EQ(answer.reasoning, "why");
    EXPECT_EQ(answer.metrics.completionTokens, 4);
}

TEST(StreamingInferenceCompleteChat, AStoppedStreamGivesItsTextWithEstimatedMetrics) {
    std::stop_source stop;
    // Stopped before the call, so no piece and no final metrics can arrive; completeChat must
    // still return and not throw.
    stop.request_stop();
    const auto peer = FakePeer::runtime(ollamaAnswer({{{"done", true}}}));
    const auto answer = StreamingInferenceEngine().completeChat(
        chatRequest(LumoProviderKind::ollama, peer->baseURL(), " llama3 "), stop.get_token());
    // The model name keeps its blanks here because these metrics are made from the request as
    // given, while those of a finished stream carry the trimmed name.
    EXPECT_EQ(answer,
              (LumoChatCompletion{"", "", LumoInferenceMetrics(0, 0, 1, 0, 0, " llama3 ")}));
}

TEST(StreamingInferenceCompleteChat, AFailureAfterSomePiecesThrows) {
    const auto peer = FakePeer::runtime(
        ollamaAnswer({{{"message", {{"content", "partial"}}}}, {{"error", "out of memory"}}}));
    // Unlike a stop, an error does not return the text gathered so far: "partial" is given up and
    // the caller gets the exception.
    EXPECT_TRUE(thrown<LumoInferenceError>([&] {
        StreamingInferenceEngine().completeChat(
            chatRequest(LumoProviderKind::ollama, peer->baseURL()));
    }));
}

}  // namespace
