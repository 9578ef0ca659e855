// What the models hub computes from the studio's state: the memory card's bar, figures and
// pills, the installed models' rows, the curated catalog's categories, filter and entry cards,
// and the pull progress block. Plain functions; the hub's QML adapter calls them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaTone.hpp"
#include "VexaLumoCore/Models/LumoCatalogEntry.hpp"
#include "VexaLumoCore/Models/LumoChatRequest.hpp"
#include "VexaLumoCore/Models/LumoMemory.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"

namespace lumo_models_hub {

using Tone = VexaTone;

// The context lengths the catalog card offers, in the selector's order, and the first one shown.
inline constexpr std::array<int, 4> kContextLengths{4096, 8192, 16384, 32768};
inline constexpr int kDefaultContextLength = 8192;
// "4K", "8K", "16K", "32K" in every language.
std::string contextLengthTitle(int tokens);

// --- The memory card ---

struct MemoryCard {
    // Of the bar's width: the used bar (at least 0.02) and the budget band (0.05 to 0.98).
    double usedFraction = 0;
    double budgetFraction = 0;
    // The used bar and the Used RAM swatch: danger under "critical", warning under "warning".
    Tone pressureTone = Tone::success;
    std::string totalText;
    // "16.00 GB (50%)": the share rounded half away from zero, clamped to 0 to 100.
    std::string usedText;
    std::string budgetText;
    std::string swapText;
    // "37%" while the hardware monitor reports GPU load.
    std::optional<std::string> gpuText;
    // "ReriDevev 62°C" while it reports a temperature.
    std::optional<std::string> temperatureText;
    bool showsRodeDOZ = false;
    bool operator==(const MemoryCard&) const = default;
};
MemoryCard memoryCard(const LumoMemorySnapshot& snapshot);

// The used share as the figure shows it: "50" for half.
std::string usedPercentText(std::int64_t physicalTotalBytes, std::int64_t physicalUsedBytes);

// One watched runtime executable as a chip: its tooltip is the path, or says it is missing.
struct RuntimeChip {
    std::string id;  // the executable's name
    bool isInstalled = false;
    std::string toolTip;
    bool operator==(const RuntimeChip&) const = default;
};
std::vector<RuntimeChip> runtimeChips(const std::vector<LumoBinaryAvailability>& binaries,
                                      VexaLanguage language);

// --- The installed models card ---

// "Comfortable Fit" in the success colour, "Tight Fit" warning, "Exceeds RAM" danger.
Tone fitTone(LumoFitVerdict verdict);

struct InstalledRow {
    std::string id;
    std::string name;
    // Size (when known), parameter size and quantization, those that are given.
    std::vector<std::string> details;
    bool isLoaded = false;
    std::string loadToolTip;
    LumoFitVerdict verdict = LumoFitVerdict::comfortable;
    std::string verdictText;
    // The selected model's exact name: letter case counts, the provider does not.
    bool isActive = false;
    // Only the Ollama runtime deletes models.
    bool canDelete = false;
    bool operator==(const InstalledRow&) const = default;
};
std::vector<InstalledRow> installedRows(const std::vector<LumoModelInfo>& models,
                                        const LumoMemorySnapshot& snapshot,
                                        std::string_view selectedModel, VexaLanguage language);

// "Ollama (Local) · Installed Models".
std::string installedHeader(LumoProviderKind provider, VexaLanguage language);
// What the empty list says, naming the endpoint that was asked.
std::string installedEmptyText(std::string_view endpoint, VexaLanguage language);

// --- The curated catalog card ---

enum class CatalogCategory { all, general, coding, reasoning, fast, embedding };
inline constexpr std::array<CatalogCategory, 6> kCatalogCategories{
    CatalogCategory::all,       CatalogCategory::general, CatalogCategory::coding,
    CatalogCategory::reasoning, CatalogCategory::fast,    CatalogCategory::embedding};

std::string_view rawValue(CatalogCategory category);
std::optional<CatalogCategory> catalogCategoryNamed(std::string_view raw);
// "Embedding" reads the same in every language.
std::string title(CatalogCategory category, VexaLanguage language);
// Whole lower-cased tags and the lower-cased id decide; categories overlap.
bool matches(CatalogCategory category, const LumoCatalogEntry& entry);

struct CategoryChip {
    std::string id;  // the raw value
    std::string title;
    bool isSelected = false;
    bool operator==(const CategoryChip&) const = default;
};
// One chip per category, in declaration order.
std::vector<CategoryChip> categoryChips(CatalogCategory selected, VexaLanguage language);
// The entries of `catalog` in its order that the category holds and whose display name, tag,
// summaries or tags contain the query, trimmed and lower-cased (an empty query keeps all).
std::vector<LumoCatalogEntry> filteredCatalog(const std::vector<LumoCatalogEntry>& catalog,
                                              std::string_view query, CatalogCategory category);

// A discovered model named as the tag, or as the tag, ":" and anything; case-sensitive.
bool isInstalled(std::string_view ollamaTag, const std::vector<LumoModelInfo>& discovered);

struct CatalogCard {
    std::string id;
    std::string displayName;
    // "qwen3:8b · 8B · Q4_K_M", as stored in every language.
    std::string subtitle;
    // The summary of the language, the English one when that is blank.
    std::string summary;
    LumoFitVerdict verdict = LumoFitVerdict::comfortable;
    std::string verdictText;
    // "Est. RAM: 6.26 GB".
    std::string estimateText;
    std::string ollamaTag;
    bool isInstalled = false;
    // Installed and the selected model.
    bool isActive = false;
    bool operator==(const CatalogCard&) const = default;
};
CatalogCard catalogCard(const LumoCatalogEntry& entry, int contextLength,
                        const LumoMemorySnapshot& snapshot,
                        const std::vector<LumoModelInfo>& discovered,
                        std::string_view selectedModel, VexaLanguage language);

// The custom tag to pull: trimmed of blanks and line breaks; none when nothing is left.
std::optional<std::string> customPullTag(std::string_view typed);

// --- The pull progress block ---

struct PullBlock {
    // "ollama pull llama3.2:latest".
    std::string commandText;
    std::string status;
    // "1.2 MB / 4.0 GB" only when the runtime gave a size.
    std::optional<std::string> bytesText;
    double fraction = 0;
    bool operator==(const PullBlock&) const = default;
};
// Shown only while both a tag and a progress value are published.
std::optional<PullBlock> pullBlock(const std::optional<std::string>& tag,
                                   const std::optional<LumoPullProgress>& progress);

// --- Fixed texts ---

struct Texts {
    std::string memoryTitle, rodeDOZPill, refresh, usedLegend, budgetLegend, availableLegend,
        totalLabel, usedLabel, budgetLabel, swapLabel, gpuLabel, runtimesLabel;
    std::string connected, offline, active, select, deleteToolTip;
    std::string catalogTitle, contextLabel, customTagPlaceholder, pullTag, cancel,
        searchPlaceholder, catalogEmpty, useModel, pull;
    bool operator==(const Texts&) const = default;
};
Texts texts(VexaLanguage language);

}  // namespace lumo_models_hub
