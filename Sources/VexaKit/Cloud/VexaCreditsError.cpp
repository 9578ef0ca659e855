/*
 * Builds the error value for the credits account and words it in English and Turkish. Each factory
 * fills in just the fields its kind uses, the private constructor stores them, and one shared
 * function turns kind, status and message into text. That function runs once at construction, to
 * give the base class its English text, and again at each request for a description, so an error
 * already raised can still be shown in another language.
 */
#include "VexaKit/Cloud/VexaCreditsError.hpp"

#include <utility>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"

namespace {

// Takes loose values rather than an error object because the constructor calls it before the
// members exist. The language plays no part for serverError and signInFailed, whose text comes
// from outside.
std::string describe(VexaCreditsError::Kind kind, std::int64_t status, const std::string& message,
                     VexaLanguage language) {
    using Kind = VexaCreditsError::Kind;
    // The three texts that name the portal take it from this one constant, in both languages.
    const std::string host(VexaCreditsAccountManager::defaultPortalHost);
    switch (kind) {
        case Kind::serverError:
            // Status 503 with the message "busy" reads "HTTP 503: busy".
            return "HTTP " + std::to_string(status) + ": " + message;
        case Kind::signInFailed:
            return message;
        case Kind::insufficientCredits:
            return vexaText("Insufficient Trelvin Credits. Top up at " + host +
                                " or switch to your own API key / local Ollama.",
                            "Trelvin Krediniz yetersiz. " + host +
                                " üzerinden kredi yükleyebilir veya kendi API anahtarınıza / "
                                "yerel Ollama'ya geçebilirsiniz.",
                            language);
        case Kind::invalidGatewayURL:
            return vexaText("Invalid Trelvin API gateway URL.",
                            "Geçersiz Trelvin API geçit adresi.", language);
        case Kind::notSignedIn:
            return vexaText("Connect your " + host + " account first to use Trelvin Credits.",
                            "Trelvin Kredisi kullanmak için önce " + host + " hesabınızı bağlayın.",
                            language);
        case Kind::unauthorized:
            return vexaText(
                "Your Trelvin session expired. Please reconnect your " + host + " account.",
                "Trelvin oturumunuzun süresi doldu. Lütfen " + host +
                    " hesabınızı yeniden bağlayın.",
                language);
        case Kind::signInTimedOut:
            return vexaText("Browser sign-in timed out. Please try connecting again.",
                            "Tarayıcı bağlantısı zaman aşımına uğradı. Lütfen yeniden "
                            "bağlanmayı deneyin.",
                            language);
        case Kind::signInCancelled:
            return vexaText("Sign-in was cancelled.", "Hesap bağlantısı iptal edildi.", language);
    }
    // The switch has no default label, so a compiler can warn when a new Kind has no text; a value
    // outside the enum ends here with an empty string.
    return {};
}

}  // namespace

// The base class is initialised before the members, so the message is still intact when it is
// described and is moved into message_ only afterwards.
VexaCreditsError::VexaCreditsError(Kind kind, std::optional<std::int64_t> availableMicros,
                                   std::int64_t status, std::string message)
    : VexaLocalizedError(describe(kind, status, message, VexaLanguage::en)),
      kind_(kind),
      availableMicros_(availableMicros),
      status_(status),
      message_(std::move(message)) {}

// The amount does not appear in the text; callers read it through availableMicros(). An empty
// optional is kept as such, so no amount stays distinct from an amount of zero.
VexaCreditsError VexaCreditsError::insufficientCredits(std::optional<std::int64_t> micros) {
    return {Kind::insufficientCredits, micros, 0, {}};
}
VexaCreditsError VexaCreditsError::serverError(std::int64_t status, std::string message) {
    return {Kind::serverError, std::nullopt, status, std::move(message)};
}
// The reason becomes the whole text in every language, so it has to be ready for display when it
// is passed in.
VexaCreditsError VexaCreditsError::signInFailed(std::string reason) {
    return {Kind::signInFailed, std::nullopt, 0, std::move(reason)};
}
VexaCreditsError VexaCreditsError::invalidGatewayURL() {
    return {Kind::invalidGatewayURL, std::nullopt, 0, {}};
}
VexaCreditsError VexaCreditsError::notSignedIn() {
    return {Kind::notSignedIn, std::nullopt, 0, {}};
}
VexaCreditsError VexaCreditsError::unauthorized() {
    return {Kind::unauthorized, std::nullopt, 0, {}};
}
VexaCreditsError VexaCreditsError::signInTimedOut() {
    return {Kind::signInTimedOut, std::nullopt, 0, {}};
}
VexaCreditsError VexaCreditsError::signInCancelled() {
    return {Kind::signInCancelled, std::nullopt, 0, {}};
}

std::string VexaCreditsError::errorDescription() const {
    return localizedDescription(VexaLanguage::current());
}

std::string VexaCreditsError::localizedDescription(VexaLanguage language) const {
    return describe(kind_, status_, message_, language);
}
