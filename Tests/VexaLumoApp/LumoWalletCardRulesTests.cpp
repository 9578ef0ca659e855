// The settings' credits wallet card: its amounts with a point in every language, the budget
// figures with or without a cap, and the toast after a pasted token.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VexaLumoApp/Views/Settings/LumoWalletCardRules.hpp"

namespace {

using namespace lumo_wallet_card;

// Checks the texts of the wallet card by comparing each result with fixed strings in English and
// Turkish. Numbers are formatted by one rule, which shows again in the budget amounts; the
// language changes labels and the credit unit but not the decimal point. The functions take plain
// records, so no window or view model is needed.
TEST(LumoWalletCardRules, NumbersAreWholeNearAWholeNumberOrFromAHundredElseTwoDecimals) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {2.5, "2.50"},
        {12.004, "12"},
        {12.02, "12.02"},
        {99.99, "99.99"},
        {99.995, "100"},
        {150.7, "151"},
        {-3, "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {std::nan(""), "0"},
        {12.0099, "12"},
    };
    // Near a whole number means roughly a hundredth: 12.0099 becomes "12" but 12.02 keeps its
    // decimals. 99.995 is near 100 and 150.7 is past it, so both are whole; negative, infinite and
    // undefined values give "0".
    for (const auto& [value, expected] : cases) EXPECT_EQ(formatNumber(value), expected) << value;
}

TEST(LumoWalletCardRules, BalanceDividesByTheCreditUnitAndShowsDollarsWithAPoint) {
    VexaCreditAccountProfile profile;
    profile.availableMicros = 2'500'000;
    profile.creditUnitMicros = 1'000;
    profile.email = "ada@example.com";
    // 2,500,000 micros over a unit of 1,000 make 2500 credits, and over a million make $2.50.
    EXPECT_EQ(balance(profile, VexaLanguage::en),
              (Balance{"2500 cr", "≈ $2.50", "ada@example.com"}));
    EXPECT_EQ(balance(profile, VexaLanguage::tr).amountText, "2500 kr");
    EXPECT_EQ(balance(profile, VexaLanguage::tr).dollarText, "≈ $2.50");
    // A unit of zero must not divide: the micros are then shown as they are, as with a unit of 1.
    profile.creditUnitMicros = 0;
    EXPECT_EQ(balance(profile, VexaLanguage::en).amountText, "2500000 cr");
    // A negative balance shows as zero in both amounts.
    profile.availableMicros = -4;
    profile.email = "";
    EXPECT_EQ(balance(profile, VexaLanguage::en), (Balance{"0 cr", "≈ $0.00", ""}));
}

TEST(LumoWalletCardRules, BudgetFiguresShowTheCapOrNoCap) {
    VexaAppBudgetStatus budget;
    budget.app = "VexaLumo";
    budget.dailyLimitCredits = 50;
    budget.spentTodayCredits = 12.5;
    budget.spentMonthCredits = 12;
    EXPECT_EQ(todayStat("VexaLumo", budget, VexaLanguage::en),
              (BudgetStat{"VexaLumo Today", "12.50 / 50 cr", true}));
    EXPECT_EQ(todayStat("VexaLumo", budget, VexaLanguage::tr).label, "VexaLumo Bugün");
    // No monthly limit has been set, so the amount is followed by the no-cap text.
    EXPECT_EQ(monthStat(budget, VexaLanguage::en),
              (BudgetStat{"This Month", "12 cr · No cap", false}));
    EXPECT_EQ(monthStat(budget, VexaLanguage::tr),
              (BudgetStat{"Bu Ay", "12 kr · Limitsiz", false}));
    // Zero means no cap, not a budget of nothing; a negative limit is treated the same below.
    budget.monthlyLimitCredits = 0;
    EXPECT_FALSE(monthStat(budget, VexaLanguage::en).hasCap);
    budget.dailyLimitCredits = -1;
    EXPECT_EQ(todayStat("A", budget, VexaLanguage::en).valueText, "12.50 cr · No cap");

    EXPECT_EQ(connectedToastText(VexaLanguage::en), "Connected trelvin.example credits wallet");
    EXPECT_EQ(connectedToastText(VexaLanguage::tr), "trelvin.example kredi cüzdanı bağlandı");
}

}  // namespace
