// The running program's marketing version and build number, with fixed fallbacks, and their
// display forms. The logger stamps every entry with it; the app and the CLI show it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Utilities/VexaSemanticVersion.hpp"

// The version texts a program carries; absent when its build did not set them.
struct VexaBundleVersionInfo {
    std::optional<std::string> shortVersionString;
    std::optional<std::string> bundleVersion;

    // The values compiled into this program.
    static VexaBundleVersionInfo main();
};

struct VexaAppVersion {
    std::string shortVersion;
    std::string buildNumber;

    // Trimmed values of the bundle; a missing or blank one takes its fallback unchanged.
    static VexaAppVersion current(
        const VexaBundleVersionInfo& bundle = VexaBundleVersionInfo::main(),
        std::string_view fallbackVersion = "1.0.0", std::string_view fallbackBuild = "100");

    // "v" + version.
    std::string tag() const;
    // "v" + version + " (" + build + ")".
    std::string detailedDisplay() const;
    // Absent when the version text is not a semantic version.
    std::optional<VexaSemVer> semVer() const;

    bool operator==(const VexaAppVersion&) const = default;
};
