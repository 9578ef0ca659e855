#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

namespace {

using Tokens = std::vector<std::string>;

struct TokenizeCase {
    std::string_view name;
    std::string_view text;
    Tokens want;
};

const TokenizeCase kTokenizeCases[] = {
    {"dotted capital I becomes plain i", "İSTANBUL 2024 a", {"istanbul", "2024"}},
    {"decomposed dotted capital I too", "I\u0307STANBUL", {"istanbul"}},
    {"single letters dropped, single digits kept", "A b 7 x9", {"7", "x9"}},
    {"apostrophe ends a token", "don't", {"don"}},
    {"underscore ends a token", "x86_64", {"x86", "64"}},
    {"digit beside a letter", "7 b", {"7"}},
    {"punctuation and single letters only", "a ? !", {}},
    {"capital sigma is always small sigma", "ΣΟΦΟΣ", {"\u03c3\u03bf\u03c6\u03bf\u03c3"}},
    {"sharp s keeps its lower-case form", "STRAẞE straße", {"straße", "straße"}},
    {"decomposed letter is one character", "e\u0301 x", {}},
    {"decomposed letter joins a token in NFC", "Cafe\u0301", {"caf\u00e9"}},
    {"other decimal digits are digits", "\u0663 \u00bd", {"\u0663"}},
    {"one Hangul syllable is one character", "\ud55c \ud55c\uad6d", {"\ud55c\uad6d"}},
    {"conjoining jamo make one character", "\u1112\u1161\u11ab", {}},
    {"ill-formed bytes separate tokens",
     "ab\xff"
     "cd",
     {"ab", "cd"}},
    {"numbers and letters mix", "Version 2.10 r2", {"version", "2", "10", "r2"}},
};

void PrintTo(const TokenizeCase& c, std::ostream* out) { *out << c.name; }

class LumoTokenizerTable : public testing::TestWithParam<TokenizeCase> {};

TEST_P(LumoTokenizerTable, SplitsLowerCasesAndDropsSingleLetters) {
    EXPECT_EQ(lumo_text::tokenize(GetParam().text), GetParam().want) << GetParam().name;
    // The chunker's counting pass gives the counts of the same tokens.
    const lumo_text::TermCountsOfText counted = lumo_text::countTerms(GetParam().text);
    EXPECT_EQ(counted.counts, lumo_text::termFrequencies(GetParam().want));
    EXPECT_EQ(counted.tokenCount, static_cast<std::int64_t>(GetParam().want.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, LumoTokenizerTable, testing::ValuesIn(kTokenizeCases),
                         [](const testing::TestParamInfo<TokenizeCase>& info) {
                             std::string name(info.param.name);
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// Runs of ASCII letters and digits and of U+00E9, lower-cased; runs of one letter dropped.
Tokens plainTokens(std::string_view text) {
    Tokens tokens;
    std::string current;
    std::size_t characters = 0;
    const auto finish = [&] {
        const bool digit = characters == 1 && std::isdigit(static_cast<unsigned char>(current[0]));
        if (characters > 1 || digit) tokens.push_back(current);
        current.clear();
        characters = 0;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80 && std::isalnum(byte)) {
            current += static_cast<char>(std::tolower(byte));
            ++characters;
        } else if (text.substr(at, 2) == "\u00e9") {
            current += text.substr(at++, 2);
            ++characters;
        } else {
            finish();
        }
    }
    finish();
    return tokens;
}

TEST(LumoTokenizer, ASCIIRunsEndAtEveryByteThatIsNoLetterOrDigit) {
    // Runs are scanned several bytes at a time: every ASCII byte at each place in and around a
    // word, among capitals, small letters, digits and a letter that is not ASCII.
    for (int byte = 0; byte < 0x80; ++byte) {
        for (std::size_t at = 0; at <= 17; ++at) {
            const std::string text =
                std::string(at, 'Q') + static_cast<char>(byte) + "Zy9\u00e9t\u00e9 7" + "@[`{/:";
            SCOPED_TRACE(testing::Message() << "byte " << byte << " at " << at);
            EXPECT_EQ(lumo_text::tokenize(text), plainTokens(text));
        }
    }
}

TEST(LumoTokenizer, TokensAndCountsAgreeWhereverASCIIMeetsOtherText) {
    // ASCII runs between ASCII bytes are taken whole and other tokens letter by letter, and terms
    // are told apart by their first eight bytes and size before their bytes: every sequence of
    // up to four of these pieces, with terms of either kind, near eight bytes long, and repeated.
    constexpr std::string_view kPieces[] = {
        "a", "Q", "7", "42", " ", "\t.", "\u00e9", "abcdefgh", "9z", "ABCDEFGHi", "\u00e9 ab"};
    constexpr std::size_t kCount = std::size(kPieces);
    std::size_t sequences = 1;
    for (std::size_t length = 1; length <= 4; ++length) {
        sequences *= kCount;
        for (std::size_t sequence = 0; sequence < sequences; ++sequence) {
            std::string text;
            for (std::size_t rest = sequence, i = 0; i < length; ++i, rest /= kCount) {
                text += kPieces[rest % kCount];
            }
            const Tokens want = plainTokens(text);
            ASSERT_EQ(lumo_text::tokenize(text), want) << text;
            const lumo_text::TermCountsOfText counted = lumo_text::countTerms(text);
            ASSERT_EQ(counted.counts, lumo_text::termFrequencies(want)) << text;
            ASSERT_EQ(counted.tokenCount, static_cast<std::int64_t>(want.size())) << text;
        }
    }
}

TEST(LumoTokenizer, ASCIITextSplitsAlikeAcrossEveryBlockBoundary) {
    // Text without a byte above 0x7F is split from a bit per byte, 64 bytes at a time: runs and
    // gaps that begin, end or pass over a block's edge at every place, and texts that end there.
    for (std::size_t at = 0; at <= 200; ++at) {
        const std::string texts[] = {
            std::string(at, 'x') + "." + std::string(200 - at, 'Y'),
            std::string(at, ' ') + "A 7 bc9 Z" + std::string(at % 67, '-') + "end",
            std::string(at, 'q'),
            std::string(at, '#') + "7",
            [&] {
                std::string mixed;
                for (std::size_t i = 0; i < at; ++i) mixed += "a1 .Bc\t_ D9"[i % 12];
                return mixed;
            }(),
        };
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            EXPECT_EQ(lumo_text::tokenize(text), plainTokens(text));
            EXPECT_EQ(lumo_text::countTerms(text).counts,
                      lumo_text::termFrequencies(plainTokens(text)));
        }
    }
}

TEST(LumoTokenizer, TermPrefixesOrderLikeTheBytesOfTheirFirstEight) {
    // Terms are told apart and sorted by these numbers: every byte of a short term counts, at
    // its place, and so do the first eight of a longer one.
    for (std::size_t size = 1; size <= 10; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            std::string low(size, 'm');
            std::string high = low;
            low[at] = '\x01';
            high[at] = '\xff';
            SCOPED_TRACE(testing::Message() << "byte " << at << " of " << size);
            const std::uint64_t lowPrefix = lumo_text::termOrderPrefix(low);
            const std::uint64_t highPrefix = lumo_text::termOrderPrefix(high);
            EXPECT_EQ(lowPrefix < highPrefix, at < 8);
            EXPECT_EQ(lowPrefix == highPrefix, at >= 8);
            EXPECT_EQ(lumo_text::termOrderPrefix(std::string_view(low).substr(0, at)),
                      lumo_text::termOrderPrefix(std::string(std::min<std::size_t>(at, 8), 'm')));
            EXPECT_EQ(lumo_text::termOrderPrefix(std::string_view(low).substr(0, at)) < lowPrefix,
                      at < 8);
        }
    }
}

TEST(LumoTokenizer, CountsOfManyDistinctTermsKeepTheirByteOrder) {
    // A chunk's distinct terms are put in order by their first byte and then by insertion, or
    // sorted when many share one: sets of terms around those sizes, in a scrambled order, with
    // first bytes alike or apart, long terms alike in their first eight bytes, and terms that
    // begin with letters that are not ASCII.
    const auto word = [](std::size_t kind, std::size_t i) {
        const std::string number = std::to_string(i);
        switch (kind) {
            case 0:
                return "s" + number + "x";
            case 1:
                return std::string(1, static_cast<char>('a' + i % 26)) + number;
            case 2:
                return "internationalization" + number;
            default:
                constexpr std::string_view kFirst[] = {"\u00e9", "\u00df", "\u03c3", "z", "0"};
                return std::string(kFirst[i % std::size(kFirst)]) + "q" + number;
        }
    };
    for (std::size_t kind = 0; kind < 4; ++kind) {
        for (const std::size_t count : {1, 2, 31, 32, 33, 40, 300}) {
            std::vector<std::string> words;
            for (std::size_t i = 0; i < count; ++i) words.push_back(word(kind, i));
            std::string text;
            std::size_t scramble = 12345;
            for (std::size_t i = 0; i < 2 * count; ++i) {
                scramble = scramble * 6364136223846793005ULL + 1442695040888963407ULL;
                text += words[(scramble >> 33) % count] + " ";
            }
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << count << " terms");
            const Tokens tokens = lumo_text::tokenize(text);
            const lumo_text::TermCountsOfText counted = lumo_text::countTerms(text);
            EXPECT_EQ(counted.counts, lumo_text::termFrequencies(tokens));
            EXPECT_TRUE(
                std::is_sorted(counted.counts.begin(), counted.counts.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
        }
    }
}

TEST(LumoTokenizer, PrecomposedAndDecomposedSpellingsCountAsOneTerm) {
    const Tokens tokens = lumo_text::tokenize("caf\u00e9 cafe\u0301 CAFE\u0301");
    const auto counts = lumo_text::termFrequencies(tokens);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts.at("caf\u00e9"), 3);

    // Tokens handed in directly are keyed under their NFC form as well.
    const auto direct = lumo_text::termFrequencies({"cafe\u0301", "caf\u00e9", "tea"});
    EXPECT_EQ(direct, (std::map<std::string, std::int64_t>{{"caf\u00e9", 2}, {"tea", 1}}));
}

TEST(LumoTokenizer, TermFrequenciesCountRepeats) {
    EXPECT_EQ(lumo_text::termFrequencies({"b", "a", "b", "b"}),
              (std::map<std::string, std::int64_t>{{"a", 1}, {"b", 3}}));
    EXPECT_TRUE(lumo_text::termFrequencies({}).empty());
}

struct CountCase {
    std::string_view text;
    std::size_t characters;
};

TEST(LumoTokenizer, CharacterCountsUserPerceivedCharacters) {
    const CountCase cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 3},
        {"e\u0301", 1},
        {"\U0001F469\u200D\U0001F4BB", 1},
        {"\u1112\u1161\u11ab!", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vexa_unicode::graphemeCount(c.text), c.characters) << c.text;
    }
}

TEST(LumoTokenizer, TrimsOnlyTheirOwnWhitespace) {
    EXPECT_EQ(vexa_unicode::trimmed("\u00a0\t\r\n x y \u2028\u3000\u0085"), "x y");
    EXPECT_EQ(vexa_unicode::trimmed("\u200bx"), "\u200bx");  // zero width space is Cf
    EXPECT_EQ(vexa_unicode::trimmedLineWhitespace(" \t\u00a0## x \n"), "## x \n");
}

TEST(LumoTokenizer, DecodesInvalidUTF8AsLatin1) {
    EXPECT_EQ(lumo_text::decodeUTF8OrLatin1("caf\xe9"), "caf\u00e9");
    EXPECT_EQ(lumo_text::decodeUTF8OrLatin1("caf\u00e9"), "caf\u00e9");
    // Encoded surrogates and overlong forms are not UTF-8.
    EXPECT_FALSE(vexa_unicode::isValidUTF8("\xed\xa0\x80"));
    EXPECT_FALSE(vexa_unicode::isValidUTF8("\xc0\xaf"));
    EXPECT_FALSE(vexa_unicode::isValidUTF8("\xf4\x90\x80\x80"));
    EXPECT_TRUE(vexa_unicode::isValidUTF8("\U0010FFFF"));
    EXPECT_EQ(lumo_text::repairedUTF8("a\xff"
                                      "b"),
              "a\uFFFDb");
}

}  // namespace
