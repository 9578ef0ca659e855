// The loopback gateway's HTTP/1.1 framing: turns the bytes received on a connection into one
// request or a verdict, and builds the exact bytes of every answer. One request per connection,
// bodies delimited by Content-Length alone. Used by the gateway's receive loop and routes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// One parsed request. Bytes are kept in std::string.
struct GatewayHTTPRequest {
    // Upper-cased.
    std::string method;
    // The target without its query; not decoded, case kept.
    std::string path;
    // Names lower-cased, values trimmed; a later line replaces an earlier one.
    std::map<std::string, std::string> headers;
    std::string body;

    bool operator==(const GatewayHTTPRequest&) const = default;
};

class GatewayHTTPParseOutcome {
public:
    enum class Kind { parsed, malformed, incomplete, payloadTooLarge };
    // Which limit a payloadTooLarge outcome broke.
    enum class Limit { body, head };

    static GatewayHTTPParseOutcome parsed(GatewayHTTPRequest request);
    // `reason` is shown to the client.
    static GatewayHTTPParseOutcome malformed(std::string reason);
    static GatewayHTTPParseOutcome incomplete();
    static GatewayHTTPParseOutcome payloadTooLarge(Limit limit = Limit::body);

    Kind kind() const { return kind_; }
    // Present for parsed only.
    const std::optional<GatewayHTTPRequest>& request() const { return request_; }
    // Empty unless malformed.
    const std::string& reason() const { return reason_; }
    // Meaningful for payloadTooLarge only.
    Limit limit() const { return limit_; }

    bool operator==(const GatewayHTTPParseOutcome&) const = default;

private:
    GatewayHTTPParseOutcome(Kind kind, std::optional<GatewayHTTPRequest> request,
                            std::string reason, Limit limit = Limit::body);

    Kind kind_;
    std::optional<GatewayHTTPRequest> request_;
    std::string reason_;
    Limit limit_;
};

namespace GatewayHTTPParser {

// The largest head (request line and header lines without the blank line that ends them), and
// the largest buffer that may still lack a complete head.
inline constexpr std::size_t maxHeaderBytes = 65'536;
// The body limit the receive loop passes to every parse.
inline constexpr std::size_t maxBodyBytes = 4'194'304;

inline constexpr std::string_view invalidUTF8Reason = "Headers are not valid UTF-8.";
inline constexpr std::string_view malformedRequestLineReason = "Malformed HTTP request line.";
// Only HTTP/1.0 and HTTP/1.1 requests are framed as this parser reads them.
inline constexpr std::string_view unsupportedVersionReason = "Unsupported HTTP version.";
// Header lines are refused rather than repaired: a proxy in front may repair them differently.
inline constexpr std::string_view foldedHeaderReason = "Folded header lines are not supported.";
inline constexpr std::string_view malformedHeaderReason = "Malformed HTTP header line.";
inline constexpr std::string_view missingHostReason = "Missing Host header.";
inline constexpr std::string_view invalidContentLengthReason = "Invalid Content-Length header.";
// Bodies are delimited by Content-Length alone; a request that names a transfer coding could be
// framed differently by whatever sent it.
inline constexpr std::string_view transferEncodingReason = "Transfer-Encoding is not supported.";
inline constexpr std::string_view duplicateHostReason = "Duplicate Host header.";
// A second Origin could stand in for a forged first one, or the other way round.
inline constexpr std::string_view duplicateOriginReason = "Duplicate Origin header.";

// The verdict on `buffer`, which holds everything received so far; the same verdict a
// GatewayHTTPRequestReader reaches when fed the same bytes in any pieces.
GatewayHTTPParseOutcome parse(std::string_view buffer, std::size_t bodyLimit);

// The complete response: status line, Content-Type, Content-Length, "Connection: close",
// "X-VexaLumo-Gateway: loopback-only", any `extraHeaders` (name and value), the blank line, then
// the body unchanged.
std::string buildResponse(
    int statusCode, std::string_view statusText, std::string_view contentType,
    std::string_view body,
    std::initializer_list<std::pair<std::string_view, std::string_view>> extraHeaders = {});

}  // namespace GatewayHTTPParser

// Reads one request from a connection's bytes as they arrive. Picks up where the previous read
// stopped, so each byte is looked at a bounded number of times however finely the client splits
// what it sends; the verdict never depends on the split. Refusals are final.
class GatewayHTTPRequestReader {
public:
    explicit GatewayHTTPRequestReader(std::size_t bodyLimit);

    // Takes the bytes of one read and returns the verdict on everything received so far.
    const GatewayHTTPParseOutcome& append(std::string_view bytes);
    const GatewayHTTPParseOutcome& outcome() const { return outcome_; }
    // The request line and headers once the head has been read and accepted, while the body may
    // still be arriving (its body is then what has arrived of it); the whole request once parsed.
    // Null before the head is complete and after a refusal.
    const GatewayHTTPRequest* head() const;
    // The body length the head declares; 0 before the head is read.
    std::size_t contentLength() const { return contentLength_; }

private:
    // Tests and the gateway's benchmark read how much was scanned:
    // Tests/Support/GatewayTestAccess.hpp.
    friend struct GatewayTestAccess;

    // Looks for the end of the head in the new bytes and keeps the bytes up to it; returns the
    // bytes after it.
    std::string_view scanHead(std::string_view bytes);
    void readHead();
    void readBody(std::string_view bytes);

    const std::size_t bodyLimit_;
    // The head until it is read; the body then goes to request_ (as much as was declared; what
    // arrives beyond is only counted).
    std::string buffer_;
    std::size_t received_ = 0;
    // How many bytes of the head terminator the received bytes currently end with.
    std::size_t terminatorMatched_ = 0;
    // A CR LF has ended the request line.
    bool sawLineEnd_ = false;
    std::optional<std::size_t> bodyStart_;
    // The request line and headers, once the head has been read.
    GatewayHTTPRequest request_;
    std::size_t contentLength_ = 0;
    std::size_t scanned_ = 0;
    GatewayHTTPParseOutcome outcome_ = GatewayHTTPParseOutcome::incomplete();
};
