// The one error of the account subsystem: gateway requests and sign-in flows raise it, and the
// account store shows its description as the user-facing error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"

class VexaCreditsError : public VexaLocalizedError {
public:
    enum class Kind {
        insufficientCredits,
        serverError,
        signInFailed,
        invalidGatewayURL,
        notSignedIn,
        unauthorized,
        signInTimedOut,
        signInCancelled,
    };

    static VexaCreditsError insufficientCredits(std::optional<std::int64_t> availableMicros);
    // Status 0 when there was no HTTP answer.
    static VexaCreditsError serverError(std::int64_t status, std::string message);
    static VexaCreditsError signInFailed(std::string reason);
    static VexaCreditsError invalidGatewayURL();
    static VexaCreditsError notSignedIn();
    static VexaCreditsError unauthorized();
    static VexaCreditsError signInTimedOut();
    static VexaCreditsError signInCancelled();

    Kind kind() const { return kind_; }
    const std::optional<std::int64_t>& availableMicros() const { return availableMicros_; }
    std::int64_t status() const { return status_; }
    // The server's text, or the sign-in failure's reason.
    const std::string& message() const { return message_; }

    // The text for the current interface language, read at each call.
    std::string errorDescription() const;
    std::string localizedDescription(VexaLanguage language) const override;

private:
    VexaCreditsError(Kind kind, std::optional<std::int64_t> availableMicros, std::int64_t status,
                     std::string message);

    Kind kind_;
    std::optional<std::int64_t> availableMicros_;
    std::int64_t status_ = 0;
    std::string message_;
};
