#include <gtest/gtest.h>

#include <string>

#include "VexaKit/Utilities/VexaUnicode.hpp"

using namespace vexa_unicode;

TEST(VexaUnicode, GraphemeClustersAreCountedAndCutWhole) {
    const std::string family = "👨‍👩‍👧";  // one cluster of five code points
    const std::string decomposed = "e\xCC\x81";       // e + combining acute
    EXPECT_EQ(graphemeCount(family + "ab"), 3u);
    EXPECT_EQ(graphemeCount(decomposed), 1u);
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemePrefix(family + "ab", 1), family);
    EXPECT_EQ(graphemePrefix(decomposed + "x", 1), decomposed);
    EXPECT_EQ(graphemePrefix("abc", 10), "abc");
    EXPECT_EQ(graphemeSuffix("ab" + decomposed, 1), decomposed);
    EXPECT_EQ(graphemeSuffix("ab", 5), "ab");
}

TEST(VexaUnicode, CaseMappingIsFullAndLocaleIndependent) {
    EXPECT_EQ(lowercased("İSTANBUL"), "i̇stanbul");  // dotted capital I keeps its dot
    EXPECT_EQ(uppercased("straße"), "STRASSE");
    EXPECT_TRUE(equalsIgnoringCase("STRASSE", "straße"));
    EXPECT_TRUE(equalsIgnoringCase("System", "SYSTEM"));
    EXPECT_FALSE(equalsIgnoringCase("system", "systems"));
}

TEST(VexaUnicode, NormalizationAndTrimming) {
    EXPECT_EQ(nfc("e\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(trimmed(" \t\n\u00A0text here\u3000\r\n"), "text here");
    EXPECT_EQ(trimmed("   "), "");
    EXPECT_EQ(trimmed(""), "");
}

TEST(VexaUnicode, LocalizedComparisonIgnoresCaseWhenAsked) {
    EXPECT_EQ(compareLocalized("apple", "APPLE", true, "en"), 0);
    EXPECT_NE(compareLocalized("apple", "APPLE", false, "en"), 0);
    EXPECT_LT(compareLocalized("Norwegian Bokmål", "Persian", true, "en"), 0);
    EXPECT_LT(compareLocalized("a2.md", "C.md", true, "en_US_POSIX"), 0);  // the C locale
    EXPECT_EQ(compareLocalized("readme", "README", true, "en_US_POSIX"), 0);
}
