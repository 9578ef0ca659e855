// The kit AI client's typed error with its English and Turkish messages. The inference engine
// and the provider chat client word the cloud gateway's payment-required answers through it.
#pragma once

#include <optional>
#include <string>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"

class VexaAIClientError : public VexaLocalizedError {
public:
    enum class Kind {
        appBudgetExceeded,
        insufficientCredits,
        httpError,
        invalidEndpoint,
        missingAPIKey,
        emptyResponse,
    };

    // The spending limit set for the calling app is reached; `app` as the gateway names it.
    static VexaAIClientError appBudgetExceeded(std::optional<std::string> app,
                                               std::optional<std::string> detail);
    // The account's credits do not cover the request.
    static VexaAIClientError insufficientCredits(std::optional<std::string> detail);
    static VexaAIClientError httpError(int statusCode, std::string message);
    static VexaAIClientError invalidEndpoint();
    static VexaAIClientError missingAPIKey();
    static VexaAIClientError emptyResponse();

    Kind kind() const { return kind_; }
    // Stored as produced; blanks are trimmed only when a message is built.
    const std::optional<std::string>& app() const { return app_; }
    const std::optional<std::string>& detail() const { return detail_; }
    int statusCode() const { return statusCode_; }
    const std::string& message() const { return message_; }

    // The message in the current interface language.
    std::string errorDescription() const;
    std::string localizedDescription(VexaLanguage language) const override;

    // Same case with equal values.
    bool operator==(const VexaAIClientError& other) const;

private:
    VexaAIClientError(Kind kind, std::optional<std::string> app, std::optional<std::string> detail,
                      int statusCode, std::string message);

    Kind kind_;
    std::optional<std::string> app_;
    std::optional<std::string> detail_;
    int statusCode_ = 0;
    std::string message_;
};
