#include "VexaLumoCore/Engine/Gateway/GatewayHTTPParser.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "VexaKit/Cloud/VexaHTTPBodyText.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

GatewayHTTPParseOutcome::GatewayHTTPParseOutcome(Kind kind,
                                                 std::optional<GatewayHTTPRequest> request,
                                                 std::string reason, Limit limit)
    : kind_(kind), request_(std::move(request)), reason_(std::move(reason)), limit_(limit) {}

GatewayHTTPParseOutcome GatewayHTTPParseOutcome::parsed(GatewayHTTPRequest request) {
    return {Kind::parsed, std::move(request), {}};
}

GatewayHTTPParseOutcome GatewayHTTPParseOutcome::malformed(std::string reason) {
    return {Kind::malformed, std::nullopt, std::move(reason)};
}

GatewayHTTPParseOutcome GatewayHTTPParseOutcome::incomplete() {
    return {Kind::incomplete, std::nullopt, {}};
}

GatewayHTTPParseOutcome GatewayHTTPParseOutcome::payloadTooLarge(Limit limit) {
    return {Kind::payloadTooLarge, std::nullopt, {}, limit};
}

namespace {

constexpr std::string_view kHeadTerminator = "\r\n\r\n";

std::vector<std::string_view> splitAtCRLF(std::string_view head) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = head.find("\r\n", start);
        if (found == std::string_view::npos) {
            lines.push_back(head.substr(start));
            return lines;
        }
        lines.push_back(head.substr(start, found - start));
        start = found + 2;
    }
}

// Pieces between spaces (U+0020 only), empty ones dropped.
std::vector<std::string_view> splitAtSpaces(std::string_view line) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t found = line.find(' ', start);
        const std::size_t end = found == std::string_view::npos ? line.size() : found;
        if (end > start) pieces.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// The first non-empty stretch between "?" characters; a target of "?" characters only stays.
std::string pathOfTarget(std::string_view target) {
    const std::size_t begin = target.find_first_not_of('?');
    if (begin == std::string_view::npos) return std::string(target);
    const std::size_t end = target.find('?', begin);
    return std::string(target.substr(begin, end == std::string_view::npos ? end : end - begin));
}

// ASCII digits only, within int64: a sign or any other form is one a proxy in front may read
// differently.
std::optional<std::uint64_t> readContentLength(std::string_view text) {
    if (text.empty()) return std::nullopt;
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!vexa_ascii::isDigit(c)) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (largest - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// RFC 9112 section 2.3; the version is case-sensitive.
bool isHTTPVersion(std::string_view text) {
    return text.size() == 8 && text.starts_with("HTTP/") && vexa_ascii::isDigit(text[5]) &&
           text[6] == '.' && vexa_ascii::isDigit(text[7]);
}

// A field line that a peer in front could read differently, or that names no field: folded onto
// the previous line (RFC 9112 section 5.2), without a colon or a name, with whitespace before
// the colon (section 5.1), or holding NUL, CR or LF (RFC 9110 section 5.5).
std::optional<std::string_view> fieldLineRefusal(std::string_view line) {
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        return GatewayHTTPParser::foldedHeaderReason;
    }
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos ||
        line.substr(0, colon).find_first_of(" \t") != std::string_view::npos ||
        line.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
        return GatewayHTTPParser::malformedHeaderReason;
    }
    return std::nullopt;
}

struct ParsedHead {
    GatewayHTTPRequest request;
    std::uint64_t contentLength = 0;
};

// The request line and headers of a complete head (terminator excluded), or why it is refused.
std::variant<ParsedHead, std::string_view> parseHead(std::string_view head) {
    if (!vexaIsValidUTF8(head)) return GatewayHTTPParser::invalidUTF8Reason;

    const std::vector<std::string_view> lines = splitAtCRLF(head);
    const std::vector<std::string_view> requestLine = splitAtSpaces(lines.front());
    if (requestLine.size() != 3) return GatewayHTTPParser::malformedRequestLineReason;
    const std::string_view version = requestLine[2];
    if (!isHTTPVersion(version)) return GatewayHTTPParser::malformedRequestLineReason;
    // The framing read here is HTTP/1.x's; another version's could differ.
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        return GatewayHTTPParser::unsupportedVersionReason;
    }

    ParsedHead parsed;
    GatewayHTTPRequest& request = parsed.request;
    request.method = vexa_unicode::uppercased(requestLine[0]);
    request.path = pathOfTarget(requestLine[1]);
    std::optional<std::uint64_t> contentLength;
    bool invalidLength = false;
    bool hasTransferCoding = false;
    int hosts = 0;
    int origins = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (const auto refusal = fieldLineRefusal(line)) return *refusal;
        const std::size_t colon = line.find(':');
        std::string name = vexa_unicode::lowercased(line.substr(0, colon));
        std::string value(vexa_unicode::trimmedLineWhitespace(line.substr(colon + 1)));
        if (name == "content-length") {
            // Repeating the same length is harmless; two different ones are not.
            const auto length = readContentLength(value);
            invalidLength =
                invalidLength || !length || (contentLength && *contentLength != *length);
            contentLength = length;
        } else if (name == "transfer-encoding") {
            hasTransferCoding = true;
        } else if (name == "host") {
            ++hosts;
        } else if (name == "origin") {
            ++origins;
        }
        request.headers[std::move(name)] = std::move(value);
    }
    if (hasTransferCoding) return GatewayHTTPParser::transferEncodingReason;
    if (hosts > 1) return GatewayHTTPParser::duplicateHostReason;
    if (origins > 1) return GatewayHTTPParser::duplicateOriginReason;
    if (invalidLength) return GatewayHTTPParser::invalidContentLengthReason;
    // RFC 9112 section 3.2; an HTTP/1.0 client may leave it out.
    if (hosts == 0 && version == "HTTP/1.1") return GatewayHTTPParser::missingHostReason;
    parsed.contentLength = contentLength.value_or(0);
    return parsed;
}

}  // namespace

// --- GatewayHTTPRequestReader ---

GatewayHTTPRequestReader::GatewayHTTPRequestReader(std::size_t bodyLimit) : bodyLimit_(bodyLimit) {}

const GatewayHTTPParseOutcome& GatewayHTTPRequestReader::append(std::string_view bytes) {
    using Kind = GatewayHTTPParseOutcome::Kind;
    if (outcome_.kind() == Kind::malformed || outcome_.kind() == Kind::payloadTooLarge) {
        return outcome_;
    }
    received_ += bytes.size();
    if (!bodyStart_) {
        bytes = scanHead(bytes);
        if (!bodyStart_) return outcome_;
        readHead();
        if (outcome_.kind() != Kind::incomplete) return outcome_;
    }
    readBody(bytes);
    return outcome_;
}

std::string_view GatewayHTTPRequestReader::scanHead(std::string_view bytes) {
    // Too large only once no head within the limit can end here, however the terminator the
    // bytes end with is completed. Never shrinks as bytes come, so the verdict does not depend
    // on where a read ends.
    const auto tooLarge = [&](std::size_t held) {
        return held - terminatorMatched_ > GatewayHTTPParser::maxHeaderBytes;
    };
    std::size_t taken = 0;
    while (taken < bytes.size() && terminatorMatched_ < kHeadTerminator.size()) {
        const char c = bytes[taken++];
        // A line feed without its carriage return can never end a line of this head, so the
        // request can never become valid: it is refused now rather than when the client gives
        // up. The line it was meant to end decides the reason.
        if (c == '\n' && terminatorMatched_ != 1 && terminatorMatched_ != 3) {
            scanned_ += taken;
            outcome_ =
                tooLarge(buffer_.size() + taken - 1)
                    ? GatewayHTTPParseOutcome::payloadTooLarge(GatewayHTTPParseOutcome::Limit::head)
                    : GatewayHTTPParseOutcome::malformed(
                          std::string(sawLineEnd_ ? GatewayHTTPParser::malformedHeaderReason
                                                  : GatewayHTTPParser::malformedRequestLineReason));
            buffer_ = {};
            return {};
        }
        // Only a CR can start the terminator over, so a mismatch needs no other fallback.
        if (c == kHeadTerminator[terminatorMatched_]) {
            ++terminatorMatched_;
            sawLineEnd_ = sawLineEnd_ || terminatorMatched_ == 2;
        } else {
            terminatorMatched_ = c == '\r' ? 1 : 0;
        }
    }
    scanned_ += taken;
    buffer_.append(bytes.substr(0, taken));
    if (terminatorMatched_ == kHeadTerminator.size()) {
        bodyStart_ = buffer_.size();
    } else if (tooLarge(buffer_.size())) {
        outcome_ = GatewayHTTPParseOutcome::payloadTooLarge(GatewayHTTPParseOutcome::Limit::head);
        buffer_ = {};
    }
    return bytes.substr(taken);
}

void GatewayHTTPRequestReader::readHead() {
    const std::size_t headEnd = *bodyStart_ - kHeadTerminator.size();
    if (headEnd > GatewayHTTPParser::maxHeaderBytes) {
        outcome_ = GatewayHTTPParseOutcome::payloadTooLarge(GatewayHTTPParseOutcome::Limit::head);
        buffer_ = {};
        return;
    }
    scanned_ += headEnd;
    auto head = parseHead(std::string_view(buffer_).substr(0, headEnd));
    if (const auto* reason = std::get_if<std::string_view>(&head)) {
        outcome_ = GatewayHTTPParseOutcome::malformed(std::string(*reason));
        buffer_ = {};
        return;
    }
    auto& parsed = std::get<ParsedHead>(head);
    // Refused as soon as the head is complete, before the client sends the body.
    if (parsed.contentLength > bodyLimit_) {
        outcome_ = GatewayHTTPParseOutcome::payloadTooLarge();
        buffer_ = {};
        return;
    }
    request_ = std::move(parsed.request);
    contentLength_ = static_cast<std::size_t>(parsed.contentLength);
    buffer_ = {};
    // The body is received straight into the request, in one allocation of its declared size.
    request_.body.reserve(contentLength_);
}

void GatewayHTTPRequestReader::readBody(std::string_view bytes) {
    const bool waiting = outcome_.kind() == GatewayHTTPParseOutcome::Kind::incomplete;
    if (waiting) {
        const std::size_t missing = contentLength_ - request_.body.size();
        const std::size_t kept = std::min(missing, bytes.size());
        scanned_ += kept;
        request_.body.append(bytes.substr(0, kept));
    }

    // Bytes beyond the declared body count against the limit too.
    const std::size_t available = received_ - *bodyStart_;
    if (available > bodyLimit_) {
        outcome_ = GatewayHTTPParseOutcome::payloadTooLarge();
        request_ = {};
    } else if (waiting && available >= contentLength_) {
        outcome_ = GatewayHTTPParseOutcome::parsed(std::move(request_));
    }
}

const GatewayHTTPRequest* GatewayHTTPRequestReader::head() const {
    if (outcome_.request()) return &*outcome_.request();
    if (outcome_.kind() == GatewayHTTPParseOutcome::Kind::incomplete && bodyStart_) {
        return &request_;
    }
    return nullptr;
}

namespace GatewayHTTPParser {

GatewayHTTPParseOutcome parse(std::string_view buffer, std::size_t bodyLimit) {
    GatewayHTTPRequestReader reader(bodyLimit);
    return reader.append(buffer);
}

std::string buildResponse(
    int statusCode, std::string_view statusText, std::string_view contentType,
    std::string_view body,
    std::initializer_list<std::pair<std::string_view, std::string_view>> extraHeaders) {
    std::string response = fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n"
        "X-VexaLumo-Gateway: loopback-only\r\n",
        statusCode, statusText, contentType, body.size());
    for (const auto& [name, value] : extraHeaders) {
        response += fmt::format("{}: {}\r\n", name, value);
    }
    response += "\r\n";
    response += body;
    return response;
}

}  // namespace GatewayHTTPParser
