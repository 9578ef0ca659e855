// Whether a process the test started, or one a program under test started, has gone, and a wait
// for it with a deadline. For the tests that check a child is ended and reaped (or left only as a
// zombie for a parent that is not ours).
#pragma once

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace vexa_test {

// True once the process is gone: reaped, or a zombie that only its new parent may still reap.
inline bool processIsGone(int pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

// Waits up to `deadline` for the process to go; whether it went.
inline bool goesWithin(int pid, std::chrono::milliseconds deadline) {
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    while (!processIsGone(pid)) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace vexa_test
