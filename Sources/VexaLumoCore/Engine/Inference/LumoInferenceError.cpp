/*
 * Builds, words, masks and compares the inference errors. The static factories fill one shared set
 * of fields through the private constructor, with neutral values where a kind has no use for a
 * field. describe() turns those fields into text, both for the English message handed to the base
 * class and for each later request in a given language. Because kind_ decides which fields count,
 * describe() and operator== must agree with the factories when a kind is added or changed.
 */
#include "VexaLumoCore/Engine/Inference/LumoInferenceError.hpp"

#include <fmt/format.h>

#include <utility>

#include "VexaKit/Cloud/VexaAIClientError.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/Utilities/VexaSecretMask.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// A quoted server body is cut to this many characters before it is shown.
constexpr std::size_t kQuotedBodyCharacters = 240;

// Borrows the strings instead of copying them, so it must not outlive the call it is built for. It
// lets describe() work from constructor parameters as well as from finished members.
struct Payload {
    LumoInferenceError::Kind kind;
    const std::string& text;
    int statusCode;
    LumoProviderKind provider;
    const std::optional<std::string>& app;
    const std::optional<std::string>& detail;
};

// The language matters for the credits sign-in, budget and credits texts; the other branches give
// English whatever is passed.
std::string describe(const Payload& error, VexaLanguage language) {
    using Kind = LumoInferenceError::Kind;
    switch (error.kind) {
        case Kind::invalidEndpoint:
            return "Invalid endpoint URL: " + error.text;
        case Kind::httpStatus: {
            // The cut comes before the trim, so a body that starts with 240 blank characters
            // counts as empty even if text follows. Status 503 with the body "busy" gives "HTTP
            // 503: busy"; with an empty body it gives "HTTP error 503".
            const std::string_view quoted = vexa_unicode::trimmed(
                vexa_unicode::graphemePrefix(error.text, kQuotedBodyCharacters));
            if (quoted.empty()) return fmt::format("HTTP error {}", error.statusCode);
            return fmt::format("HTTP {}: {}", error.statusCode, quoted);
        }
        case Kind::emptyAPIKey: {
            if (error.provider != LumoProviderKind::trelvinCredits) {
                // Written in English in every language, as this error always was.
                return vexaPlatformText(VexaPlatformText::missingAPIKey, VexaLanguage::en,
                                        displayName(error.provider));
            }
            const std::string host(VexaCreditsAccountManager::defaultPortalHost);
            return vexaText("Connect your " + host +
                                " account in the Credits menu or Settings to use Trelvin Credits.",
                            "Trelvin Kredisi kullanmak için üst çubuktaki Kredi menüsünden veya "
                            "Ayarlardan " +
                                host + " hesabınızı bağlayın.",
                            language);
        }
        // The wording for this kind and the next comes from VexaAIClientError, so both error types
        // say the same thing.
        case Kind::appBudgetExceeded:
            return VexaAIClientError::appBudgetExceeded(error.app, error.detail)
                .localizedDescription(language);
        case Kind::insufficientCredits:
            return VexaAIClientError::insufficientCredits(error.detail)
                .localizedDescription(language);
        case Kind::invalidResponse:
            return "Unexpected non-HTTP response from inference endpoint.";
        // Leaves the switch for the text at the end. A new kind without a case of its own would
        // also end up there and be shown as a missing model.
        case Kind::missingModel:
            break;
    }
    return "No model selected. Pick or pull a local model first.";
}

}  // namespace

// The base class is initialized before any member, so describe() has to read the parameters here.
// The moves below run after it, when the text has already been built.
LumoInferenceError::LumoInferenceError(Kind kind, std::string text, int statusCode,
                                       LumoProviderKind provider, std::optional<std::string> app,
                                       std::optional<std::string> detail)
    : VexaLocalizedError(
          describe(Payload{kind, text, statusCode, provider, app, detail}, VexaLanguage::en)),
      kind_(kind),
      text_(std::move(text)),
      statusCode_(statusCode),
      provider_(provider),
      app_(std::move(app)),
      detail_(std::move(detail)) {}

// Status 0 and the ollama provider are fillers for this kind; neither the text nor the comparison
// reads them.
LumoInferenceError LumoInferenceError::invalidEndpoint(std::string endpoint) {
    return LumoInferenceError(Kind::invalidEndpoint, std::move(endpoint), 0,
                              LumoProviderKind::ollama, std::nullopt, std::nullopt);
}

// The whole body is kept in text_; the shortening happens in describe() alone, so callers and
// comparisons see all of it.
LumoInferenceError LumoInferenceError::httpStatus(int statusCode, std::string body) {
    return LumoInferenceError(Kind::httpStatus, std::move(body), statusCode,
                              LumoProviderKind::ollama, std::nullopt, std::nullopt);
}

// The provider picks the message: trelvinCredits asks for an account to be connected, any other
// provider is told that its API key is missing.
LumoInferenceError LumoInferenceError::emptyAPIKey(LumoProviderKind provider) {
    return LumoInferenceError(Kind::emptyAPIKey, {}, 0, provider, std::nullopt, std::nullopt);
}

// Both values may be nullopt and are passed on as they are, so an absent app stays distinct from
// an empty one.
LumoInferenceError LumoInferenceError::appBudgetExceeded(std::optional<std::string> app,
                                                         std::optional<std::string> detail) {
    return LumoInferenceError(Kind::appBudgetExceeded, {}, 0, LumoProviderKind::trelvinCredits,
                              std::move(app), std::move(detail));
}

LumoInferenceError LumoInferenceError::insufficientCredits(std::optional<std::string> detail) {
    return LumoInferenceError(Kind::insufficientCredits, {}, 0, LumoProviderKind::trelvinCredits,
                              std::nullopt, std::move(detail));
}

LumoInferenceError LumoInferenceError::invalidResponse() {
    return LumoInferenceError(Kind::invalidResponse, {}, 0, LumoProviderKind::ollama, std::nullopt,
                              std::nullopt);
}

LumoInferenceError LumoInferenceError::missingModel() {
    return LumoInferenceError(Kind::missingModel, {}, 0, LumoProviderKind::ollama, std::nullopt,
                              std::nullopt);
}

// Goes through the constructor again instead of editing a copy, because the base class holds a
// message already built from the unmasked text. This object stays unchanged.
LumoInferenceError LumoInferenceError::maskingSecrets(std::span<const std::string> secrets) const {
    const auto masked = [&](const std::optional<std::string>& text) -> std::optional<std::string> {
        // An absent value stays absent, so masking does not alter which wording is chosen for it.
        if (!text) return std::nullopt;
        return vexa_secret_mask::masked(*text, secrets);
    };
    return LumoInferenceError(kind_, vexa_secret_mask::masked(text_, secrets), statusCode_,
                              provider_, masked(app_), masked(detail_));
}

// The language is looked up at each call, so an error made before a language switch is shown in
// the new language.
std::string LumoInferenceError::errorDescription() const {
    return localizedDescription(VexaLanguage::current());
}

std::string LumoInferenceError::localizedDescription(VexaLanguage language) const {
    return describe(Payload{kind_, text_, statusCode_, provider_, app_, detail_}, language);
}

// Compares the fields that the kind uses. Two httpStatus errors with status 500 and the same body
// are equal; 500 and 502 with that body are not.
bool LumoInferenceError::operator==(const LumoInferenceError& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case Kind::invalidEndpoint:
            return text_ == other.text_;
        case Kind::httpStatus:
            return statusCode_ == other.statusCode_ && text_ == other.text_;
        case Kind::emptyAPIKey:
            return provider_ == other.provider_;
        case Kind::appBudgetExceeded:
            return app_ == other.app_ && detail_ == other.detail_;
        case Kind::insufficientCredits:
            return detail_ == other.detail_;
        // These kinds carry no data, so an equal kind is enough.
        case Kind::invalidResponse:
        case Kind::missingModel:
            break;
    }
    return true;
}
