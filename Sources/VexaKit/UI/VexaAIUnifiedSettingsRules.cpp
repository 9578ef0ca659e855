/*
 * Decides what the settings card says and which configuration a press produces. The functions keep
 * no state: callers pass in the selection, the key text, the catalog row and the language, and get
 * plain values back. The key area and the save action share keyToSave(), and the detail badges
 * take their price from priceLabel(). chooseProvider() and appliedConfig() only return a
 * configuration; storing it, and asking before a saved key goes to another host, is left to the
 * caller.
 */
#include "VexaKit/UI/VexaAIUnifiedSettingsRules.hpp"

#include <fmt/format.h>

#include <cmath>

#include "VexaKit/Cloud/VexaAIEndpointChange.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/UI/VexaCreditsUIFormatter.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace vexa_ai_settings {

namespace {

// Used here for wording only. The address that requests go to is built from the gateway base
// passed to appliedConfig().
constexpr std::string_view kPortalHost = VexaCreditsAccountManager::defaultPortalHost;
constexpr std::string_view kGatewayChatPath = "/v1/ai/chat/completions";
constexpr std::string_view kOllamaChatAddress = "http://127.0.0.1:11434/api/chat";
// The fallback for a local row whose provider is not in the catalog document; it is joined with
// kDefaultChatPath.
constexpr std::string_view kLMStudioBase = "http://127.0.0.1:1234/v1";
constexpr std::string_view kDefaultChatPath = "/chat/completions";

// Takes both wordings at every call, so the English and the Turkish text stand side by side and
// neither can be left out.
std::string t(std::string_view en, std::string_view tr, VexaLanguage language) {
    return vexaText(en, tr, language);
}

// Puts the portal host between two pieces of a sentence. Each language brings its own pieces, so
// the host can stand at a different place in the word order.
std::string withHost(std::string_view before, std::string_view after) {
    return std::string(before) + std::string(kPortalHost) + std::string(after);
}

// There is no default case, so a compiler can warn when a new fit value is not handled. Cloud rows
// have no memory to judge and leave the switch for the neutral tone.
Tone fitTone(VexaAIRamFit fit) {
    switch (fit) {
        case VexaAIRamFit::comfortable:
            return Tone::success;
        case VexaAIRamFit::tight:
            return Tone::warning;
        case VexaAIRamFit::exceeds:
            return Tone::danger;
        case VexaAIRamFit::cloud:
            break;
    }
    return Tone::secondary;
}

std::optional<VexaAIProviderSpec> providerOf(const VexaAIModelCatalogDocument& document,
                                             const VexaUnifiedModelRowItem& row) {
    return document.provider(row.providerId);
}

}  // namespace

// The order of this list is the order of the tiles. All start unselected and the loop marks the
// one that equals `selected`; the three providers differ, so two tiles can't be marked at once.
std::vector<ProviderTile> providerTiles(VexaAIProvider selected, VexaLanguage language) {
    std::vector<ProviderTile> tiles{
        {VexaAIProvider::ollamaLocal, t("Local Ollama", "Yerel Ollama", language),
         t("100% Offline", "%100 Çevrimdışı", language), "desktopcomputer", false},
        {VexaAIProvider::openAI, "OpenAI / BYO Key", t("Your API key", "Kendi anahtarın", language),
         "key.fill", false},
        {VexaAIProvider::trelvinCredits, t("Trelvin Credits", "Trelvin Kredisi", language),
         std::string(kPortalHost), "sparkles", false},
    };
    for (ProviderTile& tile : tiles) tile.isSelected = tile.provider == selected;
    return tiles;
}

ProviderChoice chooseProvider(VexaAIProvider provider, bool hasDiscoveredLocalModels) {
    using Category = VexaAIModelFilterCategory;
    // The credits provider leaves the switch and is answered by the last return, so the function
    // returns a value on every path.
    switch (provider) {
        case VexaAIProvider::ollamaLocal:
            // The chip follows what was found on this machine: with discovered models it shows the
            // installed ones, without any it shows the local models, as the installed list would
            // be empty.
            return {VexaAIConfig::make(provider, std::nullopt, "llama3.2"),
                    hasDiscoveredLocalModels ? Category::installed : Category::local};
        case VexaAIProvider::openAI:
            return {VexaAIConfig::make(provider, std::nullopt, "gpt-4o-mini"), Category::cloud};
        case VexaAIProvider::trelvinCredits:
            break;
    }
    return {VexaAIConfig::make(provider, std::nullopt, "trelvin-auto"), Category::trelvin};
}

KeyArea keyArea(bool hasSavedAPIKey, bool offersClear, std::string_view apiKeyInput,
                VexaLanguage language) {
    KeyArea area;
    area.heading = vexaPlatformText(VexaPlatformText::aiSettingsKeyHeading, language);
    // Left absent without a saved key, so the caller can tell "no label" from a label.
    if (hasSavedAPIKey) area.savedLabel = t("Saved securely", "Güvenle kayıtlı", language);
    area.placeholder =
        hasSavedAPIKey ? vexaPlatformText(VexaPlatformText::aiSettingsSavedKeyPlaceholder, language)
                       : "sk-…";
    // Asks the same function that saving uses, so the button is enabled exactly when a press would
    // save something. An input of three blanks gives false.
    area.canSave = keyToSave(apiKeyInput).has_value();
    // Both are needed: a key that can be removed, and a host that handles the removal.
    area.showsClear = hasSavedAPIKey && offersClear;
    return area;
}

std::optional<std::string> keyToSave(std::string_view apiKeyInput) {
    // Only the ends are trimmed: "  sk-1 " gives "sk-1", while a blank inside the key stays.
    const std::string_view key = vexa_unicode::trimmed(apiKeyInput);
    if (key.empty()) return std::nullopt;
    // Returns a copy of its own, because the view points into the caller's text and may outlive
    // it.
    return std::string(key);
}

std::string keySavedFeedback(VexaLanguage language) {
    return t("API key saved.", "API anahtarı kaydedildi.", language);
}

std::string keyRemovedFeedback(VexaLanguage language) {
    return t("API key removed.", "API anahtarı silindi.", language);
}

// The tone is given as text here, not as a Tone value, so the two words must stay among those the
// card knows.
AccountRow accountRow(bool isSignedIn, VexaLanguage language) {
    if (isSignedIn) {
        return {"checkmark.seal.fill", "success",
                t(withHost("Automatically authenticated with your shared ", " session token."),
                  withHost("Ortak ", " oturum jetonunuzla otomatik olarak yetkilendirilir."),
                  language)};
    }
    return {"info.circle", "accent",
            t(withHost("Connect your ", " account above — no separate API key needed."),
              withHost("Yukarıdan ", " hesabınızı bağlayın — ayrıca API anahtarı gerekmez."),
              language)};
}

std::string catalogSubtitle(std::string_view catalogVersion, std::size_t rowCount,
                            std::size_t localInstalledCount, VexaLanguage language) {
    return fmt::format("{} · {} {} · {} {}", catalogVersion, rowCount,
                       t("models", "model", language), localInstalledCount,
                       t("local installed", "yerel yüklü", language));
}

std::string priceLabel(const VexaUnifiedModelRowItem& row, VexaLanguage language) {
    // The order of the checks decides: a local row reads as free even when it carries prices, and
    // the router reads as credits before its prices are looked at.
    if (row.isLocal) return t("Free · Local", "Ücretsiz · Yerel", language);
    if (row.isManagedAutoRouter) return t("Auto · Credits", "Otomatik · Kredi", language);
    if (row.pricing) {
        // A missing price counts as 0. With 0.15 for input and 0.6 for output the label is
        // "$0.15/$0.6 / 1M"; only when both are 0 does it read "Free".
        const double input = row.pricing->inputPer1M.value_or(0);
        const double output = row.pricing->outputPer1M.value_or(0);
        if (input == 0 && output == 0) return t("Free", "Ücretsiz", language);
        // printf's %.2g with a full stop, whatever the locale.
        return fmt::format("${:.2g}/${:.2g} / 1M", input, output);
    }
    // Reached when the row has no price data at all, which is not the same as a price of 0.
    return t("Credits / BYO", "Kredi / API", language);
}

// The two conditions are independent, so a row can have both badges, one or none; the router's
// comes first.
std::vector<Badge> nameBadges(const VexaUnifiedModelRowItem& row, VexaLanguage language) {
    std::vector<Badge> badges;
    if (row.isManagedAutoRouter)
        badges.push_back({t("Recommended", "Önerilen", language), Tone::accent});
    if (row.isInstalledLocally)
        badges.push_back({t("Installed", "Yüklü", language), Tone::success});
    return badges;
}

std::vector<Badge> detailBadges(const VexaUnifiedModelRowItem& row, VexaLanguage language) {
    std::vector<Badge> badges;
    // An empty text from the formatter means there is nothing to show, and the badge is left out
    // rather than drawn blank.
    if (std::string context = VexaCreditsUIFormatter::formatContextWindow(row.contextWindow);
        !context.empty()) {
        badges.push_back({std::move(context), Tone::secondary});
    }
    // The tone follows isLocal and not the label, so a cloud row that reads "Free" still has the
    // neutral tone.
    badges.push_back({priceLabel(row, language), row.isLocal ? Tone::success : Tone::secondary});
    // Values that are missing, not finite, zero or negative get no memory badge. The explicit
    // round is needed because the format alone would round halves to even: 6.5 would read 6, but
    // becomes 7 here.
    if (row.minRamGb && std::isfinite(*row.minRamGb) && *row.minRamGb > 0) {
        // Halves away from zero: 7.5 reads 8.
        badges.push_back(
            {fmt::format("{:.0f}+ GB RAM", std::round(*row.minRamGb)), fitTone(row.ramFit)});
    } else if (row.localSizeBytes && *row.localSizeBytes >= 1) {
        // Shown only in place of the memory badge, never next to it; a row with a usable memory
        // figure leaves its size out.
        badges.push_back({VexaCreditsUIFormatter::formatBytes(*row.localSizeBytes), Tone::success});
    }
    if (row.supportsReasoning)
        badges.push_back({t("Reasoning", "Akıl Yürütme", language), Tone::accent});
    if (row.supportsVision) badges.push_back({t("Vision", "Görsel", language), Tone::secondary});
    if (row.supportsTools) badges.push_back({t("Tools", "Araç", language), Tone::secondary});
    return badges;
}

bool isRowSelected(const VexaUnifiedModelRowItem& row, std::string_view configuredModel) {
    // Only the configured text is trimmed, as it can be typed by hand; the row's ids are compared
    // as they stand apart from case. " GPT-4o " therefore matches a row with the id "gpt-4o".
    const std::string model = vexa_unicode::lowercased(vexa_unicode::trimmed(configuredModel));
    using vexa_unicode::lowercased;
    return model == lowercased(row.apiModelId) || model == lowercased(row.id) ||
           (row.ollamaTag && model == lowercased(*row.ollamaTag));
}

VexaAIConfig appliedConfig(const VexaUnifiedModelRowItem& row, VexaAIProvider providerBefore,
                           const VexaAIModelCatalogDocument& document,
                           std::string_view gatewayBase) {
    // Built up front because two of the branches below need it: managed rows, and cloud rows
    // picked while the credits provider is in use.
    const std::string gatewayChat = vexaJoinEndpoint(gatewayBase, kGatewayChatPath);
    if (row.isTrelvinManaged) {
        return {VexaAIProvider::trelvinCredits, gatewayChat, row.apiModelId};
    }
    // Has to come before the general local case, which would otherwise take Ollama rows too and
    // give them the OpenAI type. The tag is preferred as the model name, with the API id used when
    // there is none.
    if (row.isLocal && vexa_ascii::equalsIgnoringCase(row.providerId, "ollama")) {
        return {VexaAIProvider::ollamaLocal, std::string(kOllamaChatAddress),
                row.ollamaTag.value_or(row.apiModelId)};
    }
    // May be absent when the document has no such provider, so both uses below test it before
    // reading its fields.
    const std::optional<VexaAIProviderSpec> spec = providerOf(document, row);
    if (row.isLocal) {
        const std::string endpoint = spec ? vexaJoinEndpoint(spec->defaultBaseUrl, spec->chatPath)
                                          : vexaJoinEndpoint(kLMStudioBase, kDefaultChatPath);
        return {VexaAIProvider::openAI, endpoint, row.apiModelId};
    }
    // Only cloud rows get this far. The gateway is given the catalog id, where the direct route
    // below sends the API model id.
    if (providerBefore == VexaAIProvider::trelvinCredits) {
        return {VexaAIProvider::trelvinCredits, gatewayChat, row.id};
    }
    // The provider's own address is used only if its format is marked as OpenAI-compatible;
    // otherwise, or without a catalog entry, the built-in OpenAI address is taken.
    const std::string endpoint = spec && spec->apiFormat == "openai-compatible"
                                     ? vexaJoinEndpoint(spec->defaultBaseUrl, spec->chatPath)
                                     : defaultEndpoint(VexaAIProvider::openAI);
    return {VexaAIProvider::openAI, endpoint, row.apiModelId};
}

// Named initialisers must keep the order of the fields in Texts, or the code does not compile. A
// field left out here compiles and shows as an empty string.
Texts texts(VexaLanguage language) {
    return {
        .providerHeader = t("AI Provider", "AI Sağlayıcı", language),
        .connectVexaLumo = t("Connect VexaLumo", "VexaLumo Bağla", language),
        .saveKey = t("Save Key", "Kaydet", language),
        .clearKey = t("Clear", "Temizle", language),
        .catalogTitle = t("Trelvin AI Model Catalog", "Trelvin AI Model Kataloğu", language),
        .updateCatalog = t("Update Catalog", "Kataloğu Güncelle", language),
        .searchPlaceholder =
            t("Search models (trelvin-auto, Claude, GPT, Gemini, Qwen, Llama…)",
              "Model ara (trelvin-auto, Claude, GPT, Gemini, Qwen, Llama…)", language),
        .clearSearch = t("Clear search", "Aramayı temizle", language),
        .emptyList =
            t("No models match this filter.", "Bu filtreyle eşleşen model bulunamadı.", language),
        .manualTitle =
            t("Manual Endpoint & Model Override", "Manuel Uç Nokta & Model Ayarı", language),
        .endpointLabel = t("Endpoint", "Uç Nokta", language),
        .modelLabel = t("Model ID", "Model Kimliği", language),
        .filterChips = t("Model filter", "Model filtresi", language),
        .switchModel = t("Switch", "Geç", language),
        .cancel = t("Cancel", "Vazgeç", language),
    };
}

// Says that nothing changed, so it fits only where the caller really drops the row; the question
// below is for a row that is kept waiting.
std::string endpointRefusal(std::string_view host, VexaLanguage language) {
    const std::string name(host);
    return t("Not switched: " + name +
                 " would be reached over plain http, which would expose your saved API key.",
             "Geçilmedi: " + name +
                 " adresine düz http ile gidilirdi; kayıtlı API anahtarınız açığa çıkardı.",
             language);
}

std::string endpointQuestion(std::string_view host, VexaLanguage language) {
    const std::string name(host);
    return t("Your saved API key will be sent to " + name + ". Switch to this model?",
             "Kayıtlı API anahtarınız " + name + " adresine gönderilecek. Bu modele geçilsin mi?",
             language);
}

}  // namespace vexa_ai_settings
