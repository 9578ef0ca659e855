// Providers, models and keys from the studio against the scripted runtime: choosing a provider,
// a listing that ends after a newer one, Ollama downloads, and keys without a keychain.
#include <QSignalSpy>
#include <algorithm>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoStudioTestAccess.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace {

using namespace lumo_studio_test;

// Drives provider choice, model listings, downloads and key saving through the studio, and reads
// the outcome back from the saved settings, the runtime's recorded requests, the log and the
// toast. The two builders below shape listings as Ollama and OpenAI-style endpoints answer them,
// the first with an optional delay so that an older listing can end after a newer one. Each test
// saves settings or starts the runtime before it makes the studio, because the studio takes in its
// stored data at start-up. After that it calls the models object and, where work goes on in the
// background, waits until the refresh or download has ended.
Json ollamaTags(const std::vector<std::string>& names, int delayMs = 0) {
    Json models = Json::array();
    for (const std::string& name : names) models.push_back({{"name", name}, {"size", 1}});
    Json answer{{"body", {{"models", models}}}};
    if (delayMs > 0) answer["delay_ms"] = delayMs;
    return answer;
}

// Only `id` carries the name; the tests compare it with the model names the studio lists.
Json openAIModels(const std::vector<std::string>& names) {
    Json data = Json::array();
    for (const std::string& name : names) data.push_back({{"id", name}, {"object", "model"}});
    return Json{{"body", {{"object", "list"}, {"data", data}}}};
}

class LumoStudioModelsFlowTest : public StudioTest {
protected:
    // Meant to follow the call that starts a refresh: with none running the condition already
    // holds and nothing is waited for.
    static void waitForRefreshes(LumoStudioViewModel& studio) {
        VEXA_TRY_VERIFY(!studio.models()->isRefreshingModels(), vexa_test::kGuiWaitMs);
    }
};

TEST_F(LumoStudioModelsFlowTest, TheCreditsProviderReplacesLocalModelNames) {
    struct Case {
        LumoProviderKind provider;
        std::string model;
        std::string want;
    };
    // Under the credits provider a local name such as "qwen3:8b" and a name of blanks both give
    // way to trelvin-auto, while "my-lab/model" is kept. The last row shows that the same local
    // name survives a switch to another provider.
    const Case cases[] = {
        {LumoProviderKind::trelvinCredits, "qwen3:8b", "trelvin-auto"},
        {LumoProviderKind::trelvinCredits, "  \n", "trelvin-auto"},
        {LumoProviderKind::trelvinCredits, "my-lab/model", "my-lab/model"},
        {LumoProviderKind::lmStudio, "qwen3:8b", "qwen3:8b"},
    };
    for (const Case& c : cases) {
        // Saved again for each row, since the row before wrote its own provider and model to the
        // same data folder.
        saveSettings([&](LumoSettings& settings) { settings.selectedModel = c.model; });
        const auto studio = makeStudio();
        studio->models()->selectProvider(c.provider);
        EXPECT_EQ(studio->settingsRecord().selectedModel, c.want) << c.model;
        // store() first waits for the studio's pending writes, so this compares what reached the
        // disk and not only the record in memory.
        const LumoSettings saved = store().settings().loadSettings();
        EXPECT_EQ(saved.selectedProvider, c.provider);
        EXPECT_EQ(saved.selectedModel, c.want);
        // Lets a listing begun by the choice end while this row's studio is still alive.
        waitForRefreshes(*studio);
    }
}

TEST_F(LumoStudioModelsFlowTest, ADelayedListingOfTheFormerProviderNeverReplacesTheNewerList) {
    // One runtime serves both providers by route: the Ollama list is held back 2000 ms, the LM
    // Studio one is not. The selected model is in neither list, so the switch has to choose one
    // from the new list.
    startRuntime(routes({{"GET /api/tags", ollamaTags({"ollama-only"}, 2000)},
                         {"GET /api/ps", Json{{"body", {{"models", Json::array()}}}}},
                         {"GET /v1/models", openAIModels({"studio-b", "studio-a"})}}),
                 [](LumoSettings& settings) { settings.selectedModel = "none-listed"; });
    const auto studio = makeStudio();
    waitForRefreshes(*studio);  // the start-up's own listing
    // The start-up has listed by itself already. Counting from here lets the later check speak of
    // the one Ollama listing asked for next, however many came before.
    const std::size_t listedAtStart = requestsTo("/api/tags").size();
    // The order of these two calls makes the race: the held-back listing is asked for first and
    // ends last, when the provider it belongs to is no longer selected.
    studio->models()->refreshLocalModels(false);
    studio->models()->selectProvider(LumoProviderKind::lmStudio);
    waitForRefreshes(*studio);
    // Both listings have ended by now: the Ollama one was held back 2 seconds.
    ASSERT_EQ(requestsTo("/api/tags").size(), listedAtStart + 1);

    std::vector<std::string> names;
    for (const LumoModelInfo& model : studio->models()->discoveredModels())
        names.push_back(model.name);
    // The runtime sent studio-b first, so this order also shows that the list is sorted by name.
    // The selected model and the arena's two models below follow it.
    EXPECT_EQ(names, (std::vector<std::string>{"studio-a", "studio-b"}));
    EXPECT_TRUE(studio->models()->endpointReachable());
    EXPECT_EQ(studio->settingsRecord().selectedProvider, LumoProviderKind::lmStudio);
    EXPECT_EQ(studio->settingsRecord().selectedModel, "studio-a");
    EXPECT_EQ(studio->arena()->modelA(), "studio-a");
    EXPECT_EQ(studio->arena()->modelB(), "studio-b");
    EXPECT_FALSE(studio->toastMessageValue().toString().contains("Ollama"));
    // The gateway's context has to carry the same names, or it would go on naming ollama-only.
    EXPECT_EQ(LumoStudioTestAccess::gatewayServer(*studio).context()->availableModelNames, names);
}

TEST_F(LumoStudioModelsFlowTest, AFailedListingEmptiesTheListAndSaysSoUnlessSilent) {
    // No runtime is started, so the endpoints point at a port where nothing listens and the
    // listings fail.
    saveSettings();
    const auto studio = makeStudio();
    studio->models()->refreshLocalModels(true);
    waitForRefreshes(*studio);
    EXPECT_FALSE(studio->models()->endpointReachable());
    // The argument true makes the refresh silent: the failure shows in endpointReachable() and
    // raises no toast. The call with false below raises one.
    EXPECT_FALSE(studio->toastMessageValue().isValid());
    studio->models()->refreshLocalModels(false);
    waitForRefreshes(*studio);
    EXPECT_TRUE(studio->toastIsError());
    EXPECT_TRUE(studio->toastMessageValue().toString().startsWith("Could not reach Ollama: "));
}

TEST_F(LumoStudioModelsFlowTest, APullReportsProgressThenReadyAndACancelledOneStaysSilent) {
    Json slow{{"kind", "ndjson"},
              {"events", Json::array({{{"status", "pulling first"}}, {{"status", "success"}}})},
              {"interval_ms", 1500}};
    Json quick{{"kind", "ndjson"},
               {"events", Json::array({{{"status", "pulling manifest"}},
                                       {{"status", "downloading"}, {"completed", 5}, {"total", 10}},
                                       {{"status", "success"}}})}};
    // The answers to one route are handed out in order, one for each request: the first pull gets
    // `slow`, with 1500 ms between its events, and the second gets `quick`.
    startRuntime(routes({{"POST /api/pull", Json::array({slow, quick})},
                         {"GET /api/tags", ollamaTags({"x"})},
                         {"GET /api/ps", Json{{"body", {{"models", Json::array()}}}}}}));
    const auto studio = makeStudio();
    LumoStudioModels& models = *studio->models();
    models.pullOllamaModel("first");
    // The first request has to arrive before the second pull starts, or "x" could be given the
    // slow answer.
    VEXA_TRY_VERIFY(requestsTo("/api/pull").size() == 1, vexa_test::kGuiWaitMs);
    models.pullOllamaModel("x");
    EXPECT_EQ(models.activePullModelTag(), "x");
    ASSERT_TRUE(models.activePullProgress());
    // Read without going back to the event loop, so this is the status the pull call set itself
    // and not one from the script.
    EXPECT_EQ(models.activePullProgress()->status, "Connecting to Ollama…");

    VEXA_TRY_VERIFY(!models.activePullModelTag(), vexa_test::kGuiWaitMs);
    EXPECT_TRUE(logged("models: Pulled Ollama model x"));
    EXPECT_EQ(studio->toastMessageValue().toString(), "Model ready: x");
    // The first download's late end shows nothing; that it was cancelled is only logged.
    QTest::qWait(2000);
    // The wait above outlasts the 1500 ms before the slow script's success event, so a pull of
    // "first" that was still followed would have reported by now.
    EXPECT_TRUE(logged("models: Cancelled the pull of Ollama model first"));
    EXPECT_FALSE(logged("models: Pulled Ollama model first"));
    EXPECT_FALSE(models.activePullModelTag());
    EXPECT_EQ(studio->toastMessageValue().toString(), "Model ready: x");
    waitForRefreshes(*studio);
    ASSERT_EQ(models.discoveredModels().size(), 1u);
}

TEST_F(LumoStudioModelsFlowTest, AFailedOrCancelledPullIsLoggedWithItsModel) {
    // The stream begins well and then carries an `error` event where success would be, so the
    // failure has to be read from the events.
    const Json failing{{"kind", "ndjson"},
                       {"events", Json::array({{{"status", "pulling manifest"}},
                                               {{"error",
                                                 "pull model manifest: file does not "
                                                 "exist"}}})}};
    // The 3000 ms between the events leave time to cancel before success arrives.
    const Json slow{{"kind", "ndjson"},
                    {"events", Json::array({{{"status", "pulling"}}, {{"status", "success"}}})},
                    {"interval_ms", 3000}};
    startRuntime(routes({{"POST /api/pull", Json::array({failing, slow})}}));
    const auto studio = makeStudio();
    LumoStudioModels& models = *studio->models();

    models.pullOllamaModel("nosuch:1b");
    VEXA_TRY_VERIFY(!models.activePullModelTag(), vexa_test::kGuiWaitMs);
    // The toast is the runtime's error as the engine words it; the log names the model.
    const std::string description = "pull model manifest: file does not exist";
    EXPECT_TRUE(studio->toastIsError());
    EXPECT_EQ(studio->toastMessageValue().toString().toStdString(), description);
    // The whole list is compared, so no other error line may have been logged up to here either.
    EXPECT_EQ(errorLines(), std::vector<std::string>{
                                "models: Could not pull Ollama model nosuch:1b: " + description});

    // Replaces the error toast with a known text: a cancelled pull that showed a toast of its own
    // would overwrite it.
    studio->showToast(std::string("marker"), false);
    models.pullOllamaModel("slow:7b");
    // Two, because the failed pull's request is still in the runtime's record.
    VEXA_TRY_VERIFY(requestsTo("/api/pull").size() == 2, vexa_test::kGuiWaitMs);
    models.cancelOllamaPull();
    // Cancelling with nothing running has nothing to log.
    models.cancelOllamaPull();
    const auto lines = logLines();
    // Counted rather than looked up, as logged() cannot tell one such line from two.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.starts_with("models: Cancelled the pull of ");
                            }),
              1);
    EXPECT_TRUE(logged("models: Cancelled the pull of Ollama model slow:7b"));
    EXPECT_EQ(studio->toastMessageValue().toString(), "marker");
}

TEST_F(LumoStudioModelsFlowTest, WithoutAKeychainSavingAKeyFailsAndWritesNothing) {
    // No session bus: no Secret Service to store the key in.
    ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1), 0);
    saveSettings();
    const auto studio = makeStudio();
    const std::string secret = "sk-never-on-disk-7f3a";
    studio->models()->saveAPIKey(secret, LumoProviderKind::openAICompatible);
    EXPECT_TRUE(studio->toastIsError());
    EXPECT_FALSE(studio->models()->hasSavedAPIKey(LumoProviderKind::openAICompatible));
    // Looks for the key's text in each regular file under both folders. The log folder lies under
    // data_, so a key written to the log would be found too.
    for (const std::filesystem::path& folder : {vexa_paths::homeDirectory(), data_.path()}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            EXPECT_EQ(vexa_test::readFile(entry.path()).find(secret), std::string::npos)
                << entry.path();
        }
    }
}

}  // namespace
