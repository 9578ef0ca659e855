// The balance that the cloud gateway reports with a chat answer, on its way from the chat client
// or the inference engine that received it to whoever shows the account. Whoever makes the client
// or engine hands in the sink; the desktop app's sink queues the update for the account store.
#pragma once

#include <functional>
#include <optional>

namespace vexa_live_billing {

// Remaining balance in US dollars and in credits; either may be absent. Called on the thread
// that received the answer, so a sink that shows it must not block on the main thread.
using Sink =
    std::function<void(std::optional<double> availableUSD, std::optional<double> creditsAvailable)>;

}  // namespace vexa_live_billing
