// The account side of the maker's metered cloud gateway. For now: the gateway and portal
// addresses and the app identity sent to the gateway, which the provider kinds, the AI client
// and the inference engine need; any thread may call these, nothing is cached.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class VexaCreditsAccountManager {
public:
    // Built-in addresses: scheme and host only, no path, no trailing slash. Real deployments
    // point the programs elsewhere through TRELVIN_API_URL or the user-defaults key.
    static constexpr std::string_view defaultGatewayURL = "https://api.trelvin.example";
    static constexpr std::string_view defaultPortalURL = "https://trelvin.example";
    static constexpr std::string_view gatewayURLDefaultsKey = "com.trelvin.creditsGatewayURL";
    static constexpr std::string_view gatewayURLEnvironmentVariable = "TRELVIN_API_URL";

    // The gateway base address: the first of the override, the environment variable and the
    // standard user default that is not blank, trimmed of blanks and then of every "/" at both
    // ends; the built-in address when none is set. Read anew on every call; never fails.
    static std::string resolvedGatewayURL(std::optional<std::string_view> override = std::nullopt);

    // The "X-Trelvin-App" value: app name + "/" + short version + " " + the running OS ("Linux").
    static std::string currentAppHeader();

    static_assert(defaultGatewayURL.starts_with("https://"));
    static_assert(!defaultGatewayURL.ends_with("/") && !defaultPortalURL.ends_with("/"));
};
