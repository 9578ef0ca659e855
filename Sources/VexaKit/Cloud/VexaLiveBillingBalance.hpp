// Hands the balance that the cloud gateway reports with a chat answer to whoever shows the
// account. The desktop app installs its account store's update at start-up; without a handler
// (command-line client, tests) the balance is dropped.
#pragma once

#include <functional>
#include <optional>

namespace vexa_live_billing {

// Remaining balance in US dollars and in credits; either may be absent.
using Handler =
    std::function<void(std::optional<double> availableUSD, std::optional<double> creditsAvailable)>;

// Installs or (with an empty handler) removes the process-wide handler.
void installHandler(Handler handler);

// Runs the installed handler on the main thread and returns after it ran.
void applyLiveBillingBalance(std::optional<double> availableUSD,
                             std::optional<double> creditsAvailable);

}  // namespace vexa_live_billing
