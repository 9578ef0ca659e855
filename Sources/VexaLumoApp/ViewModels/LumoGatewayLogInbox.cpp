/*
 * Buffers request records under one mutex and hands them over in batches. The put that returns
 * true starts a round, which lasts until a take finds nothing, so the taker must repeat take()
 * until it returns nullopt.
 */
#include "LumoGatewayLogInbox.hpp"

#include <iterator>
#include <utility>

LumoGatewayLogInbox::LumoGatewayLogInbox(std::size_t capacity) : capacity_(capacity) {}

bool LumoGatewayLogInbox::put(LumoGatewayRequestLog log, std::int64_t count) {
    const std::lock_guard lock(lock_);
    logs_.push_back(std::move(log));
    while (logs_.size() > capacity_) logs_.pop_front();
    count_ = count;
    return !std::exchange(asked_, true);
}

std::optional<LumoGatewayLogInbox::Batch> LumoGatewayLogInbox::take() {
    const std::lock_guard lock(lock_);
    if (logs_.empty()) {
        asked_ = false;
        return std::nullopt;
    }
    // Walking the deque backwards turns its oldest-first order into the batch's newest-first.
    Batch batch{{std::make_move_iterator(logs_.rbegin()), std::make_move_iterator(logs_.rend())},
                count_};
    logs_.clear();
    return batch;
}
