/*
 * Builds the JSON text of a chat request and works out how far a model download has come. The
 * request body is written member by member, with each turn turned into JSON and dropped again
 * before the next, so only the output text grows with the conversation.
 */
#include "VexaLumoCore/Models/LumoChatRequest.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "VexaKit/Utilities/VexaUnicode.hpp"

void to_json(Json& json, const LumoChatTurn& turn) {
    json = Json{{"role", turn.role}, {"content", turn.content}};
}

void from_json(const Json& json, LumoChatTurn& turn) {
    vexa_json::requireObject(json, "chat turn");
    turn.role = vexa_json::required<std::string>(json, "role");
    turn.content = vexa_json::required<std::string>(json, "content");
}

std::string encodeWithMessages(const Json& members, std::span<const LumoChatTurn> messages) {
    constexpr std::string_view kKey = "messages";
    std::size_t size = 64;
    // An estimate, not a limit: the keys and punctuation of a turn take 25 bytes with its comma,
    // and the rest of the 32 leaves room for a few escapes. A longer text still fits, as the
    // string then grows.
    for (const auto& turn : messages) size += turn.role.size() + turn.content.size() + 32;
    std::string text;
    // Grown once: doubling would hold close to twice the text for a moment.
    text.reserve(size);
    text += '{';
    bool placed = false;
    const auto separate = [&] {
        if (text.size() > 1) text += ',';
    };
    const auto putMessages = [&] {
        separate();
        text += R"("messages":[)";
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (i > 0) text += ',';
            text += vexa_json::dumpCompact(Json(messages[i]));
        }
        text += ']';
        placed = true;
    };
    // An object's members are kept, and written, in key order.
    for (const auto& [key, value] : members.items()) {
        // The first key that sorts after "messages" triggers it: with "max_tokens" and "model",
        // the turns go between the two.
        if (!placed && key > kKey) putMessages();
        separate();
        text += vexa_json::dumpCompact(Json(key));
        text += ':';
        text += vexa_json::dumpCompact(value);
    }
    // Reached when no key sorts after "messages", or when there are no other members.
    if (!placed) putMessages();
    text += '}';
    return text;
}

double LumoPullProgress::fractionCompleted() const {
    if (totalBytes > 0) {
        const double fraction =
            static_cast<double>(completedBytes) / static_cast<double>(totalBytes);
        if (std::isnan(fraction) || fraction < 0) return 0;
        return std::min(fraction, 1.0);
    }
    return vexa_unicode::lowercased(status) == "success" ? 1 : 0;
}
