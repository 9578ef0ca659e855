// The cloud gateway's account answers as value records: the device-code sign-in answers, one
// app's spending caps, budget warnings and the account profile with its balance, plus the
// wallet's health status. Plain values, no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VexaKit/Cloud/VexaGatewayAIModels.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

// The answer that starts a device-code sign-in; all six keys are required.
struct VexaDeviceSignInStart {
    std::string deviceCode;
    std::string userCode;
    std::string verificationURI;
    std::string verificationURIComplete;
    // Seconds.
    std::int64_t expiresIn = 0;
    std::int64_t interval = 0;

    bool operator==(const VexaDeviceSignInStart&) const = default;
};

// The outcome of one poll of a device-code sign-in.
struct VexaDevicePollResult {
    enum class Kind { approved, pending, slowDown, denied, expired };

    Kind kind = Kind::pending;
    // The issued account token; set for `approved` only.
    std::string token;

    static VexaDevicePollResult approved(std::string token) {
        return {Kind::approved, std::move(token)};
    }
    static VexaDevicePollResult pending() { return {Kind::pending, {}}; }
    static VexaDevicePollResult slowDown() { return {Kind::slowDown, {}}; }
    static VexaDevicePollResult denied() { return {Kind::denied, {}}; }
    static VexaDevicePollResult expired() { return {Kind::expired, {}}; }

    bool operator==(const VexaDevicePollResult&) const = default;
};

// One app's caps and spending, in credits; ratios are fractions of a cap.
struct VexaAppBudgetStatus {
    std::string app;
    std::optional<double> dailyLimitCredits;
    std::optional<double> monthlyLimitCredits;
    double spentTodayCredits = 0;
    double spentMonthCredits = 0;
    std::optional<double> dailyRatio;
    std::optional<double> monthlyRatio;
    bool nearLimit = false;
    bool exceeded = false;
    std::optional<double> lowBalanceThresholdCredits;

    const std::string& id() const { return app; }
    // The sent ratio, else spent / cap when the cap is above 0 (not capped at 1), else absent.
    std::optional<double> effectiveDailyRatio() const;
    std::optional<double> effectiveMonthlyRatio() const;
    bool hasAnyLimit() const;

    bool operator==(const VexaAppBudgetStatus&) const = default;
};

struct VexaBudgetWarning {
    std::string kind;
    std::string severity;
    std::optional<std::string> app;
    // The gateway's text, shown unchanged (as plain text).
    std::string message;

    // kind|severity|app|message, the app empty when absent.
    std::string id() const;
    // The severity lower-cased equals "critical"; blanks are not trimmed.
    bool isCritical() const;

    bool operator==(const VexaBudgetWarning&) const = default;
};

// The signed-in account. Balances are micro-units (millionths of a US dollar); a credit is
// `creditUnitMicros` micro-units.
struct VexaCreditAccountProfile {
    std::optional<std::string> userId;
    std::optional<std::string> email;
    std::optional<std::string> name;
    std::int64_t balanceMicros = 0;
    std::int64_t heldMicros = 0;
    std::int64_t availableMicros = 0;
    std::int64_t creditUnitMicros = 1000;
    bool lowBalance = false;
    std::string portalUrl;
    std::optional<double> lowBalanceThresholdCredits;
    std::optional<std::vector<VexaAppBudgetStatus>> appBudgets;
    std::optional<VexaAppBudgetStatus> currentAppBudget;
    std::optional<std::vector<VexaBudgetWarning>> budgetWarnings;

    double creditsAvailable() const;
    double creditsHeld() const;
    double availableUSD() const;

    // A copy with the balance a chat reply reported: the dollar value when finite, else the
    // credits when finite; unchanged when neither is usable or the amount does not fit.
    VexaCreditAccountProfile updatingBalance(std::optional<double> availableUSD,
                                             std::optional<double> creditsAvailable) const;

    bool operator==(const VexaCreditAccountProfile&) const = default;
};

enum class VexaCreditsHealthStatus { disconnected, healthy, warning, critical };

void to_json(Json& json, const VexaDeviceSignInStart& value);
void from_json(const Json& json, VexaDeviceSignInStart& value);
void to_json(Json& json, const VexaAppBudgetStatus& value);
void from_json(const Json& json, VexaAppBudgetStatus& value);
void to_json(Json& json, const VexaBudgetWarning& value);
void from_json(const Json& json, VexaBudgetWarning& value);
void to_json(Json& json, const VexaCreditAccountProfile& value);
// A missing total reads as held + available; that sum out of range fails the decode.
void from_json(const Json& json, VexaCreditAccountProfile& value);
