// The chat history shared by the desktop app and the command-line client: conversations, their
// messages, the citations that grounded an answer and the timing and token figures of a reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

enum class LumoMessageRole { system, user, assistant, tool };

template <>
struct VexaRawValueTable<LumoMessageRole> {
    static constexpr std::array<std::pair<LumoMessageRole, std::string_view>, 4> entries{{
        {LumoMessageRole::system, "system"},
        {LumoMessageRole::user, "user"},
        {LumoMessageRole::assistant, "assistant"},
        {LumoMessageRole::tool, "tool"},
    }};
};

// One retrieved snippet that grounded an answer; a new id for every search hit.
struct LumoCitation {
    std::string id;
    std::string documentTitle;
    std::string filePath;
    std::string lineOrPage;
    std::string excerpt;
    double score = 0;

    bool operator==(const LumoCitation&) const = default;
};

template <>
struct std::hash<LumoCitation> {
    std::size_t operator()(const LumoCitation& citation) const noexcept;
};

// The figures of one model reply. The constructor turns negative and non-finite numbers into 0;
// a record decoded from JSON keeps the stored numbers.
struct LumoInferenceMetrics {
    double ttftMs = 0;
    double tokensPerSecond = 0;
    std::int64_t completionTokens = 0;
    std::int64_t promptTokens = 0;
    double totalDurationMs = 0;
    std::string modelName;

    LumoInferenceMetrics() = default;
    LumoInferenceMetrics(double ttftMs, double tokensPerSecond, std::int64_t completionTokens,
                         std::int64_t promptTokens, double totalDurationMs, std::string modelName);

    bool operator==(const LumoInferenceMetrics&) const = default;
};

// One turn of a chat. `metrics` is absent for user messages and until a reply has finished.
struct LumoMessage {
    std::string id;
    LumoMessageRole role = LumoMessageRole::user;
    std::string content;
    std::string reasoningContent;
    std::vector<LumoCitation> citations;
    vexa_json::SysSeconds createdAt{};
    std::optional<LumoInferenceMetrics> metrics;

    bool operator==(const LumoMessage&) const = default;
};

// One chat, its turns oldest first.
struct LumoConversation {
    std::string id;
    std::string title;
    std::vector<LumoMessage> messages;
    std::string modelName;
    LumoProviderKind provider = LumoProviderKind::ollama;
    std::string systemPrompt;
    std::vector<std::string> activeCollectionIDs;
    bool isPinned = false;
    vexa_json::SysSeconds createdAt{};
    vexa_json::SysSeconds updatedAt{};

    bool operator==(const LumoConversation&) const = default;
};

void to_json(Json& json, const LumoCitation& citation);
void from_json(const Json& json, LumoCitation& citation);
void to_json(Json& json, const LumoInferenceMetrics& metrics);
void from_json(const Json& json, LumoInferenceMetrics& metrics);
void to_json(Json& json, const LumoMessage& message);
void from_json(const Json& json, LumoMessage& message);
void to_json(Json& json, const LumoConversation& conversation);
void from_json(const Json& json, LumoConversation& conversation);
