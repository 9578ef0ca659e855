// What the unified AI settings card computes: the provider tiles and what pressing one writes
// into the host's configuration, the API key area and the account row, and the model catalog
// section's subtitle, price and memory badges, selection mark and the configuration a row
// makes. Plain functions; the card's UI state calls them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Cloud/VexaAIModelCatalog.hpp"
#include "VexaKit/Cloud/VexaAIProvider.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/UI/VexaUnifiedCatalogBuilder.hpp"
#include "VexaKit/Utilities/VexaTone.hpp"

namespace vexa_ai_settings {

// --- The provider and API key section ---

struct ProviderTile {
    VexaAIProvider provider = VexaAIProvider::ollamaLocal;
    std::string title;
    std::string subtitle;
    std::string symbol;
    bool isSelected = false;
    bool operator==(const ProviderTile&) const = default;
};
// Local Ollama, OpenAI / BYO Key, Trelvin Credits, left to right.
std::vector<ProviderTile> providerTiles(VexaAIProvider selected, VexaLanguage language);

// What pressing a tile writes: the provider's built-in endpoint and default model, and the chip
// that shows its models (installed ones for Ollama when any were found).
struct ProviderChoice {
    VexaAIConfig config;
    VexaAIModelFilterCategory category = VexaAIModelFilterCategory::all;
    bool operator==(const ProviderChoice&) const = default;
};
ProviderChoice chooseProvider(VexaAIProvider provider, bool hasDiscoveredLocalModels);

// The key area of the OpenAI-type provider.
struct KeyArea {
    std::string heading;
    // "Saved securely", shown only with a saved key.
    std::optional<std::string> savedLabel;
    std::string placeholder;
    // The typed key holds more than blanks.
    bool canSave = false;
    // A saved key and a host that can remove it.
    bool showsClear = false;
    bool operator==(const KeyArea&) const = default;
};
KeyArea keyArea(bool hasSavedAPIKey, bool offersClear, std::string_view apiKeyInput,
                VexaLanguage language);
// The typed key without blanks and line breaks at both ends; absent when nothing is left.
std::optional<std::string> keyToSave(std::string_view apiKeyInput);
std::string keySavedFeedback(VexaLanguage language);
std::string keyRemovedFeedback(VexaLanguage language);

// The row under the tiles for the credits provider: whether the shared account signs requests.
struct AccountRow {
    std::string symbol;
    // "success" when signed in, else "accent".
    std::string tone;
    std::string text;
    bool operator==(const AccountRow&) const = default;
};
AccountRow accountRow(bool isSignedIn, VexaLanguage language);

// --- The model catalog section ---

// "<version> · 10 models · 2 local installed": the counts of all rows, before search and chip.
std::string catalogSubtitle(std::string_view catalogVersion, std::size_t rowCount,
                            std::size_t localInstalledCount, VexaLanguage language);

// "Free · Local", "Auto · Credits", "Free", "$2.5/$10 / 1M" or "Credits / BYO".
std::string priceLabel(const VexaUnifiedModelRowItem& row, VexaLanguage language);

using Tone = VexaTone;
using ::toneName;

struct Badge {
    std::string text;
    Tone tone = Tone::secondary;
    bool operator==(const Badge&) const = default;
};
// Beside the title: "Recommended" for the router, "Installed" for installed models.
std::vector<Badge> nameBadges(const VexaUnifiedModelRowItem& row, VexaLanguage language);
// Under the summary: context window, price, memory ("8+ GB RAM" by fit, else the installed
// size), then "Reasoning", "Vision" and "Tools" where they apply.
std::vector<Badge> detailBadges(const VexaUnifiedModelRowItem& row, VexaLanguage language);

// The configured model, trimmed and lower-cased, equals the row's API model id, id or Ollama
// tag (each lower-cased). Provider and endpoint play no part.
bool isRowSelected(const VexaUnifiedModelRowItem& row, std::string_view configuredModel);

// The whole configuration a row makes: managed rows go to the credits gateway, local Ollama rows
// to the loopback Ollama chat address, other local rows and cloud rows to the catalog
// provider's OpenAI-compatible address (base and chat path joined with one "/"), a cloud row
// tapped while the credits provider is in use stays on the gateway under its catalog id.
// `gatewayBase` is the cloud gateway's address at the tap.
VexaAIConfig appliedConfig(const VexaUnifiedModelRowItem& row, VexaAIProvider providerBefore,
                           const VexaAIModelCatalogDocument& document,
                           std::string_view gatewayBase);

// The section's and the card's fixed texts, in one language.
struct Texts {
    std::string providerHeader;
    std::string connectVexaLumo;
    std::string saveKey;
    std::string clearKey;
    std::string catalogTitle;
    std::string updateCatalog;
    std::string searchPlaceholder;
    std::string clearSearch;
    std::string emptyList;
    std::string manualTitle;
    std::string endpointLabel;
    std::string modelLabel;
    std::string filterChips;
    std::string switchModel;
    std::string cancel;
    bool operator==(const Texts&) const = default;
};
Texts texts(VexaLanguage language);

// What the section says when the endpoint guard stops a row: why nothing changed, or the
// question before the host's saved key goes to `host`.
std::string endpointRefusal(std::string_view host, VexaLanguage language);
std::string endpointQuestion(std::string_view host, VexaLanguage language);

}  // namespace vexa_ai_settings
