/*
 * Builds one chat request from the settings and a single ask, whose own values win over the
 * defaults. The retrieved hits are worded as grounding text, and the form of the ask decides how
 * that text and the system prompts become system turns. System turns added here go in front of the
 * ask's turns, which keep their order. The two prompt functions at the end do the joining for the
 * conversation and one-shot forms.
 */
#include "LumoGroundedChatRequest.hpp"

#include <algorithm>
#include <utility>

#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"

namespace lumo_chat_request {

// The endpoint is looked up for the provider finally chosen, so an override never gets the address
// of the selected one.
Defaults defaultsFrom(const LumoSettings& settings, std::optional<LumoProviderKind> provider) {
    const LumoProviderKind kind = provider.value_or(settings.selectedProvider);
    return Defaults{.provider = kind,
                    .endpoint = settings.endpoint(kind),
                    .model = settings.selectedModel,
                    .systemPrompt = settings.systemPrompt,
                    .temperature = settings.temperature,
                    .topP = settings.topP,
                    .maxTokens = settings.maxTokens};
}

namespace {

// Empties ask.turns by moving from it; the ask's other fields stay readable for the caller.
std::vector<LumoChatTurn> joinedTurns(const Defaults& defaults, Ask& ask) {
    const std::string grounded =
        ask.hits.empty() ? std::string() : OfflineRAGEngine::buildGroundedContext(ask.hits);
    std::vector<LumoChatTurn> turns;
    turns.reserve(ask.turns.size() + 2);
    switch (ask.form) {
        case SystemForm::conversation: {
            std::string system =
                chatSystemPrompt(ask.conversationPrompt, defaults.systemPrompt, grounded);
            // An empty prompt without grounding adds no system turn here, whereas the one-shot
            // form adds its turn even when the text is empty.
            if (!system.empty()) turns.push_back({"system", std::move(system)});
            break;
        }
        case SystemForm::oneShot:
            turns.push_back({"system", quickAskSystemText(defaults.systemPrompt, grounded)});
            break;
        case SystemForm::incoming: {
            // The settings prompt is only a fallback: grounding or a system turn among the
            // incoming ones keeps it out. With hits and a single user turn, the result is the
            // grounding followed by that turn.
            const bool hasSystemTurn =
                !grounded.empty() ||
                std::any_of(ask.turns.begin(), ask.turns.end(),
                            [](const LumoChatTurn& turn) { return turn.role == "system"; });
            // Trimming only decides whether the prompt is blank; the text is sent untrimmed.
            if (!hasSystemTurn && !vexa_unicode::trimmed(defaults.systemPrompt).empty())
                turns.push_back({"system", defaults.systemPrompt});
            if (!grounded.empty()) turns.push_back({"system", grounded});
            break;
        }
    }
    // Moved, not copied: the gateway's turns may be most of a 4 MiB body.
    std::move(ask.turns.begin(), ask.turns.end(), std::back_inserter(turns));
    return turns;
}

}  // namespace

LumoChatRequest buildGroundedChatRequest(const Defaults& defaults, Ask ask) {
    std::int64_t maxTokens = ask.maxTokens.value_or(defaults.maxTokens);
    // The cap binds the default as well as the asked value: a default of 4096 under a cap of 1024
    // gives 1024. It only lowers, so smaller values pass unchanged.
    if (ask.maxTokensCap) maxTokens = std::min(maxTokens, *ask.maxTokensCap);
    return LumoChatRequest{.provider = defaults.provider,
                           .endpoint = defaults.endpoint,
                           .model = ask.model.value_or(defaults.model),
                           .messages = joinedTurns(defaults, ask),
                           .temperature = ask.temperature.value_or(defaults.temperature),
                           .topP = ask.topP.value_or(defaults.topP),
                           .maxTokens = maxTokens};
}

std::string chatSystemPrompt(std::string_view conversationPrompt, std::string_view settingsPrompt,
                             std::string_view groundedContext) {
    const std::string_view own = vexa_unicode::trimmed(conversationPrompt);
    // The conversation's prompt replaces the settings prompt instead of joining it, and a blank
    // one counts as absent. " Be brief " with grounding "G" gives "Be brief", an empty line and
    // "G", whatever the settings say.
    std::string prompt(own.empty() ? settingsPrompt : own);
    if (groundedContext.empty()) return prompt;
    if (prompt.empty()) return std::string(groundedContext);
    return prompt + "\n\n" + std::string(groundedContext);
}

// Takes no conversation prompt, so the settings text always leads, untrimmed, with any grounding
// after an empty line.
std::string quickAskSystemText(std::string_view settingsPrompt, std::string_view groundedContext) {
    std::string text(settingsPrompt);
    if (!groundedContext.empty()) text += "\n\n" + std::string(groundedContext);
    return text;
}

}  // namespace lumo_chat_request
