/*
 * Judges a catalog row's new address by elimination and joins base addresses to paths. The checks
 * run from no saved key, through unusable or clear-text targets, to a changed origin, so both
 * refusals are settled before the current address is parsed.
 */
#include "VexaKit/Cloud/VexaAIEndpointChange.hpp"

#include <optional>

#include "VexaKit/Cloud/VexaURL.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"

VexaAIEndpointChange vexaJudgeEndpointChange(std::string_view target, std::string_view current,
                                             bool hasSavedKey) {
    using Verdict = VexaAIEndpointChange::Verdict;
    if (!hasSavedKey) return {};
    const std::optional<VexaURL> to = VexaURL::parse(target);
    // Carries the target text as given, since one that does not parse has no host to show.
    if (!to || !to->isHTTPOrHTTPS()) return {Verdict::refuse, std::string(target)};
    if (to->scheme == "http" && !vexaIsLoopbackHost(to->host)) return {Verdict::refuse, to->host};
    const std::optional<VexaURL> from = VexaURL::parse(current);
    if (!from || !from->hasSameOrigin(*to)) return {Verdict::confirm, to->host};
    return {};
}

std::string vexaJoinEndpoint(std::string_view base, std::string_view path) {
    std::string joined(vexa_ascii::trimmedOfSlashes(base));
    const auto first = path.find_first_not_of('/');
    if (first == std::string_view::npos) return joined;
    joined += '/';
    joined += path.substr(first);
    return joined;
}
