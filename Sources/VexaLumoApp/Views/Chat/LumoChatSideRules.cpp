/*
 * Pure functions that compute the chat side texts and the welcome grid's column count from their
 * arguments alone, with no Qt types and no stored state. The offline banner is the one with
 * several steps: it passes the endpoint through displayedEndpoint() before placing it in a
 * sentence.
 */
#include "VexaLumoApp/Views/Chat/LumoChatSideRules.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace LumoChatSideRules {

// The limit itself counts as wide: 640 gives 3 columns, 639.9 gives 2.
int welcomeGridColumns(double areaWidth) {
    return areaWidth >= kWelcomeThreeColumnWidth ? 3 : 2;
}

std::string footerStatusText(bool endpointReachable, VexaLanguage language) {
    return endpointReachable ? vexaText("Online", "Bağlı", language)
                             : vexaText("Offline", "Çevrimdışı", language);
}

std::optional<std::string> committedRename(std::string_view draft) {
    const std::string_view trimmed = vexa_unicode::trimmed(draft);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::string ragBadgeText(std::size_t activeCollectionCount) {
    return fmt::format("RAG {}", activeCollectionCount);
}

std::string countAndAgeText(std::size_t messageCount, std::string_view ageLabel) {
    return fmt::format("{} · {}", messageCount, ageLabel);
}

// Cuts the text in a fixed order: query and fragment, scheme, path, then user info. For example,
// "u:p@q@h/v1?k" first loses "?k", splits into "u:p@q@h" and "/v1", and ends as "h/v1".
std::string displayedEndpoint(std::string_view endpoint) {
    // The query and the fragment go first: an "@" or "/" inside them is no part of the address.
    endpoint = endpoint.substr(0, endpoint.find_first_of("?#"));
    // Stays empty when there is no "://"; the whole text is then read as authority and path.
    std::string_view scheme;
    if (const std::size_t separator = endpoint.find("://"); separator != std::string_view::npos) {
        scheme = endpoint.substr(0, separator + 3);
        endpoint.remove_prefix(separator + 3);
    }
    // Without a "/", find() gives npos, the largest size, so min() picks the text's length and the
    // path is empty. Splitting here also keeps an "@" in the path from being taken for the end of
    // the user info.
    const std::size_t authorityEnd = std::min(endpoint.find('/'), endpoint.size());
    std::string_view authority = endpoint.substr(0, authorityEnd);
    const std::string_view path = endpoint.substr(authorityEnd);
    // The last "@" ends the user info: a password may hold "@" itself.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    return std::string(scheme) + std::string(authority) + std::string(path);
}

std::string offlineBannerMessage(std::string_view providerShortName, std::string_view endpoint,
                                 VexaLanguage language) {
    const std::string shown = displayedEndpoint(endpoint);
    const std::string name(providerShortName);
    return vexaText(
        name + " is not reachable at " + shown +
            ". Start your local server or pick another provider.",
        name + " (" + shown + ") erişilemiyor. Yerel sunucuyu başlatın veya model seçin.",
        language);
}

}  // namespace LumoChatSideRules
