/*
 * These tests pin down helpers that work on UTF-8 byte strings: counting and cutting grapheme
 * clusters, case mapping, normal form, trimming, localized comparison and escaping of control or
 * broken bytes. Each test passes literals straight to free functions and compares the results, so
 * no state is shared and the tests can run in any order. Expected cluster positions are byte
 * offsets, not character counts. Larger sets of cases sit in tables that a loop walks through.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaUnicode.hpp"

using namespace vexa_unicode;

// Asking for more clusters than the text has returns the whole text, as with 10 from "abc" or 5
// from "ab". The joined family emoji counts once, so with "ab" behind it the total is 3.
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

// The list starts with offset 0, even for empty text or a count of 0, and then holds the end of
// each cluster asked for. In the accent case "e" and its two-byte accent end at 3 and "x" ends at
// 4, so two clusters give 0, 3, 4.
TEST(VexaUnicode, LeadingBoundariesStopAfterTheAskedClusters) {
    const std::string decomposed = "e\xCC\x81";  // e + combining acute
    struct Case {
        std::string text;
        std::size_t maxCount;
        std::vector<std::size_t> want;
    };
    const Case cases[] = {
        {"abc", 0, {0}},
        {"abc", 2, {0, 1, 2}},
        {"abc", 9, {0, 1, 2, 3}},
        {"a\r\nb", 2, {0, 1, 3}},  // CR LF is one cluster
        {decomposed + "x" + decomposed, 2, {0, 3, 4}},
        {"", 3, {0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leadingGraphemeBoundaries(c.text, c.maxCount), c.want) << c.text;
    }
    EXPECT_EQ(graphemeBoundaries("a\r\nb"), (std::vector<std::size_t>{0, 1, 3, 4}));
    EXPECT_EQ(graphemeCount("a\r\n" + decomposed), 3u);
    // The clusters are a, CR LF, b, CR, CR LF, LF and CR. A CR pairs only with an LF directly
    // behind it, so the first of two CRs stands alone.
    EXPECT_EQ(graphemeCount("a\r\nb\r\r\n\n\r"), 7u);  // ASCII: each CR LF is one
}

TEST(VexaUnicode, CaseMappingIsFullAndLocaleIndependent) {
    EXPECT_EQ(lowercased("İSTANBUL"), "i̇stanbul");  // dotted capital I keeps its dot
    // One letter becomes two here, so the mapping can change the length of the text. That is also
    // why the comparison below can't go letter by letter.
    EXPECT_EQ(uppercased("straße"), "STRASSE");
    EXPECT_TRUE(equalsIgnoringCase("STRASSE", "straße"));
    EXPECT_TRUE(equalsIgnoringCase("System", "SYSTEM"));
    EXPECT_FALSE(equalsIgnoringCase("system", "systems"));
}

TEST(VexaUnicode, NormalizationAndTrimming) {
    EXPECT_EQ(nfc("e\xCC\x81"), "\xC3\xA9");
    EXPECT_TRUE(isNFC("plain ascii"));
    EXPECT_TRUE(isNFC("\xC3\xA9"));
    EXPECT_FALSE(isNFC("e\xCC\x81"));
    EXPECT_EQ(trimmed(" \t\n\u00A0text here\u3000\r\n"), "text here");
    EXPECT_EQ(trimmed("   "), "");
    EXPECT_EQ(trimmed(""), "");
    EXPECT_EQ(trimmedLineWhitespace(" \t\u00A0text here\u3000\t"), "text here");
    // Unlike trimmed, this variant strips blanks at the ends but treats CR and LF as content.
    EXPECT_EQ(trimmedLineWhitespace("\ntext\r\n"), "\ntext\r\n");  // line breaks stay
    EXPECT_EQ(trimmedLineWhitespace(" \t "), "");
}

// ASCII is skipped in whole words; whatever follows a run of it, at any alignment, is still
// checked byte by byte.
TEST(VexaUnicode, ValidityAndNormalFormHoldWhereverTheSequenceSits) {
    struct Case {
        std::string sequence;
        bool valid;
        bool normalized;
    };
    const Case cases[] = {
        {"\xC3\xA9", true, true},            // é
        {"e\xCC\x81", true, false},          // e + combining acute
        {"\xF0\x9F\x98\x80", true, true},    // four bytes
        {"\xC3", false, false},              // cut off
        {"\xC0\xAF", false, false},          // overlong
        {"\xED\xA0\x80", false, false},      // surrogate
        {"\xF4\x90\x80\x80", false, false},  // past U+10FFFF
        {"\xFF", false, false},
        {"\x7F", true, true},
    };
    for (const auto& c : cases) {
        // With 0 to 17 bytes in front, the sequence starts at each offset of two 8-byte words and
        // just beyond them. The four tail lengths make it end the text or have more ASCII after
        // it.
        for (std::size_t before = 0; before <= 17; ++before) {
            for (const std::size_t after : {0, 1, 8, 9}) {
                const std::string text =
                    std::string(before, 'a') + c.sequence + std::string(after, 'z');
                SCOPED_TRACE(testing::Message() << before << " before, " << after << " after");
                EXPECT_EQ(isValidUTF8(text), c.valid) << c.sequence;
                // Normal form is only asked about for valid text; the table's last column has no
                // meaning for broken bytes.
                if (c.valid) {
                    EXPECT_EQ(isNFC(text), c.normalized) << c.sequence;
                }
            }
        }
    }
    EXPECT_TRUE(isValidUTF8(""));
    EXPECT_TRUE(isNFC(std::string(40, 'q')));
}

TEST(VexaUnicode, LocalizedComparisonIgnoresCaseWhenAsked) {
    EXPECT_EQ(compareLocalized("apple", "APPLE", true, "en"), 0);
    EXPECT_NE(compareLocalized("apple", "APPLE", false, "en"), 0);
    EXPECT_LT(compareLocalized("Norwegian Bokmål", "Persian", true, "en"), 0);
    // Byte order would put "C" (0x43) before "a" (0x61), so this holds only if case is ignored in
    // this locale too.
    EXPECT_LT(compareLocalized("a2.md", "C.md", true, "en_US_POSIX"), 0);  // the C locale
    EXPECT_EQ(compareLocalized("readme", "README", true, "en_US_POSIX"), 0);
}

TEST(VexaUnicode, ControlCharactersBecomeVisibleEscapesAndBrokenBytesReplacementCharacters) {
    struct Case {
        std::string text;
        bool keepsLayout;
        std::string shown;
    };
    // Keeping the layout spares tab and line feed but still escapes a carriage return. The NUL
    // case passes its length of 8, since the text would otherwise end at the NUL. The "2J" literal
    // is separate because the hex escape before it would swallow the 2.
    const Case cases[] = {
        {"plain ü text", false, "plain ü text"},
        {"\x1b[31mred\x1b[0m", false, "\\x1b[31mred\\x1b[0m"},
        {"a\tb\nc\rd", false, "a\\tb\\nc\\rd"},
        {"a\tb\nc\rd", true, "a\tb\nc\\rd"},
        {std::string("nul\0del\x7f", 8), false, "nul\\x00del\\x7f"},
        {"\xc2\x9b"
         "2J",
         false, "\\u009b2J"},
        {"bad \xff byte", false, "bad \xef\xbf\xbd byte"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visibleControls(c.text, c.keepsLayout), c.shown) << c.text;
}

TEST(VexaUnicode, BrokenBytesBecomeHexEscapesAndValidTextStays) {
    struct Case {
        std::string bytes;
        std::string escaped;
    };
    const Case cases[] = {
        {"caf\u00e9.md", "caf\u00e9.md"},
        {"caf\xe9.md", "caf\\xe9.md"},
        // A cut-off sequence is one ill-formed subpart, each of its bytes escaped.
        {"end\xe2\x82", "end\\xe2\\x82"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
    };
    for (const Case& c : cases) {
        const std::string escaped = escapedBrokenUTF8(c.bytes);
        EXPECT_EQ(escaped, c.escaped);
        // Whatever comes in, the escaped form has to be valid UTF-8 itself.
        EXPECT_TRUE(isValidUTF8(escaped));
    }
}
