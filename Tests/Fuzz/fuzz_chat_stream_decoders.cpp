// A streamed answer body through the line reader and the chat stream decoders (the first byte
// picks Ollama's JSON lines, the OpenAI-compatible events, or those events with the cloud
// gateway's balance followed). It must never crash, and however the body is cut into the pieces
// the network delivered, it must give the same events: the same text pieces, the same end, the
// same error, the same counts. A decoder sees nothing of the pieces but the lines the reader
// makes of them, so the events are the same whenever the lines are: each cut set is checked on
// the lines, and the events of the whole body are decoded once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.hpp"
#include "VexaKit/Cloud/VexaStreamLines.hpp"
#include "VexaLumoCore/Engine/Inference/LumoChatStreamDecoders.hpp"

namespace {

struct Events {
    std::vector<LumoChatStreamStep> steps;
    std::optional<LumoInferenceError> error;
    ReasoningStreamDelta tail;
    std::vector<std::optional<std::int64_t>> counts;
    std::optional<StreamingInferenceEngine::TrelvinBilling> billing;

    bool operator==(const Events&) const = default;
};

enum class Format { ollama, openAI, openAIWithBalance };

// The lines the pieces make, as the HTTP stream hands them out: complete lines as the pieces
// arrive, then the rest at the end of the body.
std::vector<std::string> linesOf(const std::vector<std::string_view>& pieces) {
    VexaStreamLines reader;
    std::vector<std::string> lines;
    for (const auto piece : pieces) {
        reader.append(piece);
        while (auto line = reader.nextLine()) lines.push_back(std::move(*line));
    }
    if (auto rest = reader.rest()) lines.push_back(std::move(*rest));
    return lines;
}

// Decodes lines until the answer ends.
template <class Decoder>
void decode(Decoder& decoder, const std::vector<std::string>& lines, Events& events) {
    for (const std::string& line : lines) {
        try {
            events.steps.push_back(decoder.decodeLine(line));
        } catch (const LumoInferenceError& error) {
            events.error = error;
            return;
        }
        if (events.steps.back().isDone) return;
    }
}

Events eventsOf(Format format, const std::vector<std::string>& lines) {
    Events events;
    if (format == Format::ollama) {
        LumoOllamaChatStreamDecoder decoder;
        decode(decoder, lines, events);
        events.tail = decoder.finish();
        events.counts = {decoder.evalCount(), decoder.promptEvalCount(), decoder.evalDuration()};
        return events;
    }
    LumoOpenAIChatStreamDecoder decoder(
        format == Format::openAIWithBalance
            ? std::optional(StreamingInferenceEngine::TrelvinBilling{1.5, std::nullopt})
            : std::nullopt);
    decode(decoder, lines, events);
    events.tail = decoder.finish();
    events.counts = {decoder.promptTokens(), decoder.completionTokens()};
    events.billing = decoder.billing();
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto format = static_cast<Format>(data[0] % 3);
    const std::string_view body = vexa_fuzz::asText(data + 1, size - 1);
    const std::vector<std::string> lines = linesOf({body});
    const Events events = eventsOf(format, lines);
    vexa_fuzz::require(eventsOf(format, lines) == events, "the same lines give other events", size);
    for (const auto& cuts : vexa_fuzz::cutSets(body)) {
        vexa_fuzz::require(linesOf(vexa_fuzz::piecesAt(body, cuts)) == lines,
                           "a body cut into pieces gives other lines", size);
    }
    return 0;
}
