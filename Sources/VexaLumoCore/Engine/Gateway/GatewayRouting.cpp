/*
 * Turns one parsed request into a complete answer. The method and path choose between a health
 * report, a model list and a chat completion, and anything else gets a 404. A chat request is
 * decoded, optionally searched against the knowledge base, merged with the app's defaults and run
 * through the completeChat service, and failures caught on the way become JSON error answers. The
 * settings come from a context the functions only read. route does not call loopbackRefusal, so a
 * caller that wants that check makes it before routing.
 */
#include "VexaLumoCore/Engine/Gateway/GatewayRouting.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayChatWireFormats.hpp"
#include "VexaLumoCore/Engine/Inference/LumoInferenceError.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoGroundedChatRequest.hpp"

namespace gateway_routes {

namespace {

using Record = GatewayRouteResponse::Record;

// Builds an answer whose body is already final, so countedBody is left unset; health is the one
// route that fills it in afterwards.
GatewayRouteResponse answer(int statusCode, std::string statusText, std::string body,
                            std::optional<Record> record,
                            std::string_view contentType = kJSONContentType) {
    return {statusCode, std::move(statusText), std::string(contentType), std::move(body),
            nullptr,    std::move(record)};
}

// "127.0.0.1", "localhost" or "[::1]", optionally followed by ":" and a port of 1 to 5 digits.
bool isLoopbackAuthority(std::string_view authority) {
    // Lowercasing lets "LOCALHOST:8080" match. No host in the list is a prefix of another, so the
    // first match decides. What follows must be nothing or a port: "localhost.example" leaves
    // ".example", which does not start with a colon and is refused.
    const std::string lowered = vexa_ascii::lowercased(authority);
    for (const std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
        if (!std::string_view(lowered).starts_with(host)) continue;
        const std::string_view rest = std::string_view(lowered).substr(host.size());
        if (rest.empty()) return true;
        // rest is not empty here, so skipping its first character is valid; "localhost:" leaves an
        // empty port and is refused.
        const std::string_view port = rest.substr(1);
        return rest.front() == ':' && !port.empty() && port.size() <= 5 &&
               std::all_of(port.begin(), port.end(), vexa_ascii::isDigit);
    }
    return false;
}

bool isLoopbackOrigin(std::string_view origin) {
    const std::string lowered = vexa_ascii::lowercased(origin);
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (std::string_view(lowered).starts_with(scheme)) {
            return isLoopbackAuthority(origin.substr(scheme.size()));
        }
    }
    return false;
}

// The fallback is returned as it stands, so each caller must pass text that is already valid JSON.
std::string serializedOr(const Json& document, std::string_view fallback) {
    try {
        return vexa_json::dumpCompact(document);
    } catch (const VexaEncodingError&) {
        return std::string(fallback);
    } catch (const Json::exception&) {
        return std::string(fallback);
    }
}

GatewayRouteResponse health(const LumoGatewayRuntimeContext& ctx) {
    GatewayRouteResponse response = answer(200, "OK", {}, Record{ctx.defaultModel, false});
    // The fields are copied out: the snapshot is not held past the request.
    const std::size_t chunkCount = ctx.searchIndex ? ctx.searchIndex->size() : 0;
    // The request count is not known here, so the body stays empty and the text is made when
    // countedBody is called with the number. The closure owns its document and refers to nothing
    // in ctx, so it may outlive the context.
    response.countedBody = [document =
                                Json{{"status", "ok"},
                                     {"service", "VexaLumo Suite AI Gateway"},
                                     {"provider", toRaw(ctx.provider)},
                                     {"model", ctx.defaultModel},
                                     {"loopback_only", true},
                                     {"rag_chunks", chunkCount}}](std::int64_t requestCount) {
        // The count goes into a copy, because the captured document is const inside the lambda;
        // each call starts from the same fields.
        Json counted = document;
        counted["requests"] = requestCount;
        return serializedOr(counted, R"({"status":"ok"})");
    };
    return response;
}

// With no model names available the default model is listed alone. Every entry carries the time of
// this request as its creation time.
std::string modelsBody(const LumoGatewayRuntimeContext& ctx) {
    const std::int64_t created = vexa_json::nowSeconds().time_since_epoch().count();
    const std::string ownedBy = "vexalumo-" + std::string(toRaw(ctx.provider));
    const std::vector<std::string> names = ctx.availableModelNames.empty()
                                               ? std::vector<std::string>{ctx.defaultModel}
                                               : ctx.availableModelNames;
    Json data = Json::array();
    for (const auto& name : names) {
        data.push_back(
            Json{{"id", name}, {"object", "model"}, {"created", created}, {"owned_by", ownedBy}});
    }
    return serializedOr(Json{{"object", "list"}, {"data", std::move(data)}},
                        R"({"object":"list","data":[]})");
}

// The answer to a finished completion, in the form the request asked for.
std::string completionBody(const GatewayChatCompletionRequest& decoded, const std::string& model,
                           const LumoChatCompletion& completion,
                           const std::vector<LumoCitation>& citations) {
    const std::int64_t created = vexa_json::nowSeconds().time_since_epoch().count();
    const std::string id = "vexalumo-" + vexa_json::makeUUID().substr(0, 12);
    // The completion is already finished, so the stream form holds the whole text in one chunk
    // marked "stop", followed by the [DONE] event. Each event ends with a blank line, hence the
    // doubled newlines. Reasoning, usage and citations appear only in the plain form below.
    if (decoded.stream.value_or(false)) {
        GatewaySSEChunk chunk{id, "chat.completion.chunk", created, model, {}};
        chunk.choices.push_back({0, {"assistant", completion.content}, "stop"});
        return "data: " + serializedOr(Json(chunk), "{}") + "\n\ndata: [DONE]\n\n";
    }
    GatewayChatCompletionResponse response;
    response.id = id;
    response.object = "chat.completion";
    response.created = created;
    response.model = model;
    GatewayChatCompletionResponse::Message message{"assistant", completion.content, std::nullopt};
    // Empty reasoning stays absent instead of becoming an empty string.
    if (!completion.reasoning.empty()) message.reasoningContent = completion.reasoning;
    response.choices = {{0, std::move(message), "stop"}};
    const std::int64_t promptTokens = completion.metrics.promptTokens;
    const std::int64_t completionTokens = completion.metrics.completionTokens;
    std::int64_t totalTokens = 0;
    // An overflowing sum is held at the limit instead of wrapping.
    if (__builtin_add_overflow(promptTokens, completionTokens, &totalTokens)) {
        // A sum can overflow only when both terms have the same sign, so the sign of one tells
        // which limit was crossed: the largest value plus 1 stays at the largest value.
        totalTokens = promptTokens > 0 ? std::numeric_limits<std::int64_t>::max()
                                       : std::numeric_limits<std::int64_t>::min();
    }
    response.usage = {promptTokens, completionTokens, totalTokens};
    if (!citations.empty()) {
        std::vector<GatewayChatCompletionResponse::CitationSummary> summaries;
        for (const auto& citation : citations) {
            summaries.push_back(
                {citation.documentTitle, citation.lineOrPage, citation.filePath, citation.score});
        }
        response.vexaCitations = std::move(summaries);
    }
    // No fallback text is used here: a failure to serialize leaves as an exception, and
    // chatCompletion calls this inside its try block.
    return vexa_json::dumpCompact(Json(response));
}

// A runtime refusal: 402 for the two credit refusals, 502 for any other.
GatewayRouteResponse inferenceFailure(const LumoInferenceError& error, Record record) {
    const std::string message = error.errorDescription();
    const auto kind = error.kind();
    if (kind != LumoInferenceError::Kind::insufficientCredits &&
        kind != LumoInferenceError::Kind::appBudgetExceeded) {
        return answer(502, "Bad Gateway", jsonError(message), std::move(record));
    }
    // Here "error" is a plain code string, unlike the nested object jsonError builds. Should this
    // form fail to serialize, the nested form is sent with the same 402.
    Json refusal{
        {"error", kind == LumoInferenceError::Kind::insufficientCredits ? "insufficient_credits"
                                                                        : "app_budget_exceeded"},
        {"message", message}};
    // The app is named only for a budget refusal that carries a non-empty name; otherwise the key
    // is left out.
    if (kind == LumoInferenceError::Kind::appBudgetExceeded && error.app() &&
        !error.app()->empty()) {
        refusal["app"] = *error.app();
    }
    return answer(402, "Payment Required", serializedOr(refusal, jsonError(message)),
                  std::move(record));
}

// Works in a fixed order: decode, choose the model, take over the messages, retrieve, build the
// runtime request, run it. Errors before the model is chosen are recorded under the default model,
// later ones under the chosen one.
GatewayRouteResponse chatCompletion(const GatewayHTTPRequest& request,
                                    const LumoGatewayRuntimeContext& ctx,
                                    const GatewayRouteServices& services) {
    std::optional<GatewayChatCompletionRequest> decoded;
    try {
        decoded = GatewayChatCompletionRequest::decode(request.body);
    } catch (const VexaDecodingError&) {
    }
    // A body that failed to decode leaves decoded empty, so it gets the same 400 as a request with
    // no messages. Past this point decoded can be dereferenced.
    if (!decoded || decoded->messages.empty()) {
        return answer(400, "Bad Request",
                      jsonError("Invalid chat completion JSON payload or empty messages array."),
                      Record{ctx.defaultModel, false});
    }

    // A model name of nothing but white space counts as absent. Any other name is used exactly as
    // sent, without trimming.
    const std::string model = decoded->model && !vexa_unicode::trimmed(*decoded->model).empty()
                                  ? *decoded->model
                                  : ctx.defaultModel;
    std::vector<LumoChatTurn> turns;
    turns.reserve(decoded->messages.size());
    // Moved, not copied: the messages may be most of a 4 MiB body.
    for (auto& message : decoded->messages) {
        turns.push_back({std::move(message.role), std::move(message.content)});
    }
    // The strings have been moved out, so the messages are dropped; later steps read only the
    // other fields of decoded.
    decoded->messages = {};

    // Retrieval: the last "user" turn over the chosen collections.
    const std::set<std::string> collectionIDs =
        resolveRAGCollections(decoded->vexaRAGCollection, ctx);
    std::vector<LumoCitation> citations;
    // Searching from the back finds the newest question: for user A, assistant, user B it is B.
    const auto lastUser = std::find_if(
        turns.rbegin(), turns.rend(), [](const LumoChatTurn& turn) { return turn.role == "user"; });
    const LumoRAGQueryIndex* const index = ctx.searchIndex.get();
    // If any of these conditions fails, citations stays empty and the chat goes ahead without
    // retrieval.
    if (!collectionIDs.empty() && lastUser != turns.rend() && index != nullptr &&
        index->size() > 0) {
        try {
            // Files another program damaged or changed under the index: the knowledge base
            // read anew answers, from rag-chunks.json where the cache is bad.
            citations = services.ragEngine.search(lastUser->content, *index, collectionIDs,
                                                  ctx.ragTopK, services.readSearchIndexAnew);
        } catch (const std::exception& error) {
            // Files that do not read are the files' fault; anything else is the program's own
            // and is logged. Either way only this request is refused.
            if (dynamic_cast<const LumoRAGSearchIndex::DecodeError*>(&error) == nullptr) {
                VexaAppLogger::shared("VexaLumo")
                    .error(std::string("A grounded gateway request failed: ") + error.what(),
                           "gateway");
            }
            return answer(
                500, "Internal Server Error",
                jsonError(std::string("The knowledge base could not be read: ") + error.what()),
                Record{model, false});
        }
    }
    // Tells whether retrieval contributed anything, not whether it ran: a search without hits is
    // recorded as false.
    const bool usedRAG = !citations.empty();

    // The request's own model and sampling values where it gives them, the app's otherwise.
    LumoChatRequest runtimeRequest = lumo_chat_request::buildGroundedChatRequest(
        lumo_chat_request::Defaults{.provider = ctx.provider,
                                    .endpoint = ctx.endpoint,
                                    .model = ctx.defaultModel,
                                    .systemPrompt = ctx.systemPrompt,
                                    .temperature = ctx.temperature,
                                    .topP = ctx.topP,
                                    .maxTokens = ctx.maxTokens},
        {.form = lumo_chat_request::SystemForm::incoming,
         .turns = std::move(turns),
         .hits = citations,
         .model = model,
         .temperature = decoded->temperature,
         .topP = decoded->topP,
         .maxTokens = decoded->maxTokens});
    // The key is not among the defaults handed to the builder, so it is set on the finished
    // request.
    runtimeRequest.apiKey = ctx.apiKey;

    Record record{model, usedRAG};
    try {
        const LumoChatCompletion completion = services.completeChat(runtimeRequest, services.stop);
        // A completion that comes back after a stop was requested is dropped here, so it is not
        // answered with 200.
        if (services.stop.stop_requested()) {
            throw VexaHTTPError(VexaHTTPError::Kind::cancelled, "");
        }
        std::string body = completionBody(*decoded, model, completion, citations);
        // The record is copied, not moved, so the handlers below still have it intact if something
        // throws here. The content type rests on the same stream test that picks the form in
        // completionBody, and the two must stay in step.
        return answer(200, "OK", std::move(body), record,
                      decoded->stream.value_or(false) ? kEventStreamContentType : kJSONContentType);
    } catch (const LumoInferenceError& error) {
        // This handler must come before the general one, which would otherwise turn credit
        // refusals into 502.
        return inferenceFailure(error, std::move(record));
    } catch (const std::exception& error) {
        return answer(502, "Bad Gateway", jsonError(vexaUserText(error)), std::move(record));
    }
}

}  // namespace

// OPTIONS is answered for every path and carries no record. Paths are compared exactly, with the
// query already removed and case kept, so "/Health" ends in the 404.
GatewayRouteResponse route(const GatewayHTTPRequest& request,
                           const LumoGatewayRuntimeContext& context,
                           const GatewayRouteServices& services) {
    const std::string_view method = request.method;
    const std::string_view path = request.path;
    if (method == "OPTIONS") return answer(204, "No Content", "", std::nullopt);
    if (method == "GET" && path == "/health") return health(context);
    if (method == "GET" && (path == "/v1/models" || path == "/models")) {
        return answer(200, "OK", modelsBody(context), Record{context.defaultModel, false});
    }
    if (isChatCompletion(request)) {
        return chatCompletion(request, context, services);
    }
    return answer(404, "Not Found",
                  jsonError("Route not found: " + request.method + " " + request.path),
                  Record{"-", false});
}

// Any other method on these paths is not a match; a GET falls through to the 404 in route.
bool isChatCompletion(const GatewayHTTPRequest& request) {
    return request.method == "POST" &&
           (request.path == "/v1/chat/completions" || request.path == "/chat/completions");
}

// The message goes in as a JSON string value, so quotes and line breaks in it are escaped. Text
// that cannot be serialized gives way to a fixed error object.
std::string jsonError(std::string_view message) {
    const Json document{
        {"error", {{"message", std::string(message)}, {"type", "vexalumo_gateway_error"}}}};
    return serializedOr(document, R"({"error":{"message":"Error"}})");
}

// The selector is tried in order as blank, "all", a UUID and a name, so a collection that is
// itself named "all" cannot be chosen by that name.
std::set<std::string> resolveRAGCollections(const std::optional<std::string>& requested,
                                            const LumoGatewayRuntimeContext& context) {
    const std::string_view selector =
        requested ? vexa_unicode::trimmed(*requested) : std::string_view();
    // An absent selector and a blank one mean the same: the active collections if the context
    // injects them, otherwise none.
    if (selector.empty()) {
        return context.injectActiveRAG ? context.activeCollectionIDs : std::set<std::string>{};
    }
    std::set<std::string> ids;
    if (vexa_unicode::lowercased(selector) == "all") {
        for (const auto& collection : context.collections) ids.insert(collection.id);
    } else if (const auto uuid = vexa_json::canonicalUUID(selector)) {
        // The canonical form is used as the id without being looked up among the context's
        // collections.
        ids.insert(*uuid);
    } else {
        const auto named =
            std::find_if(context.collections.begin(), context.collections.end(),
                         [&](const LumoRAGCollection& c) {
                             return vexa_unicode::equalsIgnoringCase(c.name, selector);
                         });
        // Where names repeat, the first collection wins. An unknown name leaves the set empty,
        // which makes chatCompletion skip retrieval instead of failing.
        if (named != context.collections.end()) ids.insert(named->id);
    }
    return ids;
}

// Returns the text of the refusal, or nothing if the request may go on. Each header is judged only
// if present, and Host comes first, so its message is the one given when both are foreign.
std::optional<std::string> loopbackRefusal(const GatewayHTTPRequest& request) {
    if (const auto host = request.headers.find("host");
        host != request.headers.end() && !isLoopbackAuthority(host->second)) {
        return "The gateway only answers requests addressed to 127.0.0.1, localhost or [::1].";
    }
    if (const auto origin = request.headers.find("origin");
        origin != request.headers.end() && !isLoopbackOrigin(origin->second)) {
        return "The gateway does not answer requests from web pages outside this machine.";
    }
    return std::nullopt;
}

}  // namespace gateway_routes

// Uses body alone and does not call countedBody, so the text of a counted answer must be stored in
// body beforehand.
std::string GatewayRouteResponse::bytes() const {
    return GatewayHTTPParser::buildResponse(statusCode, statusText, contentType, body);
}
