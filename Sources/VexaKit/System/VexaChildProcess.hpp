// One started child process: launched from an argument vector (never a shell) in its own
// process group, with pipes for its output and optionally its input. The process runner builds
// on it, and so can a caller that talks to a child over its pipes; the child is signalled only
// while it is still ours and is always reaped. Programs that should outlive the call (a browser,
// a file manager, a sibling app) are started detached instead.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

// How a given environment map reaches the child.
enum class VexaEnvironmentMode {
    // The caller's whole environment, with each entry of the map added or replaced.
    overlay,
    // Only the entries of the map; nothing is inherited.
    replace,
};

struct VexaLaunchOptions {
    // Absent: the caller's current folder.
    std::optional<std::filesystem::path> workingDirectory{};
    // Absent: the child inherits the caller's environment unchanged (in either mode).
    std::optional<std::map<std::string, std::string>> environment{};
    VexaEnvironmentMode environmentMode = VexaEnvironmentMode::overlay;
    // False: standard input reads from the null device, so the child sees end of file at once.
    bool pipeStandardInput = false;
    // True: a keeper process stands between this process and the program. It adopts whatever
    // the program starts (Linux's child subreaper), those that leave its process group or
    // session included, and once the program has exited, or kill() is called, or this process
    // is gone, it kills every one of them before it exits itself with the program's status.
    // pid() is then the keeper's; requestTermination() reaches the program's group through it.
    bool keepDescendants = false;
    // True: for a program that reads untrusted input. Confined right after the fork, before it
    // runs (see vexaConfineForkedChild): it is killed when the thread that launched it ends or
    // this process dies, it gains no privileges, and it has no network. With keepDescendants the
    // program is confined and its keeper, which ends with this process too, is not.
    bool confined = false;
};

struct VexaDetachedLaunchOptions {
    // Absent: the caller's current folder.
    std::optional<std::filesystem::path> workingDirectory{};
    // Present: launchDetached waits up to this long for the program to end and returns its
    // status when it did; a program still running then is left to run.
    std::optional<std::chrono::milliseconds> exitWatch{};
};

class VexaChildProcess {
public:
    // Starts the child with argv[0] = the executable's path, a relative one taken from this
    // process's current folder (not the child's working folder). Every descriptor other than the
    // child's standard streams is closed in it; its signal mask is empty and SIGPIPE is at its
    // default. Throws VexaSystemError when the child cannot start (missing or non-executable
    // file, missing working folder) and std::invalid_argument for an argument or environment
    // entry that cannot be passed faithfully (a NUL byte, an empty name or "=" in a name).
    static std::shared_ptr<VexaChildProcess> launch(const std::filesystem::path& executable,
                                                    const std::vector<std::string>& arguments,
                                                    const VexaLaunchOptions& options = {});

    // Starts a program that is never waited for, as launch() does (argv[0] the absolute path, no
    // shell) but in a session of its own, with the null device as its standard streams, no other
    // descriptor and every signal at its default. A short-lived middle child starts it and is
    // reaped here, so the program is adopted by init and leaves no zombie in this process.
    // Returns once the program has been executed, or with options.exitWatch once it has ended
    // or the watch is over: its status (exit code, or 128 + the signal) when it ended in time.
    // Throws VexaSystemError with the reason when it could not be executed
    // (std::invalid_argument for a NUL byte in the path or an argument).
    static std::optional<int> launchDetached(const std::filesystem::path& executable,
                                             const std::vector<std::string>& arguments,
                                             const VexaDetachedLaunchOptions& options = {});

    // Only launch() can make the key.
    struct LaunchKey {
    private:
        LaunchKey() = default;
        friend class VexaChildProcess;
    };
    VexaChildProcess(LaunchKey, pid_t pid, VexaFileDescriptor in, VexaFileDescriptor out,
                     VexaFileDescriptor err, VexaFileDescriptor exitFD,
                     VexaFileDescriptor terminationFD, VexaFileDescriptor keeperLifeline = {});
    // Kills the process group and reaps the child when that has not happened yet.
    ~VexaChildProcess();
    VexaChildProcess(const VexaChildProcess&) = delete;
    VexaChildProcess& operator=(const VexaChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The parent's ends: write end of standard input (invalid unless piped), read ends of
    // standard output and error. Non-blocking and close-on-exec; reset them to close early.
    VexaFileDescriptor& standardInput() { return stdin_; }
    VexaFileDescriptor& standardOutput() { return stdout_; }
    VexaFileDescriptor& standardError() { return stderr_; }

    // Becomes readable once the child has exited; -1 when the kernel offers no process
    // descriptor, and then callers poll hasExited().
    int exitDescriptor() const { return exitFD_.get(); }
    // Becomes readable once termination has been requested.
    int terminationDescriptor() const { return terminationFD_.get(); }

    // Whether the child has exited, without reaping it (so its id and group stay reserved).
    bool hasExited();
    // SIGTERM to the child's process group (and to the child if it left the group), once the
    // child exists; later calls only repeat the signal. Safe from any thread.
    void requestTermination();
    bool terminationRequested() const;
    // SIGKILL to the process group and the child, unless it has been reaped; with a keeper, the
    // keeper is told to kill the program and everything it started.
    void kill();

    // Blocks until the child has exited, reaps it and returns its status: the exit code, or
    // 128 + the signal number for a death by signal. Later calls return the same status.
    int waitForExit();

private:
    void signalLocked(int signalNumber);

    const pid_t pid_;
    VexaFileDescriptor stdin_;
    VexaFileDescriptor stdout_;
    VexaFileDescriptor stderr_;
    VexaFileDescriptor exitFD_;
    VexaFileDescriptor terminationFD_;

    mutable std::mutex lock_;
    // Guarded by lock_: the write end of the keeper's lifeline; closing it ends the program's
    // whole tree. Invalid without a keeper, and once closed.
    VexaFileDescriptor keeperLifeline_;
    const bool hasKeeper_;
    // Guarded by lock_: once reaped, the id may belong to another process and is never signalled.
    bool reaped_ = false;
    bool terminationRequested_ = false;
    int status_ = -1;
};

// The first executable file called `name` in the absolute folders of PATH, in order, as a shell
// would look it up; relative and empty pieces are skipped, so the current folder never counts.
// Nothing for a name with a slash or when no folder holds it.
std::optional<std::filesystem::path> vexaFindInSearchPath(std::string_view name);

// write(2) that reports a closed reader as EPIPE instead of raising SIGPIPE in the process,
// whatever the process's SIGPIPE disposition. Returns what write(2) returns.
ssize_t vexaWriteWithoutSigpipe(int fd, const void* data, std::size_t size);
