/*
 * Sends one system and one user prompt to a chat endpoint and gives back the answer whole or piece
 * by piece. Both paths get their request from buildRequest, which settles the credential and where
 * it may go before the transport is used, and both turn a failed status into a typed error through
 * parseHTTPError. The JSON helpers give null or nullopt for a wrong shape instead of failing, so
 * the extractors can try one answer layout after another. For the credits provider, balances found
 * in headers and JSON are also gathered and handed to the billing callback.
 */
#include "VexaKit/Cloud/VexaAIClient.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaHTTPBodyText.hpp"
#include "VexaKit/Cloud/VexaURL.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

constexpr std::size_t kMessageCharacterLimit = 300;
// Must stay in lower case, since it is compared with lowercased text.
constexpr std::string_view kAppBudgetCode = "app_budget_exceeded";

// A non-object, a missing key and a value of another type all give nullopt. parseHTTPError relies
// on this to read "error" first as a text and then as an object.
std::optional<std::string> stringMember(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

VexaAIClientError VexaAIClient::parseHTTPError(int statusCode, std::string_view data) {
    // Text that is not valid UTF-8 becomes empty, so raw bytes never end up in an error message or
    // in the budget search below.
    const std::string bodyText =
        vexaIsValidUTF8(data) ? std::string(vexa_unicode::trimmed(data)) : std::string();

    Json root = vexa_json::parseOrDiscarded(data);
    if (!root.is_object()) root = Json();
    // Points into root, so root must not change while nested is in use.
    const Json* errorObject = nullptr;
    if (root.is_object()) {
        const auto found = root.find("error");
        if (found != root.end() && found->is_object()) errorObject = &*found;
    }
    // A null value stands in for a missing error object: stringMember gives nullopt for it, and
    // the nested lookups below need no check of their own.
    const Json noObject;
    const Json& nested = errorObject ? *errorObject : noObject;

    // The first text found wins. With {"error":{"type":"rate_limit"}} the "error" member is no
    // text and the nested "code" is missing, so the code becomes "rate_limit".
    std::optional<std::string> code = stringMember(root, "error");
    if (!code) code = stringMember(nested, "code");
    if (!code) code = stringMember(nested, "type");
    if (!code) code = stringMember(root, "code");
    std::optional<std::string> message = stringMember(root, "message");
    if (!message) message = stringMember(nested, "message");
    std::optional<std::string> app = stringMember(root, "app");
    if (!app) app = stringMember(nested, "app");

    if (statusCode == 402) {
        // The search through the whole text also finds the budget code where no member held it,
        // for instance in a body that is not JSON. Without a match, a 402 counts as missing
        // credits.
        const bool budget =
            (code && vexa_unicode::lowercased(*code) == kAppBudgetCode) ||
            vexa_unicode::lowercased(bodyText).find(kAppBudgetCode) != std::string::npos;
        if (budget) return VexaAIClientError::appBudgetExceeded(app, message);
        return VexaAIClientError::insufficientCredits(message);
    }

    // Only a view: message, code and bodyText all live until the return, where the cut text is
    // copied. An empty message falls back to the code, and an empty code to the whole body.
    std::string_view chosen;
    if (message && !message->empty()) {
        chosen = *message;
    } else if (code && !code->empty()) {
        chosen = *code;
    } else {
        chosen = bodyText;
    }
    return VexaAIClientError::httpError(
        statusCode, std::string(vexa_unicode::graphemePrefix(chosen, kMessageCharacterLimit)));
}

namespace {

constexpr std::chrono::seconds kStreamTimeout{180};
constexpr std::chrono::seconds kWholeTimeout{90};
// Bytes read from a failed streaming answer. A body that reaches this size is treated as cut off.
constexpr std::size_t kErrorBodyLimit = 8192;

// The pointer leads into the given object and is valid only while that object lives unchanged. A
// member holding JSON null still gives a pointer, so callers must test the type as well.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const Json* objectMember(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

const std::string* textMember(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// The first element of "choices" when it is a non-empty array whose first element is an object.
const Json* firstChoice(const Json& object) {
    const Json* choices = member(object, "choices");
    if (choices == nullptr || !choices->is_array() || choices->empty()) return nullptr;
    const Json& first = choices->front();
    return first.is_object() ? &first : nullptr;
}

std::optional<double> finiteDouble(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// A decimal number written as text, white space around it allowed.
std::optional<double> parseFiniteDoubleText(std::string_view text) {
    text = vexa_unicode::trimmed(text);
    // std::from_chars does not accept a leading plus sign, so "+4.5" would be refused without this
    // step.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12.5 USD" stops after "12.5" and is refused. A number out
    // of range, such as "1e999", comes back as an error and is refused too.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // std::from_chars also reads "inf" and "nan", which must not pass as a balance.
    return finiteDouble(value);
}

std::optional<double> parseFiniteDouble(const Json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number()) return finiteDouble(value->get<double>());
    if (value->is_string()) return parseFiniteDoubleText(value->get_ref<const std::string&>());
    return std::nullopt;
}

std::string trimmedText(std::string_view text) { return std::string(vexa_unicode::trimmed(text)); }

// Tries the OpenAI layout first, then the "message" and "response" layouts of Ollama. A blank text
// is still an answer and gives the empty string; only nullopt makes complete() throw
// emptyResponse.
std::optional<std::string> extractNonStreamingContent(const Json& object) {
    if (const Json* choice = firstChoice(object)) {
        if (const Json* message = objectMember(*choice, "message")) {
            if (const std::string* content = textMember(*message, "content")) {
                return trimmedText(*content);
            }
            const Json* parts = member(*message, "content");
            if (parts != nullptr && parts->is_array()) {
                std::string joined;
                // A flag rather than a test for an empty joined text, so that a first part with an
                // empty text still counts as a part. Texts "a" and "b" with an image between them
                // give "a", a line break and "b".
                bool first = true;
                for (const Json& part : *parts) {
                    const std::string* text = part.is_object() ? textMember(part, "text") : nullptr;
                    if (text == nullptr) continue;
                    if (!first) joined += '\n';
                    joined += *text;
                    first = false;
                }
                // Parts without text do not count as an answer, so the layouts below still get
                // their turn.
                if (!joined.empty()) return trimmedText(joined);
            }
        }
    }
    if (const Json* message = objectMember(object, "message")) {
        if (const std::string* content = textMember(*message, "content")) {
            return trimmedText(*content);
        }
    }
    if (const std::string* response = textMember(object, "response")) {
        return trimmedText(*response);
    }
    return std::nullopt;
}

// Pieces are not trimmed, unlike a whole answer: blanks at their edges belong to the text, and
// "Hello" followed by " world" would otherwise run together.
std::optional<std::string> extractOllamaStreamDelta(const Json& object) {
    if (const Json* message = objectMember(object, "message")) {
        if (const std::string* content = textMember(*message, "content")) return *content;
    }
    if (const std::string* response = textMember(object, "response")) return *response;
    return std::nullopt;
}

std::optional<std::string> extractOpenAIStreamDelta(const Json& object) {
    const Json* choice = firstChoice(object);
    if (choice == nullptr) return std::nullopt;
    if (const Json* delta = objectMember(*choice, "delta")) {
        if (const std::string* content = textMember(*delta, "content")) return *content;
        const Json* parts = member(*delta, "content");
        if (parts != nullptr && parts->is_array()) {
            // Parts are joined without a line break, because they are fragments of running text
            // and not paragraphs as in a whole answer.
            std::string joined;
            for (const Json& part : *parts) {
                const std::string* text = part.is_object() ? textMember(part, "text") : nullptr;
                if (text != nullptr) joined += *text;
            }
            if (joined.empty()) return std::nullopt;
            return joined;
        }
    }
    // Reached when the delta has no usable content; some servers send a full message or a plain
    // "text" in the choice instead.
    if (const Json* message = objectMember(*choice, "message")) {
        if (const std::string* content = textMember(*message, "content")) return *content;
    }
    if (const std::string* text = textMember(*choice, "text")) return *text;
    return std::nullopt;
}

// A line that reports a failure instead of a piece: an "error" text, or an object with an HTTP
// "code" (400...599, else 500) and a "message". Skipping it would end the answer as an empty
// success.
std::optional<VexaAIClientError> inStreamError(const Json& object, std::string_view line) {
    const Json* error = member(object, "error");
    if (error == nullptr) return std::nullopt;
    int status = 500;
    std::string message;
    if (error->is_string()) {
        message = error->get<std::string>();
        // An empty error text is no failure; the line is then read like any other.
        if (message.empty()) return std::nullopt;
    } else if (error->is_object()) {
        if (const Json* code = member(*error, "code");
            code != nullptr && code->is_number_integer()) {
            const auto value = code->get<std::int64_t>();
            // A code outside the range, such as 200, or one written as text keeps the status at
            // 500, so the failure is never reported with a success status.
            if (value >= 400 && value <= 599) status = static_cast<int>(value);
        }
        if (const std::string* text = textMember(*error, "message")) message = *text;
    } else {
        // Covers "error": null, which may stand in an ordinary line and must not end the answer.
        return std::nullopt;
    }
    // The whole line goes through the same mapping as a failed answer, so a spent app budget and
    // missing credits are told apart here too.
    if (status == 402) return VexaAIClient::parseHTTPError(402, line);
    if (message.empty()) message = std::string(line);
    return VexaAIClientError::httpError(
        status, std::string(vexa_unicode::graphemePrefix(message, kMessageCharacterLimit)));
}

// Gives JSON null for everything but an object, so callers need the single test is_object().
Json parseObject(std::string_view text) {
    Json json = vexa_json::parseOrDiscarded(text);
    return json.is_object() ? json : Json();
}

bool isCancellation(const VexaHTTPError& error) {
    return error.kind() == VexaHTTPError::Kind::cancelled;
}

}  // namespace

// session_ is never null after this, which lets both calls use it unchecked. The account manager
// is not owned and may be null.
VexaAIClient::VexaAIClient(std::shared_ptr<const VexaHTTPTransport> session,
                           const VexaCreditsAccountManager* accountManager,
                           BillingUpdate onBillingUpdate)
    : session_(session ? std::move(session) : std::make_shared<const VexaHTTPTransport>()),
      accountManager_(accountManager),
      onBillingUpdate_(std::move(onBillingUpdate)) {}

VexaHTTPRequest VexaAIClient::buildRequest(std::string_view systemPrompt,
                                           std::string_view userPrompt, const VexaAIConfig& config,
                                           const std::optional<std::string>& apiKey,
                                           bool stream) const {
    const auto target = VexaURL::parse(config.endpointURL);
    if (!target || !target->isHTTPOrHTTPS()) throw VexaAIClientError::invalidEndpoint();

    // A key of blanks only counts as no key.
    const std::string key = apiKey ? trimmedText(*apiKey) : std::string();
    std::string credential;
    bool mayTravel = true;
    switch (config.provider) {
        case VexaAIProvider::ollamaLocal:
            // Sends no credential, even when a key was passed in, so the destination needs no
            // check.
            break;
        case VexaAIProvider::openAI:
            if (key.empty()) throw VexaAIClientError::missingAPIKey();
            credential = key;
            mayTravel = vexaMaySendUserKey(*target);
            break;
        case VexaAIProvider::trelvinCredits:
            // A typed key takes precedence over the saved account token and follows the rule for
            // user keys, not the one for the gateway.
            if (!key.empty()) {
                credential = key;
                mayTravel = vexaMaySendUserKey(*target);
            } else {
                if (accountManager_ != nullptr) {
                    credential = trimmedText(accountManager_->savedToken().value_or(""));
                }
                // Also stops the case without an account manager, since the credential is then
                // still empty. The use of accountManager_ below depends on this throw.
                if (credential.empty()) throw VexaAIClientError::missingAPIKey();
                const auto gateway = VexaURL::parse(VexaCreditsAccountManager::resolvedGatewayURL(
                    accountManager_->gatewayURLOverride()));
                // The account token is checked against the gateway in force, including an
                // override; a gateway address that cannot be parsed refuses the request.
                mayTravel = gateway && vexaMaySendAccountToken(*target, *gateway);
            }
            break;
    }
    // A credential never goes where it could be read on the way or by a stranger; the request
    // is refused before anything is sent.
    if (!mayTravel) throw VexaAIClientError::invalidEndpoint();

    VexaHTTPRequest request;
    request.method = "POST";
    request.url = config.endpointURL;
    request.timeout = stream ? kStreamTimeout : kWholeTimeout;
    request.headers.add("Content-Type", "application/json");
    // Ollama streams plain JSON lines, not server-sent events, so it is not asked for them.
    if (stream && config.provider != VexaAIProvider::ollamaLocal) {
        request.headers.add("Accept", "text/event-stream");
    }
    if (!credential.empty()) request.headers.add("Authorization", "Bearer " + credential);
    if (config.provider == VexaAIProvider::trelvinCredits) {
        request.headers.add("X-Trelvin-App", VexaCreditsAccountManager::currentAppHeader());
    }

    Json body{
        {"model", config.model},
        {"messages", Json::array({Json{{"role", "system"}, {"content", std::string(systemPrompt)}},
                                  Json{{"role", "user"}, {"content", std::string(userPrompt)}}})}};
    // Ollama streams unless told otherwise, so a whole answer needs an explicit false. The other
    // providers answer whole by default and get the field only when streaming.
    if (stream) {
        body["stream"] = true;
    } else if (config.provider == VexaAIProvider::ollamaLocal) {
        body["stream"] = false;
    }
    request.body = vexa_json::dumpCompact(body);
    return request;
}

std::string VexaAIClient::complete(std::string_view systemPrompt, std::string_view userPrompt,
                                   const VexaAIConfig& config,
                                   const std::optional<std::string>& apiKey,
                                   std::stop_token stop) const {
    const VexaHTTPRequest request =
        buildRequest(systemPrompt, userPrompt, config, apiKey, /*stream=*/false);
    const VexaHTTPResponse response = session_->send(request, std::move(stop));
    if (response.statusCode == 0) throw VexaAIClientError::emptyResponse();
    if (!response.isSuccess()) throw parseHTTPError(response.statusCode, response.body);

    const Json object = parseObject(response.body);
    if (config.provider == VexaAIProvider::trelvinCredits) {
        const BillingBalance balance =
            extractBillingBalance(&response.headers, object.is_object() ? &object : nullptr);
        // Comes before the content is looked at, so the balance is reported even if the answer
        // turns out empty and the call throws.
        if (balance.availableUSD || balance.creditsAvailable) notifyBillingUpdate(balance);
    }
    if (object.is_object()) {
        if (auto content = extractNonStreamingContent(object)) return std::move(*content);
    }
    throw VexaAIClientError::emptyResponse();
}

void VexaAIClient::completeStreaming(std::string_view systemPrompt, std::string_view userPrompt,
                                     const VexaAIConfig& config,
                                     const std::optional<std::string>& apiKey,
                                     const PieceHandler& onPiece, std::stop_token stop) const {
    const VexaHTTPRequest request =
        buildRequest(systemPrompt, userPrompt, config, apiKey, /*stream=*/true);
    const bool isOllama = config.provider == VexaAIProvider::ollamaLocal;
    const bool isCredits = config.provider == VexaAIProvider::trelvinCredits;
    try {
        // The stop token is copied, not moved as in complete(), because it is asked again after
        // the loop.
        VexaHTTPStream stream = session_->open(request, stop);
        const int status = stream.head().statusCode;
        if (status == 0) throw VexaAIClientError::emptyResponse();
        if (!stream.head().isSuccess()) {
            const std::string body = stream.readBody(kErrorBodyLimit);
            // A stop while the error body is being read ends quietly; the partial body must not be
            // reported as a server error.
            if (stream.wasStopped()) return;
            // A cut through a character would make the whole body unreadable as text.
            const std::string_view text =
                body.size() >= kErrorBodyLimit ? vexaDroppingIncompleteUTF8Tail(body) : body;
            throw parseHTTPError(status, text);
        }

        // Starts with the header values, which later lines replace field by field. With 5.00
        // dollars in the header and 4.98 in a later line, 4.98 is reported, once, after the loop.
        // An error thrown on the way skips the report.
        BillingBalance captured;
        if (isCredits) captured = extractBillingBalance(&stream.head().headers, nullptr);

        bool ended = false;
        while (!ended) {
            const auto line = stream.nextLine();
            if (!line) break;
            const std::string_view trimmed = vexa_unicode::trimmed(*line);
            if (trimmed.empty()) continue;

            if (isOllama) {
                const Json object = parseObject(trimmed);
                if (!object.is_object()) continue;
                if (auto error = inStreamError(object, trimmed)) throw std::move(*error);
                // The piece is handed on before "done" is read, since the closing line may still
                // carry text.
                if (const auto piece = extractOllamaStreamDelta(object); piece && !piece->empty()) {
                    onPiece(*piece);
                }
                const Json* done = member(object, "done");
                ended = done != nullptr && done->is_boolean() && done->get<bool>();
                continue;
            }

            // Comment lines and the other fields of server-sent events carry no answer text.
            if (trimmed.starts_with(':') || trimmed.starts_with("event:") ||
                trimmed.starts_with("id:") || trimmed.starts_with("retry:")) {
                continue;
            }
            std::string_view payload;
            if (trimmed.starts_with("data:")) {
                payload = vexa_unicode::trimmed(trimmed.substr(5));
            } else if (trimmed.starts_with('{')) {
                payload = trimmed;
            } else {
                continue;
            }
            // The end marker is not JSON. Without this test it would be skipped as malformed and
            // the loop would wait for more lines.
            if (payload == "[DONE]") break;
            const Json object = parseObject(payload);
            if (!object.is_object()) continue;
            if (auto error = inStreamError(object, payload)) throw std::move(*error);
            if (isCredits) {
                const BillingBalance reported = extractBillingBalance(nullptr, &object);
                if (reported.availableUSD) captured.availableUSD = reported.availableUSD;
                if (reported.creditsAvailable)
                    captured.creditsAvailable = reported.creditsAvailable;
            }
            if (const auto piece = extractOpenAIStreamDelta(object); piece && !piece->empty()) {
                onPiece(*piece);
            }
        }
        // A stopped stream ends quietly, without a final balance.
        if (stream.wasStopped() || stop.stop_requested()) return;
        if (isCredits && (captured.availableUSD || captured.creditsAvailable)) {
            notifyBillingUpdate(captured);
        }
    } catch (const VexaHTTPError& error) {
        // A stop that surfaces as an exception ends as quietly as one seen in the loop; other
        // transport failures go on to the caller.
        if (isCancellation(error)) return;
        throw;
    }
}

VexaAIClient::BillingBalance VexaAIClient::extractBillingBalance(const VexaHTTPHeaders* http,
                                                                 const Json* jsonObject) {
    BillingBalance balance;
    if (jsonObject != nullptr) {
        if (const Json* billing = objectMember(*jsonObject, "trelvin_billing")) {
            balance.availableUSD = parseFiniteDouble(member(*billing, "available_usd"));
            // Micro-dollars are used only when no dollar value could be read: 2500000 gives 2.5.
            if (!balance.availableUSD) {
                if (const auto micros = parseFiniteDouble(member(*billing, "available_micros"))) {
                    balance.availableUSD = *micros / 1'000'000.0;
                }
            }
            balance.creditsAvailable = parseFiniteDouble(member(*billing, "credits_available"));
        }
    }
    if (http != nullptr) {
        // Headers only fill the gaps the JSON left, each field on its own, so one balance may mix
        // both sources.
        if (!balance.availableUSD) {
            if (const auto header = http->value("X-Trelvin-Available-Usd")) {
                balance.availableUSD = parseFiniteDoubleText(*header);
            }
        }
        if (!balance.creditsAvailable) {
            if (const auto header = http->value("X-Trelvin-Credits-Available")) {
                balance.creditsAvailable = parseFiniteDoubleText(*header);
            }
        }
    }
    return balance;
}

// Both callers check first that at least one of the two values is present.
void VexaAIClient::notifyBillingUpdate(const BillingBalance& balance) const {
    if (onBillingUpdate_) onBillingUpdate_(balance.availableUSD, balance.creditsAvailable);
}
