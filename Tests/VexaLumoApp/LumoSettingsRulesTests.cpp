// The settings sheet's rules: tabs, slider grids and readouts, stepper rows over the glass
// stepper's clicks and provider rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "VexaLumoApp/Views/LumoGlassControls/LumoGlassStepperRules.hpp"
#include "VexaLumoApp/Views/Settings/LumoSettingsRules.hpp"

namespace {

// Pins each tab's position, raw value, titles and symbol in one table, so reordering the tabs or
// renaming a raw value fails here.
TEST(LumoSettingsRulesTest, TabsKeepTheirOrderRawValuesTitlesAndSymbols) {
    struct Case {
        LumoSettingsTab tab;
        const char* raw;
        const char* en;
        const char* tr;
        const char* symbol;
    };
    const Case cases[] = {
        {LumoSettingsTab::providers, "providers", "Providers & Keyring",
         "Sağlayıcılar & Anahtarlık", "key.fill"},
        {LumoSettingsTab::inferenceAndRAG, "inferenceAndRAG", "Inference & RAG", "Çıkarım & RAG",
         "slider.horizontal.3"},
        {LumoSettingsTab::generalAndDesktop, "generalAndDesktop", "General & Desktop",
         "Genel & Masaüstü", "macwindow"},
        {LumoSettingsTab::versionAndLogs, "versionAndLogs", "Version & Logs", "Sürüm & Loglar",
         "doc.text.magnifyingglass"},
    };
    // The sizes must match before the loop starts, because it indexes allSettingsTabs() by the
    // position in cases. A plain EXPECT would carry on and could read past the end of a shorter
    // list.
    ASSERT_EQ(allSettingsTabs().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(allSettingsTabs()[i], c.tab);
        EXPECT_EQ(toRaw(c.tab), c.raw);
        // The raw value has to lead back to the same tab, so the two conversions are checked as
        // inverses of each other.
        EXPECT_EQ(fromRaw<LumoSettingsTab>(c.raw), c.tab);
        EXPECT_EQ(settingsTabTitle(c.tab, VexaLanguage::en), c.en);
        EXPECT_EQ(settingsTabTitle(c.tab, VexaLanguage::tr), c.tr);
        EXPECT_EQ(settingsTabSymbol(c.tab), c.symbol);
    }
    // Lookup takes the exact raw value: a capital letter or an empty string yields an empty
    // result, not some default tab.
    EXPECT_FALSE(fromRaw<LumoSettingsTab>("Providers"));
    EXPECT_FALSE(fromRaw<LumoSettingsTab>(""));
}

// Feeds raw slider positions to sliderValue and compares what would be written. A position is
// snapped to the nearest grid value and held inside the slider's own range, so 1.8 on temperature
// becomes 1.5 and 0.0 on Top-P becomes 0.1.
TEST(LumoSettingsRulesTest, SlidersWriteValuesOfTheirGridInsideTheirRange) {
    struct Case {
        LumoSettingsSlider slider;
        double position;
        double written;
    };
    // Positions that are not finite fall back to the lower end. Positive infinity therefore gives
    // 0.0 on temperature, not the 1.5 that a large finite position gives.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The grid step is 0.05. For temperature, 0.724 is 14.48 steps and goes down to 0.7, while
    // 0.726 is 14.52 steps and goes up to 0.75. Top-P counts from 0.1, so 0.93 is 16.6 steps above
    // it, rounds to 17 and gives 0.95. The input 0.15000000000000002 is what 3 * 0.05 yields in
    // doubles, and it must come out as plain 0.15.
    const Case cases[] = {
        {LumoSettingsSlider::temperature, 0.0, 0.0},
        {LumoSettingsSlider::temperature, 0.15000000000000002, 0.15},
        {LumoSettingsSlider::temperature, 0.724, 0.7},
        {LumoSettingsSlider::temperature, 0.726, 0.75},
        {LumoSettingsSlider::temperature, 1.5, 1.5},
        {LumoSettingsSlider::temperature, 1.8, 1.5},
        {LumoSettingsSlider::temperature, -0.2, 0.0},
        {LumoSettingsSlider::temperature, nan, 0.0},
        {LumoSettingsSlider::temperature, inf, 0.0},
        // Top-P's grid starts at 0.1: 0.1, 0.15, ... 1.0.
        {LumoSettingsSlider::topP, 0.1, 0.1},
        {LumoSettingsSlider::topP, 0.0, 0.1},
        {LumoSettingsSlider::topP, 0.93, 0.95},
        {LumoSettingsSlider::topP, 0.9, 0.9},
        {LumoSettingsSlider::topP, 1.2, 1.0},
    };
    for (const Case& c : cases) {
        const double written = sliderValue(c.slider, c.position);
        // Exactly the decimal the grid names, so the settings file reads 0.15 and not a
        // neighbour of it.
        EXPECT_EQ(written, c.written) << static_cast<int>(c.slider) << " at " << c.position;
    }
    EXPECT_EQ(sliderSpec(LumoSettingsSlider::temperature).title, "Temperature");
    EXPECT_EQ(sliderSpec(LumoSettingsSlider::topP).title, "Top-P");
}

TEST(LumoSettingsRulesTest, SliderReadoutHasTwoDecimalsAndShowsOutOfRangeValuesAsStored) {
    EXPECT_EQ(sliderReadout(0), "0.00");
    EXPECT_EQ(sliderReadout(0.7), "0.70");
    EXPECT_EQ(sliderReadout(1.8), "1.80");
    // 0.125 is exact in binary and so a true tie between 0.12 and 0.13; the expected text takes
    // the even digit.
    EXPECT_EQ(sliderReadout(0.125), "0.12");
    EXPECT_EQ(sliderReadout(-0.5), "-0.50");
}

// Each case gives a stored value, the results of one click down and one click up from it, which
// buttons are enabled, and the readout in both languages.
TEST(LumoSettingsRulesTest, StepperRowsStepByTheirStepAndStopAtTheirBounds) {
    struct Case {
        LumoSettingsStepper stepper;
        std::int64_t stored;
        std::int64_t afterMinus;
        std::int64_t afterPlus;
        bool minusEnabled;
        bool plusEnabled;
        const char* readoutEn;
        const char* readoutTr;
    };
    // A step that would cross a bound stops on it: 16300 + 256 is 16556, so plus gives 16384, and
    // 380 + 40 gives 400. A value already beyond a bound is not pulled back by the button on that
    // side: 15 stays 15 on plus, and 300 stays 300 on minus. The other button moves it one
    // ordinary step, 15 to 14 even though 14 is still above the limit of 12.
    const Case cases[] = {
        // Off the grid stays off it.
        {LumoSettingsStepper::maxTokens, 2000, 1744, 2256, true, true, "2000 tok", "2000 tok"},
        {LumoSettingsStepper::maxTokens, 256, 256, 512, false, true, "256 tok", "256 tok"},
        {LumoSettingsStepper::maxTokens, 16384, 16128, 16384, true, false, "16384 tok",
         "16384 tok"},
        {LumoSettingsStepper::maxTokens, 16300, 16044, 16384, true, true, "16300 tok", "16300 tok"},
        {LumoSettingsStepper::ragTopK, 1, 1, 2, false, true, "1", "1"},
        {LumoSettingsStepper::ragTopK, 12, 11, 12, true, false, "12", "12"},
        // Stored outside the range (the initializer allows up to 15): shown as stored.
        {LumoSettingsStepper::ragTopK, 15, 14, 15, true, false, "15", "15"},
        {LumoSettingsStepper::ragChunkChars, 400, 400, 500, false, true, "400 chars", "400 krk"},
        {LumoSettingsStepper::ragChunkChars, 300, 300, 400, false, true, "300 chars", "300 krk"},
        {LumoSettingsStepper::ragChunkChars, 2400, 2300, 2400, true, false, "2400 chars",
         "2400 krk"},
        {LumoSettingsStepper::ragChunkOverlap, 0, 0, 40, false, true, "0 chars", "0 krk"},
        {LumoSettingsStepper::ragChunkOverlap, 380, 340, 400, true, true, "380 chars", "380 krk"},
        {LumoSettingsStepper::ragChunkOverlap, 400, 360, 400, true, false, "400 chars", "400 krk"},
    };
    for (const Case& c : cases) {
        const LumoStepperSpec en = stepperSpec(c.stepper, VexaLanguage::en);
        const LumoStepperSpec tr = stepperSpec(c.stepper, VexaLanguage::tr);
        // Bounds and step come from the English spec; the Turkish spec only lends its unit to the
        // last readout check.
        const auto bounds = LumoStepperBounds::closed(en.lower, en.upper);
        // The expectations below carry no message of their own, so this trace names the row and
        // the stored value when one fails.
        SCOPED_TRACE(en.title + " at " + std::to_string(c.stored));
        EXPECT_EQ(steppedDown(c.stored, bounds, en.step), c.afterMinus);
        EXPECT_EQ(steppedUp(c.stored, bounds, en.step), c.afterPlus);
        // The presentation is built from the stored value, not from a stepped one. A button is
        // disabled exactly in the cases where its step leaves the value unchanged.
        const LumoStepperPresentation shown = presentStepper(c.stored, bounds, en.unit);
        EXPECT_EQ(shown.canDecrement, c.minusEnabled);
        EXPECT_EQ(shown.canIncrement, c.plusEnabled);
        EXPECT_EQ(shown.readout, c.readoutEn);
        EXPECT_EQ(presentStepper(c.stored, bounds, tr.unit).readout, c.readoutTr);
    }
}

// Titles are checked in both languages and subtitles in Turkish for every stepper; the English
// subtitle is sampled once after the loop.
TEST(LumoSettingsRulesTest, StepperTitlesAndSubtitlesFollowTheLanguage) {
    struct Case {
        LumoSettingsStepper stepper;
        const char* titleEn;
        const char* titleTr;
        const char* subtitleTr;
    };
    const Case cases[] = {
        {LumoSettingsStepper::maxTokens, "Max Output Tokens", "Maksimum Çıktı Tokenı",
         "Her yanıt turunda üretilebilecek maksimum token sayısı"},
        {LumoSettingsStepper::ragTopK, "Top-K Retrieved Snippets", "Top-K Getirilen Parça",
         "Her sorguda modele enjekte edilecek en alakalı BM25 + Kosinüs parça sayısı"},
        {LumoSettingsStepper::ragChunkChars, "Chunk Size", "Parça Boyutu",
         "İndekslenen her parçanın hedef karakter uzunluğu (sonraki indekslemede geçerli)"},
        {LumoSettingsStepper::ragChunkOverlap, "Chunk Overlap", "Parça Örtüşmesi",
         "Ardışık parçalar arasında korunan ortak bağlam uzunluğu"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stepperSpec(c.stepper, VexaLanguage::en).title, c.titleEn);
        EXPECT_EQ(stepperSpec(c.stepper, VexaLanguage::tr).title, c.titleTr);
        EXPECT_EQ(stepperSpec(c.stepper, VexaLanguage::tr).subtitle, c.subtitleTr);
    }
    EXPECT_EQ(stepperSpec(LumoSettingsStepper::maxTokens, VexaLanguage::en).subtitle,
              "Upper limit for generated completion tokens per turn");
}

// Spaces, tabs, newlines and carriage returns count as blank. Blanks around other text do not stop
// a draft from being saved.
TEST(LumoSettingsRulesTest, KeyDraftsNeedSomethingBesidesBlanks) {
    struct Case {
        const char* draft;
        bool canSave;
    };
    const Case cases[] = {{"", false},    {"   ", false},     {"\t\n \r", false},
                          {"sk-t", true}, {"  sk-t  ", true}, {"\n k \n", true}};
    for (const Case& c : cases) EXPECT_EQ(canSaveKeyDraft(c.draft), c.canSave) << c.draft;
}

// Runs each combination of provider, saved key, sign-in, draft and language through
// presentProviderRow and compares the entire row, so an unexpected change in any field fails the
// case.
TEST(LumoSettingsRulesTest, ProviderRowsShowOnePillTheKeyLineAndTheRightPlaceholder) {
    struct Case {
        const char* tag;
        LumoProviderKind provider;
        bool hasSavedKey;
        bool signedIn;
        const char* draft;
        VexaLanguage language;
        // Filled by position in the table below, so reordering the members of this type would
        // silently change what the cases mean wherever the types still fit.
        LumoProviderRowPresentation want;
    };
    using P = LumoProviderPill;
    const std::string hint = "Enter API key (optional for local)";
    // The pill and the placeholder are decided separately. With credits both signed in and holding
    // a saved key, the pill shows the connection while the placeholder still reports the saved
    // key. The last two flags follow the draft and the saved key: draft "x" sets the first of
    // them, a draft of two spaces does not.
    const Case cases[] = {
        {"ollama has no key line",
         LumoProviderKind::ollama,
         false,
         false,
         "",
         VexaLanguage::en,
         {true, P::none, "", false, "", false, false}},
        {"saved key",
         LumoProviderKind::openAICompatible,
         true,
         false,
         "",
         VexaLanguage::en,
         {false, P::keychainSaved, "Keyring Saved", true, "•••••••• (saved in Keyring)", false,
          true}},
        {"saved key, Turkish",
         LumoProviderKind::lmStudio,
         true,
         false,
         "x",
         VexaLanguage::tr,
         {false, P::keychainSaved, "Anahtarlıkta", true, "•••••••• (Anahtarlıkta kayıtlı)", true,
          true}},
        {"no key, blank draft",
         LumoProviderKind::mlxServer,
         false,
         false,
         "  ",
         VexaLanguage::en,
         {false, P::none, "", true, hint, false, false}},
        {"no key, Turkish hint",
         LumoProviderKind::mlxServer,
         false,
         false,
         "k",
         VexaLanguage::tr,
         {false, P::none, "", true, "API anahtarı girin (yerel için opsiyonel)", true, false}},
        {"credits, signed out",
         LumoProviderKind::trelvinCredits,
         false,
         false,
         "",
         VexaLanguage::en,
         {false, P::none, "", true, "Optional override (auto-uses portal.test session)", false,
          false}},
        {"credits, signed in beats the saved key",
         LumoProviderKind::trelvinCredits,
         true,
         true,
         "",
         VexaLanguage::en,
         {false, P::connected, "portal.test Connected", true, "•••••••• (saved in Keyring)", false,
          true}},
        {"credits, signed in, Turkish",
         LumoProviderKind::trelvinCredits,
         false,
         true,
         "",
         VexaLanguage::tr,
         {false, P::connected, "portal.test Bağlı", true,
          "Opsiyonel (boşsa portal.test oturumunu kullanır)", false, false}},
        {"signed in only matters for credits",
         LumoProviderKind::openAICompatible,
         false,
         true,
         "",
         VexaLanguage::en,
         {false, P::none, "", true, hint, false, false}},
    };
    for (const Case& c : cases) {
        // The selected provider is ollama throughout, so only the ollama case expects an active
        // row. The portal host is passed in and shows up in the credits texts, which is why they
        // read portal.test.
        const auto row = presentProviderRow({.provider = c.provider,
                                             .selectedProvider = LumoProviderKind::ollama,
                                             .hasSavedKey = c.hasSavedKey,
                                             .creditsSignedIn = c.signedIn,
                                             .draft = c.draft,
                                             .portalHost = "portal.test",
                                             .language = c.language});
        EXPECT_EQ(row, c.want) << c.tag << ": pill " << row.pillText << ", placeholder "
                               << row.keyPlaceholder;
    }
}

// Tries every pair of selected and shown provider from the raw value table, so a provider added to
// that table is covered without touching this test.
TEST(LumoSettingsRulesTest, ExactlyTheSelectedProviderIsActive) {
    for (const auto& [selected, selectedRaw] : VexaRawValueTable<LumoProviderKind>::entries) {
        int active = 0;
        for (const auto& [provider, raw] : VexaRawValueTable<LumoProviderKind>::entries) {
            // Only the two providers are set; the remaining inputs keep their defaults, since
            // activity must depend on the selection alone.
            const bool isActive =
                presentProviderRow({.provider = provider, .selectedProvider = selected}).isActive;
            EXPECT_EQ(isActive, provider == selected) << raw << " with " << selectedRaw;
            active += isActive ? 1 : 0;
        }
        // The count adds what the pairwise check cannot see: a provider listed twice in the table
        // would match twice and give 2.
        EXPECT_EQ(active, 1);
    }
}

}  // namespace
