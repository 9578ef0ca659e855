/*
 * Reads one HTTP request from the bytes received so far, and builds the text of a response. parse
 * keeps nothing between calls: it starts again at the front of the buffer, so after an incomplete
 * outcome it can be called with the same bytes and more. It settles the head first, then the body
 * length against the limit. The parsed request owns copies of its text and does not depend on the
 * buffer afterwards.
 */
#include "VexaLumoCore/Engine/GatewayHTTPParser.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "VexaKit/Cloud/VexaHTTPBodyText.hpp"
#include "VexaKit/Utilities/VexaDecimal.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

GatewayHTTPParseOutcome::GatewayHTTPParseOutcome(Kind kind,
                                                 std::optional<GatewayHTTPRequest> request,
                                                 std::string reason)
    : kind_(kind), request_(std::move(request)), reason_(std::move(reason)) {}

GatewayHTTPParseOutcome GatewayHTTPParseOutcome::parsed(GatewayHTTPRequest request) {
    return {Kind::parsed, std::move(request), {}};
}

GatewayHTTPParseOutcome GatewayHTTPParseOutcome::malformed(std::string reason) {
    return {Kind::malformed, std::nullopt, std::move(reason)};
}

GatewayHTTPParseOutcome GatewayHTTPParseOutcome::incomplete() {
    return {Kind::incomplete, std::nullopt, {}};
}

GatewayHTTPParseOutcome GatewayHTTPParseOutcome::payloadTooLarge() {
    return {Kind::payloadTooLarge, std::nullopt, {}};
}

namespace {

constexpr std::string_view kHeadTerminator = "\r\n\r\n";

// Gives at least one piece even for an empty head, so parse may use front() unchecked. A lone CR
// or LF does not split and stays inside its line. The pieces are views into the caller's text.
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
        // Steps over the space. After the last piece this lands one past the size, which ends the
        // loop; "GET  /health " gives just GET and /health.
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

// Negative values fail; "-0" is zero.
std::optional<std::uint64_t> readContentLength(std::string_view text) {
    const auto value = vexaParseDecimal(text);
    if (!value || *value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*value);
}

}  // namespace

namespace GatewayHTTPParser {

GatewayHTTPParseOutcome parse(std::string_view buffer, std::size_t bodyLimit) {
    const std::size_t headEnd = buffer.find(kHeadTerminator);
    if (headEnd == std::string_view::npos) {
        // More bytes cannot shorten an unfinished head, so one past the limit is refused at once
        // instead of being waited for.
        return buffer.size() > maxHeaderBytes ? GatewayHTTPParseOutcome::payloadTooLarge()
                                              : GatewayHTTPParseOutcome::incomplete();
    }
    if (headEnd > maxHeaderBytes) return GatewayHTTPParseOutcome::payloadTooLarge();

    const std::string_view head = buffer.substr(0, headEnd);
    if (!vexaIsValidUTF8(head)) {
        return GatewayHTTPParseOutcome::malformed(std::string(invalidUTF8Reason));
    }

    const std::vector<std::string_view> lines = splitAtCRLF(head);
    const std::vector<std::string_view> requestLine = splitAtSpaces(lines.front());
    // A method and a target are enough; further pieces, such as the HTTP version, are not looked
    // at.
    if (requestLine.size() < 2) {
        return GatewayHTTPParseOutcome::malformed(std::string(malformedRequestLineReason));
    }

    GatewayHTTPRequest request;
    request.method = vexa_unicode::uppercased(requestLine[0]);
    request.path = pathOfTarget(requestLine[1]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t colon = line.find(':');
        if (line.empty() || colon == std::string_view::npos) continue;
        // Lowercase names let the content-length lookup below match however the client wrote it. A
        // repeated name keeps its last value.
        std::string name =
            vexa_unicode::lowercased(vexa_unicode::trimmedLineWhitespace(line.substr(0, colon)));
        request.headers[std::move(name)] =
            std::string(vexa_unicode::trimmedLineWhitespace(line.substr(colon + 1)));
    }

    std::uint64_t contentLength = 0;
    if (const auto found = request.headers.find("content-length"); found != request.headers.end()) {
        const auto read = readContentLength(found->second);
        if (!read) {
            return GatewayHTTPParseOutcome::malformed(std::string(invalidContentLengthReason));
        }
        contentLength = *read;
        // Decided from the declared length alone, before the body has to arrive.
        if (contentLength > bodyLimit) return GatewayHTTPParseOutcome::payloadTooLarge();
    }

    const std::size_t bodyStart = headEnd + kHeadTerminator.size();
    const std::size_t available = buffer.size() - bodyStart;
    // Measures everything received after the head, so too many bytes are refused even when the
    // declared length is small or absent.
    if (available > bodyLimit) return GatewayHTTPParseOutcome::payloadTooLarge();
    if (available < contentLength) return GatewayHTTPParseOutcome::incomplete();

    // Bytes beyond the declared length are dropped, and without a Content-Length the body is
    // empty. The cast loses nothing, because contentLength is at most available here.
    request.body = std::string(buffer.substr(bodyStart, static_cast<std::size_t>(contentLength)));
    return GatewayHTTPParseOutcome::parsed(std::move(request));
}

std::string buildResponse(int statusCode, std::string_view statusText, std::string_view contentType,
                          std::string_view body) {
    // Content-Length is the body's size in bytes, not characters, and the blank line ending the
    // headers must come directly before the body.
    std::string response = fmt::format(
        "HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n"
        "X-VexaLumo-Gateway: loopback-only\r\n\r\n",
        statusCode, statusText, contentType, body.size());
    response += body;
    return response;
}

}  // namespace GatewayHTTPParser
