/*
 * Follows a language choice from raw text to the language in force: tags are matched to a
 * VexaLanguage, the locale variables supply a list of tags, and a stored preference overrides that
 * list or defers to it. Changes are announced through VexaNotificationCenter with the resulting
 * language as payload. The preference sits in the standard VexaUserDefaults and the locale in the
 * process environment, so these tests work on shared state and depend on what is set there when
 * they start.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaNotificationCenter.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

namespace {

using Code = VexaLanguage::Code;

// An absent want means that the tag names no supported language, which is different from falling
// back to English.
struct MatchCase {
    std::string_view tag;
    std::optional<VexaLanguage> want;
};

// Case, surrounding whitespace, a leading separator and the choice of "-" or "_" make no
// difference. For Chinese the region outranks the script: zh-Hans-HK gives zhHant because of HK,
// while a bare zh or SG gives zhHans. Portuguese is ptBR unless the region is PT, so pt-AO lands
// there too. Both no and nn map to nb, and the older codes iw and in still reach Hebrew and
// Indonesian.
const MatchCase kMatchCases[] = {
    {"en_US", VexaLanguage::en},
    {"EN", VexaLanguage::en},
    {" de ", VexaLanguage::de},
    {"-en", VexaLanguage::en},
    {"zh", VexaLanguage::zhHans},
    {"zh-SG", VexaLanguage::zhHans},
    {"zh-Hans", VexaLanguage::zhHans},
    {"zh-TW", VexaLanguage::zhHant},
    {"zh_MO", VexaLanguage::zhHant},
    {"zh-Hant-HK", VexaLanguage::zhHant},
    {"zh-Hans-HK", VexaLanguage::zhHant},
    {"pt", VexaLanguage::ptBR},
    {"pt-AO", VexaLanguage::ptBR},
    {"pt-PT", VexaLanguage::ptPT},
    {"PT_pt", VexaLanguage::ptPT},
    {"no", VexaLanguage::nb},
    {"nn-NO", VexaLanguage::nb},
    {"nb-NO", VexaLanguage::nb},
    {"iw-IL", VexaLanguage::he},
    {"in", VexaLanguage::id},
    {"tr_TR", VexaLanguage::tr},
    {"\tja\n", VexaLanguage::ja},
    {"sr-Latn", std::nullopt},
    {"xx", std::nullopt},
    {"", std::nullopt},
    {"  ", std::nullopt},
};

// Writes beneath setCurrent, straight to the key VexaLanguage reads, so a test can store values
// that are not language codes, such as 5 or untrimmed text.
void storePreference(const Json& value) {
    VexaUserDefaults::standard().set(VexaLanguage::defaultsKey, value);
}

}  // namespace

TEST(VexaLanguageMatching, TagsMatchTheirLanguage) {
    for (const auto& [tag, want] : kMatchCases) {
        EXPECT_EQ(VexaLanguage::match(tag), want) << "tag '" << tag << "'";
    }
}

TEST(VexaLanguageMatching, ResolveTakesTheFirstMatchingTagElseEnglish) {
    // Nothing matches sr, so the search moves on; uk-UA matches and de is not reached.
    EXPECT_EQ(VexaLanguage::resolve(std::vector<std::string>{"sr", "uk-UA", "de"}),
              VexaLanguage::uk);
    EXPECT_EQ(VexaLanguage::resolve(std::vector<std::string>{"sr"}), VexaLanguage::en);
    EXPECT_EQ(VexaLanguage::resolve(std::vector<std::string>{}), VexaLanguage::en);
}

TEST(VexaLanguageMatching, RawValuesMatchExactlyAndCaseSensitively) {
    EXPECT_EQ(VexaLanguage::fromRawValue("pt-BR"), VexaLanguage::ptBR);
    EXPECT_EQ(VexaLanguage::fromRawValue("pt-br"), std::nullopt);
    EXPECT_EQ(VexaLanguage::fromRawValue("zh-Hant"), VexaLanguage::zhHant);
    // Raw values are the form that gets stored, so each must come back as the same language both
    // from the exact lookup and from the lenient match.
    for (const VexaLanguage language : VexaLanguage::allCases()) {
        EXPECT_EQ(VexaLanguage::fromRawValue(language.rawValue()), language);
        EXPECT_EQ(VexaLanguage::match(language.rawValue()), language);
    }
}

TEST(VexaLanguageDescription, NamesCodesAndDirection) {
    // A new language changes this count and also needs its place in the sorted list of English
    // names below.
    EXPECT_EQ(VexaLanguage::allCases().size(), 37u);
    EXPECT_EQ(VexaLanguage::en.displayName(), "English");
    EXPECT_EQ(VexaLanguage::de.displayName(), "Deutsch (German)");
    // The native name comes first and the English one follows in parentheses, which here doubles
    // the brackets. English has the same name in both and shows it once.
    EXPECT_EQ(VexaLanguage::ptPT.displayName(), "Português (Portugal) (Portuguese (Portugal))");
    // The variant a bare tag resolves to gets the short form: pt gives ptBR, hence PT, while ptPT
    // keeps its region.
    EXPECT_EQ(VexaLanguage::ptBR.shortCode(), "PT");
    EXPECT_EQ(VexaLanguage::ptPT.shortCode(), "PT-PT");
    EXPECT_EQ(VexaLanguage::zhHans.shortCode(), "ZH");
    EXPECT_EQ(VexaLanguage::zhHant.shortCode(), "ZH-TW");
    EXPECT_EQ(VexaLanguage::nb.shortCode(), "NB");
    for (const VexaLanguage language : VexaLanguage::allCases()) {
        const bool rtl = language == VexaLanguage::ar || language == VexaLanguage::fa ||
                         language == VexaLanguage::he;
        EXPECT_EQ(language.isRTL(), rtl) << language.rawValue();
    }
    // The parent is the next language to ask when a regional pack lacks a text; de has none.
    EXPECT_EQ(VexaLanguage::ptPT.fallbackParent(), VexaLanguage::ptBR);
    EXPECT_EQ(VexaLanguage::zhHant.fallbackParent(), VexaLanguage::zhHans);
    EXPECT_EQ(VexaLanguage::de.fallbackParent(), std::nullopt);
}

TEST(VexaLanguageDescription, SortedCasesFollowEnglishNames) {
    // The order follows English names, not codes: German (de) comes after French (fr), and Spanish
    // (es) between Slovak and Swedish.
    const std::vector<std::string_view> want = {"Arabic",
                                                "Azerbaijani",
                                                "Bulgarian",
                                                "Catalan",
                                                "Chinese (Simplified)",
                                                "Chinese (Traditional)",
                                                "Croatian",
                                                "Czech",
                                                "Danish",
                                                "Dutch",
                                                "English",
                                                "Finnish",
                                                "French",
                                                "German",
                                                "Greek",
                                                "Hebrew",
                                                "Hindi",
                                                "Hungarian",
                                                "Indonesian",
                                                "Italian",
                                                "Japanese",
                                                "Korean",
                                                "Malay",
                                                "Norwegian Bokmål",
                                                "Persian",
                                                "Polish",
                                                "Portuguese (Brazil)",
                                                "Portuguese (Portugal)",
                                                "Romanian",
                                                "Russian",
                                                "Slovak",
                                                "Spanish",
                                                "Swedish",
                                                "Thai",
                                                "Turkish",
                                                "Ukrainian",
                                                "Vietnamese"};
    std::vector<std::string_view> got;
    // The collected views are compared after the loop, so englishName() must return text that
    // outlives the loop's language value.
    for (const VexaLanguage language : VexaLanguage::sortedCases())
        got.push_back(language.englishName());
    EXPECT_EQ(got, want);
}

TEST(VexaLanguageSystem, PreferredLanguagesComeFromLocaleVariables) {
    // LANGUAGE holds a colon-separated list and is read before LANG, whose encoding suffix is cut
    // off. Resolving that list skips sr and stops at uk_UA.
    vexa_test::ScopedEnvironment language("LANGUAGE", "sr:uk_UA");
    vexa_test::ScopedEnvironment lang("LANG", "de_DE.UTF-8");
    const std::vector<std::string> want = {"sr", "uk_UA", "de_DE"};
    EXPECT_EQ(VexaLanguage::systemPreferredLanguages(), want);
    EXPECT_EQ(VexaLanguage::systemResolved(), VexaLanguage::uk);
}

TEST(VexaLanguageSystem, LcAllWinsOverLangAndTheCLocaleIsIgnored) {
    // Both the encoding and the @ modifier have to go before fr_FR can match.
    vexa_test::ScopedEnvironment all("LC_ALL", "fr_FR.UTF-8@euro");
    vexa_test::ScopedEnvironment lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(VexaLanguage::systemResolved(), VexaLanguage::fr);
    // LC_ALL hides LANG even when it names the C locale: de_DE is not used, the list is empty, and
    // English results. This second guard on LC_ALL is destroyed before the first, since locals go
    // in reverse order.
    vexa_test::ScopedEnvironment c("LC_ALL", "C.UTF-8");
    EXPECT_EQ(VexaLanguage::systemPreferredLanguages(), std::vector<std::string>{});
    EXPECT_EQ(VexaLanguage::systemResolved(), VexaLanguage::en);
}

TEST(VexaLanguageCurrent, StoredPreferenceDecidesElseTheSystem) {
    vexa_test::ScopedEnvironment lang("LANG", "uk_UA.UTF-8");
    // With nothing stored the code reads as "system", so this test must start without a preference
    // left by another one.
    EXPECT_EQ(VexaLanguage::storedPreferenceCode(), "system");
    EXPECT_EQ(VexaLanguage::current(), VexaLanguage::uk);

    struct Case {
        Json stored;
        VexaLanguage want;
        bool following;
    };
    // The language and the following flag are separate answers. An unknown code such as "xx"
    // resolves to the system's Ukrainian, yet doesn't count as following the system. An empty text
    // or a number counts as no choice and follows it. Text is trimmed and "system" is recognised
    // in any case.
    const Case cases[] = {
        {"SYSTEM", VexaLanguage::uk, true}, {"xx", VexaLanguage::uk, false},
        {" ja ", VexaLanguage::ja, false},  {"", VexaLanguage::uk, true},
        {5, VexaLanguage::uk, true},
    };
    for (const auto& [stored, want, following] : cases) {
        storePreference(stored);
        EXPECT_EQ(VexaLanguage::current(), want) << stored.dump();
        EXPECT_EQ(VexaLanguage::isFollowingSystem(), following) << stored.dump();
    }
}

TEST(VexaLanguageCurrent, SetCurrentStoresPreloadsAndNotifies) {
    std::vector<VexaLanguage> notified;
    auto& center = VexaNotificationCenter::defaultCenter();
    // The observer holds a reference to the local vector, so it must be removed before the test
    // ends. any_cast needs the payload to be exactly a VexaLanguage and throws otherwise.
    const auto token = center.addObserver(
        std::string(VexaLanguage::didChangeNotification),
        [&](const std::any& object) { notified.push_back(std::any_cast<VexaLanguage>(object)); });
    VexaLanguage::setCurrent(VexaLanguage::de);
    EXPECT_EQ(VexaUserDefaults::standard().string(VexaLanguage::defaultsKey), "de");
    EXPECT_EQ(VexaLanguage::current(), VexaLanguage::de);
    EXPECT_EQ(VexaLanguageSelection::current(),
              VexaLanguageSelection::explicitLanguage(VexaLanguage::de));

    // Following the system announces the language it resolves to, not the word "system". No locale
    // variable is set in this test, so the expected en needs an environment that resolves to
    // English.
    VexaLanguage::setFollowSystem();
    EXPECT_EQ(VexaUserDefaults::standard().string(VexaLanguage::defaultsKey), "system");
    EXPECT_EQ(VexaLanguageSelection::current(), VexaLanguageSelection::system());
    center.removeObserver(token);
    EXPECT_EQ(notified, (std::vector<VexaLanguage>{VexaLanguage::de, VexaLanguage::en}));
}

TEST(VexaLanguageCurrent, FollowSystemBodyKeepsSystemStoredButStillNotifies) {
    vexa_test::ScopedEnvironment lang("LANG", "it_IT.UTF-8");
    // Comes before the observer is added, so fr is not among the recorded notifications.
    VexaLanguage::setCurrent(VexaLanguage::fr);
    std::vector<VexaLanguage> notified;
    auto& center = VexaNotificationCenter::defaultCenter();
    const auto token = center.addObserver(
        std::string(VexaLanguage::didChangeNotification),
        [&](const std::any& object) { notified.push_back(std::any_cast<VexaLanguage>(object)); });
    // The body asks for German while the system choice is being applied. Its notification goes
    // out, after the one for Italian, but its preference is not kept: "system" stays stored and
    // Italian stays current.
    VexaLanguage::applyFollowSystem([] { VexaLanguage::setCurrent(VexaLanguage::de); });
    EXPECT_EQ(VexaLanguage::storedPreferenceCode(), "system");
    EXPECT_EQ(VexaLanguage::current(), VexaLanguage::it);
    EXPECT_EQ(notified, (std::vector<VexaLanguage>{VexaLanguage::it, VexaLanguage::de}));

    // Outside applyFollowSystem the same call stores its language again.
    VexaLanguage::setCurrent(VexaLanguage::de);
    EXPECT_EQ(VexaLanguage::storedPreferenceCode(), "de");
    center.removeObserver(token);
}

TEST(VexaLanguageCoding, DecodingNeverFailsOnTheLanguageText) {
    vexa_test::ScopedEnvironment lang("LANG", "sv_SE.UTF-8");
    struct Case {
        Json json;
        VexaLanguage want;
    };
    // Anything that isn't a usable code decodes to the system's Swedish instead of throwing:
    // numbers, null, unknown or empty text, and "system" in any case or padding. Valid tags go
    // through the lenient matching, so pt_PT works with an underscore.
    const Case cases[] = {
        {5, VexaLanguage::sv},         {nullptr, VexaLanguage::sv},
        {"system", VexaLanguage::sv},  {" System ", VexaLanguage::sv},
        {"pt_PT", VexaLanguage::ptPT}, {"xx", VexaLanguage::sv},
        {"", VexaLanguage::sv},        {"zh-Hant", VexaLanguage::zhHant},
    };
    for (const auto& [json, want] : cases) EXPECT_EQ(json.get<VexaLanguage>(), want) << json.dump();
    EXPECT_EQ(Json(VexaLanguage::ptBR).dump(), "\"pt-BR\"");
}
