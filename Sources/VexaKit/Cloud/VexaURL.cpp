/*
 * Parses addresses with libcurl and decides which hosts and origins may receive a credential.
 * VexaURL::parse yields a lower-cased scheme and a normalized host; the host tests normalize
 * again, so they also take raw text. Literal IP addresses become numbers that are matched by
 * range, while names are matched by their text alone, without a DNS lookup. The two functions that
 * guard credentials combine scheme, origin and host class.
 */
#include "VexaKit/Cloud/VexaURL.hpp"

#include <arpa/inet.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <memory>

#include "VexaKit/Cloud/VexaCurlLibrary.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"

namespace {

// A handle must be released by the library that made it, so the deleter carries the function table
// along.
struct CurlURLDeleter {
    const VexaCurlLibrary* curl;
    void operator()(CURLU* handle) const { curl->url_cleanup(handle); }
};
struct CurlTextDeleter {
    const VexaCurlLibrary* curl;
    void operator()(char* text) const { curl->free_string(text); }
};

std::optional<std::string> part(const VexaCurlLibrary& curl, CURLU* handle, CURLUPart which) {
    char* raw = nullptr;
    // With no flags curl reports only what the address names, so a missing port comes back absent
    // instead of as the scheme's default.
    if (curl.url_get(handle, which, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
    const std::unique_ptr<char, CurlTextDeleter> owned(raw, CurlTextDeleter{&curl});
    return std::string(owned.get());
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::optional<std::uint32_t> ipv4Address(std::string_view host) {
    in_addr address{};
    if (inet_pton(AF_INET, std::string(host).c_str(), &address) != 1) return std::nullopt;
    return ntohl(address.s_addr);
}

std::optional<std::array<std::uint8_t, 16>> ipv6Address(std::string_view host) {
    in6_addr address{};
    if (inet_pton(AF_INET6, std::string(host).c_str(), &address) != 1) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = address.s6_addr[i];
    return bytes;
}

// The IPv4 address inside an IPv4-mapped IPv6 address (::ffff:a.b.c.d).
std::optional<std::uint32_t> mappedIPv4(const std::array<std::uint8_t, 16>& bytes) {
    for (std::size_t i = 0; i < 10; ++i) {
        if (bytes[i] != 0) return std::nullopt;
    }
    if (bytes[10] != 0xff || bytes[11] != 0xff) return std::nullopt;
    return (std::uint32_t{bytes[12]} << 24) | (std::uint32_t{bytes[13]} << 16) |
           (std::uint32_t{bytes[14]} << 8) | std::uint32_t{bytes[15]};
}

bool inRange(std::uint32_t address, std::uint32_t network, int prefixLength) {
    const std::uint32_t mask = prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength);
    return (address & mask) == (network & mask);
}

bool isLoopbackIPv4(std::uint32_t address) { return inRange(address, 0x7f000000, 8); }

bool isPrivateIPv4(std::uint32_t address) {
    return isLoopbackIPv4(address) || inRange(address, 0x0a000000, 8) ||
           inRange(address, 0xac100000, 12) || inRange(address, 0xc0a80000, 16) ||
           inRange(address, 0xa9fe0000, 16) || inRange(address, 0x64400000, 10);
}

// "[FE80::1%eth0]" becomes "fe80::1" and "LocalHost." becomes "localhost". The brackets must come
// off before the zone is cut, because the cut would take the closing bracket with it and leave the
// opening one behind.
std::string normalizedHost(std::string_view host) {
    std::string lower = vexa_ascii::lowercased(host);
    if (lower.size() >= 2 && lower.front() == '[' && lower.back() == ']') {
        lower = lower.substr(1, lower.size() - 2);
    }
    // A zone index ("fe80::1%eth0") does not change the address class.
    if (const auto zone = lower.find('%'); zone != std::string::npos) lower.resize(zone);
    // A fully qualified name may end in a dot.
    if (!lower.empty() && lower.back() == '.') lower.pop_back();
    return lower;
}

}  // namespace

std::optional<VexaURL> VexaURL::parse(std::string_view text) {
    // Without libcurl no address can be checked; none is usable, and every exchange reports why.
    const VexaCurlLibrary* curl = VexaCurlLibrary::sharedIfLoadable();
    if (curl == nullptr) return std::nullopt;
    const std::unique_ptr<CURLU, CurlURLDeleter> handle(curl->url(), CurlURLDeleter{curl});
    if (!handle) return std::nullopt;
    const std::string owned(text);
    // curl reads a C string and would stop at a NUL, checking less than what url.text keeps, so
    // such input is refused.
    if (owned.find('\0') != std::string::npos) return std::nullopt;
    if (curl->url_set(handle.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto scheme = part(*curl, handle.get(), CURLUPART_SCHEME);
    auto host = part(*curl, handle.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return std::nullopt;
    VexaURL url;
    url.text = owned;
    url.scheme = vexa_ascii::lowercased(*scheme);
    url.host = normalizedHost(*host);
    if (const auto port = part(*curl, handle.get(), CURLUPART_PORT)) {
        int value = 0;
        const auto [end, error] = std::from_chars(port->data(), port->data() + port->size(), value);
        if (error == std::errc() && end == port->data() + port->size()) url.port = value;
    }
    return url;
}

int VexaURL::effectivePort() const {
    if (port) return *port;
    return scheme == "https" ? 443 : 80;
}

bool VexaURL::hasSameOrigin(const VexaURL& other) const {
    // A port left out equals the default one, so an https address without a port matches the same
    // host with 443. Comparing hosts as plain text works because parse has normalized both.
    return scheme == other.scheme && host == other.host && effectivePort() == other.effectivePort();
}

bool vexaIsLoopbackHost(std::string_view host) {
    const std::string name = normalizedHost(host);
    if (name == "localhost" || endsWith(name, ".localhost")) return true;
    // inet_pton takes only the full four-part form, so a shorthand such as "127.1" does not count
    // as an address and ends as false.
    if (const auto v4 = ipv4Address(name)) return isLoopbackIPv4(*v4);
    if (const auto v6 = ipv6Address(name)) {
        if (const auto mapped = mappedIPv4(*v6)) return isLoopbackIPv4(*mapped);
        for (std::size_t i = 0; i < 15; ++i) {
            if ((*v6)[i] != 0) return false;
        }
        return (*v6)[15] == 1;
    }
    return false;
}

bool vexaIsPrivateNetworkHost(std::string_view host) {
    if (vexaIsLoopbackHost(host)) return true;
    const std::string name = normalizedHost(host);
    if (endsWith(name, ".local")) return true;
    if (const auto v4 = ipv4Address(name)) return isPrivateIPv4(*v4);
    if (const auto v6 = ipv6Address(name)) {
        if (const auto mapped = mappedIPv4(*v6)) return isPrivateIPv4(*mapped);
        // This is fc00::/7: clearing the lowest bit lets both 0xfc and 0xfd through.
        const bool uniqueLocal = ((*v6)[0] & 0xfe) == 0xfc;
        // This is fe80::/10: the top two bits of the second byte must be 10, so fe80 to febf match
        // and fec0 does not.
        const bool linkLocal = (*v6)[0] == 0xfe && ((*v6)[1] & 0xc0) == 0x80;
        return uniqueLocal || linkLocal;
    }
    return false;
}

bool vexaMaySendUserKey(const VexaURL& target) {
    if (target.scheme == "https") return true;
    return target.scheme == "http" && vexaIsPrivateNetworkHost(target.host);
}

bool vexaMaySendAccountToken(const VexaURL& target, const VexaURL& gateway) {
    if (!target.hasSameOrigin(gateway)) return false;
    return target.scheme == "https" || (target.scheme == "http" && vexaIsLoopbackHost(target.host));
}
