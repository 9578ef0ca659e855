// The kit's own chat client for a local Ollama server, an OpenAI-compatible API reached with the
// user's key and the maker's metered cloud gateway: one system and one user prompt, answered
// whole or streamed in pieces. Its mapping of failed answers to typed errors also serves the
// inference engine, which words the gateway's payment-required answers through it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "VexaKit/Cloud/VexaAIClientError.hpp"
#include "VexaKit/Cloud/VexaAIProvider.hpp"
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Cloud/VexaLiveBillingBalance.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

class VexaCreditsAccountManager;

// Holds no state beyond its transport, account manager and billing callback: one client may
// serve several calls at once. Every call blocks its thread.
class VexaAIClient {
public:
    // The remaining balance the cloud gateway reports; either may be absent.
    struct BillingBalance {
        std::optional<double> availableUSD;
        std::optional<double> creditsAvailable;

        bool operator==(const BillingBalance&) const = default;
    };
    // Called on the calling thread; without one, reported balances are dropped.
    using BillingUpdate = vexa_live_billing::Sink;
    using PieceHandler = std::function<void(std::string_view piece)>;

    // Without a transport the client makes its own. The account manager, which must outlive
    // the client, gives the account token; without one a cloud request needs a typed key.
    explicit VexaAIClient(std::shared_ptr<const VexaHTTPTransport> session = nullptr,
                          const VexaCreditsAccountManager* accountManager = nullptr,
                          BillingUpdate onBillingUpdate = {});

    // The whole answer, trimmed (a present but blank content gives the empty text). Throws
    // VexaAIClientError, or VexaHTTPError for transport failures and time-outs (kind cancelled
    // when `stop` fires). Nothing is sent when the endpoint or the credential is unusable.
    std::string complete(std::string_view systemPrompt, std::string_view userPrompt,
                         const VexaAIConfig& config, const std::optional<std::string>& apiKey,
                         std::stop_token stop = {}) const;

    // Hands each non-empty piece to `onPiece` as it arrives and returns at the end of the answer,
    // or without an error as soon as `stop` fires. Malformed or unknown lines are skipped, but a
    // line that reports an error ends the answer with that error. Throws like complete().
    void completeStreaming(std::string_view systemPrompt, std::string_view userPrompt,
                           const VexaAIConfig& config, const std::optional<std::string>& apiKey,
                           const PieceHandler& onPiece, std::stop_token stop = {}) const;

    // Never fails: 402 gives appBudgetExceeded or insufficientCredits, any other status
    // httpError with a short server message (at most 300 characters).
    static VexaAIClientError parseHTTPError(int statusCode, std::string_view data);

    // A "trelvin_billing" object in the JSON object wins, field by field, over the answer's
    // "X-Trelvin-Available-Usd" and "X-Trelvin-Credits-Available" headers; dollars over
    // micro-dollars. Values that are not finite numbers (or number texts) count as absent.
    static BillingBalance extractBillingBalance(const VexaHTTPHeaders* http,
                                                const Json* jsonObject);

private:
    // The credential's kind decides where it may go (see vexaMaySendUserKey and
    // vexaMaySendAccountToken).
    VexaHTTPRequest buildRequest(std::string_view systemPrompt, std::string_view userPrompt,
                                 const VexaAIConfig& config,
                                 const std::optional<std::string>& apiKey, bool stream) const;
    void notifyBillingUpdate(const BillingBalance& balance) const;

    std::shared_ptr<const VexaHTTPTransport> session_;
    const VexaCreditsAccountManager* accountManager_;
    BillingUpdate onBillingUpdate_;
};
