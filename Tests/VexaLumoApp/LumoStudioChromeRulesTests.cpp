// The header's and tray popover's rules: tab titles per language, the gateway and status texts,
// and the memory bar's clamps.
#include <gtest/gtest.h>

#include "VexaLumoApp/Views/Studio/LumoStudioChromeRules.hpp"

namespace {

using namespace LumoStudioChromeRules;

// Only "Chat" and "Models" differ between the languages. The helper collects titles in the order
// `tabOptions` returns them, so the tab order is checked too.
TEST(LumoStudioChromeRules, TabsReadInEitherLanguageAndThreeTitlesNeverChange) {
    const auto titles = [](VexaLanguage language) {
        std::vector<std::string> result;
        for (const TabOption& option : tabOptions(language)) result.push_back(option.title);
        return result;
    };
    EXPECT_EQ(titles(VexaLanguage::en),
              (std::vector<std::string>{"Chat", "RAG", "Models", "Arena", "MCP"}));
    EXPECT_EQ(titles(VexaLanguage::tr),
              (std::vector<std::string>{"Sohbet", "RAG", "Modeller", "Arena", "MCP"}));

    const std::vector<TabOption> turkish = tabOptions(VexaLanguage::tr);
    // Stops the test on a wrong size, because the lines below index up to element 4. The second
    // and last tabs also show that help text is translated where the title is not.
    ASSERT_EQ(turkish.size(), 5u);
    EXPECT_EQ(turkish[1].helpText, "RAG Kasası");
    EXPECT_EQ(turkish[4].helpText, "MCP & Ağ Geçidi");
    EXPECT_EQ(turkish[4].value, LumoStudioTab::mcpAndGateway);
    EXPECT_EQ(turkish[2].symbolName, "cpu.fill");
}

TEST(LumoStudioChromeRules, GatewayTextsNameTheBoundPort) {
    EXPECT_EQ(gatewayPortText(11439), ":11439");
    EXPECT_EQ(gatewayPillToolTip(11439, VexaLanguage::en),
              "Loopback Suite AI Gateway is active on 127.0.0.1:11439");
    EXPECT_EQ(gatewayPillToolTip(11439, VexaLanguage::tr),
              "Yerel Suite AI Geçidi 127.0.0.1:11439 portunda aktif");
    // The flag picks the text: with true the port is shown, with false the port is ignored and a
    // word in the chosen language takes its place.
    EXPECT_EQ(gatewayButtonText(true, 8080, VexaLanguage::tr), ":8080");
    EXPECT_EQ(gatewayButtonText(false, 8080, VexaLanguage::en), "Gateway");
    EXPECT_EQ(gatewayButtonText(false, 8080, VexaLanguage::tr), "Geçit");
}

TEST(LumoStudioChromeRules, ReachabilityBudgetAndCounts) {
    EXPECT_EQ(reachabilityPill(true, VexaLanguage::tr), (StatusPill{"Bağlı", Tone::success}));
    EXPECT_EQ(reachabilityPill(false, VexaLanguage::tr), (StatusPill{"Kapalı", Tone::warning}));
    EXPECT_EQ(reachabilityPill(false, VexaLanguage::en), (StatusPill{"Offline", Tone::warning}));
    // Gigabytes are decimal: 12,000,000,000 / 1,000,000,000 gives 12.00. Zero drops to plain bytes
    // without decimals.
    EXPECT_EQ(budgetText(12'000'000'000, 16'000'000'000), "12.00 GB / 16.00 GB");
    EXPECT_EQ(budgetText(0, 0), "0 B / 0 B");
    EXPECT_EQ(knowledgeBaseCountsText(2, 340), "RAG: 2 · 340 ch");
}

TEST(LumoStudioChromeRules, MemoryBarFractionsStayWithinTheirClamps) {
    struct Case {
        std::int64_t total, used, budget;
        MemoryBar expected;
    };
    // Each fraction is a share of the total: 8,000 / 16,000 = 0.5 and 12,000 / 16,000 = 0.75. Used
    // stays within 0.02 to 1.0 and budget within 0.05 to 0.98, so a budget of 100, or 0.00625, is
    // raised to 0.05. A total of zero or less is never divided by.
    const Case cases[] = {
        {16'000, 8'000, 12'000, {0.5, 0.75}},
        {16'000, 0, 16'000, {0.02, 0.98}},  // budget over 98 % draws at 98 %
        {16'000, -500, 100, {0.02, 0.05}},  // a negative ratio and a tiny budget
        {16'000, 40'000, 0, {1.0, 0.05}},   // used is capped at the whole bar
        {0, 5'000, 5'000, {0.02, 0.72}},    // no total: a sliver and a typical budget
        {-1, 0, 0, {0.02, 0.72}},
    };
    for (const Case& c : cases) {
        const MemoryBar bar = memoryBar(c.total, c.used, c.budget);
        EXPECT_DOUBLE_EQ(bar.usedFraction, c.expected.usedFraction) << c.total << " " << c.used;
        EXPECT_DOUBLE_EQ(bar.budgetFraction, c.expected.budgetFraction) << c.budget;
    }
}

TEST(LumoStudioChromeRules, BudgetMarkerKeepsTwoPointsFromEitherEnd) {
    struct Case {
        double width, fraction, expected;
    };
    // The marker is width times fraction, held between 2 and width - 2: 100 * 0.01 = 1 becomes 2,
    // and 99.9 becomes 98. At width 3 those limits cross (2 and 1) and the upper one wins. Width 0
    // gives -1, the upper limit of a width of 1.
    const Case cases[] = {
        {292, 0.5, 146},  {292, 0.05, 14.6}, {292, 0.98, 286.16}, {100, 0.01, 2},
        {100, 0.999, 98}, {3, 0.5, 1},       {0, 0.72, -1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(budgetMarkerX(c.width, c.fraction), c.expected, 1e-9)
            << c.width << " " << c.fraction;
}

}  // namespace
