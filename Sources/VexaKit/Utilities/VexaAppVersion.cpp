/*
 * Picks the version texts from a bundle or its fallbacks, then formats or parses the result.
 */
#include "VexaKit/Utilities/VexaAppVersion.hpp"

#include "VexaKit/Utilities/VexaBuildInfo.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// Trims before testing for emptiness, so " 2.1 " gives "2.1" while a text of blanks counts as
// missing. The fallback is returned as given. The result is a copy, because the trimmed view
// points into the optional's own string.
std::string trimmedOr(const std::optional<std::string>& value, std::string_view fallback) {
    if (value) {
        const std::string_view trimmed = vexa_unicode::trimmed(*value);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return std::string(fallback);
}

}  // namespace

VexaBundleVersionInfo VexaBundleVersionInfo::main() {
    return {std::string(vexa_build_info::kVersion), std::string(vexa_build_info::kBuild)};
}

VexaAppVersion VexaAppVersion::current(const VexaBundleVersionInfo& bundle,
                                       std::string_view fallbackVersion,
                                       std::string_view fallbackBuild) {
    return {trimmedOr(bundle.shortVersionString, fallbackVersion),
            trimmedOr(bundle.bundleVersion, fallbackBuild)};
}

std::string VexaAppVersion::tag() const { return "v" + shortVersion; }

std::string VexaAppVersion::detailedDisplay() const {
    return "v" + shortVersion + " (" + buildNumber + ")";
}

// Parses the text without the "v" that tag() puts before it.
std::optional<VexaSemVer> VexaAppVersion::semVer() const {
    return VexaSemVer::parsing(shortVersion);
}
