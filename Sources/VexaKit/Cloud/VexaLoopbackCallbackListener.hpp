// The one-shot HTTP listener of the browser sign-in: a listening socket on an ephemeral port of
// 127.0.0.1, a blocking loop that serves browser requests one at a time until one brings a code
// with the expected state, and the small result pages the browser shows. A cancel signal (a
// pipe) wakes the loop at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "VexaKit/Cloud/VexaCreditsError.hpp"

// The redirect that carried a code with the expected state. The receiver owns `clientFD`:
// it writes the final answer and closes it.
struct VexaLoopbackCallbackHit {
    // Trimmed, never empty.
    std::string code;
    int clientFD = -1;
};

// Shared by the waiting caller, whoever cancels and the blocking loop.
class VexaLoopbackCancelSignal {
public:
    // Without a pipe, cancellation relies on the flag alone (seen at the end of a poll slice).
    VexaLoopbackCancelSignal();
    ~VexaLoopbackCancelSignal();
    VexaLoopbackCancelSignal(const VexaLoopbackCancelSignal&) = delete;
    VexaLoopbackCancelSignal& operator=(const VexaLoopbackCancelSignal&) = delete;

    void cancel();
    bool isCancelled() const;
    int readFD() const;
    void closeDescriptors();

private:
    mutable std::mutex lock_;
    int readFD_ = -1;
    int writeFD_ = -1;
    bool cancelled_ = false;
};

namespace VexaLoopbackHTTP {

struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
};

// Throws signInFailed; the socket is closed on failure.
Listener bindEphemeralLoopback();

using LoopOutcome = std::variant<VexaLoopbackCallbackHit, VexaCreditsError>;

// Blocks the calling thread until a hit, the deadline (signInTimedOut), cancellation
// (signInCancelled) or a failure (signInFailed). Never closes the listener.
LoopOutcome blockingAcceptLoop(int listenFD, std::string_view expectedState, double timeoutSeconds,
                               VexaLoopbackCancelSignal& cancelSignal);

// The loop on the calling thread, with `stop` wired to the cancel signal; throws the error.
VexaLoopbackCallbackHit awaitCallback(int listenFD, std::string_view expectedState,
                                      double timeoutSeconds, VexaLoopbackCancelSignal& cancelSignal,
                                      std::stop_token stop = {});

// The request-target of the request line, or absent (nothing read, not UTF-8, one piece).
std::optional<std::string> readRequestTarget(int fd);

// Writes all bytes unless a write fails (never raises SIGPIPE); failures are not reported.
void writeRawResponse(int fd, std::string_view text);

}  // namespace VexaLoopbackHTTP

// The whole HTTP answer of a result page; Content-Length counts UTF-8 bytes.
std::string htmlResponse(int status, std::string_view reason, std::string_view accent,
                         std::string_view title, std::string_view message);
