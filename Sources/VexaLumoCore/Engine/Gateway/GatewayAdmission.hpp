// What the gateway takes on at once, decided as each request's head arrives: the memory that
// requests in flight may hold, and how many chat completions may run, so that large bodies cannot
// swell the process that hosts the gateway (the desktop app) and long answers cannot hold every
// connection. A request beyond either is refused at once, to be retried later; none waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <variant>

class GatewayAdmission {
public:
    struct Limits {
        // Memory that the requests in flight are expected to hold together, in bytes. A request
        // without a body is always let in, and so is any request when nothing else is in flight.
        std::size_t memoryBudget = 0;
        // Chat completions in flight (at least 1).
        std::size_t maxCompletions = 1;
    };

    // What one admitted request holds; given back when it is destroyed or replaced.
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&& other) noexcept;
        ~Ticket();

    private:
        friend class GatewayAdmission;
        Ticket(GatewayAdmission* owner, std::size_t bytes, bool completion)
            : owner_(owner), bytes_(bytes), completion_(completion) {}
        void release();

        GatewayAdmission* owner_ = nullptr;
        std::size_t bytes_ = 0;
        bool completion_ = false;
    };

    enum class Refusal { memory, completions };

    explicit GatewayAdmission(Limits limits);
    // Tickets must not outlive it.
    GatewayAdmission(const GatewayAdmission&) = delete;
    GatewayAdmission& operator=(const GatewayAdmission&) = delete;

    // The most a request whose body has `bodyBytes` is expected to hold at once while it is read,
    // decoded, handed to the runtime and answered, beyond what any request holds.
    static std::size_t expectedMemory(std::size_t bodyBytes);
    // Bodies from this size on return their memory to the system once they are done with.
    static constexpr std::size_t trimAfterBodyBytes = 1 << 20;

    std::variant<Ticket, Refusal> admit(std::size_t bodyBytes, bool completion);

private:
    // Tests read what is in flight: Tests/Support/GatewayTestAccess.hpp.
    friend struct GatewayTestAccess;

    void release(std::size_t bytes, bool completion);
    // Hands the heap's free pages back to the system. Calls that arrive while one runs make it
    // go round once more instead of waiting.
    void trimHeap();

    const Limits limits_;
    mutable std::mutex lock_;
    std::size_t memoryInFlight_ = 0;
    std::size_t completionsInFlight_ = 0;
    std::atomic<bool> trimming_{false};
    std::atomic<bool> trimWanted_{false};
};
