// What the chat sidebar, its rows, the welcome screen and the offline banner compute, as plain
// functions: the footer's status word, the rename field's commit, the row's badge and
// count-and-age texts, the welcome grid's columns and the banner's message. The QML adapter
// `LumoChatSide` calls them; tables test them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Localization/VexaLanguage.hpp"

namespace LumoChatSideRules {

// From this area width on, the welcome grid has three columns; below it, two.
inline constexpr double kWelcomeThreeColumnWidth = 640;
int welcomeGridColumns(double areaWidth);

// The sidebar footer's word for the selected provider answering or not.
std::string footerStatusText(bool endpointReachable, VexaLanguage language);

// The title a rename field commits: trimmed of white space and line breaks; absent when blank,
// so nothing is saved and the field stays open.
std::optional<std::string> committedRename(std::string_view draft);

// "RAG 3": the number of collections attached to a conversation, the same in every language.
std::string ragBadgeText(std::size_t activeCollectionCount);
// "4 · 5m": the message count, then the age label.
std::string countAndAgeText(std::size_t messageCount, std::string_view ageLabel);

// The address to show for an endpoint: scheme, host, port and path only. Credentials in the
// user-info part and anything in the query or fragment (keys, tokens) are never shown.
std::string displayedEndpoint(std::string_view endpoint);

// The offline banner's sentence naming the provider and the address that was tried.
std::string offlineBannerMessage(std::string_view providerShortName, std::string_view endpoint,
                                 VexaLanguage language);

}  // namespace LumoChatSideRules
