/*
 * Turns the body of a chat request into a GatewayChatCompletionRequest, and completions, citations
 * and stream chunks into JSON. On the way in, decode() scans the raw text for depth and NUL bytes,
 * lets the parser drive RequestEvents, which fills the request as events arrive, and then asks it
 * for a verdict. A syntax error stops the parse at once, while a value of the wrong type is noted
 * and parsing goes on. On the way out the to_json overloads nest: the JSON library picks the one
 * for an inner type when an outer one names it as a value.
 */
#include "VexaLumoCore/Engine/Gateway/GatewayChatWireFormats.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

using vexa_json::optional;
using vexa_json::required;

void from_json(const Json& json, GatewayChatCompletionRequest::IncomingMessage& message) {
    vexa_json::requireObject(json, "messages");
    message.role = required<std::string>(json, "role");
    message.content = required<std::string>(json, "content");
}

// A member added here must also be added to RequestEvents, in Member, memberName(), key() and
// string() or scalar(), or decode() skips it as unknown.
void from_json(const Json& json, GatewayChatCompletionRequest& request) {
    vexa_json::requireObject(json, "request");
    request.model = optional<std::string>(json, "model");
    request.messages =
        required<std::vector<GatewayChatCompletionRequest::IncomingMessage>>(json, "messages");
    request.temperature = optional<double>(json, "temperature");
    request.topP = optional<double>(json, "top_p");
    request.maxTokens = optional<std::int64_t>(json, "max_tokens");
    request.stream = optional<bool>(json, "stream");
    request.vexaRAGCollection = optional<std::string>(json, "vexa_rag_collection");
}

namespace {

// Reads a request straight from the parser's events into its fields, with the same verdicts as
// from_json on the document: as a document tree, a body of many small messages takes several
// times its size. As in a document, a member given twice counts as its last value, so a member's
// fault is only final once the body has ended.
class RequestEvents {
public:
    explicit RequestEvents(GatewayChatCompletionRequest& request) : request_(request) {}

    // Why the request cannot be read, once the parser has accepted the whole body.
    std::optional<std::string> problem() const {
        // A number, a text or a list is a valid JSON document, so the parser accepts it and it has
        // to be refused here.
        if (!isObject_) return "The request is not an object";
        // Faults come out in the order of Member, not of the body: when stream and model are both
        // wrong, model is the one named.
        for (const auto& fault : faults_) {
            if (fault) return fault;
        }
        if (!sawMessages_) return "messages is missing";
        return std::nullopt;
    }

    // The parser's events (nlohmann's SAX interface).
    bool null() { return scalar(Json()); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
    // A whole number such as 5 arrives here and -5 through number_integer, whichever member it
    // belongs to, so scalar() decodes by member and not by event.
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) {
        return scalar(Json(value));
    }
    bool binary(Json::binary_t&) { return false; }  // never in JSON text
    // False ends the parse and becomes the result of sax_parse; decode() then throws its own text,
    // without the parser's position or message.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }
    bool string(std::string& value);
    bool key(std::string& name);
    bool start_object(std::size_t);
    bool end_object();
    bool start_array(std::size_t);
    bool end_array();

private:
    // Where the next event belongs. {"messages":[{}]} goes from document to request, messages and
    // message, then back through messages and request to done.
    enum class Level { document, request, messages, message, done };
    // The values index faults_ and the names in memberName(), so the orders must match. The last
    // one, other, doubles as the number of named members, 7, and has no slot of its own.
    enum Member { model, messages, temperature, topP, maxTokens, stream, collection, other };
    enum Field { role, content, otherField };

    // A value in the document or the message list rather than in the request's or a message's
    // members: dealt with when true.
    bool valueOutsideMembers();
    bool scalar(const Json& value);
    // A value that is an object or an array: skipped, and a fault where a scalar belongs.
    bool container(bool isArray);
    // Must not be called with other, which has no slot in faults_. A later fault of the same
    // member replaces the earlier text.
    void fault(Member member, std::string_view problem) {
        faults_[member] = fmt::format("{} {}", memberName(member), problem);
    }
    static std::string_view memberName(Member member);
    void endMessage();

    // May be partly filled when a fault is found; decode() then throws and the request is dropped.
    GatewayChatCompletionRequest& request_;
    Level level_ = Level::document;
    // Levels inside a value that is skipped.
    std::size_t skipping_ = 0;
    bool isObject_ = false;
    // Kept apart from the list itself, because an empty list and a missing one both leave
    // request_.messages empty.
    bool sawMessages_ = false;
    // The last key read at request level. It stays at messages while the entries of that list are
    // read.
    Member member_ = other;
    std::array<std::optional<std::string>, other> faults_;
    Field field_ = otherField;
    std::array<std::optional<std::string>, otherField> fields_;
    std::array<bool, otherField> fieldFaults_{};
};

std::string_view RequestEvents::memberName(Member member) {
    constexpr std::array<std::string_view, other> names{
        "model", "messages", "temperature", "top_p", "max_tokens", "stream", "vexa_rag_collection"};
    return names[member];
}

bool RequestEvents::key(std::string& name) {
    // Keys inside a skipped value must not move member_ or field_: {"x":{"model":"a"}} leaves
    // model absent.
    if (skipping_ > 0) return true;
    if (level_ == Level::message) {
        field_ = name == "role" ? role : name == "content" ? content : otherField;
        if (field_ != otherField) {
            // A repeated key forgets both the earlier text and the earlier fault, so
            // {"role":1,"role":"user"} counts as "user".
            fields_[field_].reset();
            fieldFaults_[field_] = false;
        }
        return true;
    }
    member_ = other;
    for (int i = 0; i < other; ++i) {
        if (name == memberName(static_cast<Member>(i))) member_ = static_cast<Member>(i);
    }
    if (member_ == other) return true;
    // A later occurrence replaces the earlier one, faults included.
    faults_[member_].reset();
    // The old value goes now, because a null that follows writes nothing:
    // {"stream":true,"stream":null} has to end with stream absent.
    switch (member_) {
        case model:
            request_.model.reset();
            break;
        case messages:
            sawMessages_ = true;
            // endMessage() appends, so without this the entries of an earlier list would stay in
            // front of the new ones.
            request_.messages.clear();
            break;
        case temperature:
            request_.temperature.reset();
            break;
        case topP:
            request_.topP.reset();
            break;
        case maxTokens:
            request_.maxTokens.reset();
            break;
        case stream:
            request_.stream.reset();
            break;
        case collection:
            request_.vexaRAGCollection.reset();
            break;
        case other:
            break;
    }
    return true;
}

// Asked before member_ is looked at: inside the list member_ still says messages, and a bare 5
// there would be reported as if the list itself were no list.
bool RequestEvents::valueOutsideMembers() {
    switch (level_) {
        case Level::document:  // a document that is no object
            level_ = Level::done;
            return true;
        case Level::messages:
            fault(messages, "holds an entry that is not an object");
            return true;
        case Level::done:
            return true;
        case Level::request:
        case Level::message:
            break;
    }
    return false;
}

bool RequestEvents::string(std::string& value) {
    if (skipping_ > 0 || valueOutsideMembers()) return true;
    if (level_ == Level::message) {
        // Moved out of the parser's string, so a long content is not copied here.
        if (field_ != otherField) fields_[field_] = std::move(value);
        return true;
    }
    switch (member_) {
        case model:
            request_.model = std::move(value);
            return true;
        case collection:
            request_.vexaRAGCollection = std::move(value);
            return true;
        case other:
            return true;
        default:
            // A text where a number, a flag or the list belongs takes the same path as other wrong
            // types and gets its fault there.
            return scalar(Json(std::move(value)));
    }
}

bool RequestEvents::scalar(const Json& value) {
    if (skipping_ > 0 || valueOutsideMembers()) return true;
    if (level_ == Level::message) {
        // Role and content must be texts.
        if (field_ != otherField) fieldFaults_[field_] = true;
        return true;
    }
    // Null leaves a member absent, as key() has just made it. The message list is required, so
    // null goes on to become a fault.
    if (member_ == other || (value.is_null() && member_ != messages)) return true;
    try {
        switch (member_) {
            case model:
            case collection:
                // string() has already taken texts, so a number or a boolean arrives here. The
                // call is made for the error it throws; its result is dropped.
                vexa_json::decodeValue<std::string>(value, memberName(member_));
                break;
            case messages:
                fault(messages, "is not a list");
                break;
            case temperature:
                request_.temperature = vexa_json::decodeValue<double>(value, "temperature");
                break;
            case topP:
                request_.topP = vexa_json::decodeValue<double>(value, "top_p");
                break;
            case maxTokens:
                request_.maxTokens = vexa_json::decodeValue<std::int64_t>(value, "max_tokens");
                break;
            case stream:
                request_.stream = vexa_json::decodeValue<bool>(value, "stream");
                break;
            case other:
                break;
        }
    } catch (const VexaDecodingError& error) {
        // Noted rather than passed on, so that a syntax error further along still makes the whole
        // body "not JSON".
        faults_[member_] = error.what();
    }
    return true;
}

bool RequestEvents::container(bool isArray) {
    // Counts the bracket just read, and its matching end takes it off again. For
    // "temperature":[[1]] the count runs 1, 2, 1, 0, and the 1 inside is ignored.
    ++skipping_;
    switch (level_) {
        case Level::document:
            level_ = Level::done;
            break;
        case Level::request:
            if (member_ != other) fault(member_, isArray ? "is a list" : "is an object");
            break;
        case Level::messages:
            // Objects in the list are entered by start_object, so what arrives here is a list
            // within the list.
            fault(messages, "holds an entry that is not an object");
            break;
        case Level::message:
            if (field_ != otherField) fieldFaults_[field_] = true;
            break;
        case Level::done:
            break;
    }
    return true;
}

bool RequestEvents::start_object(std::size_t) {
    if (skipping_ > 0) {
        ++skipping_;
        return true;
    }
    if (level_ == Level::document) {
        isObject_ = true;
        level_ = Level::request;
        return true;
    }
    if (level_ == Level::messages) {
        level_ = Level::message;
        field_ = otherField;
        // endMessage() moves the texts out but leaves the optionals set, so without this an entry
        // lacking a role would still seem to have one.
        fields_ = {};
        fieldFaults_ = {};
        return true;
    }
    return container(false);
}

bool RequestEvents::end_object() {
    if (skipping_ > 0) {
        --skipping_;
        return true;
    }
    // Other objects were counted in skipping_, so this brace closes either a message or the
    // request itself.
    if (level_ == Level::message) {
        endMessage();
        level_ = Level::messages;
    } else {
        level_ = Level::done;
    }
    return true;
}

void RequestEvents::endMessage() {
    if (fieldFaults_[role] || fieldFaults_[content] || !fields_[role] || !fields_[content]) {
        // Messages read before this one stay in the request, but the fault makes decode() throw
        // unless a later "messages" key clears it.
        fault(messages, "holds a message without a text role and content");
        return;
    }
    request_.messages.push_back({std::move(*fields_[role]), std::move(*fields_[content])});
}

bool RequestEvents::start_array(std::size_t) {
    if (skipping_ > 0) {
        ++skipping_;
        return true;
    }
    // The list is entered only as the value of messages; a list anywhere else is skipped by
    // container().
    if (level_ == Level::request && member_ == messages) {
        level_ = Level::messages;
        return true;
    }
    return container(true);
}

bool RequestEvents::end_array() {
    if (skipping_ > 0) {
        --skipping_;
        return true;
    }
    // With nothing being skipped, this bracket can only close the message list.
    level_ = Level::request;
    return true;
}

}  // namespace

GatewayChatCompletionRequest GatewayChatCompletionRequest::decode(std::string_view body) {
    // Checked first so that no parser walks an arbitrarily deep document.
    if (jsonNestingExceeds(body, maxNestingDepth)) {
        throw VexaDecodingError(
            fmt::format("The request is nested deeper than {} levels", maxNestingDepth));
    }
    // The reader takes a NUL byte for the end of its input; JSON has no place for a raw one.
    if (body.find('\0') != std::string_view::npos) {
        throw VexaDecodingError("The request is not JSON");
    }
    GatewayChatCompletionRequest request;
    RequestEvents events(request);
    // The verdict of problem() counts only after a complete parse, so the syntax result is tested
    // first.
    if (!Json::sax_parse(body, &events)) throw VexaDecodingError("The request is not JSON");
    if (const auto problem = events.problem()) throw VexaDecodingError(*problem);
    return request;
}

bool jsonNestingExceeds(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so the quote in "a\"[" does not end the string
                // and the bracket after it is not counted.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // With a limit of 64 the 64th open bracket passes and the 65th ends the scan.
                if (++depth > limit) return true;
                break;
            case ']':
            case '}':
                // Without the test, "]][" would wrap the unsigned depth and be called too deep;
                // this way the parser gets to refuse it as not JSON.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

void to_json(Json& json, const GatewayChatCompletionResponse::Message& message) {
    // The library makes an object of a braced list when all its entries are pairs that start with
    // a text, as they are here.
    json = Json{{"role", message.role}, {"content", message.content}};
    if (message.reasoningContent) json["reasoning_content"] = *message.reasoningContent;
}

void to_json(Json& json, const GatewayChatCompletionResponse::Choice& choice) {
    json = Json{{"index", choice.index},
                {"message", choice.message},
                {"finish_reason", choice.finishReason}};
}

// The total is written as given, not added up from the other two.
void to_json(Json& json, const GatewayChatCompletionResponse::Usage& usage) {
    json = Json{{"prompt_tokens", usage.promptTokens},
                {"completion_tokens", usage.completionTokens},
                {"total_tokens", usage.totalTokens}};
}

void to_json(Json& json, const GatewayChatCompletionResponse::CitationSummary& citation) {
    json = Json{{"document", citation.document},
                {"location", citation.location},
                {"path", citation.path},
                {"score", citation.score}};
}

void to_json(Json& json, const GatewayChatCompletionResponse& response) {
    json = Json{{"id", response.id},           {"object", response.object},
                {"created", response.created}, {"model", response.model},
                {"choices", response.choices}, {"usage", response.usage}};
    // A list that is present but empty is still written, as [].
    if (response.vexaCitations) json["vexa_citations"] = *response.vexaCitations;
}

void to_json(Json& json, const GatewaySSEChunk::Delta& delta) {
    json = Json{{"role", delta.role}, {"content", delta.content}};
}

void to_json(Json& json, const GatewaySSEChunk::Choice& choice) {
    json = Json{{"index", choice.index}, {"delta", choice.delta}};
    // Without a reason the key is left out, not written as null.
    if (choice.finishReason) json["finish_reason"] = *choice.finishReason;
}

void to_json(Json& json, const GatewaySSEChunk& chunk) {
    json = Json{{"id", chunk.id},
                {"object", chunk.object},
                {"created", chunk.created},
                {"model", chunk.model},
                {"choices", chunk.choices}};
}
