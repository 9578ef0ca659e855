/*
 * Keeps one process-wide handler for balance updates and runs it through the main queue. The
 * reporting thread copies the shared pointer under the lock and calls the handler after unlocking,
 * so replacing it meanwhile neither waits for the call nor destroys the handler in use.
 */
#include "VexaKit/Cloud/VexaLiveBillingBalance.hpp"

#include <memory>
#include <mutex>

#include "VexaKit/Utilities/VexaMainQueue.hpp"

namespace vexa_live_billing {

namespace {
std::mutex lock;
std::shared_ptr<const Handler> installed;
}  // namespace

void installHandler(Handler handler) {
    const std::lock_guard guard(lock);
    // An empty function becomes a null pointer, which switches delivery off.
    installed = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
}

void applyLiveBillingBalance(std::optional<double> availableUSD,
                             std::optional<double> creditsAvailable) {
    std::shared_ptr<const Handler> handler;
    {
        const std::lock_guard guard(lock);
        handler = installed;
    }
    if (!handler) return;
    // Capturing the handler by reference relies on postAndWait returning only after the lambda has
    // run.
    vexa_main_queue::postAndWait(
        [&handler, availableUSD, creditsAvailable] { (*handler)(availableUSD, creditsAvailable); });
}

}  // namespace vexa_live_billing
