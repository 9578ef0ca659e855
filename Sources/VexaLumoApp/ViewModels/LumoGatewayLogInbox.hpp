// Request records on their way from the gateway's connection threads to the studio on the main
// thread: the newest ones and the latest count, kept until the main thread takes them. However
// many requests arrive meanwhile, the main thread is asked only once to take them, so a burst of
// requests costs it one update instead of one per request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "VexaLumoCore/Models/LumoGatewayRequestLog.hpp"

class LumoGatewayLogInbox {
public:
    struct Batch {
        // Newest first; older ones beyond the capacity are gone.
        std::vector<LumoGatewayRequestLog> logs;
        // The count the newest one was reported with.
        std::int64_t count = 0;
    };

    explicit LumoGatewayLogInbox(std::size_t capacity);

    // From any thread. True when the caller is to ask the main thread for a take: the last take
    // found the inbox empty (or there was none), so nobody will come for this record otherwise.
    bool put(LumoGatewayRequestLog log, std::int64_t count);
    // What was put since the last take. Empty ends the round: the next put asks again.
    std::optional<Batch> take();

private:
    const std::size_t capacity_;
    std::mutex lock_;
    // Oldest first.
    std::deque<LumoGatewayRequestLog> logs_;
    std::int64_t count_ = 0;
    bool asked_ = false;
};
