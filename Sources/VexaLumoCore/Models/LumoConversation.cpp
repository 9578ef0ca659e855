/*
 * Holds the JSON forms of conversations, messages, citations and reply metrics, the hash of a
 * citation and the constructor that cleans up measured figures. The forms nest: a conversation
 * writes and reads its messages through the message functions, which in turn use those for
 * citations and metrics. Each reader fills a local value and moves it into the caller's object as
 * its last step, so a read that throws leaves that object as it was.
 */
#include "VexaLumoCore/Models/LumoConversation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "VexaLumoCore/Models/LumoRecordCoding.hpp"

using lumo_record_coding::dateText;
using lumo_record_coding::requiredUUID;
using vexa_json::required;
using vexa_json::SysSeconds;

namespace {

// Infinity is refused too: no JSON writer could store it, so it would break the next save.
double finiteNonNegative(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

// Mixes one field's hash into the running seed. The shifted copies of the seed make the result
// depend on order, so the same two texts swapped between two fields normally hash differently. The
// added constant keeps a zero hash from leaving a zero seed at zero. The sums may overflow, which
// for unsigned numbers simply wraps.
void combineHash(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

// Covers the same six fields that the defaulted operator== compares, so equal citations hash
// alike, as unordered containers require. A field added to the struct may be left out here at the
// cost of more collisions, but nothing that equality ignores may be mixed in.
std::size_t std::hash<LumoCitation>::operator()(const LumoCitation& citation) const noexcept {
    std::size_t seed = 0;
    const std::hash<std::string> text;
    combineHash(seed, text(citation.id));
    combineHash(seed, text(citation.documentTitle));
    combineHash(seed, text(citation.filePath));
    combineHash(seed, text(citation.lineOrPage));
    combineHash(seed, text(citation.excerpt));
    combineHash(seed, std::hash<double>{}(citation.score));
    return seed;
}

// Inside the initialisers each name means the parameter, not the member, so the cleaned argument
// is what gets stored. For example, a rate of NaN and a count of -5 both become 0, while 12.5 and
// 40 pass unchanged.
LumoInferenceMetrics::LumoInferenceMetrics(double ttftMs, double tokensPerSecond,
                                           std::int64_t completionTokens, std::int64_t promptTokens,
                                           double totalDurationMs, std::string modelName)
    : ttftMs(finiteNonNegative(ttftMs)),
      tokensPerSecond(finiteNonNegative(tokensPerSecond)),
      completionTokens(std::max<std::int64_t>(completionTokens, 0)),
      promptTokens(std::max<std::int64_t>(promptTokens, 0)),
      totalDurationMs(finiteNonNegative(totalDurationMs)),
      modelName(std::move(modelName)) {}

void to_json(Json& json, const LumoCitation& citation) {
    json = Json{{"id", citation.id},
                {"documentTitle", citation.documentTitle},
                {"filePath", citation.filePath},
                {"lineOrPage", citation.lineOrPage},
                {"excerpt", citation.excerpt},
                {"score", citation.score}};
}

void from_json(const Json& json, LumoCitation& citation) {
    LumoCitation decoded;
    // The id goes through requiredUUID instead of the plain text reader used for the other texts,
    // although it is written as it stands.
    decoded.id = requiredUUID(json, "id");
    decoded.documentTitle = required<std::string>(json, "documentTitle");
    decoded.filePath = required<std::string>(json, "filePath");
    decoded.lineOrPage = required<std::string>(json, "lineOrPage");
    decoded.excerpt = required<std::string>(json, "excerpt");
    decoded.score = required<double>(json, "score");
    citation = std::move(decoded);
}

// Writes the figures as they stand. The members are public, so a value assigned after construction
// has not passed the constructor's clamping.
void to_json(Json& json, const LumoInferenceMetrics& metrics) {
    json = Json{{"ttftMs", metrics.ttftMs},
                {"tokensPerSecond", metrics.tokensPerSecond},
                {"completionTokens", metrics.completionTokens},
                {"promptTokens", metrics.promptTokens},
                {"totalDurationMs", metrics.totalDurationMs},
                {"modelName", metrics.modelName}};
}

void from_json(const Json& json, LumoInferenceMetrics& metrics) {
    // Field by field, past the clamping constructor: stored numbers are kept as they are.
    LumoInferenceMetrics decoded;
    // A stored -1 comes back as -1 here, whereas the six-argument constructor would make it 0.
    decoded.ttftMs = required<double>(json, "ttftMs");
    decoded.tokensPerSecond = required<double>(json, "tokensPerSecond");
    decoded.completionTokens = required<std::int64_t>(json, "completionTokens");
    decoded.promptTokens = required<std::int64_t>(json, "promptTokens");
    decoded.totalDurationMs = required<double>(json, "totalDurationMs");
    decoded.modelName = required<std::string>(json, "modelName");
    metrics = std::move(decoded);
}

void to_json(Json& json, const LumoMessage& message) {
    json = Json{{"id", message.id},
                {"role", message.role},
                {"content", message.content},
                {"reasoningContent", message.reasoningContent},
                {"citations", message.citations},
                {"createdAt", dateText(message.createdAt)}};
    // A message without metrics gets no "metrics" key, which the reader below accepts as absent.
    if (message.metrics) json["metrics"] = *message.metrics;
}

void from_json(const Json& json, LumoMessage& message) {
    LumoMessage decoded;
    decoded.id = requiredUUID(json, "id");
    decoded.role = required<LumoMessageRole>(json, "role");
    decoded.content = required<std::string>(json, "content");
    decoded.reasoningContent = required<std::string>(json, "reasoningContent");
    // Required even when there are none: the writer stores an empty list as an empty array, so
    // only a message that lacks the key altogether fails.
    decoded.citations = required<std::vector<LumoCitation>>(json, "citations");
    decoded.createdAt = required<SysSeconds>(json, "createdAt");
    decoded.metrics = vexa_json::optional<LumoInferenceMetrics>(json, "metrics");
    message = std::move(decoded);
}

// Writes the whole chat, including every message in the order of the vector, which is the order it
// is read back in. All ten members are always present, so the reader can require each of them.
void to_json(Json& json, const LumoConversation& conversation) {
    json = Json{{"id", conversation.id},
                {"title", conversation.title},
                {"messages", conversation.messages},
                {"modelName", conversation.modelName},
                {"provider", conversation.provider},
                {"systemPrompt", conversation.systemPrompt},
                {"activeCollectionIDs", conversation.activeCollectionIDs},
                {"isPinned", conversation.isPinned},
                {"createdAt", dateText(conversation.createdAt)},
                {"updatedAt", dateText(conversation.updatedAt)}};
}

void from_json(const Json& json, LumoConversation& conversation) {
    LumoConversation decoded;
    decoded.id = requiredUUID(json, "id");
    decoded.title = required<std::string>(json, "title");
    // Decodes every message before anything reaches the caller, so a conversation is replaced
    // whole or not at all, and never with only part of its history.
    decoded.messages = required<std::vector<LumoMessage>>(json, "messages");
    decoded.modelName = required<std::string>(json, "modelName");
    decoded.provider = required<LumoProviderKind>(json, "provider");
    decoded.systemPrompt = required<std::string>(json, "systemPrompt");
    // Each list of collection ids has its own reader, while the writer puts the strings out
    // unchanged.
    decoded.activeCollectionIDs = lumo_record_coding::requiredUUIDList(json, "activeCollectionIDs");
    decoded.isPinned = required<bool>(json, "isPinned");
    // Both dates are written as text by dateText, so the conversion of SysSeconds must accept that
    // format.
    decoded.createdAt = required<SysSeconds>(json, "createdAt");
    decoded.updatedAt = required<SysSeconds>(json, "updatedAt");
    conversation = std::move(decoded);
}
