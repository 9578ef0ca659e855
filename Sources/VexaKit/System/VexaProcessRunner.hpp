// Runs one command-line tool to its end on the calling thread: argument vector only, bounded
// output capture streamed to an optional callback, cooperative cancellation and an optional
// time-out. Used by the memory-fit engine, the suite command bridge and the tool-server bridge.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"

struct VexaProcessResult {
    // The exit code, or 128 + the signal number when a signal ended the child.
    std::int32_t exitCode = 0;
    // Raw bytes: the last 32,768 bytes of standard output (all of it with full capture) and
    // always the last 32,768 bytes of standard error.
    std::string stdout;
    std::string stderr;
    // The child wrote more than VexaProcessOptions::fullStdoutLimit and was terminated.
    bool stdoutLimitReached = false;

    // The bytes as UTF-8, each ill-formed sequence replaced by U+FFFD.
    std::string stdoutString() const;
    std::string stderrString() const;

    bool operator==(const VexaProcessResult&) const = default;
};

class VexaProcessError : public VexaLocalizedError {
public:
    enum class Kind { binaryNotFound, nonZeroExit, cancelled, timedOut };

    static VexaProcessError binaryNotFound(std::string name);
    static VexaProcessError nonZeroExit(std::int32_t code, std::string stderr);
    static VexaProcessError cancelled();
    static VexaProcessError timedOut(std::chrono::milliseconds limit);

    Kind kind() const { return kind_; }
    // binaryNotFound: the tool's name; nonZeroExit: the standard-error text.
    const std::string& name() const { return text_; }
    const std::string& stderr() const { return text_; }
    std::int32_t code() const { return code_; }
    std::chrono::milliseconds limit() const { return limit_; }

    // what() holds the description in the language current when the error was made.
    using VexaLocalizedError::localizedDescription;
    std::string localizedDescription() const {
        return localizedDescription(VexaLanguage::current());
    }
    std::string localizedDescription(VexaLanguage language) const override;

private:
    VexaProcessError(Kind kind, std::string text, std::int32_t code,
                     std::chrono::milliseconds limit);
    static std::string describe(Kind kind, const std::string& text, std::int32_t code,
                                std::chrono::milliseconds limit, VexaLanguage language);

    Kind kind_;
    std::string text_;
    std::int32_t code_ = 0;
    std::chrono::milliseconds limit_{0};
};

// Shared between one run and whoever may cancel it, from any thread. Once cancelled it stays
// cancelled; cancelling asks the attached child (and its process group) to terminate.
class VexaProcessCancellation final {
public:
    VexaProcessCancellation() = default;
    VexaProcessCancellation(const VexaProcessCancellation&) = delete;
    VexaProcessCancellation& operator=(const VexaProcessCancellation&) = delete;

    bool isCancelled() const;
    // Remembers the child without owning it; terminates it at once when already cancelled.
    void attach(const std::shared_ptr<VexaChildProcess>& process);
    void cancel();

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
    std::weak_ptr<VexaChildProcess> process_;
};

struct VexaProcessOptions {
    std::optional<std::filesystem::path> workingDirectory{};
    // Absent: the child inherits this process's environment unchanged.
    std::optional<std::map<std::string, std::string>> environment{};
    VexaEnvironmentMode environmentMode = VexaEnvironmentMode::overlay;
    bool captureFullStdout = false;
    // With full capture, the most standard output kept: a child that writes more is asked to
    // terminate as a cancelled one is, and its result says so (stdoutLimitReached).
    std::optional<std::size_t> fullStdoutLimit{};
    std::shared_ptr<VexaProcessCancellation> cancellation{};
    // Each piece read from either stream that is valid UTF-8 on its own; called on the calling
    // thread, outside any lock.
    std::function<void(std::string_view)> onOutput{};
    // Absent: standard input is the null device. Present: written to a pipe, then closed; a
    // child that stops reading early loses the rest, which is not an error.
    std::optional<std::string> standardInput{};
    // Counted from the launch; when it passes, the run ends as a cancellation would and throws
    // VexaProcessError::timedOut.
    std::optional<std::chrono::milliseconds> timeout{};
    // A stop request cancels the run like the cancellation token.
    std::stop_token stopToken{};
    // The child is confined (VexaLaunchOptions::confined): for a program that reads untrusted
    // input.
    bool confined = false;
};

class VexaProcessRunner {
public:
    // A cancelled or timed-out child gets SIGTERM, and SIGKILL to its process group after this
    // grace; output still held open by a descendant that left the group is given up after
    // kDrainGrace more. The child is always reaped and every pipe closed before returning.
    static constexpr std::chrono::milliseconds kTerminationGrace{2000};
    static constexpr std::chrono::milliseconds kDrainGrace{500};
    static constexpr std::size_t kTailLimit = 32768;

    // Blocks until the child has exited and its output is drained. A non-zero exit is returned,
    // not thrown. Throws VexaProcessError::cancelled (already cancelled: nothing is started;
    // otherwise the captured output is dropped), VexaProcessError::timedOut, the launch errors
    // of VexaChildProcess::launch unchanged, and VexaSystemError when waiting on the child fails.
    static VexaProcessResult run(const std::filesystem::path& executable,
                                 const std::vector<std::string>& arguments,
                                 const VexaProcessOptions& options = {});
};
