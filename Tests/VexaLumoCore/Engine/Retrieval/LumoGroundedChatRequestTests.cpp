// The request every sender builds from the settings: the system text and grounding in each
// sender's form, and which of the settings' values a send's own replace.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/Retrieval/LumoGroundedChatRequest.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"

namespace {

using lumo_chat_request::Ask;
using lumo_chat_request::SystemForm;

// The citation serves twice: the first test builds its expected grounding text from it and also
// passes it as the send's only hit, so an edit here changes both sides together.
const LumoCitation kHit{.id = "1",
                        .documentTitle = "notes.txt",
                        .filePath = "/docs/notes.txt",
                        .lineOrPage = "line 1",
                        .excerpt = "The code word is heliotrope.",
                        .score = 1};

// Only the system prompt varies between cases. The second test's expected values repeat the model,
// endpoint, temperature, top-p and token limit given here, so changing one means changing those
// rows too.
lumo_chat_request::Defaults defaults(std::string systemPrompt) {
    return {.provider = LumoProviderKind::ollama,
            .endpoint = "http://127.0.0.1:11434",
            .model = "llama3",
            .systemPrompt = std::move(systemPrompt),
            .temperature = 0.7,
            .topP = 0.9,
            .maxTokens = 2048};
}

// Each row runs one combination of form, prompts, turns and grounding through the builder and
// compares the whole message list.
TEST(LumoGroundedChatRequest, EachSendersFormJoinsTheSystemTextAndGrounding) {
    // The expected grounding comes from the engine itself, so these rows check where the text
    // lands and what separates it from the prompt, not its wording.
    const std::string grounded = OfflineRAGEngine::buildGroundedContext({kHit});
    const std::vector<LumoChatTurn> question{{"user", "q"}};
    // A row holds the inputs and the complete list of turns wanted; `what` is printed when the row
    // fails.
    struct Case {
        std::string_view what;
        SystemForm form;
        std::string settingsPrompt;
        std::string conversationPrompt;
        std::vector<LumoChatTurn> turns;
        // True passes kHit as the one hit; false passes an empty list, which must add no
        // grounding.
        bool grounds;
        std::vector<LumoChatTurn> want;
    };
    // The forms differ most when the prompt is empty. Without hits, conversation sends no system
    // turn, while oneShot sends one with empty text. With a hit, conversation sends the grounding
    // alone, while oneShot still puts the separator first, giving "\n\n" and then the grounding.
    // Incoming never joins the two: grounding replaces the prompt.
    const Case cases[] = {
        // The chat.
        {"chat, settings' prompt",
         SystemForm::conversation,
         "S",
         "",
         question,
         false,
         {{"system", "S"}, {"user", "q"}}},
        {"chat, own prompt trimmed",
         SystemForm::conversation,
         "S",
         "  Own \n",
         question,
         false,
         {{"system", "Own"}, {"user", "q"}}},
        {"chat, blank own prompt keeps the settings' as stored",
         SystemForm::conversation,
         " S ",
         " \n",
         question,
         false,
         {{"system", " S "}, {"user", "q"}}},
        {"chat, no prompt: no system turn", SystemForm::conversation, "", "", question, false,
         question},
        {"chat, grounding after a blank line",
         SystemForm::conversation,
         "S",
         "",
         question,
         true,
         {{"system", "S\n\n" + grounded}, {"user", "q"}}},
        {"chat, grounding alone",
         SystemForm::conversation,
         "",
         "",
         question,
         true,
         {{"system", grounded}, {"user", "q"}}},
        // Quick Ask, Arena and the client.
        {"one shot, an empty system turn too",
         SystemForm::oneShot,
         "",
         "",
         question,
         false,
         {{"system", ""}, {"user", "q"}}},
        {"one shot, prompt as stored",
         SystemForm::oneShot,
         " P ",
         "",
         question,
         false,
         {{"system", " P "}, {"user", "q"}}},
        {"one shot, grounding after an empty prompt",
         SystemForm::oneShot,
         "",
         "",
         question,
         true,
         {{"system", "\n\n" + grounded}, {"user", "q"}}},
        // The gateway.
        {"incoming, the app's prompt first",
         SystemForm::incoming,
         "S",
         "",
         question,
         false,
         {{"system", "S"}, {"user", "q"}}},
        {"incoming, a blank prompt is left out", SystemForm::incoming, " \n", "", question, false,
         question},
        {"incoming, the client's system turn wins",
         SystemForm::incoming,
         "S",
         "",
         {{"user", "a"}, {"system", "theirs"}, {"user", "q"}},
         false,
         {{"user", "a"}, {"system", "theirs"}, {"user", "q"}}},
        {"incoming, grounding its own turn in place of the prompt",
         SystemForm::incoming,
         "S",
         "",
         question,
         true,
         {{"system", grounded}, {"user", "q"}}},
    };
    for (const Case& c : cases) {
        const LumoChatRequest request = lumo_chat_request::buildGroundedChatRequest(
            defaults(c.settingsPrompt),
            Ask{.form = c.form,
                .turns = c.turns,
                .conversationPrompt = c.conversationPrompt,
                .hits = c.grounds ? std::vector<LumoCitation>{kHit} : std::vector<LumoCitation>{}});
        // Comparing whole lists also catches an extra system turn or a changed order, as in the
        // row where the client's system turn sits second and must stay there.
        EXPECT_EQ(request.messages, c.want) << c.what;
    }
}

// An Ask member left unset falls back to the settings' value, so each row names only what it
// overrides and expects the rest from defaults().
TEST(LumoGroundedChatRequest, ASendsOwnValuesReplaceTheSettings) {
    struct Case {
        std::string_view what;
        Ask ask;
        std::string model;
        double temperature, topP;
        std::int64_t maxTokens;
    };
    // The cap only lowers the limit: 2048 from the settings under a cap of 1024 gives 1024, while
    // a send's own 512 under the same cap stays 512.
    const Case cases[] = {
        {"the settings' values", Ask{}, "llama3", 0.7, 0.9, 2048},
        {"an Arena side's or the client's model", Ask{.model = "qwen3:8b"}, "qwen3:8b", 0.7, 0.9,
         2048},
        {"a gateway request's", Ask{.model = "m", .temperature = 0.1, .topP = 0.2, .maxTokens = 64},
         "m", 0.1, 0.2, 64},
        {"Quick Ask's cap", Ask{.maxTokensCap = 1024}, "llama3", 0.7, 0.9, 1024},
        {"a cap above the limit leaves it", Ask{.maxTokens = 512, .maxTokensCap = 1024}, "llama3",
         0.7, 0.9, 512},
    };
    for (const Case& c : cases) {
        const LumoChatRequest request =
            lumo_chat_request::buildGroundedChatRequest(defaults("S"), c.ask);
        // No row's Ask names a provider or endpoint, so both must come through from the defaults
        // whatever else is replaced.
        EXPECT_EQ(request.provider, LumoProviderKind::ollama) << c.what;
        EXPECT_EQ(request.endpoint, "http://127.0.0.1:11434") << c.what;
        // Neither the defaults nor any row supplies a key, so the request must hold none.
        EXPECT_FALSE(request.apiKey) << c.what;
        EXPECT_EQ(request.model, c.model) << c.what;
        // Exact comparison of doubles works here because the values are only passed along, never
        // computed.
        EXPECT_EQ(request.temperature, c.temperature) << c.what;
        EXPECT_EQ(request.topP, c.topP) << c.what;
        EXPECT_EQ(request.maxTokens, c.maxTokens) << c.what;
    }
}

TEST(LumoGroundedChatRequest, DefaultsComeFromTheSelectedOrTheGivenProvider) {
    // Temperature and top-p get different values, so a swap of the two would show.
    LumoSettings settings;
    settings.selectedProvider = LumoProviderKind::ollama;
    settings.selectedModel = "llama3";
    settings.systemPrompt = "S";
    settings.temperature = 0.3;
    settings.topP = 0.4;
    settings.maxTokens = 300;
    // Endpoints are keyed by the provider's raw string. Only LM Studio gets an entry here, which
    // makes its endpoint differ from the one looked up for Ollama.
    settings.endpoints[std::string(toRaw(LumoProviderKind::lmStudio))] = "http://127.0.0.1:9";
    const auto selected = lumo_chat_request::defaultsFrom(settings);
    EXPECT_EQ(selected.provider, LumoProviderKind::ollama);
    EXPECT_EQ(selected.endpoint, settings.endpoint(LumoProviderKind::ollama));
    EXPECT_EQ(selected.model, "llama3");
    EXPECT_EQ(selected.systemPrompt, "S");
    EXPECT_EQ(selected.temperature, 0.3);
    EXPECT_EQ(selected.topP, 0.4);
    EXPECT_EQ(selected.maxTokens, 300);
    // An Arena side: its provider's endpoint.
    const auto side = lumo_chat_request::defaultsFrom(settings, LumoProviderKind::lmStudio);
    // The provider passed in wins over the selected one, which is still Ollama in these settings.
    EXPECT_EQ(side.provider, LumoProviderKind::lmStudio);
    EXPECT_EQ(side.endpoint, settings.endpoint(LumoProviderKind::lmStudio));
    // Without this, the endpoint checks could both pass with one shared address and would not show
    // that the given provider decides.
    EXPECT_NE(side.endpoint, selected.endpoint);
}

}  // namespace
