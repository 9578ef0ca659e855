// The credits views' texts: amounts in the language's notation, context windows, sizes, the
// budget editor's cap fields and the header pill.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaKit/UI/VexaCreditsUIFormatter.hpp"

namespace {

using namespace VexaCreditsUIFormatter;

// The expected text turns on 100: below it the amount is rounded to two decimals and trailing
// zeros are dropped, so 5.004 gives 5; from 100 on it is rounded to a whole number with grouping,
// so 150.75 gives 151. 99.996 starts below the limit and rounds up to 100 without decimals.
// Negative, NaN and infinite amounts read as 0.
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
    // Thousands are cut off, not rounded: 32768 gives 32K, and 999999 stays at 999K instead of
    // becoming 1000K or 1M. Millions keep one decimal when it isn't zero, so 1048576 reads 1M and
    // 1500000 reads 1.5M. Zero and negative counts give an empty text.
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

    // Sizes are divided by powers of 1024 and rounded: 500,000,000 / 1,048,576 is about 476.8,
    // shown as 477 MB. The unit is chosen before rounding, so one byte below 2^30 still reads 1024
    // MB, and 2^30 itself reads 1.0 GB.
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
    // The flag in LimitInput tells a blank field, valid without a cap, from a rejected one; both
    // carry no number. Inner spaces are dropped and a comma counts as the decimal point, so
    // 1.000,50 holds two points and is refused. 1e999 is too large for a double and is refused
    // like inf.
    const std::pair<const char*, LimitInput> cases[] = {
        {"", {true, std::nullopt}},
        {" \n\t ", {true, std::nullopt}},
        {"0", {true, std::nullopt}},
        {"1 000", {true, 1000.0}},
        {"12,5", {true, 12.5}},
        {"1.000,50", {false, std::nullopt}},
        {"-3", {false, std::nullopt}},
        {"abc", {false, std::nullopt}},
        {"inf", {false, std::nullopt}},
        {"nan", {false, std::nullopt}},
        {"12abc", {false, std::nullopt}},
        {"1e999", {false, std::nullopt}},
        // Unicode white space and line breaks at the ends, as pasted: no-break space, line and
        // paragraph separators, ideographic space, next line.
        {"12\u00a0", {true, 12.0}},
        {"\u2028"
         "12,5\u2029",
         {true, 12.5}},
        {"\u3000"
         "7\u0085",
         {true, 7.0}},
        {"\u00a0\u2028", {true, std::nullopt}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseLimitInput(text), expected) << text;

    // A missing, zero, negative or infinite cap becomes a blank field, which parseLimitInput reads
    // back as no cap.
    EXPECT_EQ(editableNumberText(std::nullopt), "");
    EXPECT_EQ(editableNumberText(0.0), "");
    EXPECT_EQ(editableNumberText(-2.0), "");
    EXPECT_EQ(editableNumberText(std::numeric_limits<double>::infinity()), "");
    EXPECT_EQ(editableNumberText(5.0), "5");
    // Rounding to two decimals comes before the check for a whole number: 12.999 becomes 13.00 and
    // loses its decimals, while 12.5 keeps both.
    EXPECT_EQ(editableNumberText(12.999), "13");
    EXPECT_EQ(editableNumberText(12.5), "12.50");
    // A cap this small keeps its digits: "0" would read back as no cap.
    EXPECT_EQ(editableNumberText(0.004), "0.004");
    EXPECT_EQ(editableNumberText(0.0001), "0.0001");
    // 0.006 already rounds to a nonzero 0.01, so it needs no extra digits, unlike 0.0001 above.
    EXPECT_EQ(editableNumberText(0.006), "0.01");
}

// Qt sets the process locale from the environment; a Turkish one writes and reads a decimal
// comma in the C library's number functions. The fields and texts keep their points.
TEST(VexaCreditsUIFormatter, CapFieldsAndPointTextsIgnoreTheProcessLocale) {
    // The locale is built here because the machine running the test may not have a Turkish one
    // installed.
    const auto localedef = VexaBinaryLocator::locate("localedef", std::nullopt);
    if (!localedef) GTEST_SKIP() << "localedef is needed to build a Turkish locale";
    vexa_test::TemporaryDirectory locales;
    // The folder is named after the locale, since setlocale looks for a folder of that name under
    // LOCPATH.
    const auto built = VexaProcessRunner::run(
        *localedef, {"-i", "tr_TR", "-f", "UTF-8", (locales.path() / "tr_TR.UTF-8").string()});
    if (built.exitCode != 0) GTEST_SKIP() << "no Turkish locale source: " << built.stderrString();
    const vexa_test::ScopedEnvironment path("LOCPATH", locales.path().string());
    // LOCPATH has to be set before this call. The assertion stops the test if the locale didn't
    // load; the checks below would otherwise run without a decimal comma and prove nothing.
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr);

    EXPECT_EQ(parseLimitInput("12,5"), (LimitInput{true, 12.5}));
    // With a decimal comma in force, strtod would stop at the point and lose the .25.
    EXPECT_EQ(parseLimitInput("1 000.25"), (LimitInput{true, 1000.25}));
    EXPECT_EQ(editableNumberText(12.5), "12.50");
    EXPECT_EQ(formatBytes(4'700'000'000), "4.4 GB");
    EXPECT_EQ(formatContextWindow(1'500'000), "1.5M ctx");
    // The locale belongs to the whole process, so later tests would inherit the Turkish one. The
    // checks above are EXPECTs, which let the test run on to this line even when they fail.
    std::setlocale(LC_ALL, "C");
}

// Being signed in is not enough for a balance: until a profile is there, the pill still shows the
// invitation.
TEST(VexaCreditsUIFormatter, HeaderPillReadsTheBalanceOrInvitesToConnect) {
    const std::string host(VexaCreditsAccountManager::defaultPortalHost);
    EXPECT_EQ(headerPill(false, std::nullopt, {}, VexaLanguage::en),
              (HeaderPill{"Credits", "Connect your " + host + " shared credits wallet"}));
    EXPECT_EQ(headerPill(true, std::nullopt, {}, VexaLanguage::tr),
              (HeaderPill{"Kredi", host + " ortak kredi cüzdanınızı bağlayın"}));

    VexaCreditAccountProfile profile;
    // 12,500,000 micro-units at 1,000,000 per credit make 12.5 credits.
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
    // The same profile is reused, so the unit and the balance are both replaced: 7 micro-units at
    // one per credit read as 7 credits.
    profile.creditUnitMicros = 0;
    profile.availableMicros = 7;
    const std::vector<VexaBudgetWarning> warnings{{"daily", "warning", std::nullopt, "First"},
                                                  {"monthly", "critical", std::nullopt, "Second"}};
    EXPECT_EQ(headerPill(true, profile, warnings, VexaLanguage::en),
              (HeaderPill{"7 cr", "7 cr · " + host + " — First"}));
}

}  // namespace
