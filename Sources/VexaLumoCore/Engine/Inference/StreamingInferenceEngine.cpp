/*
 * Checks a chat request, picks the credential it may carry, and hands it to the runner for its
 * provider. The same credential rules serve the model lists: authorize looks at the finished
 * request address, so the address has to be resolved before it runs. Failures take one path:
 * openValidatedStream turns a refused status into an error through mapHTTPError, and streamChat
 * masks the credentials in it before it reaches the caller. A stop travels as a cancelled
 * VexaHTTPError and becomes a quiet return in streamChat. The object's members are set once in the
 * constructor and only read afterwards.
 */
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "VexaKit/Cloud/VexaAIClient.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaHTTPBodyText.hpp"
#include "VexaKit/Cloud/VexaURL.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

constexpr std::size_t kErrorBodyLimit = 8192;

// Puts one slash in front when it is missing, so "models" and "/models" give the same address; an
// empty path becomes "/".
std::string normalizedPath(std::string_view path) {
    std::string result(path);
    if (!result.starts_with('/')) result.insert(result.begin(), '/');
    return result;
}

// Steps shared by both address kinds: the trimmed base, checked to be an http(s) address.
std::pair<std::string, VexaURL> checkedBase(std::string_view base) {
    std::string trimmed(vexa_ascii::trimmedOfSlashes(vexa_unicode::trimmed(base)));
    auto parsed = VexaURL::parse(trimmed);
    if (!parsed || !parsed->isHTTPOrHTTPS()) {
        // The error quotes the address as it was typed, not the trimmed form.
        throw LumoInferenceError::invalidEndpoint(std::string(base));
    }
    return {std::move(trimmed), std::move(*parsed)};
}

// Parsed on first use and kept for the life of the program; the language makes that first
// initialization happen once even with several threads. Relies on the default gateway address
// being parseable.
const std::string& builtInGatewayHost() {
    static const std::string host =
        VexaURL::parse(VexaCreditsAccountManager::defaultGatewayURL)->host;
    return host;
}

}  // namespace

// After construction session_ is never null, which session() and the request code rely on. The two
// callbacks may stay empty, so they are tested before use.
StreamingInferenceEngine::StreamingInferenceEngine(std::shared_ptr<const VexaHTTPTransport> session,
                                                   AccountTokenSource accountToken,
                                                   vexa_live_billing::Sink onBillingUpdate)
    : session_(session ? std::move(session)
                       : std::make_shared<const VexaHTTPTransport>(VexaHTTPTransportConfiguration{
                             .requestTimeout = std::chrono::seconds(120),
                             .resourceTimeout = std::chrono::seconds(600)})),
      accountToken_(std::move(accountToken)),
      onBillingUpdate_(std::move(onBillingUpdate)) {}

std::optional<std::string> StreamingInferenceEngine::savedAccountToken() const {
    // Calling an empty std::function throws, hence the test. The source is asked on each call, so
    // a token saved or removed in between is noticed.
    return accountToken_ ? accountToken_() : std::nullopt;
}

void StreamingInferenceEngine::streamChat(const LumoChatRequest& request,
                                          const ChunkHandler& onChunk, std::stop_token stop) const {
    // The caller's key, sent or not, and the account token when it goes in its place.
    std::vector<std::string> credentials;
    try {
        // Holds a reference to the caller's request; that is enough because the stream runs to its
        // end inside this call.
        PreparedChat prepared{request, std::string(vexa_unicode::trimmed(request.model)),
                              std::nullopt, CredentialSource::none};
        if (prepared.model.empty()) throw LumoInferenceError::missingModel();

        std::optional<std::string> key;
        if (request.apiKey) key = std::string(vexa_unicode::trimmed(*request.apiKey));
        // Recorded before the checks below can throw, and also for providers that need no key, so
        // the catch at the end can mask it in any LumoInferenceError.
        if (key) credentials.push_back(*key);
        // A key made only of spaces is empty after trimming and counts as missing.
        const bool hasKey = key && !key->empty();
        switch (request.provider) {
            case LumoProviderKind::trelvinCredits:
                // A typed key wins; the account token is read only when there is none. The source
                // set here later decides which hosts may receive the credential.
                if (hasKey) {
                    prepared.credentialSource = CredentialSource::userKey;
                } else {
                    key = savedAccountToken();
                    if (!key || vexa_unicode::trimmed(*key).empty()) {
                        throw LumoInferenceError::emptyAPIKey(LumoProviderKind::trelvinCredits);
                    }
                    credentials.emplace_back(vexa_unicode::trimmed(*key));
                    prepared.credentialSource = CredentialSource::accountToken;
                }
                break;
            case LumoProviderKind::openAICompatible:
                if (!hasKey) {
                    throw LumoInferenceError::emptyAPIKey(LumoProviderKind::openAICompatible);
                }
                prepared.credentialSource = CredentialSource::userKey;
                break;
            case LumoProviderKind::ollama:
            case LumoProviderKind::mlxServer:
            case LumoProviderKind::lmStudio:
                // These runtimes work without a key: the source then stays none, and authorize
                // adds no header.
                if (hasKey) prepared.credentialSource = CredentialSource::userKey;
                break;
        }
        prepared.apiKey = std::move(key);

        if (request.provider == LumoProviderKind::ollama) {
            runOllamaChatStream(prepared, onChunk, stop);
        } else {
            runOpenAIChatStream(prepared, onChunk, stop);
        }
    } catch (const VexaHTTPError& error) {
        // A stop ends the stream quietly, without a final piece.
        if (error.kind() == VexaHTTPError::Kind::cancelled) return;
        throw;
    } catch (const LumoInferenceError& error) {
        // Every error of the answer, from its status or in the stream, passes here.
        throw error.maskingSecrets(credentials);
    }
}

LumoChatCompletion StreamingInferenceEngine::completeChat(const LumoChatRequest& request,
                                                          std::stop_token stop) const {
    std::string content;
    std::string reasoning;
    std::optional<LumoInferenceMetrics> metrics;
    // The handler may capture locals by reference because streamChat calls it on this thread and
    // returns only when the stream is over.
    streamChat(
        request,
        [&](const LumoStreamChunk& chunk) {
            content += chunk.contentDelta;
            reasoning += chunk.reasoningDelta;
            // Later metrics replace earlier ones, so the last set received is what the caller
            // gets.
            if (chunk.metrics) metrics = chunk.metrics;
        },
        std::move(stop));
    if (metrics) return {std::move(content), std::move(reasoning), std::move(*metrics)};
    // Counted before the strings are moved into the result; afterwards they would no longer hold
    // the text.
    const std::int64_t estimate = estimateTokenCount(content + reasoning);
    return {std::move(content), std::move(reasoning),
            LumoInferenceMetrics(0, 0, estimate, 0, 0, request.model)};
}

std::int64_t StreamingInferenceEngine::estimateTokenCount(std::string_view text) {
    // Counts what a reader sees as one character, so an emoji built from several code points
    // counts once. Ten characters give 10 / 3.8 = 2.63, so 3; an empty text gives 0, which the
    // next line lifts to 1.
    const double estimate =
        std::round(static_cast<double>(vexa_unicode::graphemeCount(text)) / 3.8);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(estimate));
}

std::string StreamingInferenceEngine::resolveURL(std::string_view base, std::string_view path) {
    const auto [trimmed, parsed] = checkedBase(base);
    const std::string normalized = normalizedPath(path);
    std::string joined = trimmed + normalized;
    // The base was checked alone; the joined address is parsed again because the path could still
    // spoil it.
    if (!VexaURL::parse(joined)) {
        throw LumoInferenceError::invalidEndpoint(std::string(base) + normalized);
    }
    return joined;
}

std::string StreamingInferenceEngine::resolveOpenAIURL(std::string_view base,
                                                       std::string_view suffix,
                                                       LumoProviderKind provider) {
    auto [trimmed, parsed] = checkedBase(base);
    const std::string normalized = normalizedPath(suffix);

    // A base on the built-in gateway's host is rewritten even when it was configured under another
    // provider. The decision uses the host as typed, before the rewrite.
    const bool rewrite = provider == LumoProviderKind::trelvinCredits ||
                         (!parsed.host.empty() && parsed.host == builtInGatewayHost());
    if (rewrite) trimmed = migrateLegacyTrelvinEndpoint(trimmed);

    // A full chat address configured as the endpoint still lists models beside it.
    constexpr std::string_view kChatSuffix = "/chat/completions";
    if (normalized == "/models" && vexa_ascii::endsWithIgnoringCase(trimmed, kChatSuffix)) {
        trimmed.resize(trimmed.size() - kChatSuffix.size());
    }

    std::string chosen;
    // Letter case is ignored only for this comparison; the address keeps its own spelling. The
    // test comes before the "/v1" ones, or a full chat address would get its suffix twice.
    if (vexa_unicode::lowercased(trimmed).ends_with(vexa_unicode::lowercased(normalized))) {
        chosen = trimmed;
    } else if (trimmed.ends_with("/v1") || trimmed.find("/v1/") != std::string::npos) {
        chosen = trimmed + normalized;
    } else {
        chosen = trimmed + "/v1" + normalized;
    }
    if (!VexaURL::parse(chosen)) throw LumoInferenceError::invalidEndpoint(chosen);
    return chosen;
}

LumoInferenceError StreamingInferenceEngine::mapHTTPError(int statusCode, std::string_view data) {
    if (statusCode == 402) {
        const VexaAIClientError classified = VexaAIClient::parseHTTPError(statusCode, data);
        switch (classified.kind()) {
            case VexaAIClientError::Kind::insufficientCredits:
                return LumoInferenceError::insufficientCredits(classified.detail());
            case VexaAIClientError::Kind::appBudgetExceeded:
                return LumoInferenceError::appBudgetExceeded(classified.app(), classified.detail());
            // A 402 that is neither of the two known kinds falls through and is reported as a
            // plain status error.
            default:
                break;
        }
    }
    // A body that is not valid UTF-8 is dropped whole, leaving just the status code.
    return LumoInferenceError::httpStatus(
        statusCode, vexaIsValidUTF8(data) ? std::string(data) : std::string());
}

StreamingInferenceEngine::TrelvinBilling StreamingInferenceEngine::extractTrelvinBilling(
    const VexaHTTPHeaders* headers, std::optional<std::string_view> data) {
    // Missing data, broken JSON and JSON that is not an object all end as a null pointer below,
    // which leaves the headers as the only source.
    const Json root = data ? vexa_json::parseOrDiscarded(*data) : Json();
    const auto balance =
        VexaAIClient::extractBillingBalance(headers, root.is_object() ? &root : nullptr);
    return {balance.availableUSD, balance.creditsAvailable};
}

VexaHTTPStream StreamingInferenceEngine::openValidatedStream(const VexaHTTPRequest& request,
                                                             const std::stop_token& stop) const {
    VexaHTTPStream stream = session_->open(request, stop);
    const int status = stream.head().statusCode;
    if (status == 0) throw LumoInferenceError::invalidResponse();
    // The body of a successful answer is still unread here; the caller consumes it.
    if (stream.head().isSuccess()) return stream;
    const std::string body = stream.readBody(kErrorBodyLimit);
    // A stop while the body is read can leave it cut short. Raising cancelled keeps a stopped call
    // from being reported as a server error.
    if (stream.wasStopped()) throw VexaHTTPError(VexaHTTPError::Kind::cancelled, "");
    // A cut through a character would make the whole body unreadable as text.
    const std::string_view text =
        body.size() >= kErrorBodyLimit ? vexaDroppingIncompleteUTF8Tail(body) : body;
    throw mapHTTPError(status, text);
}

// Needs request.url in its final form, since the address decides. A credential that may not go
// there is left out without an error, and the request is then sent without it.
void StreamingInferenceEngine::authorize(VexaHTTPRequest& request, std::string_view credential,
                                         CredentialSource source) {
    if (credential.empty() || source == CredentialSource::none) return;
    const auto target = VexaURL::parse(request.url);
    if (!target) return;
    bool permitted = false;
    if (source == CredentialSource::accountToken) {
        // Resolved on each call, so the comparison is made with the gateway configured now. If
        // that address does not parse, the token stays here.
        const auto gateway = VexaURL::parse(VexaCreditsAccountManager::resolvedGatewayURL());
        permitted = gateway && vexaMaySendAccountToken(*target, *gateway);
    } else {
        permitted = vexaMaySendUserKey(*target);
    }
    if (permitted) request.headers.set("Authorization", "Bearer " + std::string(credential));
}
