/*
 * Keeps a failed AI call as a kind with its details and words it in English or Turkish. The static
 * factories fill in only the fields their kind uses, and the constructor gives the base class the
 * English text. The raw fields are kept beside it, so the same wording function can phrase the
 * error again in another language when the text is asked for.
 */
#include "VexaKit/Cloud/VexaAIClientError.hpp"

#include <fmt/format.h>

#include <utility>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// Blanks and line breaks around the text; a text of only those counts as absent.
std::optional<std::string> trimmedPresent(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = vexa_unicode::trimmed(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// Appends the server's own words in brackets, untranslated: a detail of " monthly cap " adds "
// (monthly cap)". An absent or blank detail leaves the text as it is.
std::string withDetail(std::string text, const std::optional<std::string>& detail) {
    if (const auto trimmed = trimmedPresent(detail)) text += " (" + *trimmed + ")";
    return text;
}

// Takes the values as arguments instead of reading members, because the constructor calls it
// before the members exist.
std::string describe(VexaAIClientError::Kind kind, const std::optional<std::string>& app,
                     const std::optional<std::string>& detail, int statusCode,
                     const std::string& message, VexaLanguage language) {
    using Kind = VexaAIClientError::Kind;
    const std::string host(VexaCreditsAccountManager::defaultPortalHost);
    switch (kind) {
        case Kind::appBudgetExceeded: {
            const std::string enTail =
                " reached its Trelvin credit spending limit. Increase or "
                "remove the limit from the Credits menu or " +
                host + "/en/usage, or switch to your own API key / local Ollama.";
            const std::string trTail =
                " için belirlediğiniz Trelvin kredi harcama limitine ulaşıldı. Üst çubuktaki Kredi "
                "menüsünden veya " +
                host +
                "/kullanim sayfasından limiti artırabilir ya da kendi API anahtarınıza / yerel "
                "Ollama'ya geçebilirsiniz.";
            // A blank name counts as missing, so the sentence never starts without a subject.
            const auto name = trimmedPresent(app);
            const std::string text =
                name ? vexaText(*name + enTail, *name + trTail, language)
                     : vexaText("This app" + enTail, "Bu uygulama" + trTail, language);
            return withDetail(text, detail);
        }
        case Kind::insufficientCredits:
            return withDetail(
                vexaText("Insufficient Trelvin Credits. Top up at " + host +
                             "/en/credits or switch to your own API key / local Ollama.",
                         "Trelvin Krediniz yetersiz. " + host +
                             "/kredi üzerinden kredi yükleyebilir veya kendi API anahtarınıza / "
                             "yerel Ollama'ya geçebilirsiniz.",
                         language),
                detail);
        case Kind::httpError:
            // The same in both languages, since the message comes from the server: status 429 with
            // "rate_limit" gives "HTTP 429: rate_limit".
            return fmt::format("HTTP {}: {}", statusCode, message);
        case Kind::invalidEndpoint:
            return vexaText("Invalid AI endpoint URL.", "Geçersiz AI uç noktası adresi.", language);
        case Kind::missingAPIKey:
            return vexaText("API key or Trelvin credit token is required for this provider.",
                            "Bu sağlayıcı için API anahtarı veya Trelvin kredi jetonu gereklidir.",
                            language);
        case Kind::emptyResponse:
            // Leaves the switch for the return below it, which also gives the function a result on
            // every path.
            break;
    }
    return vexaText("Provider returned an empty response.", "Sağlayıcı boş yanıt döndürdü.",
                    language);
}

}  // namespace

// The base class is initialized before the members, so describe() reads the parameters while they
// are still whole; the moves come afterwards. The text for the base is English whatever the
// current language is.
VexaAIClientError::VexaAIClientError(Kind kind, std::optional<std::string> app,
                                     std::optional<std::string> detail, int statusCode,
                                     std::string message)
    : VexaLocalizedError(describe(kind, app, detail, statusCode, message, VexaLanguage::en)),
      kind_(kind),
      app_(std::move(app)),
      detail_(std::move(detail)),
      statusCode_(statusCode),
      message_(std::move(message)) {}

// The status is stored as 0 and the message stays empty, as in every factory but httpError; the
// kind alone tells what happened.
VexaAIClientError VexaAIClientError::appBudgetExceeded(std::optional<std::string> app,
                                                       std::optional<std::string> detail) {
    return VexaAIClientError(Kind::appBudgetExceeded, std::move(app), std::move(detail), 0, {});
}

VexaAIClientError VexaAIClientError::insufficientCredits(std::optional<std::string> detail) {
    return VexaAIClientError(Kind::insufficientCredits, std::nullopt, std::move(detail), 0, {});
}

// Stores the message as given. The limit on its length is applied by the client before this call.
VexaAIClientError VexaAIClientError::httpError(int statusCode, std::string message) {
    return VexaAIClientError(Kind::httpError, std::nullopt, std::nullopt, statusCode,
                             std::move(message));
}

VexaAIClientError VexaAIClientError::invalidEndpoint() {
    return VexaAIClientError(Kind::invalidEndpoint, std::nullopt, std::nullopt, 0, {});
}

VexaAIClientError VexaAIClientError::missingAPIKey() {
    return VexaAIClientError(Kind::missingAPIKey, std::nullopt, std::nullopt, 0, {});
}

VexaAIClientError VexaAIClientError::emptyResponse() {
    return VexaAIClientError(Kind::emptyResponse, std::nullopt, std::nullopt, 0, {});
}

// Reads the language at the time of the call, so an error made earlier follows a later change of
// language.
std::string VexaAIClientError::errorDescription() const {
    return localizedDescription(VexaLanguage::current());
}

std::string VexaAIClientError::localizedDescription(VexaLanguage language) const {
    return describe(kind_, app_, detail_, statusCode_, message_, language);
}

// The base class text needs no comparison, as it is built from these same five fields.
bool VexaAIClientError::operator==(const VexaAIClientError& other) const {
    return kind_ == other.kind_ && app_ == other.app_ && detail_ == other.detail_ &&
           statusCode_ == other.statusCode_ && message_ == other.message_;
}
