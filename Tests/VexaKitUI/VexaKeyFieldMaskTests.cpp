// The API key fields' mask: every kind of edit a field takes (typing, pasting, deleting,
// replacing a selection) lands in the key at the same place, while the field shows only the mask.
#include <gtest/gtest.h>

#include <QString>

#include "VexaKit/UI/VexaKeyFieldMask.hpp"

namespace {

// "*" stands for the mask character in the cases below.
QString masked(const char* text) {
    return QString::fromUtf8(text).replace(u'*', kKeyFieldMaskCharacter);
}

TEST(VexaKeyFieldMask, EachEditOfTheMaskLandsInTheKey) {
    struct Case {
        const char* what;
        const char* key;
        const char* shown;
        qsizetype cursor;
        const char* want;
    };
    const Case cases[] = {
        {"typed at the end", "ab", "**c", 3, "abc"},
        {"typed at the start", "ab", "c**", 1, "cab"},
        {"typed in the middle", "ab", "*c*", 2, "acb"},
        {"pasted in the middle", "ab", "*xyz*", 4, "axyzb"},
        {"backspace at the end", "abc", "**", 2, "ab"},
        {"backspace or delete in the middle", "abc", "**", 1, "ac"},
        {"a selection typed over", "abcd", "*x*", 2, "axd"},
        {"everything typed over", "abc", "z", 1, "z"},
        {"everything deleted", "abc", "", 0, ""},
        {"the mask character itself typed", "ab", "***", 2, "a*b"},
        {"a character outside the basic plane", "a", "*😀", 3, "a😀"},
        {"a cursor past the end", "ab", "**", 99, "ab"},
        {"a cursor before the start", "ab", "x**", -4, "xab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applyKeyFieldEdit(QString::fromUtf8(c.key), masked(c.shown), c.cursor),
                  masked(c.want))
            << c.what;
    }
    EXPECT_EQ(keyFieldMask(QStringLiteral("sk-😀")), masked("*****"));
}

}  // namespace
