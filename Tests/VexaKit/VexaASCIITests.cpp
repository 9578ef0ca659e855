/*
 * Checks the vexa_ascii helpers for case folding, case-blind comparison, slash trimming and
 * character classes. The inputs mix ASCII letters with UTF-8 sequences and lone high bytes, so a
 * switch to locale-aware or Unicode-aware handling fails here. The table-driven tests stream the
 * input text into the failure message, which identifies the row.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "VexaKit/Utilities/VexaASCII.hpp"

TEST(VexaASCII, CaseFoldingTouchesOnlyLatinLettersWhateverTheBytes) {
    struct Case {
        std::string_view text;
        std::string_view lower;
        std::string_view upper;
    };
    // Dotted and dotless i, accented letters and stray high bytes stay as they are.
    constexpr Case kCases[] = {
        {"LocalHost:8080", "localhost:8080", "LOCALHOST:8080"},
        {"I\xC4\xB0i\xC4\xB1", "i\xC4\xB0i\xC4\xB1", "I\xC4\xB0I\xC4\xB1"},
        {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\xA9"},
        {"\xFF@[`{", "\xFF@[`{", "\xFF@[`{"},
        {"", "", ""},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(vexa_ascii::lowercased(c.text), c.lower) << c.text;
        EXPECT_EQ(vexa_ascii::uppercased(c.text), c.upper) << c.text;
    }
}

TEST(VexaASCII, ComparisonsIgnoreOnlyLatinLetterCase) {
    EXPECT_TRUE(vexa_ascii::equalsIgnoringCase("Content-Type", "content-TYPE"));
    EXPECT_FALSE(vexa_ascii::equalsIgnoringCase("\xC3\x89", "\xC3\xA9"));
    // '[' is 0x5B and '{' is 0x7B, so they differ in bit 0x20 just as 'A' and 'a' do; folding by
    // that bit without a letter check would call them equal.
    EXPECT_FALSE(vexa_ascii::equalsIgnoringCase("[", "{"));
    EXPECT_FALSE(vexa_ascii::equalsIgnoringCase("ab", "abc"));
    EXPECT_TRUE(vexa_ascii::startsWithIgnoringCase("HTTPS://x", "https://"));
    EXPECT_FALSE(vexa_ascii::startsWithIgnoringCase("http", "https"));
    EXPECT_TRUE(vexa_ascii::endsWithIgnoringCase("model.GGUF", ".gguf"));
    EXPECT_FALSE(vexa_ascii::endsWithIgnoringCase("gguf", ".gguf"));
}

TEST(VexaASCII, SlashTrimmingRemovesEverySlashAtBothEndsOnly) {
    struct Case {
        std::string_view text;
        std::string_view want;
    };
    constexpr Case kCases[] = {
        {"//v1/ai//", "v1/ai"}, {"v1", "v1"}, {"///", ""}, {"", ""}, {"/a//b/", "a//b"},
    };
    for (const auto& c : kCases) EXPECT_EQ(vexa_ascii::trimmedOfSlashes(c.text), c.want) << c.text;
}

TEST(VexaASCII, CharacterClassesAreASCIIOnly) {
    EXPECT_TRUE(vexa_ascii::isHexDigit('f') && vexa_ascii::isHexDigit('F'));
    EXPECT_FALSE(vexa_ascii::isHexDigit('g'));
    // A high byte is negative where char is signed, a value the C library's isdigit does not
    // accept.
    EXPECT_FALSE(vexa_ascii::isDigit('\xD9'));
    EXPECT_TRUE(vexa_ascii::isAlpha('z') && !vexa_ascii::isAlpha('\xC3'));
}
