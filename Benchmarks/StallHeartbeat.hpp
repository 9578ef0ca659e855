// What the stall benchmarks measure with: a heartbeat on the main thread whose largest gap
// between two ticks is the longest stall, and a way to serve the event loop meanwhile.
#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>

namespace stall_bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Ticks every 5 ms on the main thread and keeps the largest gap between two ticks.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(std::chrono::milliseconds(5));
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        worstMs_ = 0;
        last_ = Clock::now();
        timer_.start();
    }
    double stop() {
        tick();
        timer_.stop();
        return worstMs_;
    }

private:
    void tick() {
        const Clock::time_point now = Clock::now();
        worstMs_ = std::max(worstMs_, millisecondsBetween(last_, now));
        last_ = now;
    }

    QTimer timer_;
    Clock::time_point last_;
    double worstMs_ = 0;
};

// Serves the event loop until `done` holds; false when `seconds` pass first.
inline bool serveUntil(const std::function<bool()>& done, double seconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(seconds));
    while (!done()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

}  // namespace stall_bench
