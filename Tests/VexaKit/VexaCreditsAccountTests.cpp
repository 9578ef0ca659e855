/*
 * Checks how account records are decoded from JSON and what they compute from their fields:
 * balances, budget ratios, warning identity and error texts. In the decoding tests, optional
 * fields that are missing get defaults, while wrong types, missing required fields and overflow
 * raise VexaDecodingError. The later tests skip JSON and build the structs directly, so they cover
 * the arithmetic and the texts alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VexaKit/Cloud/VexaCreditsAccount.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsError.hpp"

namespace {

VexaCreditAccountProfile decodeProfile(const char* text) {
    return vexa_json::decodeValue<VexaCreditAccountProfile>(Json::parse(text), "profile");
}

// Fills the daily fields and leaves the monthly ones unset, so hasAnyLimit depends on the daily
// limit given.
VexaAppBudgetStatus budget(std::optional<double> ratio, std::optional<double> limit, double spent) {
    VexaAppBudgetStatus status;
    status.app = "App";
    status.dailyRatio = ratio;
    status.dailyLimitCredits = limit;
    status.spentTodayCredits = spent;
    return status;
}

}  // namespace

TEST(VexaCreditsAccount, EmptyProfileReadsTheDefaults) {
    const auto profile = decodeProfile("{}");
    EXPECT_EQ(profile.userId, std::nullopt);
    EXPECT_EQ(profile.balanceMicros, 0);
    EXPECT_EQ(profile.creditUnitMicros, 1000);
    EXPECT_FALSE(profile.lowBalance);
    EXPECT_EQ(profile.portalUrl, VexaCreditsAccountManager::defaultPortalURL);
    EXPECT_EQ(profile.appBudgets, std::nullopt);
    EXPECT_EQ(profile.budgetWarnings, std::nullopt);
}

TEST(VexaCreditsAccount, ProfileTotalAndCreditUnitRules) {
    // A missing balance is computed as held plus available, 5 + 7 = 12. A balance that is sent
    // wins, so 20 stays although the parts add up to 12.
    EXPECT_EQ(decodeProfile(R"({"held_micros":5,"available_micros":7})").balanceMicros, 12);
    EXPECT_EQ(decodeProfile(R"({"held_micros":5,"available_micros":7,"balance_micros":20})")
                  .balanceMicros,
              20);
    // creditsAvailable divides by this unit, so zero and negative values are raised to 1.
    for (const auto& [sent, read] :
         std::vector<std::pair<int, int>>{{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {500, 500}}) {
        EXPECT_EQ(decodeProfile(("{\"credit_unit_micros\":" + std::to_string(sent) + "}").c_str())
                      .creditUnitMicros,
                  read)
            << sent;
    }
    const auto models = vexa_json::decodeValue<VexaGatewayAIModelsResponse>(
        Json::parse(R"({"credit_unit_micros":0,"providers":[],"aliases":[]})"), "models");
    // The models response keeps the zero as sent; the lower bound of 1 applies to the profile, not
    // here.
    EXPECT_EQ(models.creditUnitMicros, 0);

    const auto profile = decodeProfile(R"({"available_micros":2500})");
    // 2,500 micros at the default unit of 1,000 are 2.5 credits, and at 1,000,000 micros to the
    // dollar they are 0.0025 dollars.
    EXPECT_DOUBLE_EQ(profile.creditsAvailable(), 2.5);
    EXPECT_DOUBLE_EQ(profile.availableUSD(), 0.0025);
}

TEST(VexaCreditsAccount, BadValuesFailTheWholeRecord) {
    // In order: a fraction where an integer is needed, a number where text is needed, a budget
    // without its app, a warning with just kind and severity, and a sum of held and available that
    // is one more than a signed 64-bit integer holds. A bad nested entry fails the whole profile
    // instead of being dropped.
    for (const char* text : {R"({"available_micros":1.5})", R"({"email":3})",
                             R"({"app_budgets":[{"daily_limit_credits":3}]})",
                             R"({"budget_warnings":[{"kind":"k","severity":"s"}]})",
                             R"({"held_micros":9223372036854775807,"available_micros":1})"}) {
        EXPECT_THROW(decodeProfile(text), VexaDecodingError) << text;
    }
    const auto status =
        vexa_json::decodeValue<VexaAppBudgetStatus>(Json::parse(R"({"app":"A"})"), "budget");
    EXPECT_EQ(status.spentTodayCredits, 0);
    EXPECT_FALSE(status.nearLimit);
    EXPECT_FALSE(status.exceeded);
    // The interval is the one field left out here, and it has no default.
    EXPECT_THROW(vexa_json::decodeValue<VexaDeviceSignInStart>(
                     Json::parse(R"({"device_code":"d","user_code":"u","verification_uri":"v",
                                     "verification_uri_complete":"c","expires_in":5})"),
                     "start"),
                 VexaDecodingError);
}

TEST(VexaCreditsAccount, EffectiveRatiosAndLimits) {
    // A ratio that was sent wins over 80 / 100 = 0.8. Computed ratios are not capped, so 150 of
    // 100 gives 1.5.
    EXPECT_EQ(budget(0.3, 100, 80).effectiveDailyRatio(), 0.3);
    EXPECT_EQ(budget(std::nullopt, 100, 80).effectiveDailyRatio(), 0.8);
    EXPECT_EQ(budget(std::nullopt, 100, 150).effectiveDailyRatio(), 1.5);
    // A limit of zero, below zero or absent means no limit: there is no ratio to compute, and
    // hasAnyLimit has to agree.
    for (const std::optional<double> limit :
         {std::optional<double>(0), std::optional<double>(-5), std::optional<double>()}) {
        EXPECT_EQ(budget(std::nullopt, limit, 80).effectiveDailyRatio(), std::nullopt);
        EXPECT_FALSE(budget(std::nullopt, limit, 80).hasAnyLimit());
    }
    auto monthly = budget(std::nullopt, std::nullopt, 0);
    monthly.monthlyLimitCredits = 10;
    EXPECT_TRUE(monthly.hasAnyLimit());
}

TEST(VexaCreditsAccount, WarningIdentityAndCriticality) {
    const VexaBudgetWarning warning{"low", "CRITICAL", std::nullopt, "Top up"};
    // The id joins kind, severity, app and message with bars. An absent app leaves its place
    // empty, hence two bars in a row.
    EXPECT_EQ(warning.id(), "low|CRITICAL||Top up");
    EXPECT_TRUE(warning.isCritical());
    EXPECT_TRUE((VexaBudgetWarning{"k", "Critical", "A", "m"}.isCritical()));
    // Letter case is ignored, but white space is not trimmed.
    EXPECT_FALSE((VexaBudgetWarning{"k", " critical", "A", "m"}.isCritical()));
}

TEST(VexaCreditsAccount, LiveBalanceUpdates) {
    VexaCreditAccountProfile profile;
    profile.heldMicros = 200;
    // 1.5 dollars become 1,500,000 available micros, and the 200 held are added for a balance of
    // 1,500,200.
    const auto dollars = profile.updatingBalance(1.5, std::nullopt);
    EXPECT_EQ(dollars.availableMicros, 1'500'000);
    EXPECT_EQ(dollars.balanceMicros, 1'500'200);
    EXPECT_TRUE(dollars.lowBalance);

    // A unit of one micro makes the rounding visible: 2.5 credits go to 3, not down to 2.
    profile.creditUnitMicros = 1;
    EXPECT_EQ(profile.updatingBalance(std::nullopt, 2.5).availableMicros, 3);
    EXPECT_EQ(profile.updatingBalance(-3, std::nullopt).availableMicros, 0);
    EXPECT_TRUE(profile.updatingBalance(-3, std::nullopt).lowBalance);
    EXPECT_EQ(profile.updatingBalance(std::nan(""), 4).availableMicros, 4);
    EXPECT_EQ(profile.updatingBalance(2, 4).availableMicros, 2'000'000);
    // Without a usable amount the profile comes back unchanged. 1e300 and infinity do not fit in
    // 64 bits, and C++ leaves such a conversion undefined, so they have to be sorted out before
    // it.
    EXPECT_EQ(profile.updatingBalance(std::nullopt, std::nullopt), profile);
    EXPECT_EQ(profile.updatingBalance(1e300, std::nullopt), profile);
    EXPECT_EQ(profile.updatingBalance(std::numeric_limits<double>::infinity(), std::nullopt),
              profile);

    VexaCreditAccountProfile threshold;
    threshold.lowBalanceThresholdCredits = 5;
    // The comparison is strict: 5 credits at a threshold of 5 are not low, 4.9 are.
    EXPECT_FALSE(threshold.updatingBalance(std::nullopt, 5).lowBalance);
    EXPECT_TRUE(threshold.updatingBalance(std::nullopt, 4.9).lowBalance);
}

TEST(VexaCreditsError, TextsInBothLanguages) {
    using Error = VexaCreditsError;
    const std::string host(VexaCreditsAccountManager::defaultPortalHost);
    EXPECT_EQ(Error::serverError(503, "busy").localizedDescription(VexaLanguage::tr),
              "HTTP 503: busy");
    EXPECT_EQ(Error::serverError(0, "").localizedDescription(VexaLanguage::en), "HTTP 0: ");
    EXPECT_EQ(Error::signInFailed("nope").localizedDescription(VexaLanguage::tr), "nope");
    // The text is the same with and without an amount, so the number does not show in it.
    EXPECT_EQ(Error::insufficientCredits(5).localizedDescription(VexaLanguage::en),
              Error::insufficientCredits(std::nullopt).localizedDescription(VexaLanguage::en));
    EXPECT_EQ(Error::notSignedIn().localizedDescription(VexaLanguage::en),
              "Connect your " + host + " account first to use Trelvin Credits.");
    EXPECT_EQ(
        Error::unauthorized().localizedDescription(VexaLanguage::tr),
        "Trelvin oturumunuzun süresi doldu. Lütfen " + host + " hesabınızı yeniden bağlayın.");
    EXPECT_EQ(Error::signInCancelled().localizedDescription(VexaLanguage::tr),
              "Hesap bağlantısı iptal edildi.");
    EXPECT_EQ(Error::signInTimedOut().localizedDescription(VexaLanguage::en),
              "Browser sign-in timed out. Please try connecting again.");
    EXPECT_EQ(Error::invalidGatewayURL().localizedDescription(VexaLanguage::tr),
              "Geçersiz Trelvin API geçit adresi.");
}
