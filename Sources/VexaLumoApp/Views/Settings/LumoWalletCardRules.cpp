/*
 * Turns a credit profile and a budget status into finished text for the wallet card, in the
 * language each call names. Every amount in credits goes through one number formatter, so the
 * balance and both budget figures round alike. The daily and monthly figures share one builder and
 * differ only in label, amount and limit. Nothing is kept between calls.
 */
#include "LumoWalletCardRules.hpp"

#include <fmt/format.h>

#include <cmath>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/UI/VexaCreditsViewRules.hpp"

namespace lumo_wallet_card {

namespace {

std::string unit(VexaLanguage language) { return vexaText("cr", "kr", language); }

}  // namespace

std::string formatNumber(double value) {
    if (!std::isfinite(value) || value < 0) value = 0;
    // The tolerance keeps a near-whole amount from showing needless decimals: 49.995 is 0.005 from
    // 50 and prints "50", while 12.5 prints "12.50".
    const bool whole = value >= 100 || std::abs(value - std::round(value)) < 0.01;
    return fmt::format("{:.{}f}", value, whole ? 0 : 2);
}

Balance balance(const VexaCreditAccountProfile& profile, VexaLanguage language) {
    return {formatNumber(
                vexa_credits_views::creditsOf(profile.availableMicros, profile.creditUnitMicros)) +
                " " + unit(language),
            vexa_credits_views::dollarEstimate(profile.availableMicros),
            profile.email.value_or("")};
}

BudgetStat budgetStat(std::string label, double spent, std::optional<double> limit,
                      VexaLanguage language) {
    // A limit that is absent, zero or negative counts as no cap, so a limit of 0 reads "No cap"
    // and not "12 / 0 cr".
    BudgetStat stat{std::move(label), "", limit && *limit > 0};
    stat.valueText = stat.hasCap
                         ? formatNumber(spent) + " / " + formatNumber(*limit) + " " + unit(language)
                         : formatNumber(spent) + " " + unit(language) + " · " +
                               vexaText("No cap", "Limitsiz", language);
    return stat;
}

BudgetStat todayStat(const std::string& appName, const VexaAppBudgetStatus& budget,
                     VexaLanguage language) {
    return budgetStat(vexaText(appName + " Today", appName + " Bugün", language),
                      budget.spentTodayCredits, budget.dailyLimitCredits, language);
}

BudgetStat monthStat(const VexaAppBudgetStatus& budget, VexaLanguage language) {
    return budgetStat(vexaText("This Month", "Bu Ay", language), budget.spentMonthCredits,
                      budget.monthlyLimitCredits, language);
}

std::string connectedToastText(VexaLanguage language) {
    const std::string host(VexaCreditsAccountManager::defaultPortalHost);
    return vexaText("Connected " + host + " credits wallet", host + " kredi cüzdanı bağlandı",
                    language);
}

}  // namespace lumo_wallet_card
