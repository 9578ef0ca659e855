// The credits views' texts: amounts in the language's notation, context windows, sizes, the
// budget editor's cap fields and the header pill.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/UI/VexaCreditsUIFormatter.hpp"

namespace {

using namespace VexaCreditsUIFormatter;

TEST(VexaCreditsUIFormatter, CreditsShowUpToTwoDecimalsBelowAHundredInTheLanguagesNotation) {
    struct Case {
        double value;
        VexaLanguage language;
        const char* expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {-3, VexaLanguage::en, "0"},          {nan, VexaLanguage::en, "0"},
        {infinity, VexaLanguage::en, "0"},    {0.5, VexaLanguage::en, "0.5"},
        {12.3456, VexaLanguage::en, "12.35"}, {12.3, VexaLanguage::en, "12.3"},
        {5.004, VexaLanguage::en, "5"},       {99.996, VexaLanguage::en, "100"},
        {150.75, VexaLanguage::en, "151"},    {1234.4, VexaLanguage::en, "1,234"},
        {12.5, VexaLanguage::tr, "12,5"},     {1234, VexaLanguage::tr, "1.234"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatCredits(c.value, c.language), c.expected) << c.value;
}

TEST(VexaCreditsUIFormatter, ContextWindowsAndSizes) {
    const std::pair<std::int64_t, const char*> windows[] = {
        {0, ""},
        {-5, ""},
        {1, "1 ctx"},
        {999, "999 ctx"},
        {1000, "1K ctx"},
        {32768, "32K ctx"},
        {128000, "128K ctx"},
        {999999, "999K ctx"},
        {1000000, "1M ctx"},
        {1048576, "1M ctx"},
        {1500000, "1.5M ctx"},
        {10000000, "10M ctx"},
    };
    for (const auto& [tokens, expected] : windows)
        EXPECT_EQ(formatContextWindow(tokens), expected) << tokens;

    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, ""},
        {500'000'000, "477 MB"},
        {1'073'741'823, "1024 MB"},
        {1'073'741'824, "1.0 GB"},
        {4'700'000'000, "4.4 GB"},
    };
    for (const auto& [bytes, expected] : sizes) EXPECT_EQ(formatBytes(bytes), expected) << bytes;
}

TEST(VexaCreditsUIFormatter, CapFieldsReadBlankOrZeroAsNoCapAndRejectTheRest) {
    const std::pair<const char*, LimitInput> cases[] = {
        {"", {true, std::nullopt}},       {" \n\t ", {true, std::nullopt}},
        {"0", {true, std::nullopt}},      {"1 000", {true, 1000.0}},
        {"12,5", {true, 12.5}},           {"1.000,50", {false, std::nullopt}},
        {"-3", {false, std::nullopt}},    {"abc", {false, std::nullopt}},
        {"inf", {false, std::nullopt}},   {"nan", {false, std::nullopt}},
        {"12abc", {false, std::nullopt}}, {"1e999", {false, std::nullopt}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseLimitInput(text), expected) << text;

    EXPECT_EQ(editableNumberText(std::nullopt), "");
    EXPECT_EQ(editableNumberText(0.0), "");
    EXPECT_EQ(editableNumberText(-2.0), "");
    EXPECT_EQ(editableNumberText(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(editableNumberText(5.0), "5");
    EXPECT_EQ(editableNumberText(12.999), "13");
    EXPECT_EQ(editableNumberText(12.5), "12.50");
    EXPECT_EQ(editableNumberText(0.004), "0");
}

TEST(VexaCreditsUIFormatter, HeaderPillReadsTheBalanceOrInvitesToConnect) {
    const std::string host(VexaCreditsAccountManager::defaultPortalHost);
    EXPECT_EQ(headerPill(false, std::nullopt, {}, VexaLanguage::en),
              (HeaderPill{"Credits", "Connect your " + host + " shared credits wallet"}));
    EXPECT_EQ(headerPill(true, std::nullopt, {}, VexaLanguage::tr),
              (HeaderPill{"Kredi", host + " ortak kredi cüzdanınızı bağlayın"}));

    VexaCreditAccountProfile profile;
    profile.availableMicros = 12'500'000;
    profile.creditUnitMicros = 1'000'000;
    profile.email = "ada@example.com";
    EXPECT_EQ(headerPill(true, profile, {}, VexaLanguage::en),
              (HeaderPill{"12.5 cr", "12.5 cr · ada@example.com"}));
    EXPECT_EQ(headerPill(true, profile, {}, VexaLanguage::tr).label, "12,5 kr");
    // Signed out with a profile still loaded reads as signed out.
    EXPECT_EQ(headerPill(false, profile, {}, VexaLanguage::en).label, "Credits");

    // No e-mail names the portal; of two warnings only the first is shown; a credit unit of 0
    // counts one micro-unit per credit.
    profile.email.reset();
    profile.creditUnitMicros = 0;
    profile.availableMicros = 7;
    const std::vector<VexaBudgetWarning> warnings{{"daily", "warning", std::nullopt, "First"},
                                                  {"monthly", "critical", std::nullopt, "Second"}};
    EXPECT_EQ(headerPill(true, profile, warnings, VexaLanguage::en),
              (HeaderPill{"7 cr", "7 cr · " + host + " — First"}));
}

}  // namespace
