/*
 * Runs StreamingInferenceEngine against scripted HTTP peers and checks both what it returns and
 * what it sent. A typical test maps a method and path to canned answers, starts a FakePeer with
 * that table, calls the engine with the peer's base URL, then reads the recorded requests back.
 * Listing is covered for local runtimes, OpenAI-style servers and the cloud gateway, followed by
 * pulling and deleting models. Expected failures are caught through thrown, whose result is tested
 * before it is dereferenced and compared by value.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "StreamingInferenceTestSupport.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaPlainError.hpp"

namespace {

using namespace inference_test;
using namespace std::chrono_literals;
using vexa_test::FakePeer;

// Keeps the order of the input, so comparing the result checks sorting as well as which models are
// present.
std::vector<std::string> names(const std::vector<LumoModelInfo>& models) {
    std::vector<std::string> result;
    for (const auto& model : models) result.push_back(model.name);
    return result;
}

// Wraps each answer in a one-element array, because a route holds a sequence of answers. Tests
// that need a different answer on the second call write the routes object by hand instead. A key
// given twice would keep its last answer.
Json routes(std::initializer_list<std::pair<std::string, Json>> answers) {
    Json table = Json::object();
    for (const auto& [key, answer] : answers) table[key] = Json::array({answer});
    return Json{{"routes", table}};
}

// Gives a UTC instant on 1 May 2024, the day used by the modified_at fixtures; at(8, 0, 0) is
// 08:00:00Z.
vexa_json::SysSeconds at(int hour, int minute, int second) {
    using namespace std::chrono;
    return vexa_json::SysSeconds(sys_days(2024y / May / 1)) + hours(hour) + minutes(minute) +
           seconds(second);
}

TEST(StreamingInferenceModelList, OllamaListsLoadedModelsFirstThenByName) {
    // The entries are uneven on purpose: beta is complete, Alpha has a negative size and a zoned
    // time with a fraction, and gamma has a null size and an unparsable date. None of these may
    // make the whole list fail.
    const auto peer = FakePeer::runtime(routes({
        {"GET /api/tags",
         {{"body",
           {{"models",
             {{{"name", "beta"},
               {"size", 4000},
               {"modified_at", "2024-05-01T10:00:00Z"},
               {"details",
                {{"family", "llama"}, {"parameter_size", "8B"}, {"quantization_level", "Q4_0"}}}},
              {{"name", "Alpha"},
               {"size", -5},
               {"modified_at", "2024-05-01T10:00:00.123456789+02:00"}},
              {{"name", "gamma"}, {"size", nullptr}, {"modified_at", "yesterday"}}}}}}}},
        {"GET /api/ps", {{"body", {{"models", {{{"name", "gamma"}, {"size_vram", 1}}}}}}}},
    }));
    const auto models =
        StreamingInferenceEngine().listModels(LumoProviderKind::ollama, peer->baseURL(), "key");

    // Being loaded outranks the name: gamma would sort last alphabetically but appears in /api/ps,
    // so it leads, and the other two follow by name.
    EXPECT_EQ(names(models), (std::vector<std::string>{"gamma", "Alpha", "beta"}));
    // A null size becomes 0, missing details become empty strings, and the date "yesterday"
    // becomes no date. The context length of 8192 is a default, since no answer supplies one.
    EXPECT_EQ(models[0], LumoModelInfo("ollama::gamma", "gamma", LumoProviderKind::ollama, 0, "",
                                       "", "", 8192, true, std::nullopt));
    // The size of -5 is raised to 0. The time 10:00:00.123456789+02:00 loses its fraction and
    // moves back two hours to 08:00:00 UTC.
    EXPECT_EQ(models[1], LumoModelInfo("ollama::Alpha", "Alpha", LumoProviderKind::ollama, 0, "",
                                       "", "", 8192, false, at(8, 0, 0)));
    EXPECT_EQ(models[2], LumoModelInfo("ollama::beta", "beta", LumoProviderKind::ollama, 4000,
                                       "Q4_0", "8B", "llama", 8192, false, at(10, 0, 0)));
    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"], "/api/tags");
    EXPECT_EQ(requests[1]["path"], "/api/ps");
    // A key was passed to listModels, yet for this provider it must not be sent.
    EXPECT_EQ(FakePeer::header(requests[0], "Authorization"), std::nullopt);
}

// The loaded list merely adds a flag, so losing it must not lose the installed models. The three
// failures are an error status, a body that is not JSON, and an entry without a name; each leaves
// the model listed as not loaded.
TEST(StreamingInferenceModelList, OllamaIgnoresAFailingLoadedModelList) {
    const Json tags{{"body", {{"models", {{{"name", "m"}}}}}}};
    const Json failures[] = {
        {{"status", 500}, {"body", "oops"}},
        {{"body", "not json"}},
        {{"body", {{"models", {{{"size", 1}}}}}}},
    };
    for (const Json& failure : failures) {
        SCOPED_TRACE(failure.dump());
        const auto peer =
            FakePeer::runtime(routes({{"GET /api/tags", tags}, {"GET /api/ps", failure}}));
        const auto models =
            StreamingInferenceEngine().listModels(LumoProviderKind::ollama, peer->baseURL(), {});
        ASSERT_EQ(models.size(), 1u);
        EXPECT_FALSE(models[0].isLoaded);
    }
}

TEST(StreamingInferenceModelList, OllamaFailuresOfTheInstalledListSurface) {
    const auto empty =
        FakePeer::runtime(routes({{"GET /api/tags", {{"body", {{"models", Json::array()}}}}}}));
    EXPECT_TRUE(StreamingInferenceEngine()
                    .listModels(LumoProviderKind::ollama, empty->baseURL(), {})
                    .empty());
    // An empty installed list is a valid result, and the loaded list is still requested. That
    // second request has no route here, which does not disturb the outcome.
    EXPECT_EQ(empty->requests().size(), 2u);

    const auto broken =
        FakePeer::runtime(routes({{"GET /api/tags", {{"body", {{"models", {{{"size", 1}}}}}}}}}));
    EXPECT_TRUE(thrown<VexaDecodingError>([&] {
        StreamingInferenceEngine().listModels(LumoProviderKind::ollama, broken->baseURL(), {});
    }));
    // The entry without a name fails decoding before /api/ps is asked, hence a single request.
    EXPECT_EQ(broken->requests().size(), 1u);

    const auto refusing =
        FakePeer::runtime(routes({{"GET /api/tags", {{"status", 503}, {"body", "busy"}}}}));
    const auto error = thrown<LumoInferenceError>([&] {
        StreamingInferenceEngine().listModels(LumoProviderKind::ollama, refusing->baseURL(), {});
    });
    // The assertion ends the test when nothing was thrown, so the dereference below never touches
    // an empty result.
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, LumoInferenceError::httpStatus(503, "busy"));
}

TEST(StreamingInferenceModelList, OpenAICompatibleListSortsAndFillsTheProvidersDefaults) {
    const auto peer =
        FakePeer::runtime(routes({{"GET /v1/models",
                                   {{"body",
                                     {{"object", "list"},
                                      {"data",
                                       {{{"id", "zeta"}, {"object", "model"}},
                                        {{"id", "Alpha"}, {"owned_by", "lab"}}}}}}}}}));
    // A full chat address still lists the models beside it.
    const auto models = StreamingInferenceEngine().listModels(
        LumoProviderKind::lmStudio, peer->baseURL() + "/v1/chat/completions", " ");

    // The family comes from owned_by, "lab" for Alpha, and falls back to the provider's display
    // name for zeta. These models count as loaded and get a context length of 16384, neither of
    // which the answer states.
    EXPECT_EQ(models, (std::vector<LumoModelInfo>{
                          LumoModelInfo(std::nullopt, "Alpha", LumoProviderKind::lmStudio, 0, "",
                                        "", "lab", 16384, true),
                          LumoModelInfo(std::nullopt, "zeta", LumoProviderKind::lmStudio, 0, "", "",
                                        "LM Studio", 16384, true)}));
    // With no id given, LumoModelInfo builds one from the provider and the name, joined by "::".
    EXPECT_EQ(models[0].id, "lmStudio::Alpha");
    const auto requests = peer->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/v1/models");
    // The key passed above was a single space, which counts as no key, so no Authorization header
    // goes out.
    EXPECT_EQ(FakePeer::header(requests[0], "Authorization"), std::nullopt);
}

TEST(StreamingInferenceModelList, OpenAICompatibleSendsTheKeyAndMapsRefusals) {
    const auto peer = FakePeer::runtime(routes(
        {{"GET /v1/models", {{"status", 401}, {"body", R"({"error":{"message":"bad key"}})"}}}}));
    const auto error = thrown<LumoInferenceError>([&] {
        StreamingInferenceEngine().listModels(LumoProviderKind::openAICompatible,
                                              peer->baseURL() + "/v1", "sk-1");
    });
    ASSERT_TRUE(error);
    // The body is kept whole here, JSON wrapping included, whereas a refused pull keeps just the
    // message inside it.
    EXPECT_EQ(*error, LumoInferenceError::httpStatus(401, R"({"error":{"message":"bad key"}})"));
    EXPECT_EQ(FakePeer::header(peer->requests().at(0), "Authorization"), "Bearer sk-1");
    // The health check turns failures into false instead of throwing, both for a refused request
    // and, below, for an address that is not a URL.
    EXPECT_FALSE(StreamingInferenceEngine().checkEndpointHealth(LumoProviderKind::openAICompatible,
                                                                peer->baseURL() + "/v1", "sk-1"));
    EXPECT_FALSE(StreamingInferenceEngine().checkEndpointHealth(LumoProviderKind::ollama,
                                                                "not a url", std::nullopt));
}

TEST(StreamingInferenceModelList, CloudListComesFromTheGatewayRecordWithTheSavedToken) {
    FakePeer gateway("fake_cloud_gateway.py", {"--token", "tok"});
    // Holds the saved token for the whole test. The engine calls below pass no key, so the "Bearer
    // tok" header has to come from this account.
    const CloudAccount account(gateway.baseURL(), "tok");
    const auto models = accountEngine().listModels(LumoProviderKind::trelvinCredits,
                                                   gateway.baseURL(), std::nullopt);

    // The automatic model leads, then the alias "smart", then the provider's models by name.
    EXPECT_EQ(names(models),
              (std::vector<std::string>{"trelvin-auto", "smart", "a-model", "b-model"}));
    EXPECT_EQ(models[0].family, "Trelvin");
    EXPECT_EQ(models[0].contextLength, 200000);
    // A provider's model takes the provider's name as its family, while the automatic model above
    // carries "Trelvin".
    EXPECT_EQ(models[2].family, "Acme");
    EXPECT_EQ(models[2].contextLength, 128000);
    EXPECT_EQ(models[2].id, "trelvinCredits::a-model");
    const auto request = gateway.requests().at(0);
    EXPECT_EQ(request["path"], "/v1/ai/models");
    EXPECT_EQ(FakePeer::header(request, "Authorization"), "Bearer tok");
    EXPECT_EQ(FakePeer::header(request, "X-Trelvin-App"),
              VexaCreditsAccountManager::currentAppHeader());
    EXPECT_TRUE(accountEngine().checkEndpointHealth(LumoProviderKind::trelvinCredits,
                                                    gateway.baseURL(), std::nullopt));
}

TEST(StreamingInferenceModelList, CloudListInTheOpenAIFormGetsTheAutoModelFirst) {
    struct Case {
        Json data;
        std::vector<std::string> want;
    };
    // In the first case the automatic model is absent, so it is added at the front. In the second
    // it is already there in other casing, so no duplicate is added and it keeps its sorted place.
    // That place, between a-model and z-model, also shows that sorting ignores case: by byte value
    // the capital T would come first.
    const Case cases[] = {
        {{{{"id", "z-model"}}, {{"id", "a-model"}}}, {"trelvin-auto", "a-model", "z-model"}},
        {{{{"id", "z-model"}}, {{"id", "Trelvin-Auto"}}, {{"id", "a-model"}}},
         {"a-model", "Trelvin-Auto", "z-model"}},
    };
    for (const Case& item : cases) {
        const auto peer =
            FakePeer::runtime(routes({{"GET /v1/ai/models", {{"body", {{"data", item.data}}}}}}));
        // An account without a token must produce no Authorization header, though the app header
        // is still sent.
        const CloudAccount account(std::nullopt);
        // The base address already ends in /v1/ai, and the request must reach /v1/ai/models
        // without repeating that part.
        const auto models = StreamingInferenceEngine().listModels(
            LumoProviderKind::trelvinCredits, peer->baseURL() + "/v1/ai", std::nullopt);
        EXPECT_EQ(names(models), item.want);
        EXPECT_FALSE(FakePeer::header(peer->requests().at(0), "Authorization").has_value());
        EXPECT_TRUE(FakePeer::header(peer->requests().at(0), "X-Trelvin-App").has_value());
    }
}

TEST(StreamingInferenceModelList, BuildsTheCloudListFromAliasesAndProviders) {
    VexaGatewayAIModelsResponse record;
    // Aliases are trimmed and compared without regard to case: " smart " becomes "smart", "Smart"
    // is then a duplicate, "TRELVIN-AUTO" matches the built-in first entry, and the empty one is
    // dropped.
    record.aliases = {" smart ", "TRELVIN-AUTO", "Smart", ""};
    // Acme's "smart" repeats an alias and its blank name is dropped. The second provider repeats
    // a-model, and its "down" status does not keep c-model out of the list.
    record.providers = {{"acme", "Acme", "", "active", 1, 0, {"b-model", "a-model", "smart", " "}},
                        {"other", "Other", "", "down", 1, 0, {"a-model", "c-model"}}};
    const auto models = StreamingInferenceEngine::buildTrelvinModelsList(record);
    EXPECT_EQ(names(models),
              (std::vector<std::string>{"trelvin-auto", "smart", "a-model", "b-model", "c-model"}));
    EXPECT_EQ(models[1].family, "Trelvin");
    // When two providers offer a-model, the first one listed gives it its family.
    EXPECT_EQ(models[2].family, "Acme");
    EXPECT_EQ(models[4].family, "Other");
    EXPECT_FALSE(models[2].isLoaded);
    // An empty record still yields the automatic model, so the list is never empty.
    EXPECT_EQ(names(StreamingInferenceEngine::buildTrelvinModelsList({})),
              std::vector<std::string>{"trelvin-auto"});
}

TEST(StreamingInferenceModelPull, ReportsEachProgressLineAndEndsOnAnErrorLine) {
    // The stream mixes good lines with a blank line, plain text and cut-off JSON, which must be
    // skipped without ending the pull. An empty error string is not a failure; "disk full" is, and
    // the line after it must not be reported.
    const auto peer =
        FakePeer::runtime(routes({{"POST /api/pull",
                                   {{"kind", "ndjson"},
                                    {"events",
                                     {{{"status", "pulling manifest"}},
                                      "\n",
                                      "plain text\n",
                                      "{\"status\": \"trunc\n",
                                      {{"completed", 5}, {"total", 10}},
                                      {{"status", ""}, {"completed", -1}, {"error", ""}},
                                      {{"error", "disk full"}},
                                      {{"status", "never"}}}}}}}));
    std::vector<LumoPullProgress> progress;
    // The runtime's own words, without an HTTP status it never sent.
    const auto error = thrown<VexaPlainError>([&] {
        StreamingInferenceEngine().pullOllamaModel(
            " llama3:8b", peer->baseURL(),
            [&](const LumoPullProgress& value) { progress.push_back(value); });
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(vexaUserText(*error, VexaLanguage::en), "disk full");
    // A line without a status is reported as "downloading", while an explicit empty status stays
    // empty. In that same line the completed count of -1 becomes 0.
    EXPECT_EQ(progress, (std::vector<LumoPullProgress>{
                            {"pulling manifest", 0, 0}, {"downloading", 5, 10}, {"", 0, 0}}));
    EXPECT_DOUBLE_EQ(progress[1].fractionCompleted(), 0.5);
    const auto request = peer->requests().at(0);
    // The model name is sent exactly as given, leading space included.
    EXPECT_EQ(requestBody(request), (Json{{"name", " llama3:8b"}, {"stream", true}}));
    EXPECT_EQ(FakePeer::header(request, "Content-Type"), "application/json");
}

TEST(StreamingInferenceModelPull, StopEndsTheDownloadQuietlyAndRefusalsAreMapped) {
    Json events = Json::array();
    // One hundred events at 100 ms apart would take about ten seconds, so the stream is still
    // running when the first report asks for the stop.
    for (int i = 0; i < 100; ++i) events.push_back({{"status", "downloading"}, {"completed", i}});
    const auto peer = FakePeer::runtime(Json{
        {"routes",
         {{"POST /api/pull",
           Json::array(
               {{{"kind", "ndjson"}, {"events", events}, {"interval_ms", 100}},
                {{"status", 404}, {"body", R"({"error":"pull model manifest: not found"})"}}})}}}});
    std::stop_source stop;
    std::vector<LumoPullProgress> progress;
    // A stopped pull returns normally; an exception here would fail the test.
    StreamingInferenceEngine().pullOllamaModel(
        "m", peer->baseURL(),
        [&](const LumoPullProgress& value) {
            progress.push_back(value);
            // Requested from inside the callback during the first report, after which no second
            // report may arrive.
            stop.request_stop();
        },
        stop.get_token());
    EXPECT_EQ(progress.size(), 1u);
    // Waits for the peer to see the connection close, which shows that the engine drops the
    // download rather than reading it to the end.
    EXPECT_TRUE(peer->waitForEvent("disconnected").has_value());

    // Emptied so that the last check of this test concerns the refused pull alone. That pull takes
    // the route's second answer and passes no stop token.
    progress.clear();
    const auto error = thrown<LumoInferenceError>([&] {
        StreamingInferenceEngine().pullOllamaModel(
            "m", peer->baseURL(),
            [&](const LumoPullProgress& value) { progress.push_back(value); });
    });
    ASSERT_TRUE(error);
    // The status stays; of the body only the runtime's message.
    EXPECT_EQ(*error, LumoInferenceError::httpStatus(404, "pull model manifest: not found"));
    EXPECT_EQ(error->errorDescription(), "HTTP 404: pull model manifest: not found");
    EXPECT_TRUE(progress.empty());
}

TEST(StreamingInferenceModelDelete, SendsTheNameAndMapsRefusals) {
    // Two answers for one route, used in order: the first delete succeeds with an empty body, so
    // success must not depend on parsing one, and the second is refused.
    const auto peer = FakePeer::runtime(
        Json{{"routes",
              {{"DELETE /api/delete",
                Json::array({{{"body", ""}},
                             {{"status", 404}, {"body", R"({"error":"model not found"})"}}})}}}});
    StreamingInferenceEngine().deleteOllamaModel("llama3", peer->baseURL());
    const auto error = thrown<LumoInferenceError>(
        [&] { StreamingInferenceEngine().deleteOllamaModel("llama3", peer->baseURL()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, LumoInferenceError::httpStatus(404, R"({"error":"model not found"})"));

    const auto requests = peer->requests();
    // One request for each call, so the refused delete was not retried.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["method"], "DELETE");
    EXPECT_EQ(requests[0]["path"], "/api/delete");
    EXPECT_EQ(requestBody(requests[0]), (Json{{"name", "llama3"}}));

    // An address without a scheme and one with a scheme other than HTTP must both end in an
    // inference error.
    for (const char* endpoint : {"127.0.0.1:11434", "ftp://127.0.0.1"}) {
        EXPECT_TRUE(thrown<LumoInferenceError>(
            [&] { StreamingInferenceEngine().deleteOllamaModel("m", endpoint); }));
    }
}

}  // namespace
