// The streaming inference engine's one error type. Its texts are English, except the credits,
// spending-limit and credits sign-in texts, which follow the interface language; the app's
// toasts, the gateway's error replies and the command-line client show them.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

class LumoInferenceError : public VexaLocalizedError {
public:
    enum class Kind {
        invalidEndpoint,
        httpStatus,
        emptyAPIKey,
        appBudgetExceeded,
        insufficientCredits,
        invalidResponse,
        missingModel,
    };

    // The endpoint text that does not form a valid request address.
    static LumoInferenceError invalidEndpoint(std::string endpoint);
    static LumoInferenceError httpStatus(int statusCode, std::string body);
    static LumoInferenceError emptyAPIKey(LumoProviderKind provider);
    static LumoInferenceError appBudgetExceeded(std::optional<std::string> app,
                                                std::optional<std::string> detail);
    static LumoInferenceError insufficientCredits(std::optional<std::string> detail);
    static LumoInferenceError invalidResponse();
    static LumoInferenceError missingModel();

    Kind kind() const { return kind_; }
    // invalidEndpoint: the endpoint; httpStatus: the body.
    const std::string& text() const { return text_; }
    int statusCode() const { return statusCode_; }
    LumoProviderKind provider() const { return provider_; }
    const std::optional<std::string>& app() const { return app_; }
    const std::optional<std::string>& detail() const { return detail_; }

    // The same error with each secret's text taken out of what the server sent (the body, the
    // detail, the app), as vexa_secret_mask does it.
    LumoInferenceError maskingSecrets(std::span<const std::string> secrets) const;

    // The text in the current interface language.
    std::string errorDescription() const;
    std::string localizedDescription(VexaLanguage language) const override;

    // Same case with equal payload.
    bool operator==(const LumoInferenceError& other) const;

private:
    LumoInferenceError(Kind kind, std::string text, int statusCode, LumoProviderKind provider,
                       std::optional<std::string> app, std::optional<std::string> detail);

    Kind kind_;
    std::string text_;
    int statusCode_ = 0;
    LumoProviderKind provider_ = LumoProviderKind::ollama;
    std::optional<std::string> app_;
    std::optional<std::string> detail_;
};
