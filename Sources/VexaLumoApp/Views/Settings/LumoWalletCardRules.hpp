// What the settings sheet's credits wallet card computes, apart from Qt: its amounts (a point
// and up to two decimals in every language), the two budget figures and the toast after a
// pasted token. The card's state object calls these.
#pragma once

#include <optional>
#include <string>

#include "VexaKit/Cloud/VexaCreditsAccount.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"

namespace lumo_wallet_card {

// "0", "2.50", "12", "151": whole from 100 on or within 0.01 of a whole number, else two
// decimals; not finite or negative reads 0.
std::string formatNumber(double value);

struct Balance {
    // "2500 cr" / "2500 kr".
    std::string amountText;
    // "≈ $2.50".
    std::string dollarText;
    // Empty when absent or empty.
    std::string email;
    bool operator==(const Balance&) const = default;
};
Balance balance(const VexaCreditAccountProfile& profile, VexaLanguage language);

// One figure of the budget box: "12.50 / 50 cr" with a cap above 0, else "12 cr · No cap".
struct BudgetStat {
    std::string label;
    std::string valueText;
    bool hasCap = false;
    bool operator==(const BudgetStat&) const = default;
};
BudgetStat budgetStat(std::string label, double spent, std::optional<double> limit,
                      VexaLanguage language);
// Today (named after the app) and this month.
BudgetStat todayStat(const std::string& appName, const VexaAppBudgetStatus& budget,
                     VexaLanguage language);
BudgetStat monthStat(const VexaAppBudgetStatus& budget, VexaLanguage language);

// After a pasted token signed in.
std::string connectedToastText(VexaLanguage language);

}  // namespace lumo_wallet_card
