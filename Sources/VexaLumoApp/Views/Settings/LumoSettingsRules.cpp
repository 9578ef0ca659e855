/*
 * Decides what the settings sheet's tabs, sliders, steppers and provider rows show, using plain
 * functions that keep no state. sliderValue reads its range and step from sliderSpec, so the
 * limits a slider shows and the values it writes come from one place. presentProviderRow settles
 * the active mark and the pill first and then the key line, with canSaveKeyDraft deciding whether
 * the draft can be saved.
 */
#include "LumoSettingsRules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// Listed by hand: a new enumerator reaches allSettingsTabs only once it is added here, and its
// place here is its place in the span.
constexpr std::array kTabs{LumoSettingsTab::providers, LumoSettingsTab::inferenceAndRAG,
                           LumoSettingsTab::generalAndDesktop, LumoSettingsTab::versionAndLogs};

}  // namespace

// The span views an array with static storage, so a caller may keep it.
std::span<const LumoSettingsTab> allSettingsTabs() { return kTabs; }

std::string settingsTabTitle(LumoSettingsTab tab, VexaLanguage language) {
    switch (tab) {
        case LumoSettingsTab::providers:
            return vexaPlatformText(VexaPlatformText::providersTab, language);
        case LumoSettingsTab::inferenceAndRAG:
            return vexaText("Inference & RAG", "Çıkarım & RAG", language);
        case LumoSettingsTab::generalAndDesktop:
            return vexaText("General & Desktop", "Genel & Masaüstü", language);
        case LumoSettingsTab::versionAndLogs:
            return vexaText("Version & Logs", "Sürüm & Loglar", language);
    }
    // Reached only by a value that is no enumerator. The switch has no default, so compilers that
    // warn about unhandled enumerators can point out a new tab.
    return {};
}

std::string_view settingsTabSymbol(LumoSettingsTab tab) {
    switch (tab) {
        case LumoSettingsTab::providers:
            return "key.fill";
        case LumoSettingsTab::inferenceAndRAG:
            return "slider.horizontal.3";
        case LumoSettingsTab::generalAndDesktop:
            return "macwindow";
        case LumoSettingsTab::versionAndLogs:
            return "doc.text.magnifyingglass";
    }
    return {};
}

// Both ranges are a whole number of steps, 30 for the temperature and 18 for Top-P, so the upper
// bound is itself a point of the grid.
LumoSliderSpec sliderSpec(LumoSettingsSlider slider) {
    switch (slider) {
        case LumoSettingsSlider::temperature:
            return {"Temperature", 0.0, 1.5, 0.05};
        case LumoSettingsSlider::topP:
            return {"Top-P", 0.1, 1.0, 0.05};
    }
    return {};
}

double sliderValue(LumoSettingsSlider slider, double position) {
    const LumoSliderSpec spec = sliderSpec(slider);
    // Tested before the arithmetic because NaN would pass through round and clamp unchanged.
    // Infinity also gives the lower bound, not the nearer end.
    if (!std::isfinite(position)) return spec.lower;
    // Top-P at 0.43: (0.43 - 0.1) / 0.05 is about 6.6, rounded to 7 steps, which gives 0.1 + 7 *
    // 0.05 = 0.45. A position of 1.2 gives 22 steps, and the clamp brings the result back to 1.0.
    const double steps = std::round((position - spec.lower) / spec.step);
    const double onGrid = std::clamp(spec.lower + steps * spec.step, spec.lower, spec.upper);
    // Hundredths are enough because the bounds and steps in sliderSpec have at most two decimals;
    // a finer step would need finer rounding here.
    return std::round(onGrid * 100) / 100;
}

// Without fmt's L option the format ignores the locale, which keeps the period; 0.7 reads "0.70".
std::string sliderReadout(double value) { return fmt::format("{:.2f}", value); }

// The values are given by position: title, subtitle, unit, lower, upper, step. The last three
// share one type, so swapped numbers would still compile.
LumoStepperSpec stepperSpec(LumoSettingsStepper stepper, VexaLanguage language) {
    const auto text = [language](std::string_view en, std::string_view tr) {
        return vexaText(std::string(en), std::string(tr), language);
    };
    switch (stepper) {
        case LumoSettingsStepper::maxTokens:
            // The lower bound equals the step, so the grid holds the 64 multiples of 256 up to
            // 16384.
            return {text("Max Output Tokens", "Maksimum Çıktı Tokenı"),
                    text("Upper limit for generated completion tokens per turn",
                         "Her yanıt turunda üretilebilecek maksimum token sayısı"),
                    "tok",
                    256,
                    16384,
                    256};
        case LumoSettingsStepper::ragTopK:
            return {text("Top-K Retrieved Snippets", "Top-K Getirilen Parça"),
                    text("Number of highest-ranked BM25 + Cosine chunks injected per query",
                         "Her sorguda modele enjekte edilecek en alakalı BM25 + Kosinüs parça "
                         "sayısı"),
                    "",
                    1,
                    12,
                    1};
        case LumoSettingsStepper::ragChunkChars:
            return {text("Chunk Size", "Parça Boyutu"),
                    text("Target character length per indexed chunk (applies on next index)",
                         "İndekslenen her parçanın hedef karakter uzunluğu (sonraki indekslemede "
                         "geçerli)"),
                    text("chars", "krk"),
                    400,
                    2400,
                    100};
        case LumoSettingsStepper::ragChunkOverlap:
            return {text("Chunk Overlap", "Parça Örtüşmesi"),
                    text("Shared context window between consecutive chunks",
                         "Ardışık parçalar arasında korunan ortak bağlam uzunluğu"),
                    text("chars", "krk"),
                    0,
                    400,
                    40};
    }
    return {};
}

bool canSaveKeyDraft(std::string_view draft) { return !vexa_unicode::trimmed(draft).empty(); }

LumoProviderRowPresentation presentProviderRow(const LumoProviderRowInput& input) {
    const VexaLanguage language = input.language;
    const bool isCredits = input.provider == LumoProviderKind::trelvinCredits;
    const std::string host(input.portalHost);
    LumoProviderRowPresentation row;
    row.isActive = input.provider == input.selectedProvider;
    // The order matters: a signed-in credits row shows the connected pill even when a key is saved
    // as well. canClearKey looks at the saved key alone, so that key can still be cleared.
    if (isCredits && input.creditsSignedIn) {
        row.pill = LumoProviderPill::connected;
        row.pillText = vexaText(host + " Connected", host + " Bağlı", language);
    } else if (input.hasSavedKey) {
        row.pill = LumoProviderPill::keychainSaved;
        row.pillText = vexaPlatformText(VexaPlatformText::keyringSavedPill, language);
    }
    row.showsKeyLine = input.provider != LumoProviderKind::ollama;
    // A row without a key line leaves with an empty placeholder and both key flags false, whatever
    // the draft holds. The active mark and pill set above are kept.
    if (!row.showsKeyLine) return row;
    // A saved key decides the placeholder before the provider does, so a credits row with its own
    // key does not offer the session hint.
    if (input.hasSavedKey) {
        row.keyPlaceholder = vexaPlatformText(VexaPlatformText::keyringSavedPlaceholder, language);
    } else if (isCredits) {
        row.keyPlaceholder =
            vexaText("Optional override (auto-uses " + host + " session)",
                     "Opsiyonel (boşsa " + host + " oturumunu kullanır)", language);
    } else {
        row.keyPlaceholder = vexaText("Enter API key (optional for local)",
                                      "API anahtarı girin (yerel için opsiyonel)", language);
    }
    // Saving depends on the draft and clearing on the saved key, so both can be possible at once,
    // as when a new key is typed over a saved one.
    row.canSaveKey = canSaveKeyDraft(input.draft);
    row.canClearKey = input.hasSavedKey;
    return row;
}

// Each language builds its whole phrase because the word order differs: the provider's name comes
// last in English and first in Turkish.
LumoProviderKeyNames providerKeyNames(LumoProviderKind provider, VexaLanguage language) {
    const std::string name(displayName(provider));
    const VexaTextIn text{language};
    return {text("API Key " + name, name + " API Anahtarı"),
            text("Save API Key " + name, name + " API Anahtarını Kaydet"),
            text("Clear API Key " + name, name + " API Anahtarını Sil")};
}
