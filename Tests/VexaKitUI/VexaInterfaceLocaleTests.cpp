// The locale Qt's own controls follow: the interface language's, or the system's own when that
// is of the same language.
#include <gtest/gtest.h>

#include <QDateTime>

#include "VexaKit/UI/VexaInterfaceLocale.hpp"

namespace {

// Keeping the system's locale takes more than a shared language code: Traditional Chinese on zh_CN
// gives zh_TW, while German on de_AT keeps de_AT. English also leaves the C locale as it is.
TEST(VexaInterfaceLocale, FollowsTheInterfaceLanguageAndKeepsTheSystemsRegionalForms) {
    struct Case {
        VexaLanguage language;
        const char* system;
        const char* want;
    };
    const Case cases[] = {
        {VexaLanguage::tr, "C", "tr_TR"},     {VexaLanguage::tr, "en_US", "tr_TR"},
        {VexaLanguage::tr, "tr_TR", "tr_TR"}, {VexaLanguage::en, "tr_TR", "en_US"},
        {VexaLanguage::en, "en_GB", "en_GB"}, {VexaLanguage::en, "C", "C"},
        {VexaLanguage::de, "de_AT", "de_AT"}, {VexaLanguage::zhHant, "zh_CN", "zh_TW"},
    };
    for (const Case& c : cases) {
        const QLocale chosen = vexaInterfaceLocale(c.language, QLocale(c.system));
        EXPECT_EQ(chosen.name().toStdString(), c.want)
            << c.language.rawValue() << " on " << c.system;
    }
}

// The C locale as the system means that the Turkish forms can come only from the interface
// language. Sizes count in steps of 1024 with a decimal comma: 2590 / 1024 is 2.529, shown as
// 2,53.
TEST(VexaInterfaceLocale, TurkishFormatsDatesAndSizesAsTurkishDoes) {
    const QLocale turkish = vexaInterfaceLocale(VexaLanguage::tr, QLocale::c());
    const QDateTime stamp(QDate(2026, 12, 25), QTime(6, 9, 26));
    EXPECT_EQ(turkish.toString(stamp, QLocale::ShortFormat).toStdString(), "25.12.2026 06:09");
    EXPECT_EQ(turkish.formattedDataSize(2590).toStdString(), "2,53 KiB");
}

}  // namespace
