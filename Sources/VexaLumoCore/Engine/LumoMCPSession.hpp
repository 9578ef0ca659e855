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
// A Content-Length header block is looked for only this far into the output; real ones are a
// few dozen bytes, and the bound keeps a flood of small messages from being rescanned.
constexpr std::size_t kMaxHeaderBlockBytes = 16 * 1024;
// How long a server may take to exit after the termination request before its process group is
// killed.
constexpr std::chrono::milliseconds kTerminationGrace{400};

// The exchange's time limit in seconds: the larger of `requested` and 2 (2 for NaN), at most a
// year so a deadline can always be computed.
double effectiveTimeoutSeconds(double requested);

// The child's whole environment: PATH (this process's, even when empty, else
// kDefaultSearchPath), HOME, then each configured key that is not blank after trimming, under
// its trimmed name, from the keychain item "mcp.<server id>.<key>" of the app's service, else
// from this process's environment, else left out. A later key replaces an earlier value, PATH
// and HOME included.
std::map<std::string, std::string> childEnvironment(const std::vector<std::string>& environmentKeys,
                                                    std::string_view serverID);

// The text parsed as JSON when it is an object no deeper than kMaxNestingDepth; else nothing.
std::optional<Json> parseJSONObject(std::string_view text);

// Compact JSON (keys sorted) with "/" escaped as "\/", the form every JSON text sent or stored
// by the bridge takes; non-finite numbers become null.
std::string encodeCompact(const Json& value);
// One outgoing message: encodeCompact, then a line feed.
std::string encodeMessage(const Json& message);

// Server output not yet taken apart into messages. Taking bytes off the front only moves an
// offset (the storage is compacted now and then), so a read holding many small messages costs no
// more than the read itself.
class LumoMCPReadBuffer {
public:
    void append(std::string_view bytes);
    std::string_view unread() const { return std::string_view(storage_).substr(offset_); }
    std::size_t size() const { return storage_.size() - offset_; }
    void consume(std::size_t count);
    // The offset of the first line feed in unread(). Remembers how far it looked, so a long line
    // arriving in many reads is scanned once.
    std::optional<std::size_t> findLineFeed() const;

private:
    std::string storage_;
    std::size_t offset_ = 0;
    // So many unread bytes are known to hold no line feed.
    mutable std::size_t lineFeedFreePrefix_ = 0;
};

// Takes at most one message off the front of `buffer`. A Content-Length framed message (header
// name in any letter case, other header lines allowed) is tried first, then one JSON object per
// line; lines that are not JSON objects (banners, logs) are dropped on the way, and the framed
// form is tried again after each. Returns nothing when no complete message is left; the
// incomplete rest stays, including a header block whose blank line has not arrived yet. A framed
// body that is not a JSON object is dropped.
std::optional<Json> extractNextJSONMessage(LumoMCPReadBuffer& buffer);

// Whether the message is the reply to request `id`: its "id" is that number, or a text holding
// that whole number.
bool hasRequestID(const Json& message, std::int64_t id);

// Runs one whole exchange on the calling thread and returns the reply object to the request,
// whether it holds "result" or "error". The child gets only childEnvironment(), its standard
// error is drained and dropped, and it is asked to terminate at the end (its process group
// killed after kTerminationGrace) and reaped on every path. Throws LumoMCPError
// (processLaunchFailed, timedOut, protocolError) or, when writing to the child fails,
// std::system_error with the write's error.
Json runBlockingStdioSession(const std::filesystem::path& executable,
                             const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environmentKeys,
                             std::string_view serverID, std::string_view method, const Json& params,
                             double timeoutSeconds);

}  // namespace lumo_mcp_session
