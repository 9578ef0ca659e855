/*
 * Runs the ask command in a sandbox against a fake model runtime and checks both sides of the
 * exchange: the request that arrived and the exit code, standard output and standard error that
 * came back. Each test scripts the runtime's replies, saves settings that point at its address,
 * and only then runs the command, which finds the runtime through those settings. Errors go to
 * standard error in text mode, but in JSON mode to standard output as a record, with standard
 * error left empty.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Support/VexaFakePeer.hpp"
#include "VexaLumoCLITestSupport.hpp"

namespace {

using cli_test::CLISandbox;
using vexa_test::FakePeer;

// Scripts one streamed reply for the chat route, with each event sent as a JSON line.
Json ollamaAnswer(Json events) {
    return Json{
        {"routes", {{"POST /api/chat", Json::array({{{"kind", "ndjson"}, {"events", events}}})}}}};
}

// Ollama at the fake's address with sampling values of its own.
LumoSettings ollamaSettings(const FakePeer& peer, std::string systemPrompt) {
    LumoSettings settings;
    settings.selectedProvider = LumoProviderKind::ollama;
    // The endpoint is stored per provider, so it must be set for the same provider that is
    // selected.
    settings.setEndpoint(peer.baseURL(), LumoProviderKind::ollama);
    settings.selectedModel = "llama3";
    settings.systemPrompt = std::move(systemPrompt);
    settings.temperature = 0.25;
    settings.topP = 0.5;
    settings.maxTokens = 77;
    return settings;
}

// Gives the parsed body of the sole request. With none or several it records a failure and returns
// a null value, so the caller's comparison fails too instead of indexing into an empty list.
Json onlyRequestBody(const FakePeer& peer) {
    const auto requests = peer.requests();
    if (requests.size() != 1) {
        ADD_FAILURE() << requests.size() << " requests";
        return Json();
    }
    return Json::parse(requests[0]["body"].get<std::string>());
}

TEST(VexaLumoCLIAsk, SendsTheSystemAndUserTurnsWithStoredSamplingAndPrintsTheTrimmedAnswer) {
    // The answer comes in two pieces that must be joined before they are tidied. Without the think
    // block and the outer blanks, they leave "Hello there", to which the client adds one newline.
    const auto peer = FakePeer::runtime(ollamaAnswer(
        {{{"message", {{"role", "assistant"}, {"content", "  \n<think>hmm</think>Hello"}}}},
         {{"message", {{"content", " there \n"}}}, {"done", true}}}));
    const CLISandbox sandbox;
    sandbox.store().settings().saveSettings(ollamaSettings(*peer, "Be brief."));

    const auto run = sandbox.run({"ask", "hi"});
    EXPECT_EQ(run.exitCode, 0) << run.stderr;
    EXPECT_EQ(run.stdout, "Hello there\n");
    EXPECT_EQ(run.stderr, "");
    // The whole body is compared, so an extra or missing field fails as well. The stored maxTokens
    // of 77 travels as num_predict.
    EXPECT_EQ(onlyRequestBody(*peer),
              (Json{{"model", "llama3"},
                    {"messages",
                     {{{"role", "system"}, {"content", "Be brief."}},
                      {{"role", "user"}, {"content", "hi"}}}},
                    {"stream", true},
                    {"options", {{"temperature", 0.25}, {"top_p", 0.5}, {"num_predict", 77}}}}));
}

TEST(VexaLumoCLIAsk, AModelOverrideAndAnEmptySystemPromptStillSendTwoTurnsAndLeaveSettingsAlone) {
    // The answer's summary keeps 200 characters: 199 letters and a whole emoji cluster.
    const std::string emoji = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    const std::string answer = std::string(199, 'x') + emoji + "tail/end";
    const auto peer =
        FakePeer::runtime(ollamaAnswer({{{"message", {{"content", answer}}}}, {{"done", true}}}));
    const CLISandbox sandbox;
    const LumoSettings settings = ollamaSettings(*peer, "");
    sandbox.store().settings().saveSettings(settings);

    // The options stand between the words of the prompt on purpose. Once --model with its value
    // and --json are taken out, the rest is joined with blanks, and the unknown -v stays part of
    // the prompt: "-v what is".
    const auto run = sandbox.run({"ask", "-v", "what", "--model", "mistral:7b", "is", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.stderr;
    EXPECT_EQ(run.stderr, "");
    const std::string summary = std::string(199, 'x') + emoji;
    EXPECT_EQ(run.stdout, R"({"answer":")" + std::string(199, 'x') + emoji +
                              R"(tail\/end","model":"mistral:7b","ok":true,"summary":")" + summary +
                              "\"}\n");
    const Json body = onlyRequestBody(*peer);
    EXPECT_EQ(body["model"], "mistral:7b");
    EXPECT_EQ(body["messages"], (Json{{{"role", "system"}, {"content", ""}},
                                      {{"role", "user"}, {"content", "-v what is"}}}));
    // Loaded again after the run: the override holds for that one request and must not reach the
    // stored model.
    EXPECT_EQ(sandbox.store().settings().loadSettings(), settings);
}

TEST(VexaLumoCLIAsk, ARuntimeFailureExitsWithOneAndItsDescriptionInEitherMode) {
    // One reply is scripted for two runs, as the fake repeats its last reply for further requests.
    const auto peer = FakePeer::runtime(Json{
        {"routes",
         {{"POST /api/chat", Json::array({{{"status", 500}, {"body", "model not loaded"}}})}}}});
    const CLISandbox sandbox;
    sandbox.store().settings().saveSettings(ollamaSettings(*peer, "x"));

    const auto text = sandbox.run({"ask", "hi"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.stdout, "");
    EXPECT_EQ(text.stderr, "Error: HTTP 500: model not loaded\n");

    const auto json = sandbox.run({"ask", "hi", "--json"});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.stdout, R"({"error":"HTTP 500: model not loaded","ok":false,)"
                           R"("summary":"HTTP 500: model not loaded"})"
                           "\n");
    EXPECT_EQ(json.stderr, "");
}

TEST(VexaLumoCLIAsk, AnUnreachableRuntimeIsARuntimeFailure) {
    const CLISandbox sandbox;
    // The provider is left at its default, which is the one whose endpoint is set below.
    LumoSettings settings;
    // Port 9 (discard) on loopback: nothing listens there in the test environment.
    settings.setEndpoint("http://127.0.0.1:9", LumoProviderKind::ollama);
    sandbox.store().settings().saveSettings(settings);
    const auto run = sandbox.run({"ask", "hi", "--json"});
    EXPECT_EQ(run.exitCode, 1);
    const Json error = Json::parse(run.stdout);
    EXPECT_EQ(error["ok"], false);
    // Only the start of the message is compared, so that what follows it may vary.
    EXPECT_TRUE(error["error"].get<std::string>().starts_with("Could not connect to the server"))
        << error;
}

TEST(VexaLumoCLIAsk, TheProvidersKeyFromTheKeychainAuthorizesTheRequestAndStaysOutOfErrors) {
    // The test writes a key to the keyring, so it runs only where the environment announces one
    // set up for tests.
    if (std::getenv("VEXA_TEST_PRIVATE_KEYRING") == nullptr)
        GTEST_SKIP() << "needs the test keyring";
    // The refusal quotes the very key that is saved below, so an error passed on unchanged would
    // print it.
    const std::string refusal = "Incorrect API key provided: sk-cli-test";
    // The replies are used in order: the first run gets the stream, the second the 401, and the
    // third the 401 again because it is the last.
    const auto peer = FakePeer::runtime(Json{
        {"routes",
         {{"POST /v1/chat/completions",
           Json::array(
               {{{"kind", "sse"},
                 {"events", {{{"choices", {{{"index", 0}, {"delta", {{"content", "ok"}}}}}}}}}},
                {{"status", 401}, {"body", refusal}}})}}}});
    const CLISandbox sandbox;
    LumoSettings settings;
    settings.selectedProvider = LumoProviderKind::mlxServer;
    settings.setEndpoint(peer->baseURL(), LumoProviderKind::mlxServer);
    settings.selectedModel = "mlx-community/Qwen3-8B";
    auto store = sandbox.store();
    store.settings().saveSettings(settings);
    // The key is filed under the provider, so it must be the selected one for the request to carry
    // it.
    store.secrets().saveAPIKey("sk-cli-test", LumoProviderKind::mlxServer);

    const auto run = sandbox.run({"ask", "hi", "--json"});
    // The runtime now refuses the key, quoting it: neither output repeats it.
    const auto text = sandbox.run({"ask", "hi"});
    const auto json = sandbox.run({"ask", "hi", "--json"});
    // Deleted before any check, because a failing ASSERT leaves the test at once and would leave
    // the key in the keyring.
    store.secrets().deleteAPIKey(LumoProviderKind::mlxServer);
    EXPECT_EQ(run.exitCode, 0) << run.stdout << run.stderr;
    EXPECT_EQ(run.stdout,
              R"({"answer":"ok","model":"mlx-community\/Qwen3-8B","ok":true,"summary":"ok"})"
              "\n");
    const auto requests = peer->requests();
    // An ASSERT, since the next line indexes the list.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(FakePeer::header(requests[0], "Authorization"), "Bearer sk-cli-test");

    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.stdout, "");
    // The key is replaced by a marker while the rest of the runtime's message is kept, so the user
    // still learns why the request was refused.
    EXPECT_EQ(text.stderr, "Error: HTTP 401: Incorrect API key provided: [REDACTED_KEY]\n");
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.stdout, R"({"error":"HTTP 401: Incorrect API key provided: [REDACTED_KEY]",)"
                           R"("ok":false,"summary":"HTTP 401: Incorrect API key provided: )"
                           R"([REDACTED_KEY]"})"
                           "\n");
    EXPECT_EQ(json.stderr, "");
}

}  // namespace
