// The values through which callers talk to the streaming inference engine: the chat request,
// the pieces an answer streams back in and the progress of a model download. The view model,
// the loopback gateway and the command-line client build requests; the engine fills the rest.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

// One message as sent to a runtime.
struct LumoChatTurn {
    // "system", "user" or "assistant" from the app; any text passes through unchanged.
    std::string role;
    std::string content;

    bool operator==(const LumoChatTurn&) const = default;
};

// {"role", "content"}, both required texts; other keys are ignored when reading.
void to_json(Json& json, const LumoChatTurn& turn);
void from_json(const Json& json, LumoChatTurn& turn);

// The request body that is the object `members` (which has no "messages") with "messages":
// `messages` among its members: the bytes vexa_json::dumpCompact writes for that whole object,
// without first building the messages into one document, which for a long conversation takes
// several times its size. Throws VexaEncodingError for a number that is not finite.
std::string encodeWithMessages(const Json& members, std::span<const LumoChatTurn> messages);

// Everything one completion needs.
struct LumoChatRequest {
    LumoProviderKind provider = LumoProviderKind::ollama;
    // The base address as configured for the provider.
    std::string endpoint;
    // For the credits provider it may be absent: the shared account token is used then.
    std::optional<std::string> apiKey;
    std::string model;
    std::vector<LumoChatTurn> messages;
    double temperature = 0;
    double topP = 0;
    // The answer-length limit passed to the runtime.
    std::int64_t maxTokens = 0;
};

// One streamed piece. Only the last piece of a stream that ends normally is done and carries
// metrics; every other piece has some text.
struct LumoStreamChunk {
    std::string contentDelta;
    std::string reasoningDelta;
    bool isDone = false;
    std::optional<LumoInferenceMetrics> metrics;

    bool operator==(const LumoStreamChunk&) const = default;
};

// A whole answer gathered from a stream.
struct LumoChatCompletion {
    std::string content;
    std::string reasoning;
    LumoInferenceMetrics metrics;

    bool operator==(const LumoChatCompletion&) const = default;
};

// Progress of a model download as the runtime reports it.
struct LumoPullProgress {
    std::string status;
    std::int64_t completedBytes = 0;
    // 0 or less: the runtime gave no size.
    std::int64_t totalBytes = 0;

    // completed / total clamped to 0...1; without a size, 1 when the status is exactly
    // "success" in any letter case, else 0.
    double fractionCompleted() const;

    bool operator==(const LumoPullProgress&) const = default;
};
