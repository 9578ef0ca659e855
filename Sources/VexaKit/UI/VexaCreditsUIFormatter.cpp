#include "VexaKit/UI/VexaCreditsUIFormatter.hpp"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace VexaCreditsUIFormatter {

namespace {

// The printf-style texts always write a point: the process locale (which Qt sets from the
// environment) is never consulted.
std::string fixed(double value, int decimals) { return fmt::format("{:.{}f}", value, decimals); }

// Through a 64-bit integer, saturating rather than overflowing far outside any real amount.
std::string wholeNumber(double rounded) {
    constexpr double limit = 9.2e18;
    const auto whole = static_cast<long long>(std::clamp(rounded, -limit, limit));
    return std::to_string(whole);
}

}  // namespace

std::string formatCredits(double value, VexaLanguage language) {
    if (!std::isfinite(value) || value < 0) value = 0;
    const double distance = std::abs(value - std::round(value));
    int minimumDigits = 0, maximumDigits = 0;
    if (value < 100) {
        if (distance >= 0.005) {
            minimumDigits = 1;
            maximumDigits = 2;
        } else {
            maximumDigits = 1;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale =
        icu::Locale::forLanguageTag(std::string(language.rawValue()), status);
    if (U_SUCCESS(status)) {
        const icu::UnicodeString formatted =
            icu::number::NumberFormatter::withLocale(locale)
                .precision(icu::number::Precision::minMaxFraction(minimumDigits, maximumDigits))
                .roundingMode(UNUM_ROUND_HALFEVEN)
                .formatDouble(value, status)
                .toString(status);
        std::string text;
        if (U_SUCCESS(status) && !formatted.isEmpty()) return formatted.toUTF8String(text);
    }
    return fixed(value, 1);
}

std::string formatContextWindow(std::int64_t tokens) {
    if (tokens < 1) return "";
    if (tokens < 1000) return std::to_string(tokens) + " ctx";
    if (tokens < 1'000'000) return std::to_string(tokens / 1000) + "K ctx";
    const double millions = static_cast<double>(tokens) / 1'000'000.0;
    const double rounded = std::round(millions);
    if (std::abs(rounded - millions) < 0.05) return wholeNumber(rounded) + "M ctx";
    return fixed(millions, 1) + "M ctx";
}

std::string formatBytes(std::int64_t bytes) {
    if (bytes < 1) return "";
    const double gigabytes = static_cast<double>(bytes) / 1073741824.0;
    if (gigabytes >= 1) return fixed(gigabytes, 1) + " GB";
    return fixed(static_cast<double>(bytes) / 1048576.0, 0) + " MB";
}

LimitInput parseLimitInput(const std::string& text) {
    std::string number;
    // Any Unicode white space and line break at either end: a pasted amount often brings a
    // no-break space or a line separator along.
    for (const char c : vexa_unicode::trimmed(text)) {
        if (c == ' ') continue;
        number += c == ',' ? '.' : c;
    }
    if (number.empty()) return {true, std::nullopt};
    // The whole text must be one number with a point, whatever the process locale; a sign of
    // its own is read as the standard conversion reads it.
    const char* begin = number.data();
    const char* const end = number.data() + number.size();
    if (*begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
    double value = 0;
    const auto [stop, failure] = std::from_chars(begin, end, value);
    if (failure != std::errc() || stop != end) return {false, std::nullopt};
    if (std::isnan(value) || std::isinf(value) || value < 0) return {false, std::nullopt};
    if (value == 0) return {true, std::nullopt};
    return {true, value};
}

std::string editableNumberText(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || *value <= 0) return "";
    // A cap this small would read "0", which the field takes back as no cap.
    if (*value < 0.005) return fmt::format("{}", *value);
    const double rounded = std::round(*value);
    if (std::abs(rounded - *value) < 0.005) return wholeNumber(rounded);
    return fixed(*value, 2);
}

HeaderPill headerPill(bool isSignedIn, const std::optional<VexaCreditAccountProfile>& profile,
                      const std::vector<VexaBudgetWarning>& budgetWarnings, VexaLanguage language) {
    const std::string portalHost(VexaCreditsAccountManager::defaultPortalHost);
    if (!isSignedIn || !profile) {
        return {vexaText("Credits", "Kredi", language),
                vexaText("Connect your " + portalHost + " shared credits wallet",
                         portalHost + " ortak kredi cüzdanınızı bağlayın", language)};
    }
    const double perCredit = std::max(static_cast<double>(profile->creditUnitMicros), 1.0);
    const std::string amount =
        formatCredits(static_cast<double>(profile->availableMicros) / perCredit, language) + " " +
        vexaText("cr", "kr", language);
    std::string tooltip = amount + " · " + profile->email.value_or(portalHost);
    if (!budgetWarnings.empty()) tooltip += " — " + budgetWarnings.front().message;
    return {amount, tooltip};
}

}  // namespace VexaCreditsUIFormatter
