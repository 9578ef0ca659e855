/*
 * Checks two sets of rules without network or real waiting: the polling loop of the device
 * sign-in, and the functions that turn an account profile into a health status, an app name or a
 * live balance. ScriptedSignIn replaces the loop's clock, sleep and poll, so a run returns at once
 * and leaves its list of waits behind for comparison. The rule tests build small profiles, change
 * the fields that matter and compare the results case by case.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "VexaKit/Cloud/VexaCreditsAccountRules.hpp"

namespace {

using Kind = VexaDevicePollResult::Kind;
using Outcome = vexa_device_sign_in::Outcome;
using Status = VexaCreditsHealthStatus;

// A clock that moves only when the loop sleeps, answers scripted in order (then "pending"), and
// a stop that fires before the given poll.
struct ScriptedSignIn {
    std::vector<Kind> answers;
    // Number of polls already made when the stop fires: 0 stops during the first wait, 1 during
    // the wait after the first poll. Empty means no stop.
    std::optional<std::size_t> stopBeforePoll;

    std::vector<std::int64_t> sleeps;
    std::size_t polls = 0;

    // Runs the loop on a local clock and stop source that the callbacks capture by reference,
    // which works because the loop is over before they go out of scope. polls and sleeps are not
    // reset, so each run needs a fresh object.
    Outcome run(std::int64_t expiresIn, std::int64_t interval) {
        VexaDeviceSignInStart start{"dev", "ABCD", "https://p/device", "", expiresIn, interval};
        std::stop_source stop;
        auto now = vexa_device_sign_in::Clock::time_point() + std::chrono::hours(1);
        const vexa_device_sign_in::Timing timing{
            [&now] { return now; },
            [this, &now, &stop](std::chrono::seconds wait, std::stop_token) {
                sleeps.push_back(wait.count());
                now += wait;
                // polls has not yet counted the poll that would follow this wait. Returning false
                // tells the loop that the sleep was cut short.
                if (stopBeforePoll && polls == *stopBeforePoll) stop.request_stop();
                return !stop.stop_requested();
            }};
        return vexa_device_sign_in::waitForApproval(
            start,
            [this](std::stop_token) {
                // Past the end of the script the answer stays pending, so a case with no answers
                // can end by expiry alone.
                const Kind kind = polls < answers.size() ? answers[polls] : Kind::pending;
                ++polls;
                return VexaDevicePollResult{kind, kind == Kind::approved ? "tok" : ""};
            },
            timing, stop.get_token());
    }
};

TEST(VexaDeviceSignInLoop, PollsAtTheBoundedIntervalUntilTheServerDecidesOrTheWindowEnds) {
    struct Case {
        const char* name;
        std::int64_t expiresIn;
        std::int64_t interval;
        std::vector<Kind> answers;
        std::optional<std::size_t> stopBeforePoll;
        Outcome want;
        std::vector<std::int64_t> sleeps;
    };
    // A wait comes before each poll. An interval of 1 becomes 3; slow-down answers then add 3
    // each, giving 6, 9, 12, 15 and 18, and 21 is cut to 20. That cap acts on a slow-down: 45 is
    // used for the first wait and becomes 20 after it. An expiry of 30 is raised to 60, which
    // leaves room for 20 waits of 3 s. The largest 64-bit values are held to a single wait of
    // 86,400 s, the seconds in a day.
    const std::vector<Case> cases = {
        {"approved after one wait",
         600,
         5,
         {Kind::pending, Kind::approved},
         {},
         Outcome::approved,
         {5, 5}},
        {"interval raised to 3 s", 600, 1, {Kind::approved}, {}, Outcome::approved, {3}},
        {"slow down adds 3 s up to 20 s",
         600,
         1,
         {Kind::slowDown, Kind::slowDown, Kind::slowDown, Kind::slowDown, Kind::slowDown,
          Kind::slowDown, Kind::slowDown, Kind::denied},
         {},
         Outcome::denied,
         {3, 6, 9, 12, 15, 18, 20, 20}},
        {"slow down lowers a long interval to 20 s",
         600,
         45,
         {Kind::slowDown, Kind::expired},
         {},
         Outcome::expired,
         {45, 20}},
        {"a short expiry still waits 60 s",
         30,
         3,
         {},
         {},
         Outcome::expired,
         std::vector<std::int64_t>(20, 3)},
        {"an absurd answer stays within a day",
         std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max(),
         {},
         {},
         Outcome::expired,
         {86'400}},
        {"stop during the first wait", 600, 5, {Kind::approved}, 0, Outcome::cancelled, {5}},
        {"stop after a poll",
         600,
         5,
         {Kind::pending, Kind::approved},
         1,
         Outcome::cancelled,
         {5, 5}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ScriptedSignIn signIn{item.answers, item.stopBeforePoll};
        EXPECT_EQ(signIn.run(item.expiresIn, item.interval), item.want);
        // The outcome alone would not show a wrong interval, so the whole series of waits is
        // compared.
        EXPECT_EQ(signIn.sleeps, item.sleeps);
    }
}

TEST(VexaDeviceSignInLoop, AFailedPollEndsTheWaitWithItsError) {
    // The sleep returns true at once, meaning that it was not stopped, so the poll runs without
    // delay.
    const vexa_device_sign_in::Timing timing{
        [] { return vexa_device_sign_in::Clock::now(); },
        [](std::chrono::seconds, std::stop_token) { return true; }};
    const VexaDeviceSignInStart start{"dev", "ABCD", "https://p/device", "", 600, 3};
    // The exception has to leave waitForApproval with its own type instead of being turned into an
    // outcome.
    EXPECT_THROW(vexa_device_sign_in::waitForApproval(start,
                                                      [](std::stop_token) -> VexaDevicePollResult {
                                                          throw std::runtime_error("bad gateway");
                                                      },
                                                      timing, {}),
                 std::runtime_error);
}

VexaCreditAccountProfile profile(std::int64_t availableMicros) {
    VexaCreditAccountProfile value;
    value.availableMicros = availableMicros;
    value.balanceMicros = availableMicros;
    value.portalUrl = "https://portal.example";
    return value;
}

VexaAppBudgetStatus budget(std::string app) {
    VexaAppBudgetStatus value;
    value.app = std::move(app);
    return value;
}

TEST(VexaCreditsRules, HealthNamesTheWorstOfBalanceBudgetAndWarnings) {
    const auto withBudgets = [](std::vector<VexaAppBudgetStatus> budgets) {
        auto value = profile(9);
        value.appBudgets = std::move(budgets);
        return value;
    };
    auto nearLimit = budget("VEXALUMO");
    nearLimit.nearLimit = true;
    auto exceeded = budget("Other");
    exceeded.exceeded = true;
    // No flag is set here: 8 of 10 credits spent is a ratio of 0.8, and that is expected to be
    // enough for a warning.
    auto spentMost = budget("x");
    spentMost.monthlyLimitCredits = 10;
    spentMost.spentMonthCredits = 8;
    auto lowBalance = profile(9);
    lowBalance.lowBalance = true;
    auto current = profile(9);
    current.currentAppBudget = spentMost;

    struct Case {
        const char* name;
        bool signedIn;
        std::optional<VexaCreditAccountProfile> profile;
        Status want;
    };
    // Being signed out comes first, even with a profile at hand. The exceeded entry belongs to
    // another app, so it must not lower the status of this one.
    const std::vector<Case> cases = {
        {"signed out", false, profile(9), Status::disconnected},
        {"no profile", true, std::nullopt, Status::disconnected},
        {"nothing available", true, profile(0), Status::critical},
        {"healthy", true, profile(9), Status::healthy},
        {"this app's entry, any case", true, withBudgets({budget("Other"), nearLimit}),
         Status::warning},
        {"another app's entry counts for nothing", true, withBudgets({exceeded}), Status::healthy},
        {"the current-app budget wins over the entries", true, current, Status::warning},
        {"low balance", true, lowBalance, Status::warning},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(vexa_credits_rules::healthStatus(item.signedIn, item.profile, "VexaLumo"),
                  item.want);
    }
    // The current-app budget supplies the name. Entries in appBudgets do not, so the caller's
    // spelling is kept although the entry says VEXALUMO.
    EXPECT_EQ(vexa_credits_rules::currentAppName(current, "VexaLumo"), "x");
    EXPECT_EQ(vexa_credits_rules::currentAppName(withBudgets({nearLimit}), "VexaLumo"), "VexaLumo");
}

TEST(VexaCreditsRules, ALiveBalanceUpdatesTheProfileOrMakesAMinimalOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto loaded = profile(9);
    loaded.name = "Ada";
    struct Case {
        const char* name;
        std::optional<VexaCreditAccountProfile> current;
        std::optional<double> usd;
        std::optional<double> credits;
        std::optional<std::int64_t> wantMicros;
    };
    // 1.5 dollars are 1,500,000 micros and win over the credits. NaN counts as absent, so 2.5
    // credits at 1,000 micros each give 2,500. Without a usable figure no profile comes back, even
    // when one was loaded, and 1e300 is not usable because it does not fit in 64 bits.
    const std::vector<Case> cases = {
        {"dollars first", std::nullopt, 1.5, 9.0, 1'500'000},
        {"credits when dollars are no number", std::nullopt, nan, 2.5, 2'500},
        {"nothing usable", loaded, nan, std::nullopt, std::nullopt},
        {"too large to hold", std::nullopt, 1e300, std::nullopt, std::nullopt},
        {"a loaded profile keeps the rest", loaded, std::nullopt, 4.0, 4'000},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const auto next = vexa_credits_rules::profileWithLiveBalance(item.current, item.usd,
                                                                     item.credits, "https://p");
        // Stops the test on a mismatch, because the lines below read both optionals.
        ASSERT_EQ(next.has_value(), item.wantMicros.has_value());
        if (!next) continue;
        EXPECT_EQ(next->availableMicros, *item.wantMicros);
        EXPECT_EQ(next->name, item.current ? item.current->name : std::nullopt);
        // The portal address passed in is used when there is no loaded profile to take one from.
        EXPECT_EQ(next->portalUrl, item.current ? item.current->portalUrl : "https://p");
    }
}

}  // namespace
