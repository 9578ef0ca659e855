#include "VexaKit/System/VexaChildProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/System/VexaChildConfinement.hpp"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void throwSystemError(int error, const std::string& what) {
    throw VexaSystemError(std::error_code(error, std::generic_category()), what);
}

void checkSpawnCall(int result, const char* what) {
    if (result != 0) throwSystemError(result, what);
}

// Moves a descriptor to 3 or above, so placing the child's streams on 0 to 2 never overwrites
// another descriptor of the launch (possible when the caller runs with a standard stream closed).
VexaFileDescriptor aboveStandardStreams(VexaFileDescriptor fd) {
    if (fd.get() > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) throwSystemError(errno, "fcntl");
    return VexaFileDescriptor(moved);
}

struct Pipe {
    VexaFileDescriptor read;
    VexaFileDescriptor write;
};

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throwSystemError(errno, "pipe2");
    Pipe pipe{VexaFileDescriptor(fds[0]), VexaFileDescriptor(fds[1])};
    pipe.read = aboveStandardStreams(std::move(pipe.read));
    pipe.write = aboveStandardStreams(std::move(pipe.write));
    return pipe;
}

// Only the parent's end: the child's end stays blocking, as programs expect of their streams.
void setNonBlocking(const VexaFileDescriptor& fd) {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        throwSystemError(errno, "fcntl");
    }
}

bool containsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

class SpawnFileActions {
public:
    SpawnFileActions() { checkSpawnCall(::posix_spawn_file_actions_init(&value_), "posix_spawn"); }
    ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&value_); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &value_; }

private:
    posix_spawn_file_actions_t value_;
};

class SpawnAttributes {
public:
    SpawnAttributes() { checkSpawnCall(::posix_spawnattr_init(&value_), "posix_spawn"); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&value_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &value_; }

private:
    posix_spawnattr_t value_;
};

std::string_view variableName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& entries,
                                          VexaEnvironmentMode mode) {
    for (const auto& [name, value] : entries) {
        // A "=" in a name would set a different variable than the one asked for.
        if (name.empty() || name.find('=') != std::string::npos || containsNul(name) ||
            containsNul(value)) {
            throw std::invalid_argument("Environment variable cannot be passed to a child: '" +
                                        name + "'");
        }
    }
    std::vector<std::string> result;
    if (mode == VexaEnvironmentMode::overlay) {
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            if (!entries.contains(std::string(variableName(text)))) result.emplace_back(text);
        }
    }
    for (const auto& [name, value] : entries) result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> nullTerminated(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Refused before anything starts: a NUL byte would cut the text short in the child.
void checkPassable(const fs::path& executable, const std::vector<std::string>& arguments) {
    if (containsNul(executable.native())) {
        throw std::invalid_argument("Executable path contains a NUL byte");
    }
    for (const auto& argument : arguments) {
        if (containsNul(argument)) throw std::invalid_argument("Argument contains a NUL byte");
    }
}

// Resolved against this process's folder, not the child's working folder.
fs::path absoluteProgram(const fs::path& executable) {
    std::error_code error;
    auto program = fs::absolute(executable, error);
    if (error) throwSystemError(error.value(), "Cannot launch " + executable.string());
    return program;
}

std::vector<std::string> argumentVector(const fs::path& program,
                                        const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

int decodeWaitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Sends the reason a detached start failed to the waiting parent. Async-signal-safe.
[[noreturn]] void reportAndExit(int reportFD, int error) {
    [[maybe_unused]] const auto written = ::write(reportFD, &error, sizeof error);
    ::_exit(127);
}

// One past the highest descriptor number this process may hold, for kernels without
// close_range's close-on-exec flag.
int descriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 16;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, rlim_t{1} << 20));
}

bool isExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// What a launch that forks (with keepDescendants, or confined) needs, prepared before fork: the
// keeper and the program may make async-signal-safe calls only.
struct KeeperPlan {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* workingDirectory;  // null: stay
    int standardInput;             // the pipe's read end, or the null device
    int standardOutput;
    int standardError;
    int nullDevice;
    int report;    // close-on-exec; carries the reason the program did not start
    int lifeline;  // read end; reaches end of file once the owner lets go; -1 without a keeper
    int highestFD;
    bool confined;
};

// Every signal at its default, as a program expects to start: an ignored one (SIGPIPE, here)
// would stay ignored across exec.
void defaultAllSignals() {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        if (signalNumber != SIGKILL && signalNumber != SIGSTOP) {
            ::sigaction(signalNumber, &defaultAction, nullptr);
        }
    }
}

// Closes every descriptor from 3 on except `keptA` and `keptB` (both at or above 3).
void closeAllExcept(int keptA, int keptB, int highestFD) {
    if (keptA > keptB) std::swap(keptA, keptB);
    const int from[] = {3, keptA + 1, keptB + 1};
    const int to[] = {keptA - 1, keptB - 1, highestFD};
    for (int range = 0; range < 3; ++range) {
        if (to[range] < from[range]) continue;
        const unsigned last = range == 2 ? ~0U : static_cast<unsigned>(to[range]);
        if (::close_range(static_cast<unsigned>(from[range]), last, 0) == 0) continue;
        for (int fd = from[range]; fd <= to[range]; ++fd) ::close(fd);
    }
}

void signalGroupOrProcess(pid_t pid, int signalNumber) {
    if (::kill(-pid, signalNumber) != 0 || ::getpgid(pid) != pid) ::kill(pid, signalNumber);
}

// The parent's process id in the text of /proc/<pid>/stat: the field after the state, which
// follows the last ")" (the command name in parentheses may hold anything). -1 when unreadable.
pid_t parentInStat(const char* text, ssize_t length) {
    ssize_t close = length - 1;
    while (close >= 0 && text[close] != ')') --close;
    ssize_t at = close + 4;  // past ") S "
    if (close < 0 || at >= length) return -1;
    pid_t parent = 0;
    for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at) {
        parent = parent * 10 + (text[at] - '0');
    }
    return parent;
}

// SIGKILL to every process whose parent is this one, found through /proc. False when /proc
// cannot be read. No allocation: it runs in the keeper.
bool killEveryChild() {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return false;
    const pid_t self = ::getpid();
    alignas(8) char entries[8192];
    for (;;) {
        const long length = ::syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (length <= 0) break;
        for (long offset = 0; offset < length;) {
            // struct linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1),
            // then the name.
            unsigned short recordLength = 0;
            std::memcpy(&recordLength, entries + offset + 16, sizeof recordLength);
            const char* name = entries + offset + 19;
            offset += recordLength;
            char path[32];
            std::size_t used = 0;
            pid_t pid = 0;
            for (; name[used] >= '0' && name[used] <= '9' && used < 20; ++used) {
                path[used] = name[used];
                pid = pid * 10 + (name[used] - '0');
            }
            if (used == 0 || name[used] != '\0') continue;
            for (const char c : {'/', 's', 't', 'a', 't', '\0'}) path[used++] = c;
            const int stat = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
            if (stat < 0) continue;  // already gone
            char text[512];
            const ssize_t count = ::read(stat, text, sizeof text);
            ::close(stat);
            if (count > 0 && parentInStat(text, count) == self) ::kill(pid, SIGKILL);
        }
    }
    ::close(proc);
    return true;
}

// The program, in the keeper's child: its own process group, default signals, its streams.
[[noreturn]] void execKeptProgram(const KeeperPlan& plan) {
    ::setpgid(0, 0);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    ::sigprocmask(SIG_SETMASK, &emptyMask, nullptr);
    const int streams[] = {plan.standardInput, plan.standardOutput, plan.standardError};
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::dup2(streams[stream], stream) < 0) reportAndExit(plan.report, errno);
    }
    if (plan.workingDirectory != nullptr && ::chdir(plan.workingDirectory) != 0) {
        reportAndExit(plan.report, errno);
    }
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < plan.highestFD; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::execve(plan.program, plan.argv, plan.envp);
    reportAndExit(plan.report, errno);
}

// The keeper: starts the program, forwards termination requests to its process group, reaps
// whatever is orphaned below it, and once the program has exited or the lifeline ends, kills
// every process left below it and exits with the program's status.
[[noreturn]] void runKeeper(const KeeperPlan& plan) {
    ::setpgid(0, 0);
    // Holding none of the program's streams, so its output ends when the program's tree does.
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        ::dup2(plan.nullDevice, stream);
    }
    defaultAllSignals();
    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGCHLD);
    sigaddset(&watched, SIGTERM);
    ::sigprocmask(SIG_SETMASK, &watched, nullptr);
    const int signals = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0 || ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) reportAndExit(plan.report, errno);

    // Without the fork handlers, which are not for a child of a threaded process.
    const pid_t keeper = ::getpid();
    const pid_t program = ::_Fork();
    if (program < 0) reportAndExit(plan.report, errno);
    if (program == 0) {
        if (plan.confined) vexaConfineForkedChild(keeper);
        execKeptProgram(plan);
    }
    ::setpgid(program, program);
    closeAllExcept(signals, plan.lifeline, plan.highestFD);

    bool programRunning = true;
    int programStatus = 0;
    const auto reap = [&](int options) {
        int status = 0;
        const pid_t done = ::waitpid(-1, &status, options);
        if (done == program) {
            programRunning = false;
            programStatus = status;
        }
        return done;
    };
    while (programRunning) {
        pollfd watch[] = {{signals, POLLIN, 0}, {plan.lifeline, POLLIN, 0}};
        if (::poll(watch, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        signalfd_siginfo info{};
        while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGTERM && programRunning) {
                signalGroupOrProcess(program, SIGTERM);
            }
        }
        while (reap(WNOHANG) > 0) {
        }
        if (watch[1].revents != 0) break;
    }
    // Until the program is reaped its id, and so its group id, cannot be reused.
    if (programRunning) signalGroupOrProcess(program, SIGKILL);
    // Each round kills the children and reaps one; the orphans of a killed one are children by
    // the next round.
    while (killEveryChild()) {
        if (reap(0) < 0 && errno != EINTR) break;
    }
    if (programRunning) ::_exit(128 + SIGKILL);
    ::_exit(decodeWaitStatus(programStatus));
}

struct ForkedLaunch {
    pid_t pid;
    // The keeper's lifeline; invalid without one.
    VexaFileDescriptor lifeline;
};

// Forks the keeper, which starts the program, or with a confined launch and no keeper the
// program itself, confined right after the fork; returns once the program runs, or throws
// VexaSystemError with the reason it could not start.
ForkedLaunch startForked(const fs::path& program, char* const* argv, char* const* envp,
                         const VexaLaunchOptions& options, int standardInput, int standardOutput,
                         int standardError) {
    VexaFileDescriptor nullDevice(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!nullDevice.isValid()) throwSystemError(errno, "open /dev/null");
    nullDevice = aboveStandardStreams(std::move(nullDevice));
    Pipe report = makePipe();
    std::optional<Pipe> lifeline;
    if (options.keepDescendants) lifeline = makePipe();
    const KeeperPlan plan{
        .program = program.c_str(),
        .argv = argv,
        .envp = envp,
        .workingDirectory = options.workingDirectory ? options.workingDirectory->c_str() : nullptr,
        .standardInput = standardInput >= 0 ? standardInput : nullDevice.get(),
        .standardOutput = standardOutput,
        .standardError = standardError,
        .nullDevice = nullDevice.get(),
        .report = report.write.get(),
        .lifeline = lifeline ? lifeline->read.get() : -1,
        .highestFD = descriptorLimit(),
        .confined = options.confined,
    };
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) throwSystemError(errno, "fork");
    if (child == 0) {
        if (lifeline) runKeeper(plan);
        if (plan.confined) vexaConfineForkedChild(parent);
        defaultAllSignals();
        execKeptProgram(plan);
    }
    report.write.reset();
    if (lifeline) lifeline->read.reset();
    int childError = 0;
    ssize_t received = 0;
    do {
        received = ::read(report.read.get(), &childError, sizeof childError);
    } while (received < 0 && errno == EINTR);
    if (received > 0) {
        // The keeper reaches the end of its lifeline; a program that failed to start has exited.
        if (lifeline) lifeline->write.reset();
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        throwSystemError(childError, "Cannot launch " + program.string());
    }
    return {child, lifeline ? std::move(lifeline->write) : VexaFileDescriptor()};
}

}  // namespace

std::optional<fs::path> vexaFindInSearchPath(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || containsNul(name)) {
        return std::nullopt;
    }
    const char* variable = std::getenv("PATH");
    // The C library's search path when PATH is unset.
    const std::string_view path = variable != nullptr ? variable : "/bin:/usr/bin";
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = std::min(path.find(':', start), path.size());
        const fs::path folder(path.substr(start, end - start));
        start = end + 1;
        if (!folder.is_absolute()) continue;
        if (isExecutableFile(folder / name)) return folder / name;
    }
    return std::nullopt;
}

std::optional<int> VexaChildProcess::launchDetached(const fs::path& executable,
                                                    const std::vector<std::string>& arguments,
                                                    const VexaDetachedLaunchOptions& options) {
    checkPassable(executable, arguments);
    const auto program = absoluteProgram(executable);
    auto argv = argumentVector(program, arguments);
    // Everything the children use is prepared here: after fork only async-signal-safe calls.
    const auto argvPointers = nullTerminated(argv);
    const std::string workingDirectory =
        options.workingDirectory ? options.workingDirectory->string() : std::string();
    VexaFileDescriptor nullDevice(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!nullDevice.isValid()) throwSystemError(errno, "open /dev/null");
    nullDevice = aboveStandardStreams(std::move(nullDevice));
    // Close-on-exec: reaches end of file once the program runs, or carries the reason it did not.
    Pipe report = makePipe();
    // Carries the program's status when the middle child saw it end during the watch.
    Pipe ended = makePipe();
    constexpr int kWatchStepMs = 20;
    const auto watchSteps =
        options.exitWatch ? std::max<std::int64_t>(1, options.exitWatch->count() / kWatchStepMs)
                          : 0;
    const int highestFD = descriptorLimit();
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;

    const pid_t middle = ::fork();
    if (middle < 0) throwSystemError(errno, "fork");
    if (middle == 0) {
        const int reportFD = report.write.get();
        const pid_t app = ::fork();
        if (app < 0) reportAndExit(reportFD, errno);
        if (app > 0) {
            for (std::int64_t step = 0; step < watchSteps; ++step) {
                int appStatus = 0;
                const pid_t waited = ::waitpid(app, &appStatus, WNOHANG);
                if (waited == app) {
                    const int code =
                        WIFEXITED(appStatus) ? WEXITSTATUS(appStatus) : 128 + WTERMSIG(appStatus);
                    [[maybe_unused]] const auto written =
                        ::write(ended.write.get(), &code, sizeof code);
                    break;
                }
                if (waited < 0 && errno != EINTR) break;
                ::poll(nullptr, 0, kWatchStepMs);
            }
            ::_exit(0);
        }
        ::setsid();
        for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
            if (signalNumber != SIGKILL && signalNumber != SIGSTOP) {
                ::sigaction(signalNumber, &defaultAction, nullptr);
            }
        }
        ::sigprocmask(SIG_SETMASK, &emptyMask, nullptr);
        for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
            if (::dup2(nullDevice.get(), stream) < 0) reportAndExit(reportFD, errno);
        }
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) {
            reportAndExit(reportFD, errno);
        }
        // Descriptors another thread opened without close-on-exec must not reach the program.
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            for (int fd = 3; fd < highestFD; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        ::execve(argvPointers[0], argvPointers.data(), environ);
        reportAndExit(reportFD, errno);
    }
    report.write.reset();
    ended.write.reset();
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int childError = 0;
    ssize_t received = 0;
    do {
        received = ::read(report.read.get(), &childError, sizeof childError);
    } while (received < 0 && errno == EINTR);
    if (received > 0) throwSystemError(childError, "Cannot launch " + program.string());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throwSystemError(ECHILD, "Cannot launch " + program.string());
    }
    int code = 0;
    do {
        received = ::read(ended.read.get(), &code, sizeof code);
    } while (received < 0 && errno == EINTR);
    if (received != static_cast<ssize_t>(sizeof code)) return std::nullopt;
    return code;
}

std::shared_ptr<VexaChildProcess> VexaChildProcess::launch(
    const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const VexaLaunchOptions& options) {
    checkPassable(executable, arguments);
    const auto program = absoluteProgram(executable);
    auto argv = argumentVector(program, arguments);
    std::optional<std::vector<std::string>> environment;
    if (options.environment) {
        environment = childEnvironment(*options.environment, options.environmentMode);
    }

    VexaFileDescriptor terminationFD(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!terminationFD.isValid()) throwSystemError(errno, "eventfd");
    Pipe out = makePipe();
    Pipe err = makePipe();
    std::optional<Pipe> in;
    if (options.pipeStandardInput) in = makePipe();
    for (auto* fd : {&out.read, &err.read}) setNonBlocking(*fd);
    if (in) setNonBlocking(in->write);

    // Without a process descriptor (old kernels) callers fall back to polling hasExited().
    const auto adopt = [&](pid_t pid, VexaFileDescriptor lifeline) {
        VexaFileDescriptor exitFD(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        try {
            return std::make_shared<VexaChildProcess>(
                LaunchKey{}, pid, in ? std::move(in->write) : VexaFileDescriptor(),
                std::move(out.read), std::move(err.read), std::move(exitFD),
                std::move(terminationFD), std::move(lifeline));
        } catch (const std::bad_alloc&) {
            // Nothing owns the child yet: end it here rather than leave it running unreaped.
            if (lifeline.isValid()) {
                lifeline.reset();
            } else {
                ::kill(-pid, SIGKILL);
                ::kill(pid, SIGKILL);
            }
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            throw;
        }
    };
    // posix_spawn cannot confine the child or put a keeper before it.
    if (options.keepDescendants || options.confined) {
        auto argvPointers = nullTerminated(argv);
        std::vector<char*> environmentPointers;
        if (environment) environmentPointers = nullTerminated(*environment);
        auto forked = startForked(program, argvPointers.data(),
                                  environment ? environmentPointers.data() : environ, options,
                                  in ? in->read.get() : -1, out.write.get(), err.write.get());
        return adopt(forked.pid, std::move(forked.lifeline));
    }

    SpawnFileActions actions;
    if (in) {
        checkSpawnCall(::posix_spawn_file_actions_adddup2(actions.get(), in->read.get(), 0),
                       "posix_spawn");
    } else {
        checkSpawnCall(
            ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0),
            "posix_spawn");
    }
    checkSpawnCall(::posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), 1),
                   "posix_spawn");
    checkSpawnCall(::posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), 2),
                   "posix_spawn");
    // Also closes descriptors that other code in this process opened without close-on-exec.
    checkSpawnCall(::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3), "posix_spawn");
    if (options.workingDirectory) {
        checkSpawnCall(::posix_spawn_file_actions_addchdir_np(actions.get(),
                                                              options.workingDirectory->c_str()),
                       "posix_spawn");
    }

    SpawnAttributes attributes;
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    // This process ignores SIGPIPE; an ignored signal would otherwise stay ignored in the child.
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    checkSpawnCall(::posix_spawnattr_setsigmask(attributes.get(), &emptyMask), "posix_spawn");
    checkSpawnCall(::posix_spawnattr_setsigdefault(attributes.get(), &defaultSignals),
                   "posix_spawn");
    checkSpawnCall(::posix_spawnattr_setpgroup(attributes.get(), 0), "posix_spawn");
    checkSpawnCall(::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP |
                                                                    POSIX_SPAWN_SETSIGMASK |
                                                                    POSIX_SPAWN_SETSIGDEF),
                   "posix_spawn");

    auto argvPointers = nullTerminated(argv);
    std::vector<char*> environmentPointers;
    if (environment) environmentPointers = nullTerminated(*environment);
    pid_t pid = -1;
    const int spawnResult =
        ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argvPointers.data(),
                      environment ? environmentPointers.data() : environ);
    if (spawnResult != 0) throwSystemError(spawnResult, "Cannot launch " + program.string());
    return adopt(pid, VexaFileDescriptor());
}

VexaChildProcess::VexaChildProcess(LaunchKey, pid_t pid, VexaFileDescriptor in,
                                   VexaFileDescriptor out, VexaFileDescriptor err,
                                   VexaFileDescriptor exitFD, VexaFileDescriptor terminationFD,
                                   VexaFileDescriptor keeperLifeline)
    : pid_(pid),
      stdin_(std::move(in)),
      stdout_(std::move(out)),
      stderr_(std::move(err)),
      exitFD_(std::move(exitFD)),
      terminationFD_(std::move(terminationFD)),
      keeperLifeline_(std::move(keeperLifeline)),
      hasKeeper_(keeperLifeline_.isValid()) {}

VexaChildProcess::~VexaChildProcess() {
    bool mustReap = false;
    {
        std::lock_guard guard(lock_);
        mustReap = !reaped_;
        if (mustReap) signalLocked(SIGKILL);
    }
    if (mustReap) waitForExit();
}

bool VexaChildProcess::hasExited() {
    std::lock_guard guard(lock_);
    if (reaped_) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != ECHILD) return false;
        // Reaped elsewhere (or SIGCHLD ignored): the id is no longer ours to signal.
        reaped_ = true;
        return true;
    }
    return info.si_pid != 0;
}

void VexaChildProcess::signalLocked(int signalNumber) {
    if (reaped_) return;
    // The keeper must live to kill what left the program's group; it is told instead.
    if (hasKeeper_ && signalNumber == SIGKILL) {
        keeperLifeline_.reset();
        return;
    }
    // Until the child is reaped its id, and so its group id, cannot be reused.
    if (::kill(-pid_, signalNumber) != 0 || ::getpgid(pid_) != pid_) ::kill(pid_, signalNumber);
}

void VexaChildProcess::requestTermination() {
    std::lock_guard guard(lock_);
    terminationRequested_ = true;
    signalLocked(SIGTERM);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto ignored = ::write(terminationFD_.get(), &one, sizeof one);
}

bool VexaChildProcess::terminationRequested() const {
    std::lock_guard guard(lock_);
    return terminationRequested_;
}

void VexaChildProcess::kill() {
    std::lock_guard guard(lock_);
    signalLocked(SIGKILL);
}

int VexaChildProcess::waitForExit() {
    {
        std::lock_guard guard(lock_);
        if (reaped_) return status_;
    }
    // Wait without reaping, outside the lock, so signals can still be sent meanwhile.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) break;
    }
    std::lock_guard guard(lock_);
    if (reaped_) return status_;
    int status = 0;
    pid_t result = -1;
    do {
        result = ::waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == pid_) status_ = decodeWaitStatus(status);
    reaped_ = true;
    return status_;
}

ssize_t vexaWriteWithoutSigpipe(int fd, const void* data, std::size_t size) {
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    sigset_t previousMask;
    ::pthread_sigmask(SIG_BLOCK, &sigpipe, &previousMask);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

    const ssize_t written = ::write(fd, data, size);
    const int writeError = errno;
    if (written < 0 && writeError == EPIPE && !alreadyPending) {
        // Consume the SIGPIPE this write raised while it was blocked.
        const timespec noWait{0, 0};
        while (::sigtimedwait(&sigpipe, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    errno = writeError;
    return written;
}
