// Absolute http and https addresses as the kit's HTTP clients see them: parsing into scheme,
// host and port, origin comparison, and the host classes that decide where a credential may go.
// Used by the HTTP transport's callers before they attach a token or key to a request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct VexaURL {
    // The address exactly as parsed.
    std::string text;
    // Lower-cased.
    std::string scheme;
    // Lower-cased; an IPv6 literal without its brackets.
    std::string host;
    // Absent when the address names none.
    std::optional<int> port;

    // An absolute URL with a scheme and a host (any scheme curl knows); absent otherwise, for
    // texts with blanks or other characters a URL cannot hold too, and when libcurl cannot be
    // loaded.
    static std::optional<VexaURL> parse(std::string_view text);

    bool isHTTPOrHTTPS() const { return scheme == "http" || scheme == "https"; }
    // The port, else 443 for https and 80 for anything else.
    int effectivePort() const;
    // Same scheme, host and effective port.
    bool hasSameOrigin(const VexaURL& other) const;
};

// Where a bearer credential may travel. A key the user typed for a provider: over https, or to a
// host on the user's own network (never in the clear across the internet).
bool vexaMaySendUserKey(const VexaURL& target);
// The account token shared by the maker's apps: only to the configured gateway's origin, and
// there only over https or to this machine.
bool vexaMaySendAccountToken(const VexaURL& target, const VexaURL& gateway);

// "localhost", names under ".localhost", 127.0.0.0/8 and ::1 (IPv4-mapped forms included).
bool vexaIsLoopbackHost(std::string_view host);
// Loopback, the IPv4 private, shared and link-local ranges, IPv6 unique-local and link-local
// addresses, and ".local" multicast-DNS names: hosts a user runs on their own network.
bool vexaIsPrivateNetworkHost(std::string_view host);
