// The loopback gateway's HTTP/1.1 framing: turns the bytes received so far on a connection into
// one request or a verdict, and builds the exact bytes of every answer. One request per
// connection, bodies delimited by Content-Length alone. Pure and stateless; used by the gateway's
// receive loop and routes.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// One parsed request. Bytes are kept in std::string.
struct GatewayHTTPRequest {
    // Upper-cased.
    std::string method;
    // The target without its query; not decoded, case kept.
    std::string path;
    // Names lower-cased and trimmed, values trimmed; a later line replaces an earlier one.
    std::map<std::string, std::string> headers;
    std::string body;

    bool operator==(const GatewayHTTPRequest&) const = default;
};

class GatewayHTTPParseOutcome {
public:
    enum class Kind { parsed, malformed, incomplete, payloadTooLarge };

    static GatewayHTTPParseOutcome parsed(GatewayHTTPRequest request);
    // `reason` is shown to the client.
    static GatewayHTTPParseOutcome malformed(std::string reason);
    static GatewayHTTPParseOutcome incomplete();
    static GatewayHTTPParseOutcome payloadTooLarge();

    Kind kind() const { return kind_; }
    // Present for parsed only.
    const std::optional<GatewayHTTPRequest>& request() const { return request_; }
    // Empty unless malformed.
    const std::string& reason() const { return reason_; }

    bool operator==(const GatewayHTTPParseOutcome&) const = default;

private:
    GatewayHTTPParseOutcome(Kind kind, std::optional<GatewayHTTPRequest> request,
                            std::string reason);

    Kind kind_;
    std::optional<GatewayHTTPRequest> request_;
    std::string reason_;
};

namespace GatewayHTTPParser {

// The largest head (request line and header lines without the blank line that ends them), and
// the largest buffer that may still lack a complete head.
inline constexpr std::size_t maxHeaderBytes = 65'536;
// The body limit the receive loop passes to every parse.
inline constexpr std::size_t maxBodyBytes = 4'194'304;

inline constexpr std::string_view invalidUTF8Reason = "Headers are not valid UTF-8.";
inline constexpr std::string_view malformedRequestLineReason = "Malformed HTTP request line.";
inline constexpr std::string_view invalidContentLengthReason = "Invalid Content-Length header.";

// Always parses from the first byte of `buffer`, which holds everything received so far.
GatewayHTTPParseOutcome parse(std::string_view buffer, std::size_t bodyLimit);

// The complete response: status line, Content-Type, Content-Length, "Connection: close",
// "X-VexaLumo-Gateway: loopback-only", the blank line, then the body unchanged.
std::string buildResponse(int statusCode, std::string_view statusText, std::string_view contentType,
                          std::string_view body);

}  // namespace GatewayHTTPParser
