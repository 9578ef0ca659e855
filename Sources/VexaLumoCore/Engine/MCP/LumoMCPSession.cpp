#include "VexaLumoCore/Engine/MCP/LumoMCPSession.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaDecimal.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/MCP/LumoMCPError.hpp"
#include "VexaLumoCore/Storage/LumoSecretStore.hpp"

namespace lumo_mcp_session {

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond any real call; keeps the deadline within the clock's range.
constexpr double kMaximumTimeoutSeconds = 365.0 * 24 * 60 * 60;
constexpr std::size_t kReadSize = 65536;
// Read per turn before the buffer is examined again, so a long message is not rescanned after
// every small read.
constexpr std::size_t kReadPerTurn = 1024 * 1024;
constexpr std::chrono::milliseconds kExitPollInterval{20};

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

constexpr std::string_view kContentLengthPrefix = "content-length:";

// The declared length of a header line naming the content length; the value is the last
// non-empty piece between colons.
std::optional<std::int64_t> declaredContentLength(std::string_view line) {
    if (!vexa_ascii::startsWithIgnoringCase(line, kContentLengthPrefix)) return std::nullopt;
    std::string_view last;
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto end = std::min(line.find(':', start), line.size());
        if (end > start) last = line.substr(start, end - start);
        start = end + 1;
    }
    return vexaParseDecimal(trimmedSpacesAndTabs(last));
}

bool exceedsNestingDepth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return true;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The text of a line that reads as one JSON object per line: valid UTF-8 beginning with "{" once
// trimmed (a CR at its end goes with the trimming).
std::optional<std::string_view> jsonObjectLineText(std::string_view line) {
    if (!vexa_unicode::isValidUTF8(line)) return std::nullopt;
    const auto text = vexa_unicode::trimmed(line);
    if (text.empty() || text.front() != '{') return std::nullopt;
    return text;
}

// A line of a header block, its CR still on and its line feed cut off; the first line must have
// the "Name: value" shape.
bool isHeaderBlockLine(std::string_view line, bool first) {
    if (line.empty() || line.back() != '\r') return false;
    if (first && line.find(':') == std::string_view::npos) return false;
    return vexa_unicode::isValidUTF8(line) && !jsonObjectLineText(line);
}

int millisecondsUntil(Clock::time_point moment) {
    const auto now = Clock::now();
    if (moment <= now) return 0;
    // Rounded up, so a wait never ends just before the moment and spins.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(moment - now).count();
    return static_cast<int>(std::min<std::int64_t>(wait, INT_MAX));
}

// What a stop request does, on the thread that asks: the termination wakes the exchange's wait.
struct TerminateChild {
    VexaChildProcess* child;
    void operator()() const { child->requestTermination(); }
};

// One started child and the bytes read from it. Only this object's thread touches the child's
// descriptors; a stop request from any thread asks the child to terminate, which wakes the wait.
class StdioExchange {
public:
    StdioExchange(std::shared_ptr<VexaChildProcess> child, double limitSeconds,
                  std::stop_token stop)
        : child_(std::move(child)),
          limitSeconds_(limitSeconds),
          deadline_(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(limitSeconds))),
          scratch_(kReadSize),
          stop_(std::move(stop)),
          onStop_(stop_, TerminateChild{child_.get()}) {}

    ~StdioExchange() { shutDown(); }

    StdioExchange(const StdioExchange&) = delete;
    StdioExchange& operator=(const StdioExchange&) = delete;

    void send(const Json& message) {
        const std::string bytes = encodeMessage(message);
        std::size_t offset = 0;
        while (offset < bytes.size()) {
            throwIfStopped();
            if (Clock::now() >= deadline_) throwTimedOut();
            if (serverExited_) throwServerEnded("MCP server exited before reading a request.");
            const ssize_t written = vexaWriteWithoutSigpipe(
                child_->standardInput().get(), bytes.data() + offset, bytes.size() - offset);
            const int error = errno;
            if (written > 0) {
                offset += static_cast<std::size_t>(written);
            } else if (written < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)) {
                // Keep reading meanwhile: a child blocked on a full output pipe stops reading.
                waitForChild(true);
            } else if (written < 0 && error == EPIPE) {
                // The server closed its input: it has likely ended, and how it did is the news.
                awaitServerEnd();
                throw LumoMCPWriteError(std::error_code(EPIPE, std::generic_category()),
                                        serverExitReport());
            } else {
                throw VexaSystemError(
                    std::error_code(written < 0 ? error : EIO, std::generic_category()),
                    "Cannot write to the MCP server");
            }
        }
    }

    Json awaitReply(std::int64_t id) {
        for (;;) {
            throwIfStopped();
            // Before the buffer: a reply that is complete only after the deadline does not count.
            if (Clock::now() >= deadline_) throwTimedOut();
            while (auto message = extractNextJSONMessage(buffer_)) {
                if (isReplyTo(*message, id)) return std::move(*message);
            }
            if (outputEnded_) {
                throwServerEnded(
                    fmt::format("MCP server closed stdout before replying to request id {}.", id));
            }
            // What it wrote before it exited has been read by now; another process of its own
            // may still hold its output open, but nothing will answer any more.
            if (serverExited_) {
                throwServerEnded(
                    fmt::format("MCP server exited before replying to request id {}.", id));
            }
            waitForChild(false);
        }
    }

private:
    [[noreturn]] void throwTimedOut() const { throw LumoMCPError::timedOut(limitSeconds_); }
    void throwIfStopped() const {
        if (stop_.stop_requested()) throw VexaProcessError::cancelled();
    }

    // The protocol error of a server that stopped answering, with how it ended: it is given
    // kExitReportWait (within the deadline) to exit and finish its standard error first, as one
    // that broke the pipe is.
    [[noreturn]] void throwServerEnded(std::string message) {
        awaitServerEnd();
        throw LumoMCPError::protocolError(std::move(message), serverExitReport());
    }

    // describeServerExit of what is known by now of the server's end.
    std::string serverExitReport() {
        const std::optional<int> status =
            serverExited_ ? std::optional<int>(child_->waitForExit()) : std::nullopt;
        const std::string_view tail(standardErrorTail_);
        const bool cut = standardErrorCut_ || tail.size() > kStandardErrorTailBytes;
        return describeServerExit(
            status, tail.substr(tail.size() - std::min(tail.size(), kStandardErrorTailBytes)), cut);
    }

    void awaitServerEnd() {
        const auto until = std::min(deadline_, Clock::now() + kExitReportWait);
        while (!serverExited_ || child_->standardError().isValid()) {
            if (stop_.stop_requested()) return;
            int wait = millisecondsUntil(until);
            if (wait == 0) return;
            std::array<pollfd, 3> fds{};
            std::size_t count = 0;
            fds[count++] = pollfd{child_->terminationDescriptor(), POLLIN, 0};
            pollfd* err = nullptr;
            if (child_->standardError().isValid()) {
                err = &fds[count];
                fds[count++] = pollfd{child_->standardError().get(), POLLIN, 0};
            }
            pollfd* exit = nullptr;
            if (!serverExited_ && child_->exitDescriptor() >= 0) {
                exit = &fds[count];
                fds[count++] = pollfd{child_->exitDescriptor(), POLLIN, 0};
            } else if (!serverExited_) {
                wait = std::min<int>(wait, kExitPollInterval.count());
            }
            if (::poll(fds.data(), count, wait) < 0 && errno != EINTR) return;
            if (err != nullptr && err->revents != 0) drainStandardError();
            if (!serverExited_ && (exit != nullptr ? exit->revents != 0 : child_->hasExited())) {
                serverExited_ = true;
            }
        }
    }

    // Waits until the deadline at most for output (standard error is drained, its end kept for
    // the report of a server that ends, so a chatty server never blocks on it), for the server's
    // exit, for a stop request or, when writing, for room in the child's input. Returns whether the
    // input has room.
    bool waitForChild(bool forWriting) {
        std::array<pollfd, 5> fds{};
        std::size_t count = 0;
        const auto watch = [&](int fd, short events) -> pollfd* {
            if (fd < 0) return nullptr;
            fds[count] = pollfd{fd, events, 0};
            return &fds[count++];
        };
        pollfd* out = outputEnded_ ? nullptr : watch(child_->standardOutput().get(), POLLIN);
        pollfd* err = watch(child_->standardError().get(), POLLIN);
        pollfd* in = forWriting ? watch(child_->standardInput().get(), POLLOUT) : nullptr;
        pollfd* exit = serverExited_ ? nullptr : watch(child_->exitDescriptor(), POLLIN);
        // Readable once the stop callback asked the child to terminate.
        watch(child_->terminationDescriptor(), POLLIN);

        int wait = millisecondsUntil(deadline_);
        if (wait == 0) throwTimedOut();
        // Without a process descriptor the exit is looked for now and then.
        if (exit == nullptr && !serverExited_)
            wait = std::min<int>(wait, kExitPollInterval.count());
        if (count == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        } else if (::poll(fds.data(), count, wait) < 0) {
            const int error = errno;
            if (error == EINTR) return false;
            throw LumoMCPError::protocolError(
                fmt::format("MCP stdout poll failed (errno {}).", error));
        }
        throwIfStopped();
        if (out != nullptr && out->revents != 0) readOutput();
        if (err != nullptr && err->revents != 0) drainStandardError();
        const bool exited =
            exit != nullptr ? exit->revents != 0 : !serverExited_ && child_->hasExited();
        if (exited) {
            serverExited_ = true;
            // All it wrote is in the pipe already.
            while (!outputEnded_ && readOutput()) {
            }
        }
        return in != nullptr && in->revents != 0;
    }

    // Reads what is waiting, up to kReadPerTurn; returns whether more may be waiting.
    bool readOutput() {
        std::size_t readThisTurn = 0;
        while (readThisTurn < kReadPerTurn) {
            const ssize_t count =
                ::read(child_->standardOutput().get(), scratch_.data(), scratch_.size());
            const int error = errno;
            if (count > 0) {
                buffer_.append(std::string_view(scratch_.data(), static_cast<std::size_t>(count)));
                readThisTurn += static_cast<std::size_t>(count);
                if (buffer_.size() > kMaxBufferedBytes) {
                    throw LumoMCPError::protocolError(
                        "MCP server sent more than 32 MiB without a complete message.");
                }
                continue;
            }
            if (count == 0) {
                outputEnded_ = true;
                child_->standardOutput().reset();
                return false;
            }
            if (error == EINTR) continue;
            if (error == EAGAIN || error == EWOULDBLOCK) return false;
            throw LumoMCPError::protocolError(
                fmt::format("MCP stdout read failed (errno {}).", error));
        }
        return true;
    }

    void drainStandardError() {
        const ssize_t count =
            ::read(child_->standardError().get(), scratch_.data(), scratch_.size());
        if (count > 0) {
            standardErrorTail_.append(scratch_.data(), static_cast<std::size_t>(count));
            // Trimmed now and then, so a flood costs no more than its reads.
            if (standardErrorTail_.size() > 2 * kStandardErrorTailBytes) {
                standardErrorTail_.erase(0, standardErrorTail_.size() - kStandardErrorTailBytes);
                standardErrorCut_ = true;
            }
            return;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
        child_->standardError().reset();
    }

    // Asks the child to end, gives it the grace, then kills whatever is left of it (a server
    // that ignores the request, or helpers it started) and reaps it.
    void shutDown() noexcept {
        child_->standardInput().reset();
        if (!child_->hasExited()) child_->requestTermination();
        const auto graceEnd = Clock::now() + kTerminationGrace;
        while (!child_->hasExited()) {
            const int left = millisecondsUntil(graceEnd);
            if (left == 0) break;
            if (child_->exitDescriptor() >= 0) {
                pollfd exit{child_->exitDescriptor(), POLLIN, 0};
                ::poll(&exit, 1, left);
            } else {
                std::this_thread::sleep_for(
                    std::min(kExitPollInterval, std::chrono::milliseconds(left)));
            }
        }
        child_->kill();
        child_->standardOutput().reset();
        child_->standardError().reset();
        child_->waitForExit();
    }

    const std::shared_ptr<VexaChildProcess> child_;
    const double limitSeconds_;
    const Clock::time_point deadline_;
    std::vector<char> scratch_;
    LumoMCPReadBuffer buffer_;
    bool outputEnded_ = false;
    bool serverExited_ = false;
    // The end of the server's standard error, at most twice kStandardErrorTailBytes; cut once
    // its front was dropped.
    std::string standardErrorTail_;
    bool standardErrorCut_ = false;
    const std::stop_token stop_;
    // Declared after child_, so it is gone before the child it reaches.
    const std::stop_callback<TerminateChild> onStop_;
};

}  // namespace

std::string describeServerExit(std::optional<int> exitStatus, std::string_view standardErrorTail,
                               bool tailIsCut) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < standardErrorTail.size();) {
        const auto end = std::min(standardErrorTail.find('\n', start), standardErrorTail.size());
        lines.push_back(standardErrorTail.substr(start, end - start));
        start = end + 1;
    }
    // The first line lost its beginning, unless it is all there is.
    if (tailIsCut && lines.size() > 1) lines.erase(lines.begin());
    std::erase_if(lines, [](std::string_view line) { return vexa_unicode::trimmed(line).empty(); });
    if (lines.size() > kStandardErrorTailLines) {
        lines.erase(lines.begin(), lines.end() - kStandardErrorTailLines);
    }
    std::string report;
    if (exitStatus) report = fmt::format("The server exited with status {}.", *exitStatus);
    if (lines.empty()) {
        if (exitStatus) report += " Nothing was on its standard error.";
        return report;
    }
    if (!report.empty()) report += ' ';
    report += "The last lines of its standard error:";
    for (const std::string_view line : lines) {
        const std::string_view text = line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
        report += '\n';
        report += vexa_unicode::visibleControls(text, false);
    }
    return report;
}

double effectiveTimeoutSeconds(double requested) {
    if (std::isnan(requested)) return kMinimumTimeoutSeconds;
    return std::clamp(requested, kMinimumTimeoutSeconds, kMaximumTimeoutSeconds);
}

std::map<std::string, std::string> childEnvironment(const std::vector<std::string>& environmentKeys,
                                                    std::string_view serverID) {
    std::map<std::string, std::string> environment;
    const char* path = std::getenv("PATH");
    environment["PATH"] = path != nullptr ? std::string(path) : std::string(kDefaultSearchPath);
    environment["HOME"] = vexa_paths::accountHomeDirectory().string();
    LumoSecretStore secrets;
    for (const auto& key : environmentKeys) {
        const std::string name(vexa_unicode::trimmed(key));
        if (name.empty()) continue;
        // Such a name would set another variable than the one configured.
        if (name.find_first_of(std::string_view("=\0", 2)) != std::string::npos) {
            throw LumoMCPError::processLaunchFailed("Invalid environment variable name '" + name +
                                                    "'.");
        }
        if (auto secret = secrets.loadMCPSecret(serverID, name)) {
            environment[name] = std::move(*secret);
        } else if (const char* value = std::getenv(name.c_str())) {
            environment[name] = value;
        }
    }
    return environment;
}

std::optional<Json> parseJSONObject(std::string_view text) {
    if (exceedsNestingDepth(text, kMaxNestingDepth)) return std::nullopt;
    Json value = vexa_json::parseOrDiscarded(text);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::string encodeCompact(const Json& value) {
    const std::string compact = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string text;
    text.reserve(compact.size() + 8);
    // Outside strings compact JSON holds no "/", so every one is inside a string.
    for (const char c : compact) {
        if (c == '/') text.push_back('\\');
        text.push_back(c);
    }
    return text;
}

std::string encodeMessage(const Json& message) { return encodeCompact(message) + "\n"; }

void LumoMCPReadBuffer::append(std::string_view bytes) { storage_.append(bytes); }

std::optional<std::size_t> LumoMCPReadBuffer::findLineFeed(std::size_t from) const {
    const auto bytes = unread();
    from = std::min(from, bytes.size());
    const bool knownFree = from >= lineSearchFrom_ && from <= lineSearchTo_;
    const auto found = bytes.find('\n', knownFree ? lineSearchTo_ : from);
    lineSearchFrom_ = from;
    lineSearchTo_ = found == std::string_view::npos ? bytes.size() : found;
    if (found == std::string_view::npos) return std::nullopt;
    return found;
}

void LumoMCPReadBuffer::consume(std::size_t count) {
    count = std::min(count, size());
    offset_ += count;
    if (lineSearchTo_ > count) {
        lineSearchFrom_ = std::max(lineSearchFrom_, count) - count;
        lineSearchTo_ -= count;
    } else {
        lineSearchFrom_ = lineSearchTo_ = 0;
    }
    // A new front: its header block is judged afresh.
    headerLinesEnd_ = 0;
    headerNamedLength_ = false;
    header_ = {};
    // Moving the rest down once it is at most as large as what was taken keeps this linear.
    if (offset_ == storage_.size() || offset_ >= storage_.size() / 2) {
        storage_.erase(0, offset_);
        offset_ = 0;
    }
}

LumoMCPHeaderBlock LumoMCPReadBuffer::scanHeaderBlock() {
    using State = LumoMCPHeaderBlock::State;
    if (header_.state != State::undecided) return header_;
    const std::string_view bytes = unread();
    while (const auto lineFeed = findLineFeed(headerLinesEnd_)) {
        const std::string_view line = bytes.substr(headerLinesEnd_, *lineFeed - headerLinesEnd_);
        const std::size_t lineEnd = *lineFeed + 1;
        const bool first = headerLinesEnd_ == 0;
        const bool blank = !first && line == "\r";
        if (!blank && !isHeaderBlockLine(line, first)) {
            header_.state = State::none;
            header_.length = headerLinesEnd_;
            header_.contentLength.reset();
            return header_;
        }
        if (lineEnd > kMaxHeaderBlockBytes) {
            throw LumoMCPError::protocolError(fmt::format(
                "MCP server sent a header block longer than {} KiB.", kMaxHeaderBlockBytes / 1024));
        }
        headerLinesEnd_ = lineEnd;
        if (blank) {
            header_.state = State::complete;
            header_.length = lineEnd;
            return header_;
        }
        if (!headerNamedLength_ && vexa_ascii::startsWithIgnoringCase(line, kContentLengthPrefix)) {
            headerNamedLength_ = true;
            const auto declared = declaredContentLength(line.substr(0, line.size() - 1));
            if (declared && *declared >= 0) {
                header_.contentLength = static_cast<std::size_t>(*declared);
            }
        }
    }
    return header_;
}

std::optional<Json> extractNextJSONMessage(LumoMCPReadBuffer& buffer) {
    using State = LumoMCPHeaderBlock::State;
    for (;;) {
        const LumoMCPHeaderBlock block = buffer.scanHeaderBlock();
        if (block.state == State::undecided) return std::nullopt;
        if (block.state == State::complete) {
            if (!block.contentLength) {
                // It frames nothing, and none of its lines is a message.
                buffer.consume(block.length);
                continue;
            }
            const std::size_t bodyLength = *block.contentLength;
            if (buffer.size() - block.length < bodyLength) return std::nullopt;
            auto message = parseJSONObject(buffer.unread().substr(block.length, bodyLength));
            buffer.consume(block.length + bodyLength);
            if (message) return message;
            // Messages after it may already be complete: keep looking.
            continue;
        }
        // The lines read as header lines were no JSON object lines; the one that ended the run
        // is read on its own.
        buffer.consume(block.length);
        const auto lineFeed = buffer.findLineFeed();
        if (!lineFeed) return std::nullopt;
        std::optional<Json> object;
        if (const auto text = jsonObjectLineText(buffer.unread().substr(0, *lineFeed))) {
            object = parseJSONObject(*text);
        }
        buffer.consume(*lineFeed + 1);
        if (object) return object;
        // A framed message may follow the skipped line, so the header form is tried again.
    }
}

bool isReplyTo(const Json& message, std::int64_t id) {
    // A request of the server's own (or a notification) may carry the same id; it is no reply.
    if (message.contains("method")) return false;
    const auto member = message.find("id");
    if (member == message.end()) return false;
    if (member->is_number_unsigned()) {
        return id >= 0 && member->get<std::uint64_t>() == static_cast<std::uint64_t>(id);
    }
    if (member->is_number_integer()) return member->get<std::int64_t>() == id;
    if (member->is_number_float()) return member->get<double>() == static_cast<double>(id);
    if (member->is_string()) return vexaParseDecimal(member->get_ref<const std::string&>()) == id;
    return false;
}

Json runBlockingStdioSession(const std::filesystem::path& executable,
                             const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environmentKeys,
                             std::string_view serverID, std::string_view method, const Json& params,
                             double timeoutSeconds, std::stop_token stop) {
    if (stop.stop_requested()) throw VexaProcessError::cancelled();
    const double limit = effectiveTimeoutSeconds(timeoutSeconds);
    VexaLaunchOptions options;
    options.environment = childEnvironment(environmentKeys, serverID);
    options.environmentMode = VexaEnvironmentMode::replace;
    options.pipeStandardInput = true;
    // A server's helpers may leave its process group, even its session; they go with it.
    options.keepDescendants = true;
    std::shared_ptr<VexaChildProcess> child;
    try {
        child = VexaChildProcess::launch(executable, arguments, options);
    } catch (const VexaSystemError& error) {
        throw LumoMCPError::processLaunchFailed(error.what());
    } catch (const std::invalid_argument& error) {
        throw LumoMCPError::processLaunchFailed(error.what());
    }

    StdioExchange exchange(std::move(child), limit, std::move(stop));
    exchange.send(Json{{"jsonrpc", "2.0"},
                       {"id", 1},
                       {"method", "initialize"},
                       {"params",
                        {{"protocolVersion", kProtocolVersion},
                         {"capabilities", Json::object()},
                         {"clientInfo", {{"name", kClientName}, {"version", kClientVersion}}}}}});
    // What the server answers to initialize is not examined, an error included.
    exchange.awaitReply(1);
    exchange.send(Json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
    exchange.send(
        Json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", std::string(method)}, {"params", params}});
    return exchange.awaitReply(2);
}

}  // namespace lumo_mcp_session
