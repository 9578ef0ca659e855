// The chat sidebar's, rows', welcome screen's and offline banner's rules: the grid's columns,
// the footer word, the rename commit, the row texts, and the endpoint the banner shows without
// credentials or query.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "VexaLumoApp/Views/Chat/LumoChatSideRules.hpp"

namespace {

namespace rules = LumoChatSideRules;

TEST(LumoChatSideRules, WelcomeGridHasThreeColumnsFrom640) {
    struct Case {
        double width;
        int want;
    };
    constexpr Case kCases[] = {{0, 2}, {320, 2}, {639, 2}, {639.99, 2}, {640, 3}, {1400, 3}};
    for (const Case& c : kCases) EXPECT_EQ(rules::welcomeGridColumns(c.width), c.want) << c.width;
}

TEST(LumoChatSideRules, FooterStatusReadsInTheInterfaceLanguage) {
    EXPECT_EQ(rules::footerStatusText(true, VexaLanguage::en), "Online");
    EXPECT_EQ(rules::footerStatusText(false, VexaLanguage::en), "Offline");
    EXPECT_EQ(rules::footerStatusText(true, VexaLanguage::tr), "Bağlı");
    EXPECT_EQ(rules::footerStatusText(false, VexaLanguage::tr), "Çevrimdışı");
}

TEST(LumoChatSideRules, RenameCommitsTheTrimmedDraftAndNothingWhenBlank) {
    struct Case {
        std::string_view draft;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"  T  ", "T"},
        {"\n\tTrip plans \r\n", "Trip plans"},
        {"Kept  inner   spaces", "Kept  inner   spaces"},
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(rules::committedRename(c.draft), c.want) << c.draft;
}

TEST(LumoChatSideRules, RowTextsAreTheSameInEveryLanguage) {
    EXPECT_EQ(rules::ragBadgeText(3), "RAG 3");
    EXPECT_EQ(rules::ragBadgeText(0), "RAG 0");
    EXPECT_EQ(rules::countAndAgeText(0, "now"), "0 · now");
    EXPECT_EQ(rules::countAndAgeText(12, "5dk"), "12 · 5dk");
}

TEST(LumoChatSideRules, EndpointShowsSchemeHostPortAndPathOnly) {
    struct Case {
        std::string_view endpoint;
        std::string_view want;
    };
    constexpr Case kCases[] = {
        {"http://127.0.0.1:11434", "http://127.0.0.1:11434"},
        {"http://localhost:1234/v1", "http://localhost:1234/v1"},
        {"https://user:secret@api.example.com/v1", "https://api.example.com/v1"},
        {"https://user:p@ss@api.example.com:8443/v1", "https://api.example.com:8443/v1"},
        {"https://api.example.com/v1?api_key=sk-123", "https://api.example.com/v1"},
        {"https://api.example.com/v1#token=abc", "https://api.example.com/v1"},
        {"https://api.example.com?next=/a@b", "https://api.example.com"},
        {"http://[::1]:8080/x", "http://[::1]:8080/x"},
        // Typed without a scheme: the same parts go.
        {"admin:pw@10.0.0.2:11434/api?k=v", "10.0.0.2:11434/api"},
        {"", ""},
    };
    for (const Case& c : kCases) EXPECT_EQ(rules::displayedEndpoint(c.endpoint), c.want);
}

TEST(LumoChatSideRules, BannerNamesProviderAndEndpointInBothLanguages) {
    EXPECT_EQ(rules::offlineBannerMessage("Ollama", "http://127.0.0.1:11434", VexaLanguage::en),
              "Ollama is not reachable at http://127.0.0.1:11434. Start your local server or "
              "pick another provider.");
    EXPECT_EQ(rules::offlineBannerMessage("Ollama", "http://127.0.0.1:11434", VexaLanguage::tr),
              "Ollama (http://127.0.0.1:11434) erişilemiyor. Yerel sunucuyu başlatın veya model "
              "seçin.");
    // A remote provider reads the same, and its credentials never show.
    EXPECT_EQ(rules::offlineBannerMessage("OpenAI API", "https://me:sk-1@api.example.com/v1?key=2",
                                          VexaLanguage::en),
              "OpenAI API is not reachable at https://api.example.com/v1. Start your local "
              "server or pick another provider.");
}

}  // namespace
