// The one way a chat request is made from the settings, for every sender: the chat, Quick Ask,
// Arena, the loopback gateway and the command-line client. What differs between them on purpose
// (Arena's sides, the gateway's incoming turns and overrides) is a parameter of the one build.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Models/LumoChatRequest.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"

namespace lumo_chat_request {

// What a request takes from the settings: the app's and the client's, or the gateway's
// snapshot of them.
struct Defaults {
    LumoProviderKind provider = LumoProviderKind::ollama;
    std::string endpoint;
    std::string model;
    std::string systemPrompt;
    double temperature = 0;
    double topP = 0;
    std::int64_t maxTokens = 0;
};

// The selected provider, or `provider` (one of Arena's sides), with its endpoint; the selected
// model, the system prompt as stored and the sampling values.
Defaults defaultsFrom(const LumoSettings& settings,
                      std::optional<LumoProviderKind> provider = std::nullopt);

// How the system text and the grounding join the turns.
enum class SystemForm {
    // The chat's: a system turn only when its text is not empty; grounding follows the prompt
    // after a blank line, or stands alone when the prompt is empty.
    conversation,
    // Quick Ask's, Arena's and the client's: always a system turn, an empty one too; grounding
    // follows after two line feeds, also after an empty prompt.
    oneShot,
    // The gateway's: grounding is a system turn of its own before the incoming turns; the
    // prompt goes first only where no system turn exists and it is not blank.
    incoming,
};

// One send's own part of the request.
struct Ask {
    SystemForm form = SystemForm::oneShot;
    // What follows the system text: a conversation's turns, the one prompt as a user turn, or
    // the gateway's incoming messages. Never a system turn of the app's own.
    std::vector<LumoChatTurn> turns;
    // A conversation's own prompt: used trimmed in place of the settings' one when not blank.
    std::string conversationPrompt;
    // What retrieval found for the send; none: no grounding.
    std::vector<LumoCitation> hits;
    // In place of the settings' model: an Arena side's, the client's --model, a gateway
    // request's.
    std::optional<std::string> model;
    // In place of the settings' sampling values: a gateway request's.
    std::optional<double> temperature;
    std::optional<double> topP;
    std::optional<std::int64_t> maxTokens;
    // The most the answer may take, whatever the settings say: Quick Ask's.
    std::optional<std::int64_t> maxTokensCap;
};

// The request with no key: the caller reads the key from the keyring off the GUI thread.
LumoChatRequest buildGroundedChatRequest(const Defaults& defaults, Ask ask);

// The chat's system text: the conversation's own prompt, trimmed, or else the settings' one as
// stored; grounding follows after a blank line, or stands alone when the prompt is empty.
std::string chatSystemPrompt(std::string_view conversationPrompt, std::string_view settingsPrompt,
                             std::string_view groundedContext);

// The one-shot system text: the settings' prompt as stored, then, with grounding, two line
// feeds and the grounding (also after an empty prompt).
std::string quickAskSystemText(std::string_view settingsPrompt, std::string_view groundedContext);

}  // namespace lumo_chat_request
