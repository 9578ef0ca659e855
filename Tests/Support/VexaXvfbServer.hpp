// A private X server for one test, and the small process helpers it and X tests use: Xvfb
// picks a free display number and reports it; tests point DISPLAY at it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace vexa_test {

// Starts a program found on PATH with its output discarded; `displayFd` becomes its fd 3.
inline pid_t spawn(const std::vector<std::string>& arguments, int displayFd = -1) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (displayFd >= 0) posix_spawn_file_actions_adddup2(&actions, displayFd, 3);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + arguments.front());
    return pid;
}

inline int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A private X server for one test: Xvfb picks a free display number and reports it.
class XvfbServer {
public:
    XvfbServer() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        // -noreset: the server would otherwise restart, refusing connections for a moment,
        // whenever its last client leaves.
        pid_ = spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0",
                      "320x240x24"},
                     fds[1]);
        close(fds[1]);
        std::string number;
        pollfd watched{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (number.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            if (poll(&watched, 1, 200) <= 0) continue;
            char buffer[16];
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            stop();
            throw std::runtime_error("Xvfb did not start");
        }
        name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~XvfbServer() { stop(); }

    const std::string& name() const { return name_; }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitFor(pid_);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace vexa_test
