// One JSON-RPC 2.0 exchange with a local tool server over its standard input and output: the
// initialize handshake, one request and the matching reply, all under one deadline. Each
// exchange starts its own child and always takes it down again. Used by LocalMCPBridgeEngine.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

namespace lumo_mcp_session {

constexpr std::string_view kProtocolVersion = "2024-11-05";
constexpr std::string_view kClientName = "VexaLumo";
constexpr std::string_view kClientVersion = "1.0.0";
// The child's PATH when this process has none.
constexpr std::string_view kDefaultSearchPath = "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin";
// An exchange gets at least this long, whatever the caller asks for.
constexpr double kMinimumTimeoutSeconds = 2;
// Server output held while it completes no message; past this the exchange fails rather than
// letting a runaway server fill memory.
constexpr std::size_t kMaxBufferedBytes = 32 * 1024 * 1024;
// Deeper JSON is not a message: writing it out again would recurse that deep.
constexpr std::size_t kMaxNestingDepth = 512;
// The longest Content-Length header block, its blank line included. Real ones are a few dozen
// bytes; a server whose header lines run on past this is broken, and the exchange fails.
constexpr std::size_t kMaxHeaderBlockBytes = 64 * 1024;
// How long a server may take to exit after the termination request before its process group is
// killed.
constexpr std::chrono::milliseconds kTerminationGrace{400};

// What the report of a server that ended keeps of its standard error: its last bytes, and of
// those its last non-blank lines.
constexpr std::size_t kStandardErrorTailBytes = 2048;
constexpr std::size_t kStandardErrorTailLines = 10;
// How long a server whose output ended, or that broke the pipe to its input, is given to exit and
// finish its standard error, so the report can tell its status.
constexpr std::chrono::milliseconds kExitReportWait{1000};

// The report of a server that ended on its own (LumoMCPError::serverExit): "The server exited
// with status <n>." when the status is known, then "The last lines of its standard error:" and,
// one per line, the last kStandardErrorTailLines non-blank lines of `standardErrorTail` (the
// first left out when `tailIsCut` took its beginning), each with a CR at its end dropped and its
// control characters escaped; "Nothing was on its standard error." after a status with none.
// Empty without status and lines.
std::string describeServerExit(std::optional<int> exitStatus, std::string_view standardErrorTail,
                               bool tailIsCut);

// The exchange's time limit in seconds: the larger of `requested` and 2 (2 for NaN), at most a
// year so a deadline can always be computed.
double effectiveTimeoutSeconds(double requested);

// The child's whole environment: PATH (this process's, even when empty, else
// kDefaultSearchPath), HOME (the account's home folder, not this process's HOME), then each
// configured key that is not blank after trimming, under its trimmed name, from the keychain item
// "mcp.<server id>.<key>" of the app's service, else from this process's environment, else left
// out. A later key replaces an earlier value, PATH and HOME included.
std::map<std::string, std::string> childEnvironment(const std::vector<std::string>& environmentKeys,
                                                    std::string_view serverID);

// The text parsed as JSON when it is an object no deeper than kMaxNestingDepth; else nothing.
std::optional<Json> parseJSONObject(std::string_view text);

// Compact JSON (keys sorted) with "/" escaped as "\/", the form every JSON text sent or stored
// by the bridge takes; non-finite numbers become null.
std::string encodeCompact(const Json& value);
// One outgoing message: encodeCompact, then a line feed.
std::string encodeMessage(const Json& message);

// What the front of the server's output is as far as the Content-Length form goes. A header block
// is a run of lines ended by CR LF, the first in the "Name: value" shape, none of them invalid
// UTF-8 or a JSON object line (text beginning with "{" once trimmed), closed by a blank line.
// Judged on whole lines only, so the answer never depends on how the output was split into reads.
struct LumoMCPHeaderBlock {
    enum class State {
        // More output is needed to tell.
        undecided,
        // No block: the first `length` bytes are whole lines read as header lines before the line
        // that ended the run (0 when the first line is none), and hold no message.
        none,
        // A whole block of `length` bytes, the blank line included.
        complete,
    };
    State state = State::undecided;
    std::size_t length = 0;
    // When complete: the value of the block's first Content-Length header, when that is a whole
    // number not below 0.
    std::optional<std::size_t> contentLength;
};

// Server output not yet taken apart into messages. Taking bytes off the front only moves an
// offset (the storage is compacted now and then), so a read holding many small messages costs no
// more than the read itself.
class LumoMCPReadBuffer {
public:
    void append(std::string_view bytes);
    std::string_view unread() const { return std::string_view(storage_).substr(offset_); }
    std::size_t size() const { return storage_.size() - offset_; }
    void consume(std::size_t count);
    // The offset of the first line feed in unread() at or after `from`. Remembers how far it
    // looked, so a long line arriving in many reads is scanned once.
    std::optional<std::size_t> findLineFeed(std::size_t from = 0) const;
    // The header block at the front of unread(). Goes on from where the last call stopped while
    // the front stays, so a block arriving in many reads is scanned once. Throws LumoMCPError
    // (protocolError) once the block's lines run past kMaxHeaderBlockBytes.
    LumoMCPHeaderBlock scanHeaderBlock();

private:
    std::string storage_;
    std::size_t offset_ = 0;
    // unread() holds no line feed from lineSearchFrom_ up to lineSearchTo_.
    mutable std::size_t lineSearchFrom_ = 0;
    mutable std::size_t lineSearchTo_ = 0;
    // The scan of the block at the front: the end of the lines accepted so far, whether one of
    // them named the content length, and the answer once there is one.
    std::size_t headerLinesEnd_ = 0;
    bool headerNamedLength_ = false;
    LumoMCPHeaderBlock header_;
};

// Takes at most one message off the front of `buffer`: a Content-Length framed message when a
// header block (see LumoMCPHeaderBlock; header name in any letter case) is at the front, else one
// JSON object per line; lines that are not JSON objects (banners, logs) are dropped on the way,
// and the framed form is tried again after each. A complete header block naming no usable length
// is dropped whole, and so is a framed body that is not a JSON object. Returns nothing when no
// complete message is left; the undecided rest stays. Throws LumoMCPError (protocolError) for a
// header block longer than kMaxHeaderBlockBytes.
std::optional<Json> extractNextJSONMessage(LumoMCPReadBuffer& buffer);

// Whether the message is the reply to request `id`: it has no "method" (with one it is a request
// or a notification from the server), and its "id" is that number, or a text holding that whole
// number.
bool isReplyTo(const Json& message, std::int64_t id);

// Runs one whole exchange on the calling thread and returns the reply object to the request,
// whether it holds "result" or "error". The child gets only childEnvironment(), its standard
// error is drained (its end kept for the report of a server that ends), and it is asked to
// terminate at the end (killed after kTerminationGrace) and reaped on every path, with every
// process it started, those that left its process group or session included. Its exit ends the
// exchange, even while another process holds its output open, and so does a stop request, at once:
// the child is then asked to terminate and taken down as on every other path. Throws LumoMCPError
// (processLaunchFailed, timedOut, protocolError: one for a server that stopped answering carries
// its serverExit()), VexaProcessError::cancelled once `stop` is requested (nothing is started when
// it already was) or, when writing to the child fails, VexaSystemError with the write's error code.
Json runBlockingStdioSession(const std::filesystem::path& executable,
                             const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environmentKeys,
                             std::string_view serverID, std::string_view method, const Json& params,
                             double timeoutSeconds, std::stop_token stop = {});

}  // namespace lumo_mcp_session
