/*
 * Runs a child process to its end on the calling thread, feeding its input and collecting both
 * output streams. VexaProcessRunner::run launches the child and gives it to a ProcessRun, whose
 * loop alternates between checking time limits and waiting in poll for pipes, exit or a
 * termination request. Time-out, cancellation, a stop token and a full output buffer all end in
 * the child's requestTermination; the loop notices the request and escalates from there. Other
 * threads reach a run only through the child, never through the loop's own state.
 */
#include "VexaKit/System/VexaProcessRunner.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <system_error>
#include <utility>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunkSize = 65536;
// Used only when the kernel gives no process descriptor to wait on.
constexpr std::chrono::milliseconds kExitPollInterval{20};

// The output of one run. Only the run's own thread appends, so no lock is needed.
class BoundedBuffer {
public:
    BoundedBuffer(bool keepFullStdout, std::optional<std::size_t> fullLimit)
        : keepFullStdout_(keepFullStdout), fullLimit_(fullLimit) {}

    // With a full limit of 100 and 90 bytes held, a 20-byte read keeps its first 10 and sets
    // limitReached; a 10-byte read fits exactly and does not. The subtraction cannot wrap, because
    // out never grows past the limit.
    void appendOut(std::string_view bytes) {
        if (keepFullStdout_) {
            if (fullLimit_ && bytes.size() > *fullLimit_ - out.size()) {
                bytes = bytes.substr(0, *fullLimit_ - out.size());
                limitReached = true;
            }
            out.append(bytes);
        } else {
            appendBounded(out, bytes);
        }
    }
    void appendErr(std::string_view bytes) { appendBounded(err, bytes); }

    std::string out;
    std::string err;
    bool limitReached = false;

private:
    // Trimmed on every append, so a chatty child never holds more than the limit plus one read.
    static void appendBounded(std::string& buffer, std::string_view bytes) {
        constexpr std::size_t limit = VexaProcessRunner::kTailLimit;
        // A read at least as long as the limit pushes out everything older, so only its own last
        // bytes are kept.
        if (bytes.size() >= limit) {
            buffer.assign(bytes.substr(bytes.size() - limit));
            return;
        }
        buffer.append(bytes);
        // The oldest bytes go first. The cut counts bytes, not characters, so the kept tail may
        // start in the middle of one.
        if (buffer.size() > limit) buffer.erase(0, buffer.size() - limit);
    }

    const bool keepFullStdout_;
    const std::optional<std::size_t> fullLimit_;
};

// Turns a moment into a poll timeout: 0 once it has passed, 2 for 1.2 ms ahead, and at most
// INT_MAX, since poll takes an int. A wait cut short by that cap does no harm, as the loop works
// it out again.
int millisecondsUntil(Clock::time_point moment, Clock::time_point now) {
    if (moment <= now) return 0;
    // Rounded up, so a wake-up never comes before the moment and spins.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(moment - now).count();
    return static_cast<int>(std::min<std::int64_t>(wait, INT_MAX));
}

// Drives one launched child: feeds its input, drains its output, enforces time-out and
// cancellation with escalation, and reaps it.
class ProcessRun {
public:
    // Keeps a reference to the options, which must outlive the run. The time-out counts from here,
    // just after the launch.
    ProcessRun(std::shared_ptr<VexaChildProcess> child, const VexaProcessOptions& options)
        : child_(std::move(child)),
          options_(options),
          buffer_(options.captureFullStdout, options.fullStdoutLimit),
          chunk_(kReadChunkSize) {
        if (options.timeout) deadline_ = Clock::now() + *options.timeout;
        // Nothing to write: closing the pipe at once lets the child see end of input, and
        // writeInput can rely on having at least one byte left.
        if (options.standardInput && options.standardInput->empty()) {
            child_->standardInput().reset();
        }
    }

    // Returns the exit status once the child is reaped.
    int drive() {
        bool exited = false;
        for (;;) {
            const auto now = Clock::now();
            // Once seen, the exit is remembered and not asked for again.
            if (!exited) exited = child_->hasExited();
            const bool outputOpen =
                child_->standardOutput().isValid() || child_->standardError().isValid();
            // Both are needed: an exited child may have left unread output in the pipes, and a
            // child that closed its outputs may still be running.
            if (exited && !outputOpen) break;

            // Acts once, since timedOut_ stays set. The time-out only asks the child to end;
            // forcing it is left to the steps below, shared with cancellation.
            if (deadline_ && !timedOut_ && now >= *deadline_) {
                timedOut_ = true;
                child_->requestTermination();
            }
            // The grace period starts when the loop first sees a request, whoever made it, and
            // later requests do not extend it.
            if (!killAt_ && child_->terminationRequested()) {
                killAt_ = now + VexaProcessRunner::kTerminationGrace;
            }
            if (killAt_ && !abandonAt_ && now >= *killAt_) {
                child_->kill();
                abandonAt_ = now + VexaProcessRunner::kDrainGrace;
            }
            // Whatever still holds a pipe open escaped the process group: stop waiting for it.
            if (abandonAt_ && now >= *abandonAt_) break;

            waitForEvents(exited, now);
        }
        // Input may still be open here if the child ended without reading it all, and the outputs
        // if the loop gave up on them.
        child_->standardInput().reset();
        child_->standardOutput().reset();
        child_->standardError().reset();
        return child_->waitForExit();
    }

    bool timedOut() const { return timedOut_; }
    BoundedBuffer& buffer() { return buffer_; }

private:
    // Sleeps until a descriptor is ready or the nearest time limit is due, then handles what is
    // ready. It decides nothing about ending the run; drive looks at the clock and the child again
    // after each return.
    void waitForEvents(bool exited, Clock::time_point now) {
        // Room for every watch call below. The array never moves, so the pointers watch returns
        // stay valid while more entries are added.
        std::array<pollfd, 5> fds{};
        std::size_t count = 0;
        const auto watch = [&](int fd, short events) {
            if (fd < 0) return static_cast<pollfd*>(nullptr);
            fds[count] = pollfd{fd, events, 0};
            return &fds[count++];
        };
        // Standard output first: a piece written before one on standard error is read first.
        pollfd* out = watch(child_->standardOutput().get(), POLLIN);
        pollfd* err = watch(child_->standardError().get(), POLLIN);
        pollfd* in = watch(child_->standardInput().get(), POLLOUT);
        pollfd* termination = watch(child_->terminationDescriptor(), POLLIN);
        // Left out after the exit, when it would stay readable and make poll return at once. Its
        // event needs no handling, because waking is enough for drive to ask hasExited.
        if (!exited) watch(child_->exitDescriptor(), POLLIN);

        // −1 waits without limit; each wakeAt can only shorten that. A deadline 300 ms away
        // together with the 20 ms exit check gives 20.
        int timeout = -1;
        const auto wakeAt = [&](Clock::time_point moment) {
            const int wait = millisecondsUntil(moment, now);
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        };
        // Limits already acted on are skipped: a past moment gives a timeout of 0, and the loop
        // would spin.
        if (deadline_ && !timedOut_) wakeAt(*deadline_);
        if (killAt_ && !abandonAt_) wakeAt(*killAt_);
        if (abandonAt_) wakeAt(*abandonAt_);
        if (!exited && child_->exitDescriptor() < 0) wakeAt(now + kExitPollInterval);

        if (::poll(fds.data(), count, timeout) < 0) {
            if (errno == EINTR) return;
            throw VexaSystemError(std::error_code(errno, std::generic_category()), "poll");
        }
        // Any event counts, not just readable data: a hang-up or error must also reach the read or
        // write, which then closes the descriptor.
        if (out != nullptr && out->revents != 0) readFrom(child_->standardOutput(), true);
        if (err != nullptr && err->revents != 0) readFrom(child_->standardError(), false);
        if (in != nullptr && in->revents != 0) writeInput();
        // Reads the counter away so that the descriptor does not keep waking poll. The value is
        // unimportant, as drive learns of the request from terminationRequested.
        if (termination != nullptr && termination->revents != 0) {
            std::uint64_t counter = 0;
            [[maybe_unused]] const auto ignored = ::read(termination->fd, &counter, sizeof counter);
        }
    }

    // Does one read per event, so a flood on one stream cannot keep the other, the input or the
    // time limits waiting. End of file and lasting errors both close the descriptor, which is how
    // drive learns that the output is finished.
    void readFrom(VexaFileDescriptor& fd, bool isStdout) {
        const ssize_t count = ::read(fd.get(), chunk_.data(), chunk_.size());
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) return;
            fd.reset();
            return;
        }
        if (count == 0) {
            fd.reset();
            return;
        }
        const std::string_view bytes(chunk_.data(), static_cast<std::size_t>(count));
        if (isStdout) {
            buffer_.appendOut(bytes);
            if (buffer_.limitReached) child_->requestTermination();
        } else {
            buffer_.appendErr(bytes);
        }
        // Runs on the run's own thread between polls, so a slow callback holds up reading and the
        // time limits.
        if (options_.onOutput && vexa_unicode::isValidUTF8(bytes)) options_.onOutput(bytes);
    }

    // Sends at most one chunk per event and goes on from inputOffset_ next time: 100000 bytes need
    // at least two writes, 65536 and 34464. Closing the pipe after the last byte gives the child
    // its end of input.
    void writeInput() {
        const std::string& data = *options_.standardInput;
        const std::size_t size = std::min(data.size() - inputOffset_, kReadChunkSize);
        const ssize_t written = vexaWriteWithoutSigpipe(child_->standardInput().get(),
                                                        data.data() + inputOffset_, size);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) return;
            // The child closed its input: the rest is not wanted.
            child_->standardInput().reset();
            return;
        }
        inputOffset_ += static_cast<std::size_t>(written);
        if (inputOffset_ == data.size()) child_->standardInput().reset();
    }

    const std::shared_ptr<VexaChildProcess> child_;
    const VexaProcessOptions& options_;
    BoundedBuffer buffer_;
    std::vector<char> chunk_;
    std::size_t inputOffset_ = 0;
    std::optional<Clock::time_point> deadline_;
    bool timedOut_ = false;
    // Set when a termination request is first seen; abandonAt_ follows only once the kill has been
    // sent.
    std::optional<Clock::time_point> killAt_;
    std::optional<Clock::time_point> abandonAt_;
};

bool stopRequested(const VexaProcessOptions& options) {
    return (options.cancellation && options.cancellation->isCancelled()) ||
           options.stopToken.stop_requested();
}

}  // namespace

std::string VexaProcessResult::stdoutString() const { return vexa_unicode::repairedUTF8(stdout); }

std::string VexaProcessResult::stderrString() const { return vexa_unicode::repairedUTF8(stderr); }

// The base class is initialised first, so describe reads text before it is moved into text_. The
// message keeps the language current at this point; localizedDescription builds it anew for
// another.
VexaProcessError::VexaProcessError(Kind kind, std::string text, std::int32_t code,
                                   std::chrono::milliseconds limit)
    : VexaLocalizedError(describe(kind, text, code, limit, VexaLanguage::current())),
      kind_(kind),
      text_(std::move(text)),
      code_(code),
      limit_(limit) {}

VexaProcessError VexaProcessError::binaryNotFound(std::string name) {
    return {Kind::binaryNotFound, std::move(name), 0, {}};
}

VexaProcessError VexaProcessError::nonZeroExit(std::int32_t code, std::string stderr) {
    return {Kind::nonZeroExit, std::move(stderr), code, {}};
}

VexaProcessError VexaProcessError::cancelled() { return {Kind::cancelled, {}, 0, {}}; }

VexaProcessError VexaProcessError::timedOut(std::chrono::milliseconds limit) {
    return {Kind::timedOut, {}, 0, limit};
}

std::string VexaProcessError::localizedDescription(VexaLanguage language) const {
    return describe(kind_, text_, code_, limit_, language);
}

std::string VexaProcessError::describe(Kind kind, const std::string& text, std::int32_t code,
                                       std::chrono::milliseconds limit, VexaLanguage language) {
    switch (kind) {
        case Kind::binaryNotFound:
            return vexaText("Required executable '" + text + "' was not found.",
                            "Gerekli '" + text + "' aracı bulunamadı.", language);
        case Kind::nonZeroExit:
            // Tool output is shown as the tool wrote it; only the fallback is ours, in English.
            if (const auto trimmed = vexa_unicode::trimmed(text); !trimmed.empty()) {
                return std::string(trimmed);
            }
            return fmt::format("Process exited with code {}.", code);
        case Kind::cancelled:
            return vexaText("Operation cancelled.", "İşlem iptal edildi.", language);
        case Kind::timedOut: {
            // Fractions are kept: 1500 ms reads as 1.5.
            const auto seconds = fmt::format("{}", std::chrono::duration<double>(limit).count());
            return vexaText("Process timed out after " + seconds + " seconds.",
                            "İşlem " + seconds + " saniye sonra zaman aşımına uğradı.", language);
        }
    }
    return {};
}

bool VexaProcessCancellation::isCancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

// A cancel that came before the launch finished had no process to stop, so the request is made
// here instead. The lock makes one of the two calls see the other's change, whichever comes first.
void VexaProcessCancellation::attach(const std::shared_ptr<VexaChildProcess>& process) {
    std::lock_guard guard(lock_);
    process_ = process;
    if (cancelled_ && process) process->requestTermination();
}

void VexaProcessCancellation::cancel() {
    std::lock_guard guard(lock_);
    if (cancelled_) return;
    cancelled_ = true;
    // The weak pointer does not keep a finished child alive; if it is gone, only the flag is set.
    if (auto process = process_.lock()) process->requestTermination();
}

VexaProcessResult VexaProcessRunner::run(const std::filesystem::path& executable,
                                         const std::vector<std::string>& arguments,
                                         const VexaProcessOptions& options) {
    if (stopRequested(options)) throw VexaProcessError::cancelled();

    VexaLaunchOptions launchOptions;
    launchOptions.workingDirectory = options.workingDirectory;
    launchOptions.environment = options.environment;
    launchOptions.environmentMode = options.environmentMode;
    launchOptions.pipeStandardInput = options.standardInput.has_value();
    launchOptions.confined = options.confined;
    const auto child = VexaChildProcess::launch(executable, arguments, launchOptions);

    ProcessRun run(child, options);
    if (options.cancellation) options.cancellation->attach(child);
    // If a stop was requested since the first check, the callback runs at once, in this
    // constructor. It holds its own share of the child.
    const std::stop_callback onStop(options.stopToken, [child] { child->requestTermination(); });
    const int status = run.drive();

    // Checked before the time-out, so cancellation wins when both happened, and also over a child
    // that ended normally just before. A non-zero status or a reached output limit is no error
    // here: both are returned in the result.
    if (stopRequested(options)) throw VexaProcessError::cancelled();
    if (run.timedOut()) throw VexaProcessError::timedOut(*options.timeout);
    return VexaProcessResult{status, std::move(run.buffer().out), std::move(run.buffer().err),
                             run.buffer().limitReached};
}
