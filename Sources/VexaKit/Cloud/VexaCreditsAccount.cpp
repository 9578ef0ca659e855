/*
 * Decodes and encodes the gateway's account records and derives the figures shown from them. Money
 * stays in whole micro-units; credits and dollars are worked out on request by division. Reading
 * fills gaps with defaults and normalises the credit unit, and updatingBalance later replaces the
 * balance of a decoded profile without another account request. The nested budget and warning
 * records are coded by the functions here as well, so a change to their keys also changes the
 * profile's JSON.
 */
#include "VexaKit/Cloud/VexaCreditsAccount.hpp"

#include <cmath>
#include <limits>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

using vexa_json::optional;
using vexa_json::putOptional;
using vexa_json::required;
using vexa_json::valueOr;

namespace {

// A ratio sent by the gateway wins even if it disagrees with the two amounts. Otherwise 150 spent
// of a cap of 100 gives 1.5, and a cap of 0 gives no ratio, which also avoids a division by zero.
std::optional<double> effectiveRatio(std::optional<double> sent, std::optional<double> limit,
                                     double spent) {
    if (sent) return sent;
    if (limit && *limit > 0) return spent / *limit;
    return std::nullopt;
}

// Rounded half away from zero; absent when not finite or outside the 64-bit range.
std::optional<std::int64_t> roundedMicros(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::round(value);
    // 2^63 as a double; anything at or above does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    // The two bounds differ because -2^63 itself fits in 64 bits while 2^63 does not. The test
    // must come before the cast, since converting a double outside the range is undefined in C++.
    if (rounded >= kLimit || rounded < -kLimit) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

std::optional<double> VexaAppBudgetStatus::effectiveDailyRatio() const {
    return effectiveRatio(dailyRatio, dailyLimitCredits, spentTodayCredits);
}

std::optional<double> VexaAppBudgetStatus::effectiveMonthlyRatio() const {
    return effectiveRatio(monthlyRatio, monthlyLimitCredits, spentMonthCredits);
}

// A cap of 0 or below counts as no cap, the same rule as in effectiveRatio; a ratio sent without a
// cap does not count as a limit.
bool VexaAppBudgetStatus::hasAnyLimit() const {
    return (dailyLimitCredits && *dailyLimitCredits > 0) ||
           (monthlyLimitCredits && *monthlyLimitCredits > 0);
}

// Warnings that agree in all four texts share one id, so it cannot tell repeated warnings apart.
std::string VexaBudgetWarning::id() const {
    return kind + "|" + severity + "|" + app.value_or("") + "|" + message;
}

bool VexaBudgetWarning::isCritical() const {
    return vexa_unicode::lowercased(severity) == "critical";
}

// The unit is raised to at least 1 because the field can be set directly, without passing through
// from_json, and 0 would divide by zero. With 2,500,000 micro-units available and a unit of 1000
// the result is 2500 credits.
double VexaCreditAccountProfile::creditsAvailable() const {
    const std::int64_t unit = creditUnitMicros > 1 ? creditUnitMicros : 1;
    return static_cast<double>(availableMicros) / static_cast<double>(unit);
}

double VexaCreditAccountProfile::creditsHeld() const {
    const std::int64_t unit = creditUnitMicros > 1 ? creditUnitMicros : 1;
    return static_cast<double>(heldMicros) / static_cast<double>(unit);
}

double VexaCreditAccountProfile::availableUSD() const {
    return static_cast<double>(availableMicros) / 1'000'000.0;
}

// Takes the available amount from the reply, adds what is held to get the total and judges the
// low-balance flag afresh. With 200,000 held and a unit of 1000, a reported 1.5 dollars gives
// 1,500,000 available and 1,700,000 in total; that is 1500 credits, below the default threshold of
// 2000, so the flag is set.
VexaCreditAccountProfile VexaCreditAccountProfile::updatingBalance(
    std::optional<double> availableUSDValue, std::optional<double> creditsAvailableValue) const {
    const std::int64_t unit = creditUnitMicros > 1 ? creditUnitMicros : 1;
    std::optional<std::int64_t> amount;
    // A finite dollar value settles the choice even when it is too large to store: the amount then
    // stays absent and the credits are not tried.
    if (availableUSDValue && std::isfinite(*availableUSDValue)) {
        amount = roundedMicros(*availableUSDValue * 1'000'000.0);
    } else if (creditsAvailableValue && std::isfinite(*creditsAvailableValue)) {
        amount = roundedMicros(*creditsAvailableValue * static_cast<double>(unit));
    }
    if (!amount) return *this;
    // A negative balance is stored as 0, so the total is then just the held amount.
    const std::int64_t available = *amount < 0 ? 0 : *amount;
    std::int64_t total = 0;
    // A total beyond the 64-bit range leaves the profile as it was.
    if (__builtin_add_overflow(available, heldMicros, &total)) return *this;
    VexaCreditAccountProfile updated = *this;
    updated.availableMicros = available;
    updated.balanceMicros = total;
    updated.creditUnitMicros = unit;
    const double threshold = lowBalanceThresholdCredits.value_or(2000.0);
    // The comparison is strict, so exactly 2000 credits is not low under the default threshold.
    // The separate test for 0 keeps an empty account flagged when the threshold is 0 or negative.
    updated.lowBalance =
        available == 0 || static_cast<double>(available) / static_cast<double>(unit) < threshold;
    return updated;
}

void to_json(Json& json, const VexaDeviceSignInStart& value) {
    json = Json{{"device_code", value.deviceCode},
                {"user_code", value.userCode},
                {"verification_uri", value.verificationURI},
                {"verification_uri_complete", value.verificationURIComplete},
                {"expires_in", value.expiresIn},
                {"interval", value.interval}};
}

void from_json(const Json& json, VexaDeviceSignInStart& value) {
    vexa_json::requireObject(json, "device sign-in answer");
    value.deviceCode = required<std::string>(json, "device_code");
    value.userCode = required<std::string>(json, "user_code");
    value.verificationURI = required<std::string>(json, "verification_uri");
    value.verificationURIComplete = required<std::string>(json, "verification_uri_complete");
    value.expiresIn = required<std::int64_t>(json, "expires_in");
    value.interval = required<std::int64_t>(json, "interval");
}

void to_json(Json& json, const VexaAppBudgetStatus& value) {
    json = Json{{"app", value.app},
                {"spent_today_credits", value.spentTodayCredits},
                {"spent_month_credits", value.spentMonthCredits},
                {"near_limit", value.nearLimit},
                {"exceeded", value.exceeded}};
    putOptional(json, "daily_limit_credits", value.dailyLimitCredits);
    putOptional(json, "monthly_limit_credits", value.monthlyLimitCredits);
    putOptional(json, "daily_ratio", value.dailyRatio);
    putOptional(json, "monthly_ratio", value.monthlyRatio);
    putOptional(json, "low_balance_threshold_credits", value.lowBalanceThresholdCredits);
}

// The app name is the one required key. An answer that names an app and nothing else therefore
// decodes, with zero spending and no caps, and saveAppBudget accepts it as a status.
void from_json(const Json& json, VexaAppBudgetStatus& value) {
    vexa_json::requireObject(json, "app budget");
    value.app = required<std::string>(json, "app");
    value.dailyLimitCredits = optional<double>(json, "daily_limit_credits");
    value.monthlyLimitCredits = optional<double>(json, "monthly_limit_credits");
    value.spentTodayCredits = optional<double>(json, "spent_today_credits").value_or(0);
    value.spentMonthCredits = optional<double>(json, "spent_month_credits").value_or(0);
    value.dailyRatio = optional<double>(json, "daily_ratio");
    value.monthlyRatio = optional<double>(json, "monthly_ratio");
    value.nearLimit = optional<bool>(json, "near_limit").value_or(false);
    value.exceeded = optional<bool>(json, "exceeded").value_or(false);
    value.lowBalanceThresholdCredits = optional<double>(json, "low_balance_threshold_credits");
}

void to_json(Json& json, const VexaBudgetWarning& value) {
    json = Json{{"kind", value.kind}, {"severity", value.severity}, {"message", value.message}};
    putOptional(json, "app", value.app);
}

// The severity is kept as sent, with no fixed set of values; isCritical interprets it later.
void from_json(const Json& json, VexaBudgetWarning& value) {
    vexa_json::requireObject(json, "budget warning");
    value.kind = required<std::string>(json, "kind");
    value.severity = required<std::string>(json, "severity");
    value.app = optional<std::string>(json, "app");
    value.message = required<std::string>(json, "message");
}

void to_json(Json& json, const VexaCreditAccountProfile& value) {
    json = Json{
        {"balance_micros", value.balanceMicros},     {"held_micros", value.heldMicros},
        {"available_micros", value.availableMicros}, {"credit_unit_micros", value.creditUnitMicros},
        {"low_balance", value.lowBalance},           {"portal_url", value.portalUrl}};
    putOptional(json, "user_id", value.userId);
    putOptional(json, "email", value.email);
    putOptional(json, "name", value.name);
    putOptional(json, "low_balance_threshold_credits", value.lowBalanceThresholdCredits);
    putOptional(json, "app_budgets", value.appBudgets);
    putOptional(json, "current_app_budget", value.currentAppBudget);
    putOptional(json, "budget_warnings", value.budgetWarnings);
}

void from_json(const Json& json, VexaCreditAccountProfile& value) {
    vexa_json::requireObject(json, "account profile");
    value.userId = optional<std::string>(json, "user_id");
    value.email = optional<std::string>(json, "email");
    value.name = optional<std::string>(json, "name");
    value.availableMicros = optional<std::int64_t>(json, "available_micros").value_or(0);
    value.heldMicros = optional<std::int64_t>(json, "held_micros").value_or(0);
    // A total sent by the gateway is kept without checking it against the parts. When it is
    // missing, 300 held and 700 available give 1000.
    if (const auto total = optional<std::int64_t>(json, "balance_micros")) {
        value.balanceMicros = *total;
    } else if (__builtin_add_overflow(value.heldMicros, value.availableMicros,
                                      &value.balanceMicros)) {
        vexa_json::failDecoding("balance_micros", "held + available is out of range");
    }
    const auto unit = optional<std::int64_t>(json, "credit_unit_micros");
    // Absent means 1000; 1, 0 and negative values become 1; 500 stays 500. The divisions in the
    // credit figures rely on a unit of at least 1.
    value.creditUnitMicros = !unit ? 1000 : (*unit < 2 ? 1 : *unit);
    value.lowBalance = optional<bool>(json, "low_balance").value_or(false);
    value.portalUrl = optional<std::string>(json, "portal_url")
                          .value_or(std::string(VexaCreditsAccountManager::defaultPortalURL));
    value.lowBalanceThresholdCredits = optional<double>(json, "low_balance_threshold_credits");
    // An absent list stays distinct from an empty one, and the difference survives writing the
    // profile back.
    value.appBudgets = optional<std::vector<VexaAppBudgetStatus>>(json, "app_budgets");
    value.currentAppBudget = optional<VexaAppBudgetStatus>(json, "current_app_budget");
    value.budgetWarnings = optional<std::vector<VexaBudgetWarning>>(json, "budget_warnings");
}
