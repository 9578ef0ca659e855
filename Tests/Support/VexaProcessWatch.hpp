// Whether a process the test started, or one a program under test started, has gone, a wait for
// it with a deadline, and the children of a process. For the tests that check a child is ended
// and reaped (or left only as a zombie for a parent that is not ours).
#pragma once

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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

// The processes whose parent is `pid` now, found through /proc.
inline std::vector<int> childrenOf(int pid) {
    std::vector<int> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        const std::string text((std::istreambuf_iterator<char>(stat)),
                               std::istreambuf_iterator<char>());
        // The parent follows the state, after the last ")" of the command name.
        const auto close = text.rfind(')');
        if (close == std::string::npos || close + 4 >= text.size()) continue;
        if (std::stoi(text.substr(close + 4)) == pid) children.push_back(std::stoi(name));
    }
    return children;
}

}  // namespace vexa_test
