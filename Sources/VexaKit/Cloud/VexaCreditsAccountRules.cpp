/*
 * Derives what the programs show about an account from its profile, and runs the wait for a
 * device-code approval. The account rules keep no state: each works from the profile handed in,
 * and the health status builds on the budget and warning lookups, so a change to either lookup
 * also changes the status. A balance from a live reply either updates the known profile or starts
 * a minimal one. The approval wait takes its clock, its sleep and its poll from the caller, so it
 * does no network work itself.
 */
#include "VexaKit/Cloud/VexaCreditsAccountRules.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// 2000 credits of 1000 micro-units: below it a balance made from a live reply is low.
constexpr std::int64_t kLowBalanceMicros = 2'000'000;

std::optional<double> finiteOrAbsent(std::optional<double> value) {
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// `value` × `scale` rounded half away from zero, 0 when negative; absent when out of range.
std::optional<std::int64_t> microUnits(std::optional<double> value, double scale) {
    if (!value) return std::nullopt;
    const double scaled = std::round(*value * scale);
    // The bound is 2^63, the first double past the int64 range, so the cast below cannot overflow.
    // The check on the scaled value also catches a product that became infinite.
    if (!std::isfinite(scaled) || scaled >= 9.223372036854775808e18) return std::nullopt;
    return scaled <= 0 ? 0 : static_cast<std::int64_t>(scaled);
}

}  // namespace

namespace vexa_credits_rules {

std::string currentAppName(const std::optional<VexaCreditAccountProfile>& profile,
                           std::string_view processAppName) {
    // A budget with an empty app name falls through to the process name.
    if (profile && profile->currentAppBudget && !profile->currentAppBudget->app.empty()) {
        return profile->currentAppBudget->app;
    }
    return std::string(processAppName);
}

std::optional<VexaAppBudgetStatus> currentAppBudget(
    const std::optional<VexaCreditAccountProfile>& profile, std::string_view processAppName) {
    if (!profile) return std::nullopt;
    // The profile's own budget wins without comparing names; the list is searched only when it is
    // absent, and its first match counts.
    if (profile->currentAppBudget) return profile->currentAppBudget;
    if (!profile->appBudgets) return std::nullopt;
    for (const auto& budget : *profile->appBudgets) {
        if (vexa_unicode::equalsIgnoringCase(budget.app, processAppName)) return budget;
    }
    return std::nullopt;
}

std::vector<VexaBudgetWarning> budgetWarnings(
    const std::optional<VexaCreditAccountProfile>& profile) {
    if (!profile || !profile->budgetWarnings) return {};
    return *profile->budgetWarnings;
}

VexaCreditsHealthStatus healthStatus(bool isSignedIn,
                                     const std::optional<VexaCreditAccountProfile>& profile,
                                     std::string_view processAppName) {
    using Status = VexaCreditsHealthStatus;
    // Signed in but with no profile yet also reads as disconnected. From here on the critical
    // checks come before the warning ones, so the worst state wins.
    if (!isSignedIn || !profile) return Status::disconnected;
    if (profile->availableMicros < 1) return Status::critical;
    const auto budget = currentAppBudget(profile, processAppName);
    if (budget && budget->exceeded) return Status::critical;
    const auto warnings = budgetWarnings(profile);
    if (std::any_of(warnings.begin(), warnings.end(),
                    [](const VexaBudgetWarning& warning) { return warning.isCritical(); })) {
        return Status::critical;
    }
    // A ratio that is not a number compares false and so does not count.
    const auto nearCap = [](std::optional<double> ratio) { return ratio && *ratio >= 0.8; };
    if (budget) {
        if (nearCap(budget->effectiveDailyRatio()) || nearCap(budget->effectiveMonthlyRatio()) ||
            budget->nearLimit || profile->lowBalance) {
            return Status::warning;
        }
    } else if (profile->lowBalance) {
        return Status::warning;
    }
    // Critical warnings have already returned above, so what is left here is milder.
    if (!warnings.empty()) return Status::warning;
    return Status::healthy;
}

std::optional<VexaCreditAccountProfile> profileWithLiveBalance(
    const std::optional<VexaCreditAccountProfile>& current, std::optional<double> availableUSD,
    std::optional<double> creditsAvailable, std::string_view defaultPortalURL) {
    // Done before the choice below, so a dollar amount that is NaN or infinite gives way to the
    // credits.
    availableUSD = finiteOrAbsent(availableUSD);
    creditsAvailable = finiteOrAbsent(creditsAvailable);
    if (!availableUSD && !creditsAvailable) return std::nullopt;
    if (current) return current->updatingBalance(availableUSD, creditsAvailable);

    // An amount that does not fit counts as absent, like a value that is not finite.
    std::optional<std::int64_t> amount = microUnits(availableUSD, 1'000'000.0);
    // Credits count only when there is no dollar amount; one too large to fit does not fall back
    // to them. For example, 2.5 dollars gives 2,500,000 and is not low, while 1500 credits give
    // 1,500,000 and are low.
    if (!availableUSD) amount = microUnits(creditsAvailable, 1000.0);
    if (!amount) return std::nullopt;
    VexaCreditAccountProfile next;
    next.balanceMicros = *amount;
    next.availableMicros = *amount;
    next.heldMicros = 0;
    next.creditUnitMicros = 1000;
    next.lowBalance = *amount < kLowBalanceMicros;
    next.portalUrl = std::string(defaultPortalURL);
    return next;
}

}  // namespace vexa_credits_rules

namespace vexa_device_sign_in {

Timing Timing::real() {
    return {[] { return Clock::now(); },
            [](std::chrono::seconds interval, std::stop_token stop) {
                std::mutex lock;
                std::condition_variable_any wake;
                std::unique_lock held(lock);
                // Nothing notifies this condition variable and the predicate stays false, so only
                // the timeout or a stop request ends the wait, and a spurious wake-up does not
                // shorten it.
                wake.wait_for(held, stop, interval, [] { return false; });
                return !stop.stop_requested();
            }};
}

Outcome waitForApproval(const VexaDeviceSignInStart& start,
                        const std::function<VexaDevicePollResult(std::stop_token)>& poll,
                        const Timing& timing, std::stop_token stop) {
    const std::int64_t window =
        std::clamp(start.expiresIn, minimumApprovalSeconds, maximumWaitSeconds);
    std::int64_t interval =
        std::clamp(start.interval, minimumPollIntervalSeconds, maximumWaitSeconds);
    // Fixed once, so slowing down the polls does not extend the window.
    const Clock::time_point deadline = timing.now() + std::chrono::seconds(window);
    // The deadline is tested before the sleep, so the last poll may come after it: with a 600 s
    // window and a 7 s interval, a sleep begun at 595 s polls at 602 s.
    while (timing.now() < deadline) {
        if (stop.stop_requested()) return Outcome::cancelled;
        if (!timing.sleep(std::chrono::seconds(interval), stop)) return Outcome::cancelled;
        if (stop.stop_requested()) return Outcome::cancelled;
        // An exception from the poll is not caught here and ends the wait.
        switch (poll(stop).kind) {
            case VexaDevicePollResult::Kind::pending:
                break;
            case VexaDevicePollResult::Kind::slowDown:
                // Also lowers an interval above the ceiling to it.
                interval = std::min(interval + slowDownStepSeconds, slowDownCeilingSeconds);
                break;
            case VexaDevicePollResult::Kind::denied:
                return Outcome::denied;
            case VexaDevicePollResult::Kind::expired:
                return Outcome::expired;
            case VexaDevicePollResult::Kind::approved:
                return Outcome::approved;
        }
    }
    // Running out of time gives the same outcome as an expired answer from the poll.
    return Outcome::expired;
}

}  // namespace vexa_device_sign_in
