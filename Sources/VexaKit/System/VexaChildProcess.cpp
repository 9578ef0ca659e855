#include "VexaKit/System/VexaChildProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

[[noreturn]] void throwSystemError(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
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

int decodeWaitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::shared_ptr<VexaChildProcess> VexaChildProcess::launch(
    const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const VexaLaunchOptions& options) {
    if (containsNul(executable.native())) {
        throw std::invalid_argument("Executable path contains a NUL byte");
    }
    for (const auto& argument : arguments) {
        if (containsNul(argument)) throw std::invalid_argument("Argument contains a NUL byte");
    }
    // Resolved against this process's folder, not the child's working folder.
    const auto program = std::filesystem::absolute(executable);
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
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

    // Without a process descriptor (old kernels) callers fall back to polling hasExited().
    VexaFileDescriptor exitFD(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    std::shared_ptr<VexaChildProcess> child;
    try {
        child = std::make_shared<VexaChildProcess>(
            LaunchKey{}, pid, in ? std::move(in->write) : VexaFileDescriptor(), std::move(out.read),
            std::move(err.read), std::move(exitFD), std::move(terminationFD));
    } catch (const std::bad_alloc&) {
        // Nothing owns the child yet: end it here rather than leave it running unreaped.
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw;
    }
    return child;
}

VexaChildProcess::VexaChildProcess(LaunchKey, pid_t pid, VexaFileDescriptor in,
                                   VexaFileDescriptor out, VexaFileDescriptor err,
                                   VexaFileDescriptor exitFD, VexaFileDescriptor terminationFD)
    : pid_(pid),
      stdin_(std::move(in)),
      stdout_(std::move(out)),
      stderr_(std::move(err)),
      exitFD_(std::move(exitFD)),
      terminationFD_(std::move(terminationFD)) {}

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
