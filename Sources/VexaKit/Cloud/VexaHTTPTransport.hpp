// The kit's HTTP client on libcurl, shared by every component that talks HTTP: whole-body
// exchanges, and bodies read line by line while they stream in. Both stop at once when the
// caller's stop token fires; only http and https are spoken, redirects included.
#pragma once

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"

struct VexaHTTPHeader {
    std::string name;
    std::string value;

    bool operator==(const VexaHTTPHeader&) const = default;
};

// Header fields in the order sent or received; names compare without regard to ASCII case.
class VexaHTTPHeaders {
public:
    VexaHTTPHeaders() = default;
    VexaHTTPHeaders(std::initializer_list<VexaHTTPHeader> fields) : fields_(fields) {}

    void add(std::string name, std::string value);
    // Replaces every field of that name by one field.
    void set(std::string name, std::string value);
    // The first field of that name.
    std::optional<std::string> value(std::string_view name) const;
    bool contains(std::string_view name) const { return value(name).has_value(); }
    const std::vector<VexaHTTPHeader>& fields() const { return fields_; }

private:
    std::vector<VexaHTTPHeader> fields_;
};

struct VexaHTTPRequest {
    std::string method = "GET";
    std::string url;
    VexaHTTPHeaders headers;
    std::optional<std::string> body;
    // Inactivity limit: the exchange fails when no byte moves for this long, connecting and
    // waiting for the first byte included. Absent: the transport's request time-out.
    std::optional<std::chrono::milliseconds> timeout;
};

struct VexaHTTPResponseHead {
    int statusCode = 0;
    VexaHTTPHeaders headers;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

struct VexaHTTPResponse {
    int statusCode = 0;
    VexaHTTPHeaders headers;
    std::string body;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

// An exchange that produced no HTTP answer, or whose answer could not be read to its end.
class VexaHTTPError : public VexaLocalizedError {
public:
    enum class Kind {
        // The request itself is unusable: bad address, refused header, unsupported scheme.
        invalidRequest,
        cannotConnect,
        timedOut,
        // The caller's stop token fired.
        cancelled,
        // The answer exceeds the transport's buffer limit.
        tooLarge,
        // Any other failure on the way, a connection lost mid-answer included.
        transport,
    };

    VexaHTTPError(Kind kind, std::string detail);

    Kind kind() const { return kind_; }
    // The underlying reason in English (libcurl's wording), empty when the kind says it all.
    const std::string& detail() const { return detail_; }

    std::string localizedDescription(VexaLanguage language) const override;

private:
    Kind kind_;
    std::string detail_;
};

struct VexaHTTPTransportConfiguration {
    // Inactivity limit of a request that names none.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(120)};
    // Limit on a whole-body exchange from start to end. Streams have none: a long answer that
    // keeps moving is never cut, only one that stalls for its inactivity limit.
    std::optional<std::chrono::milliseconds> resourceTimeout{std::chrono::seconds(600)};
    // Most bytes held at once: a whole body, or the unread part of a stream.
    std::size_t maximumBufferedBytes = 64 * 1024 * 1024;
};

// One open streamed exchange whose status and headers have arrived; the body is read on demand.
// Destroying it, or a stop, aborts the transfer and closes the connection.
class VexaHTTPStream {
public:
    VexaHTTPStream(VexaHTTPStream&&) noexcept;
    VexaHTTPStream& operator=(VexaHTTPStream&&) noexcept;
    ~VexaHTTPStream();

    const VexaHTTPResponseHead& head() const;

    // The next line of the body without its ending (a line feed, a carriage return or both);
    // the text after the last ending counts as a line. Absent at the end of the body and once
    // the stop token has fired. Throws VexaHTTPError when the transfer fails; lines that were
    // complete before the failure come first.
    std::optional<std::string> nextLine();

    // Up to `limit` further bytes of the body: fewer only when the body ends or a stop comes.
    // Throws VexaHTTPError when the transfer fails before `limit` bytes arrived.
    std::string readBody(std::size_t limit);

    bool wasStopped() const;

    struct Transfer;

private:
    friend class VexaHTTPTransport;
    explicit VexaHTTPStream(std::unique_ptr<Transfer> transfer);

    std::unique_ptr<Transfer> transfer_;
};

// Stateless apart from its configuration: one transport may serve many threads at once, each
// exchange on a connection of its own.
class VexaHTTPTransport {
public:
    explicit VexaHTTPTransport(VexaHTTPTransportConfiguration configuration = {});

    const VexaHTTPTransportConfiguration& configuration() const { return configuration_; }

    // Sends the request and reads the whole answer, whatever its status. Throws VexaHTTPError
    // (kind cancelled when the stop token fires first).
    VexaHTTPResponse send(const VexaHTTPRequest& request, std::stop_token stop = {}) const;

    // Sends the request and returns once the answer's status and headers are in (with the first
    // body bytes, or the end of an empty body). Throws VexaHTTPError like send().
    VexaHTTPStream open(const VexaHTTPRequest& request, std::stop_token stop = {}) const;

private:
    VexaHTTPTransportConfiguration configuration_;
};
