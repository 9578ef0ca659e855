/*
 * Turns a streamed answer, one line at a time, into text to add and an end mark. Both decoders
 * trim the line, look for an error, decode the JSON into a record, then send ordinary content
 * through parser_ while separate reasoning fields go straight to reasoningDelta. parser_ and the
 * counts live on between lines, so lines must come in order, with finish() after the last.
 */
#include "VexaLumoCore/Engine/Inference/LumoChatStreamDecoders.hpp"

#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Inference/LumoOllamaAPI.hpp"
#include "VexaLumoCore/Engine/Inference/LumoOpenAIAPI.hpp"

namespace {

// Ignores anything that is not a JSON document of the record's shape.
template <class Record>
std::optional<Record> decodeRecord(std::string_view text) {
    // Text that is not JSON and JSON of the wrong shape both end as nullopt; an exception of
    // another type passes through.
    const Json json = vexa_json::parseOrDiscarded(text);
    if (json.is_discarded()) return std::nullopt;
    try {
        return json.get<Record>();
    } catch (const VexaDecodingError&) {
        return std::nullopt;
    }
}

std::string_view trimmedOfBlanksAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Without this return, substr would throw for blank text, because first would be npos.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

void append(ReasoningStreamDelta& into, const ReasoningStreamDelta& delta) {
    into.contentDelta += delta.contentDelta;
    into.reasoningDelta += delta.reasoningDelta;
}

}  // namespace

LumoChatStreamStep LumoOllamaChatStreamDecoder::decodeLine(std::string_view line) {
    const std::string_view trimmed = vexa_unicode::trimmed(line);
    if (trimmed.empty()) return {};
    // Checked before decoding, because decodeRecord would silently drop an error line of another
    // shape.
    if (auto error = StreamingInferenceEngine::inStreamError(trimmed)) throw std::move(*error);
    const auto chunk = decodeRecord<OllamaChatStreamChunk>(trimmed);
    if (!chunk) return {};

    LumoChatStreamStep step;
    if (chunk->message) {
        if (chunk->message->thinking && !chunk->message->thinking->empty()) {
            step.text.reasoningDelta += *chunk->message->thinking;
        }
        if (chunk->message->content && !chunk->message->content->empty()) {
            append(step.text, parser_.consume(*chunk->message->content));
        }
    }
    // A line without a count leaves the earlier value in place.
    if (chunk->evalCount) evalCount_ = chunk->evalCount;
    if (chunk->promptEvalCount) promptEvalCount_ = chunk->promptEvalCount;
    if (chunk->evalDuration) evalDuration_ = chunk->evalDuration;
    step.isDone = chunk->done.value_or(false);
    return step;
}

LumoChatStreamStep LumoOpenAIChatStreamDecoder::decodeLine(std::string_view line) {
    const std::string_view trimmed = vexa_unicode::trimmed(line);
    if (!trimmed.starts_with("data:")) return {};
    const std::string_view data = trimmedOfBlanksAndTabs(trimmed.substr(5));
    // This marker is not JSON, so it has to be caught before the parsing below.
    if (data == "[DONE]") return {.isDone = true};
    // Runs before the error check, so a balance carried by an error event is kept even when the
    // next step throws.
    if (billing_) {
        const TrelvinBilling update =
            StreamingInferenceEngine::extractTrelvinBilling(nullptr, data);
        if (update.availableUSD) billing_->availableUSD = update.availableUSD;
        if (update.creditsAvailable) billing_->creditsAvailable = update.creditsAvailable;
    }
    if (auto error = StreamingInferenceEngine::inStreamError(data)) throw std::move(*error);
    const auto event = decodeRecord<OpenAIStreamEvent>(data);
    if (!event) return {};
    // Both counts are replaced together, so a usage object that lacks one resets that one to
    // nullopt. This comes before the return below because an event can carry usage and no choices.
    if (event->usage) {
        promptTokens_ = event->usage->promptTokens;
        completionTokens_ = event->usage->completionTokens;
    }
    if (!event->choices || event->choices->empty() || !event->choices->front().delta) return {};
    const auto& delta = *event->choices->front().delta;
    LumoChatStreamStep step;
    // reasoningContent wins whenever it is present, even if empty; the two fields are never
    // joined.
    const auto& reasoningPiece = delta.reasoningContent ? delta.reasoningContent : delta.reasoning;
    if (reasoningPiece && !reasoningPiece->empty()) step.text.reasoningDelta += *reasoningPiece;
    if (delta.content && !delta.content->empty())
        append(step.text, parser_.consume(*delta.content));
    return step;
}
