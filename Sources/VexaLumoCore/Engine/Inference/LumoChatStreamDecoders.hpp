// The two streamed answer formats, read line by line: Ollama's newline-delimited JSON and the
// OpenAI-compatible server-sent events. Each decoder splits the text into content and reasoning,
// keeps the counts the runtime reports and says where the answer ends; the inference engine adds
// the timing and the final metrics. One decoder per answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "VexaLumoCore/Engine/Inference/ReasoningStreamParser.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"

// What one line adds to the answer.
struct LumoChatStreamStep {
    ReasoningStreamDelta text;
    // The line ends the answer.
    bool isDone = false;

    bool operator==(const LumoChatStreamStep&) const = default;
};

class LumoOllamaChatStreamDecoder {
public:
    // Blank lines and lines that are no chunk add nothing. Throws LumoInferenceError for a line
    // that carries an error.
    LumoChatStreamStep decodeLine(std::string_view line);
    // What the think-tag splitter still holds when the answer ends.
    ReasoningStreamDelta finish() { return parser_.flush(); }

    // From the latest lines that carried them; the duration in nanoseconds.
    std::optional<std::int64_t> evalCount() const { return evalCount_; }
    std::optional<std::int64_t> promptEvalCount() const { return promptEvalCount_; }
    std::optional<std::int64_t> evalDuration() const { return evalDuration_; }

private:
    ReasoningStreamParser parser_;
    std::optional<std::int64_t> evalCount_;
    std::optional<std::int64_t> promptEvalCount_;
    std::optional<std::int64_t> evalDuration_;
};

class LumoOpenAIChatStreamDecoder {
public:
    using TrelvinBilling = StreamingInferenceEngine::TrelvinBilling;

    // With a balance (the one the answer's headers reported), the cloud gateway's balance
    // updates in the events are followed too.
    explicit LumoOpenAIChatStreamDecoder(std::optional<TrelvinBilling> billing = std::nullopt)
        : billing_(billing) {}

    // Only "data:" lines count; "data: [DONE]" ends the answer. Throws LumoInferenceError for an
    // event that carries an error.
    LumoChatStreamStep decodeLine(std::string_view line);
    ReasoningStreamDelta finish() { return parser_.flush(); }

    // From the latest event that reported usage.
    std::optional<std::int64_t> promptTokens() const { return promptTokens_; }
    std::optional<std::int64_t> completionTokens() const { return completionTokens_; }
    const std::optional<TrelvinBilling>& billing() const { return billing_; }

private:
    ReasoningStreamParser parser_;
    std::optional<std::int64_t> promptTokens_;
    std::optional<std::int64_t> completionTokens_;
    std::optional<TrelvinBilling> billing_;
};
