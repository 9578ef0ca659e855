#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"

#include <cerrno>
#include <cstdlib>

#include "VexaKit/Utilities/VexaAppVersion.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

namespace {

constexpr std::string_view kFallbackAppName = "Trelvin";
constexpr std::string_view kFallbackVersion = "1.0.0";
// The header names the system the program really runs on.
constexpr std::string_view kOperatingSystem = "Linux";

std::string_view trimmedOfSlashes(std::string_view text) {
    const auto first = text.find_first_not_of('/');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of('/');
    return text.substr(first, last - first + 1);
}

// There is no bundle here: the program's own name stands for the bundle's display name, as it
// does for a program without one; "Trelvin" when even that is blank.
std::string_view currentAppName() {
    const std::string_view processName = vexa_unicode::trimmed(program_invocation_short_name);
    return processName.empty() ? kFallbackAppName : processName;
}

// Only the version is sent, never the build number.
std::string currentShortVersion() {
    return VexaAppVersion::current(VexaBundleVersionInfo::main(), kFallbackVersion, "100")
        .shortVersion;
}

}  // namespace

std::string VexaCreditsAccountManager::resolvedGatewayURL(
    std::optional<std::string_view> override) {
    // A blank candidate counts as absent; slashes are stripped only after it qualified, so a
    // candidate of slashes alone gives the empty address.
    const auto qualified =
        [](std::optional<std::string_view> candidate) -> std::optional<std::string> {
        if (!candidate) return std::nullopt;
        const std::string_view trimmed = vexa_unicode::trimmed(*candidate);
        if (trimmed.empty()) return std::nullopt;
        return std::string(trimmedOfSlashes(trimmed));
    };
    if (auto address = qualified(override)) return std::move(*address);
    const char* environment = std::getenv(std::string(gatewayURLEnvironmentVariable).c_str());
    if (auto address =
            qualified(environment ? std::optional<std::string_view>(environment) : std::nullopt)) {
        return std::move(*address);
    }
    const auto stored = VexaUserDefaults::standard().string(gatewayURLDefaultsKey);
    if (auto address =
            qualified(stored ? std::optional<std::string_view>(*stored) : std::nullopt)) {
        return std::move(*address);
    }
    return std::string(defaultGatewayURL);
}

std::string VexaCreditsAccountManager::currentAppHeader() {
    std::string header(currentAppName());
    header += '/';
    header += currentShortVersion();
    header += ' ';
    header += kOperatingSystem;
    return header;
}
