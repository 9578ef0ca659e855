// What the settings sheet shows and how its controls move: the tabs, the sliders and stepper
// rows of the inference and retrieval cards, the provider rows of the keys card and the
// language picker's entries. Qt-free; the sheet's state object hands these to QML.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

enum class LumoSettingsTab { providers, inferenceAndRAG, generalAndDesktop, versionAndLogs };

template <>
struct VexaRawValueTable<LumoSettingsTab> {
    static constexpr std::array<std::pair<LumoSettingsTab, std::string_view>, 4> entries{
        {{LumoSettingsTab::providers, "providers"},
         {LumoSettingsTab::inferenceAndRAG, "inferenceAndRAG"},
         {LumoSettingsTab::generalAndDesktop, "generalAndDesktop"},
         {LumoSettingsTab::versionAndLogs, "versionAndLogs"}}};
};

// In the tab bar's order.
std::span<const LumoSettingsTab> allSettingsTabs();
std::string settingsTabTitle(LumoSettingsTab tab, VexaLanguage language);
std::string_view settingsTabSymbol(LumoSettingsTab tab);

// The two slider tiles of the inference card.
enum class LumoSettingsSlider { temperature, topP };

struct LumoSliderSpec {
    std::string_view title;  // the same in every language
    double lower = 0;
    double upper = 0;
    double step = 0;
};

LumoSliderSpec sliderSpec(LumoSettingsSlider slider);
// What a slider dragged to `position` writes: the nearest point of its step grid counted from
// the lower bound, inside the range, rounded to hundredths so that 0.15 is stored as 0.15 and
// not as a neighbour the grid's sums leave behind. A non-finite position writes the lower bound.
double sliderValue(LumoSettingsSlider slider, double position);
// "%.2f" with a period in every language; a stored value outside the range is shown as it is.
std::string sliderReadout(double value);

// The stepper rows of the inference and retrieval cards.
enum class LumoSettingsStepper { maxTokens, ragTopK, ragChunkChars, ragChunkOverlap };

struct LumoStepperSpec {
    std::string title;
    std::string subtitle;
    std::string unit;  // empty: the bare number
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    std::int64_t step = 0;
};

LumoStepperSpec stepperSpec(LumoSettingsStepper stepper, VexaLanguage language);

// A typed key can be saved when something is left after trimming blanks and line breaks.
bool canSaveKeyDraft(std::string_view draft);

// One row of the providers card, worked out on every redraw.
struct LumoProviderRowInput {
    LumoProviderKind provider = LumoProviderKind::ollama;
    LumoProviderKind selectedProvider = LumoProviderKind::ollama;
    bool hasSavedKey = false;
    bool creditsSignedIn = false;
    std::string_view draft;
    // The account portal's host, for the credits row's pill and hint.
    std::string_view portalHost;
    VexaLanguage language = VexaLanguage::en;
};

enum class LumoProviderPill { none, connected, keychainSaved };

struct LumoProviderRowPresentation {
    bool isActive = false;
    LumoProviderPill pill = LumoProviderPill::none;
    std::string pillText;
    // Every provider but the local Ollama runtime takes a key.
    bool showsKeyLine = false;
    std::string keyPlaceholder;
    bool canSaveKey = false;
    bool canClearKey = false;

    bool operator==(const LumoProviderRowPresentation&) const = default;
};

LumoProviderRowPresentation presentProviderRow(const LumoProviderRowInput& input);

// What screen readers call a provider's key field and its Save and Clear buttons: the provider's
// name goes with each, as several rows show the same controls.
struct LumoProviderKeyNames {
    std::string field;
    std::string save;
    std::string clear;

    bool operator==(const LumoProviderKeyNames&) const = default;
};

LumoProviderKeyNames providerKeyNames(LumoProviderKind provider, VexaLanguage language);
