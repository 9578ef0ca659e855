// What the credits views show and the device sign-in does, apart from Qt: which budget is the
// current app's, the wallet's health, the profile a live balance makes, and the device sign-in's
// polling loop. The credits account store holds the state and calls these.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Cloud/VexaCreditsAccount.hpp"

namespace vexa_credits_rules {

// The app the budget views name: the profile's current-app budget's app when it names one,
// else `processAppName`.
std::string currentAppName(const std::optional<VexaCreditAccountProfile>& profile,
                           std::string_view processAppName);
// The profile's current-app budget, else the budget whose app equals `processAppName` ignoring
// case; absent without a profile.
std::optional<VexaAppBudgetStatus> currentAppBudget(
    const std::optional<VexaCreditAccountProfile>& profile, std::string_view processAppName);
std::vector<VexaBudgetWarning> budgetWarnings(
    const std::optional<VexaCreditAccountProfile>& profile);

// Disconnected without a sign-in or profile. Critical: nothing available, the app's budget
// exceeded, or a critical warning. Warning: the app's daily or monthly ratio at 80 % or more,
// its budget near the limit, a low balance, or any warning. Else healthy.
VexaCreditsHealthStatus healthStatus(bool isSignedIn,
                                     const std::optional<VexaCreditAccountProfile>& profile,
                                     std::string_view processAppName);

// The profile after a chat reply reported a balance. A value that is not finite counts as
// absent; with neither usable, absent (nothing changes). A loaded profile keeps everything but
// the balance; without one a minimal profile on the built-in portal is made, low below 2000
// credits, absent when the amount does not fit.
std::optional<VexaCreditAccountProfile> profileWithLiveBalance(
    const std::optional<VexaCreditAccountProfile>& current, std::optional<double> availableUSD,
    std::optional<double> creditsAvailable, std::string_view defaultPortalURL);

}  // namespace vexa_credits_rules

// The device-code sign-in's wait for approval.
namespace vexa_device_sign_in {

using Clock = std::chrono::steady_clock;

// How the loop waits between polls; tests put a scripted clock in its place.
struct Timing {
    std::function<Clock::time_point()> now;
    // Sleeps `interval`; false when `stop` fired first.
    std::function<bool(std::chrono::seconds interval, std::stop_token stop)> sleep;

    static Timing real();
};

// The poll interval and the approval window.
constexpr std::int64_t minimumPollIntervalSeconds = 3;
constexpr std::int64_t slowDownStepSeconds = 3;
constexpr std::int64_t slowDownCeilingSeconds = 20;
constexpr std::int64_t minimumApprovalSeconds = 60;
// Far beyond any real answer; keeps absurd ones from overflowing the clock.
constexpr std::int64_t maximumWaitSeconds = 86'400;

enum class Outcome { approved, denied, expired, cancelled };

// Sleeps the interval (at least 3 s), then polls, until the poll decides or the window (at least
// 60 s) has passed: expired then. Each "slow down" lengthens the interval by 3 s up to 20 s (and
// lowers a longer one to 20 s). Cancelled as soon as `stop` fires. Whatever `poll` throws goes
// through.
Outcome waitForApproval(const VexaDeviceSignInStart& start,
                        const std::function<VexaDevicePollResult(std::stop_token)>& poll,
                        const Timing& timing, std::stop_token stop);

}  // namespace vexa_device_sign_in
