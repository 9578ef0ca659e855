// The two answer producers: Ollama's newline-delimited JSON and the OpenAI-compatible
// server-sent events. Each turns the reply into content and reasoning pieces and ends with a
// piece that carries the metrics.
#include <chrono>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Inference/LumoChatStreamDecoders.hpp"
#include "VexaLumoCore/Engine/Inference/LumoOllamaAPI.hpp"
#include "VexaLumoCore/Engine/Inference/LumoOpenAIAPI.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kChatTimeout = std::chrono::seconds(60);

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Counts grapheme clusters, not bytes, so an accented letter or a joined emoji weighs as one
// character in the four-characters-per-token estimates below.
std::int64_t characterCount(std::string_view text) {
    return static_cast<std::int64_t>(vexa_unicode::graphemeCount(text));
}

// What both streams measure of an answer: from the request's start, when the first text came,
// and how many pieces and characters the text held. Each stream counts its tokens as its runtime
// reports them.
struct StreamMeter {
    Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> firstToken;
    std::int64_t pieces = 0;
    std::int64_t characters = 0;

    // A decoded piece; an empty one counts for nothing.
    void count(const ReasoningStreamDelta& text) {
        if (text.isEmpty()) return;
        // Set once, by the first non-empty piece; later pieces leave it alone, since the time to
        // first text is measured from it.
        if (!firstToken) firstToken = Clock::now();
        ++pieces;
        characters += characterCount(text.contentDelta) + characterCount(text.reasoningDelta);
    }

    // The answer's last piece, the decoder's tail with the metrics as of now: the speed the
    // runtime gives, or else the completion's tokens over the time after the first.
    LumoStreamChunk last(const ReasoningStreamDelta& tail, std::int64_t completion,
                         std::int64_t prompt, std::optional<double> tokensPerSecond,
                         const std::string& model) const {
        const double total = millisecondsBetween(start, Clock::now());
        // If no piece was ever counted, the time to first text is the whole duration, which leaves
        // 0 ms for the time after it.
        const double ttft = firstToken ? millisecondsBetween(start, *firstToken) : total;
        // With 50 tokens, 3000 ms in total and first text at 500 ms, this gives 50 / 2.5 = 20
        // tokens per second. The 0.01 s floor keeps an answer that came all at once, or held no
        // text, from dividing by zero.
        const double speed = tokensPerSecond.value_or(static_cast<double>(completion) /
                                                      std::max((total - ttft) / 1000.0, 0.01));
        return LumoStreamChunk{tail.contentDelta, tail.reasoningDelta, true,
                               LumoInferenceMetrics(ttft, speed, completion, prompt, total, model)};
    }
};

}  // namespace

// Reads a stream payload as a possible error report. Only a JSON object whose "error" is an object
// or a non-empty text counts; unparsable text, other JSON and "error": null give nothing, so the
// caller can treat the payload as ordinary.
std::optional<LumoInferenceError> StreamingInferenceEngine::inStreamError(
    std::string_view payload) {
    const Json json = vexa_json::parseOrDiscarded(payload);
    if (!json.is_object()) return std::nullopt;
    const auto found = json.find("error");
    if (found == json.end()) return std::nullopt;
    const Json& error = *found;
    if (!error.is_object() && !error.is_string()) return std::nullopt;
    if (error.is_string() && error.get_ref<const std::string&>().empty()) return std::nullopt;

    // Stays 500 unless an error object carries a whole-number code from 400 to 599: 429 is taken
    // over, while 1302 or the text "429" leaves 500.
    int status = 500;
    std::string message;
    if (error.is_object()) {
        if (const auto code = error.find("code");
            code != error.end() && code->is_number_integer()) {
            const auto value = code->get<std::int64_t>();
            if (value >= 400 && value <= 599) status = static_cast<int>(value);
        }
        if (const auto text = error.find("message"); text != error.end() && text->is_string()) {
            message = text->get<std::string>();
        }
    } else if (error.is_string()) {
        message = error.get<std::string>();
    }
    // Hands over the whole payload, not the message picked out above, so the mapping for 402 can
    // read the other fields too.
    if (status == 402) return mapHTTPError(402, payload);
    // An error without a usable message shows the raw payload instead of an empty text.
    if (message.empty()) message = std::string(payload);
    return LumoInferenceError::httpStatus(status, std::move(message));
}

// Decodes the reply line by line and passes each non-empty piece on at once. The metrics piece
// follows when the decoder reports the end, or when the lines run out without that; a stopped
// stream gets none.
void StreamingInferenceEngine::runOllamaChatStream(const PreparedChat& prepared,
                                                   const ChunkHandler& onChunk,
                                                   const std::stop_token& stop) const {
    const LumoChatRequest& request = prepared.request;
    VexaHTTPRequest http;
    http.method = "POST";
    http.url = resolveURL(request.endpoint, "/api/chat");
    http.headers.add("Content-Type", "application/json");
    http.timeout = kChatTimeout;
    // No credential on this path: a key in the request is ignored.
    const OllamaChatPayload payload{
        prepared.model, true, {request.temperature, request.topP, request.maxTokens}};
    http.body = encodeWithMessages(Json(payload), request.messages);

    LumoOllamaChatStreamDecoder decoder;
    // The meter's clock starts on construction, so it must stand before the stream is opened;
    // otherwise the wait for the server would be missing from the time to first text.
    StreamMeter meter;
    VexaHTTPStream stream = openValidatedStream(http, stop);

    const auto finish = [&](bool sawDone) {
        const ReasoningStreamDelta tail = decoder.finish();
        const auto evalCount = decoder.evalCount();
        const auto evalDuration = decoder.evalDuration();
        // Stands in for a missing token count at four characters per token, never below 1: 400
        // characters give 100, 3 give 1.
        const std::int64_t estimate = meter.characters < 4 ? 1 : meter.characters / 4;
        const std::int64_t completion = sawDone && evalCount ? *evalCount : estimate;
        std::optional<double> tokensPerSecond;
        // The duration is in nanoseconds: 120 tokens in 4,000,000,000 ns are 30 per second. Both
        // figures must be at least 1, which rules out dividing by zero; otherwise the meter works
        // out the speed from its own clock.
        if (sawDone && evalCount && evalDuration && *evalCount >= 1 && *evalDuration >= 1) {
            tokensPerSecond =
                static_cast<double>(*evalCount) / (static_cast<double>(*evalDuration) / 1e9);
        }
        const std::int64_t prompt = sawDone ? decoder.promptEvalCount().value_or(0) : 0;
        onChunk(meter.last(tail, completion, prompt, tokensPerSecond, prepared.model));
    };

    while (const auto line = stream.nextLine()) {
        // Checked after each read, so a line that arrives once a stop was requested is dropped
        // undecoded.
        if (stop.stop_requested()) return;
        LumoChatStreamStep step = decoder.decodeLine(*line);
        // Must come before the strings are moved into the chunk below, because the meter would
        // find them emptied afterwards.
        meter.count(step.text);
        if (!step.text.isEmpty()) {
            auto& [content, reasoning] = step.text;
            onChunk(LumoStreamChunk{std::move(content), std::move(reasoning), false, {}});
        }

        // Looked at after the text is sent, so text on the same line as the end mark still reaches
        // the consumer.
        if (step.isDone) {
            finish(true);
            return;
        }
    }
    // The loop also ends when the stream was stopped; only a reply that ran out by itself gets a
    // final piece, with estimated figures.
    if (stream.wasStopped()) return;
    finish(false);
}

// Works like the Ollama stream but with a credential, and with billing for the credits provider.
// The end mark and a plain end of the lines lead to the same closing steps: balance, decoder tail,
// token figures, final piece.
void StreamingInferenceEngine::runOpenAIChatStream(const PreparedChat& prepared,
                                                   const ChunkHandler& onChunk,
                                                   const std::stop_token& stop) const {
    const LumoChatRequest& request = prepared.request;
    const bool isCredits = request.provider == LumoProviderKind::trelvinCredits;
    VexaHTTPRequest http;
    http.method = "POST";
    http.url = resolveOpenAIURL(request.endpoint, "/chat/completions", request.provider);
    http.headers.add("Content-Type", "application/json");
    http.headers.add("Accept", "text/event-stream");
    if (prepared.apiKey) {
        authorize(http, vexa_unicode::trimmed(*prepared.apiKey), prepared.credentialSource);
    }
    if (isCredits) http.headers.add("X-Trelvin-App", VexaCreditsAccountManager::currentAppHeader());
    http.timeout = kChatTimeout;
    const OpenAIChatPayload payload{prepared.model, request.temperature, true, request.topP,
                                    request.maxTokens};
    http.body = encodeWithMessages(Json(payload), request.messages);

    // Created before the request is sent so that its clock covers the wait for the response.
    StreamMeter meter;
    VexaHTTPStream stream = openValidatedStream(http, stop);

    // Built only once the stream is open, because for the credits provider it starts out with the
    // billing figures from the response headers. Other providers start with none.
    LumoOpenAIChatStreamDecoder decoder(
        isCredits ? std::optional(extractTrelvinBilling(&stream.head().headers, std::nullopt))
                  : std::nullopt);

    while (const auto line = stream.nextLine()) {
        if (stop.stop_requested()) return;
        LumoChatStreamStep step = decoder.decodeLine(*line);
        // Leaves before any text of this step is looked at; what the decoder still holds comes out
        // through finish() below.
        if (step.isDone) break;
        if (step.text.isEmpty()) continue;
        meter.count(step.text);
        auto& [content, reasoning] = step.text;
        onChunk(LumoStreamChunk{std::move(content), std::move(reasoning), false, {}});
    }
    // Asks for the stop once more, since it may have come after the last line was read; then
    // neither the balance nor the final piece is reported.
    if (stream.wasStopped() || stop.stop_requested()) return;

    // The account shows the new balance before the final piece reaches the consumer.
    if (const auto& balance = decoder.billing();
        balance && onBillingUpdate_ && (balance->availableUSD || balance->creditsAvailable)) {
        // One known figure is enough for the call, so the receiver must cope with the other being
        // empty.
        onBillingUpdate_(balance->availableUSD, balance->creditsAvailable);
    }
    const ReasoningStreamDelta tail = decoder.finish();
    const auto promptTokens = decoder.promptTokens();
    const auto completionTokens = decoder.completionTokens();
    std::int64_t completion = 0;
    if (completionTokens) {
        completion = *completionTokens;
    } else {
        // The tail never went through the meter, so its characters are added here.
        const std::int64_t estimated = meter.characters + characterCount(tail.contentDelta) +
                                       characterCount(tail.reasoningDelta);
        // Takes the larger of the piece count and a quarter of the characters: 100 characters in
        // 40 pieces give 40, 4000 in 300 give 1000. Below 4 characters the piece count decides,
        // with 1 as the least.
        completion = estimated < 4 ? std::max<std::int64_t>(1, meter.pieces)
                                   : std::max(meter.pieces, estimated / 4);
    }
    // No speed is passed, so the meter derives it from the completion count and the time after the
    // first text.
    onChunk(meter.last(tail, completion, promptTokens.value_or(0), std::nullopt, prepared.model));
}
