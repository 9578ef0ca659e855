// Talks to model runtimes: streamed and whole chat answers with content and reasoning apart and
// live metrics, model lists, and Ollama model pull and delete. Ollama goes through its native
// API, every other provider through the OpenAI-compatible one. Holds nothing but its HTTP
// transport and what its maker hands in for the cloud account (where the account token is read,
// where reported balances go), so one engine may serve several calls at once; every call blocks
// its thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Cloud/VexaGatewayAIModels.hpp"
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Cloud/VexaLiveBillingBalance.hpp"
#include "VexaLumoCore/Engine/Inference/LumoInferenceError.hpp"
#include "VexaLumoCore/Models/LumoChatRequest.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

class StreamingInferenceEngine {
public:
    using ChunkHandler = std::function<void(const LumoStreamChunk&)>;
    using PullProgressHandler = std::function<void(const LumoPullProgress&)>;

    // The remaining balance the cloud gateway reports with an answer; either may be absent.
    struct TrelvinBilling {
        std::optional<double> availableUSD;
        std::optional<double> creditsAvailable;

        bool operator==(const TrelvinBilling&) const = default;
    };

    // The account token saved for the cloud gateway, read anew at each call that needs one;
    // absent when none is saved.
    using AccountTokenSource = std::function<std::optional<std::string>()>;

    // Without a transport the engine makes its own: 120 seconds of inactivity for a request
    // that names no limit, 600 seconds for a whole-body exchange. Without a token source a
    // cloud request without a typed key has no credential; without a sink reported balances
    // are dropped. The sink runs on the calling thread, before the answer's final piece.
    explicit StreamingInferenceEngine(std::shared_ptr<const VexaHTTPTransport> session = nullptr,
                                      AccountTokenSource accountToken = {},
                                      vexa_live_billing::Sink onBillingUpdate = {});

    const VexaHTTPTransport& session() const { return *session_; }

    // Streams one answer into `onChunk`, on the calling thread. Returns after the final piece
    // (done, with metrics), or without one as soon as `stop` fires: the connection is closed
    // then. Throws LumoInferenceError, VexaHTTPError for transport failures, VexaEncodingError
    // for a sampling value that is not a finite number, or whatever `onChunk` throws. A request
    // with a blank model or a missing key fails before anything is sent. The request's key and
    // the account token used in its place never appear in a LumoInferenceError: a server may
    // quote the key it refused, and the error is shown, stored, answered and logged.
    void streamChat(const LumoChatRequest& request, const ChunkHandler& onChunk,
                    std::stop_token stop = {}) const;

    // The whole answer with its metrics. A stream stopped before its final piece gives what
    // came, with metrics estimated from the text.
    LumoChatCompletion completeChat(const LumoChatRequest& request,
                                    std::stop_token stop = {}) const;

    // Characters ÷ 3.8, rounded half away from zero; at least 1.
    static std::int64_t estimateTokenCount(std::string_view text);

    // The models a runtime offers: Ollama's installed models, loaded ones first; the
    // OpenAI-compatible list sorted by name; the cloud gateway's list headed by "trelvin-auto".
    // Throws like streamChat (the credential sent masked alike), VexaDecodingError for an
    // answer of the wrong shape, and VexaHTTPError of kind cancelled when `stop` fires.
    std::vector<LumoModelInfo> listModels(LumoProviderKind provider, std::string_view endpoint,
                                          const std::optional<std::string>& apiKey,
                                          std::stop_token stop = {}) const;
    // Whether the same listing succeeds.
    bool checkEndpointHealth(LumoProviderKind provider, std::string_view endpoint,
                             const std::optional<std::string>& apiKey,
                             std::stop_token stop = {}) const;
    static std::vector<LumoModelInfo> buildTrelvinModelsList(
        const VexaGatewayAIModelsResponse& response);

    // Downloads a model into Ollama, reporting each progress line in the server's order.
    // Returns when the server closes the answer or as soon as `stop` fires; throws like
    // streamChat, and httpStatus(500, text) for an error line.
    void pullOllamaModel(std::string_view name, std::string_view endpoint,
                         const PullProgressHandler& onProgress, std::stop_token stop = {}) const;
    void deleteOllamaModel(std::string_view name, std::string_view endpoint,
                           std::stop_token stop = {}) const;

    // Request addresses from a configured endpoint. Both throw invalidEndpoint only.
    static std::string resolveURL(std::string_view base, std::string_view path);
    // Rewrites older cloud-gateway forms and puts "/v1" in unless the base already ends in
    // "/v1" or contains "/v1/"; a base that already ends in the suffix is used alone.
    static std::string resolveOpenAIURL(std::string_view base, std::string_view suffix,
                                        LumoProviderKind provider);

    // 402: the credits or spending-limit error; any other status: httpStatus with the body.
    static LumoInferenceError mapHTTPError(int statusCode, std::string_view data);
    // A "trelvin_billing" object in the body wins over the headers; dollars over micro-dollars.
    static TrelvinBilling extractTrelvinBilling(const VexaHTTPHeaders* headers,
                                                std::optional<std::string_view> data);

    // An "error" member in a streamed line or event ends the answer with an error instead of a
    // silent, possibly empty success: a text as httpStatus(500, text), an object by its "code"
    // (400...599, else 500) and "message". Absent when the line carries no error.
    static std::optional<LumoInferenceError> inStreamError(std::string_view payload);

private:
    // Where the bearer credential of a prepared request came from: it decides where it may go.
    enum class CredentialSource { none, userKey, accountToken };
    // The caller's request, not copied (its messages may be megabytes), with the model and
    // key to use in place of its own.
    struct PreparedChat {
        const LumoChatRequest& request;
        std::string model;
        std::optional<std::string> apiKey;
        CredentialSource credentialSource = CredentialSource::none;
    };

    void runOllamaChatStream(const PreparedChat& prepared, const ChunkHandler& onChunk,
                             const std::stop_token& stop) const;
    void runOpenAIChatStream(const PreparedChat& prepared, const ChunkHandler& onChunk,
                             const std::stop_token& stop) const;
    std::vector<LumoModelInfo> listOllamaModels(std::string_view endpoint,
                                                const std::stop_token& stop) const;
    std::vector<LumoModelInfo> listOpenAICompatibleModels(LumoProviderKind provider,
                                                          std::string_view endpoint,
                                                          const std::optional<std::string>& apiKey,
                                                          const std::stop_token& stop) const;
    // Opens the stream and turns a status outside 200...299 into the mapped error, read from at
    // most the first 8,192 bytes of the body.
    VexaHTTPStream openValidatedStream(const VexaHTTPRequest& request,
                                       const std::stop_token& stop) const;
    // Adds "Authorization" when the credential may go to the request's address: the account
    // token only to the configured cloud gateway, over https or to this machine; a user's key
    // only over https or to a host on the user's own network.
    static void authorize(VexaHTTPRequest& request, std::string_view credential,
                          CredentialSource source);

    // The saved account token, absent without a source.
    std::optional<std::string> savedAccountToken() const;

    std::shared_ptr<const VexaHTTPTransport> session_;
    AccountTokenSource accountToken_;
    vexa_live_billing::Sink onBillingUpdate_;
};
