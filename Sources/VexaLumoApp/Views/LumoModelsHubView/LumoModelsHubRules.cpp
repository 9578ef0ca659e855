/*
 * Works out what the models hub displays from memory snapshots, discovered models, catalog entries
 * and pull progress. The functions take their data as arguments, keep no state between calls and
 * return plain standard-library records, which the hub turns into Qt items. Text is chosen by the
 * language passed in, while raw values and tones stay the same in each language. Fit verdicts come
 * from UnifiedMemoryFitEngine, and the same tone and label rules then serve installed rows and
 * catalog cards. The catalog is first filtered by category and search, then turned into cards one
 * entry at a time.
 */
#include "VexaLumoApp/Views/LumoModelsHubView/LumoModelsHubRules.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaByteFormatter.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoApp/Views/Studio/LumoStudioChromeRules.hpp"
#include "VexaLumoCore/Engine/Inference/UnifiedMemoryFitEngine.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

namespace lumo_models_hub {

namespace {

// Goes through an integer so the text has no decimals and no negative zero: 71.5 gives "72" and
// -0.4 gives "0". The value has to be finite and within the range of long long.
std::string wholeNumber(double value) {
    return std::to_string(static_cast<long long>(std::llround(value)));
}

}  // namespace

// Integer division drops the remainder, so the title is exact for multiples of 1024: 131072 gives
// "128K", but 6000 would give "5K".
std::string contextLengthTitle(int tokens) { return std::to_string(tokens / 1024) + "K"; }

// Returns the bare number, and the caller adds the percent sign. With 16 units in total and 12 in
// use the result is "75"; use above the total is held at "100".
std::string usedPercentText(std::int64_t physicalTotalBytes, std::int64_t physicalUsedBytes) {
    // A total of zero or less means there is no usable reading, and this also keeps the division
    // below from dividing by zero.
    if (physicalTotalBytes < 1) return "0";
    const double percent =
        static_cast<double>(physicalUsedBytes) / static_cast<double>(physicalTotalBytes) * 100.0;
    // llround rounds halves away from zero.
    return wholeNumber(std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0);
}

// Takes no language: its texts are figures with units, apart from one fixed prefix.
MemoryCard memoryCard(const LumoMemorySnapshot& snapshot) {
    MemoryCard card;
    const auto bar = LumoStudioChromeRules::memoryBar(
        snapshot.physicalTotalBytes, snapshot.physicalUsedBytes, snapshot.safeModelBudgetBytes);
    card.usedFraction = bar.usedFraction;
    card.budgetFraction = bar.budgetFraction;
    // Lowercased first, so "Critical" counts as "critical". A level that is neither critical nor
    // warning, an empty one included, gets the success tone.
    const std::string pressure = vexa_ascii::lowercased(snapshot.pressureLevel);
    card.pressureTone = pressure == "critical"  ? Tone::danger
                        : pressure == "warning" ? Tone::warning
                                                : Tone::success;
    card.totalText = VexaByteFormatter::format(snapshot.physicalTotalBytes);
    card.usedText = VexaByteFormatter::format(snapshot.physicalUsedBytes) + " (" +
                    usedPercentText(snapshot.physicalTotalBytes, snapshot.physicalUsedBytes) + "%)";
    card.budgetText = VexaByteFormatter::format(snapshot.safeModelBudgetBytes);
    card.swapText = VexaByteFormatter::format(snapshot.swapUsedBytes);
    // Tests whether a reading exists, not its size, so a reported 0 still shows as "0%". Without a
    // reading the text stays unset.
    if (snapshot.gpuPercent) card.gpuText = wholeNumber(*snapshot.gpuPercent) + "%";
    if (snapshot.cpuTempCelsius)
        card.temperatureText = "ReriDevev " + wholeNumber(*snapshot.cpuTempCelsius) + "°C";
    card.showsRodeDOZ = snapshot.isRodeDOZRunning;
    return card;
}

// Makes one chip per binary in the given order, including those not found, so that a missing
// runtime is visible too.
std::vector<RuntimeChip> runtimeChips(const std::vector<LumoBinaryAvailability>& binaries,
                                      VexaLanguage language) {
    std::vector<RuntimeChip> chips;
    for (const LumoBinaryAvailability& binary : binaries) {
        // The values are matched by position, so they must follow the field order of RuntimeChip:
        // id, installed flag, tooltip. The tooltip is the resolved path if there is one.
        chips.push_back({binary.name, binary.isInstalled(),
                         binary.resolvedPath
                             ? *binary.resolvedPath
                             : vexaText("Not found in PATH", "PATH içinde bulunamadı", language)});
    }
    return chips;
}

// There is no default case, so compilers that check enum switches can point here when a verdict is
// added. exceeds leaves the switch and shares the final return, which also catches a value outside
// the enum.
Tone fitTone(LumoFitVerdict verdict) {
    switch (verdict) {
        case LumoFitVerdict::comfortable:
            return Tone::success;
        case LumoFitVerdict::tight:
            return Tone::warning;
        case LumoFitVerdict::exceeds:
            break;
    }
    return Tone::danger;
}

// Keeps the order of the discovered models and makes one row for each, judging them all against
// the same snapshot.
std::vector<InstalledRow> installedRows(const std::vector<LumoModelInfo>& models,
                                        const LumoMemorySnapshot& snapshot,
                                        std::string_view selectedModel, VexaLanguage language) {
    std::vector<InstalledRow> rows;
    for (const LumoModelInfo& model : models) {
        InstalledRow row;
        row.id = model.id;
        row.name = model.name;
        // A size below 1 counts as unknown and is left out, instead of showing a zero size.
        if (model.sizeBytes >= 1) row.details.push_back(VexaByteFormatter::format(model.sizeBytes));
        if (!model.parameterSize.empty()) row.details.push_back(model.parameterSize);
        if (!model.quantization.empty()) row.details.push_back(model.quantization);
        row.isLoaded = model.isLoaded;
        row.loadToolTip = model.isLoaded
                              ? vexaPlatformText(VexaPlatformText::modelsHotLoadedToolTip, language)
                              : vexaText("On disk", "Diskte", language);
        row.verdict = UnifiedMemoryFitEngine::assessDiscoveredModel(model, snapshot).verdict;
        row.verdictText = label(row.verdict, language);
        // The whole name must match, including case and tag: "qwen3:8b" selected does not mark
        // "qwen3:latest".
        row.isActive = model.name == selectedModel;
        // Deletion goes through an Ollama call, so models of other providers do not offer it.
        row.canDelete = model.provider == LumoProviderKind::ollama;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The middle dot joins the untranslated provider name to the translated heading.
std::string installedHeader(LumoProviderKind provider, VexaLanguage language) {
    return std::string(displayName(provider)) + " · " +
           vexaText("Installed Models", "Kurulu Modeller", language);
}

std::string installedEmptyText(std::string_view endpoint, VexaLanguage language) {
    return vexaPlatformText(VexaPlatformText::modelsInstalledEmpty, language, endpoint);
}

// These strings are the identity of a category in QML and must stay distinct, or
// catalogCategoryNamed() would return the first of two equal ones. They are literals, so the
// returned view stays valid.
std::string_view rawValue(CatalogCategory category) {
    switch (category) {
        case CatalogCategory::all:
            return "all";
        case CatalogCategory::general:
            return "general";
        case CatalogCategory::coding:
            return "coding";
        case CatalogCategory::reasoning:
            return "reasoning";
        case CatalogCategory::fast:
            return "fast";
        case CatalogCategory::embedding:
            break;
    }
    return "embedding";
}

// Searches by rawValue() instead of keeping a second table, so both directions stay in step. A
// category left out of kCatalogCategories could be neither found here nor shown as a chip.
std::optional<CatalogCategory> catalogCategoryNamed(std::string_view raw) {
    for (const CatalogCategory category : kCatalogCategories) {
        if (rawValue(category) == raw) return category;
    }
    return std::nullopt;
}

std::string title(CatalogCategory category, VexaLanguage language) {
    switch (category) {
        case CatalogCategory::all:
            return vexaText("All", "Tümü", language);
        case CatalogCategory::general:
            return vexaText("General", "Genel", language);
        case CatalogCategory::coding:
            return vexaText("Coding", "Kodlama", language);
        case CatalogCategory::reasoning:
            return vexaText("Reasoning", "Akıl Yürütme", language);
        case CatalogCategory::fast:
            return vexaText("Fast", "Hızlı", language);
        case CatalogCategory::embedding:
            break;
    }
    // The same word serves both languages.
    return "Embedding";
}

// Categories overlap on purpose of the tag lists: an entry tagged "compact" belongs to both
// general and fast, and "stem" puts it in general and reasoning.
bool matches(CatalogCategory category, const LumoCatalogEntry& entry) {
    std::set<std::string> tags;
    // Tags and id are lowercased here, so the words they are compared with below have to be
    // written in lowercase.
    for (const std::string& tag : entry.tags) tags.insert(vexa_unicode::lowercased(tag));
    const std::string id = vexa_unicode::lowercased(entry.id);
    // Compares whole tags, not parts of them: "fast" does not match "ultra-fast", which is why the
    // fast category lists both.
    const auto hasAny = [&tags](std::initializer_list<std::string_view> wanted) {
        return std::any_of(wanted.begin(), wanted.end(), [&tags](std::string_view tag) {
            // The set holds std::string keys with the default ordering, which cannot look up a
            // string_view directly.
            return tags.contains(std::string(tag));
        });
    };
    switch (category) {
        case CatalogCategory::all:
            return true;
        case CatalogCategory::general:
            // The exclusion wins over the wanted tags: an entry tagged "code" and "tools" is not
            // general, although "tools" alone would qualify.
            return !hasAny({"embeddings", "code"}) &&
                   hasAny({"balanced", "flagship", "writing", "multilingual", "workstation",
                           "tools", "compact", "ultra-fast", "stem"});
        case CatalogCategory::coding:
            // The id is a second way in, for an entry that lacks the "code" tag but has "coder" in
            // its id.
            return hasAny({"code"}) || id.find("coder") != std::string::npos;
        case CatalogCategory::reasoning:
            return hasAny({"reasoning", "<think>", "deep analysis", "stem"});
        case CatalogCategory::fast:
            return hasAny({"fast", "ultra-fast", "compact", "8gb ready"});
        case CatalogCategory::embedding:
            break;
    }
    return hasAny({"embeddings"}) || id.find("embed") != std::string::npos;
}

// Follows the order of kCatalogCategories, which is thus also the order of the chips.
std::vector<CategoryChip> categoryChips(CatalogCategory selected, VexaLanguage language) {
    std::vector<CategoryChip> chips;
    for (const CatalogCategory category : kCatalogCategories)
        chips.push_back(
            {std::string(rawValue(category)), title(category, language), category == selected});
    return chips;
}

// An entry must pass both the category and the search. The catalog's order is kept and the results
// are copies, so they do not depend on the catalog passed in.
std::vector<LumoCatalogEntry> filteredCatalog(const std::vector<LumoCatalogEntry>& catalog,
                                              std::string_view query, CatalogCategory category) {
    // Trimmed and lowercased once for all entries: "  Qwen " becomes "qwen" and is found in a tag
    // like "qwen3:8b".
    const std::string needle = vexa_unicode::lowercased(vexa_unicode::trimmed(query));
    const auto holds = [&needle](std::string_view field) {
        return vexa_unicode::lowercased(field).find(needle) != std::string::npos;
    };
    std::vector<LumoCatalogEntry> kept;
    for (const LumoCatalogEntry& entry : catalog) {
        if (!matches(category, entry)) continue;
        // A blank search accepts the entire category. Otherwise one field containing the text is
        // enough, and both summaries are searched whatever the display language. Tags match in
        // part here, unlike in matches(), so "fast" finds "ultra-fast".
        const bool found = needle.empty() || holds(entry.displayName) || holds(entry.ollamaTag) ||
                           holds(entry.summaryEN) || holds(entry.summaryTR) ||
                           std::any_of(entry.tags.begin(), entry.tags.end(), holds);
        if (found) kept.push_back(entry);
    }
    return kept;
}

bool isInstalled(std::string_view ollamaTag, const std::vector<LumoModelInfo>& discovered) {
    // The colon keeps the prefix test at the end of the name: "qwen3" accepts "qwen3:8b" but not
    // "qwen3-coder:30b".
    const std::string withColon = std::string(ollamaTag) + ":";
    return std::any_of(discovered.begin(), discovered.end(), [&](const LumoModelInfo& model) {
        return model.name == ollamaTag || model.name.starts_with(withColon);
    });
}

CatalogCard catalogCard(const LumoCatalogEntry& entry, int contextLength,
                        const LumoMemorySnapshot& snapshot,
                        const std::vector<LumoModelInfo>& discovered,
                        std::string_view selectedModel, VexaLanguage language) {
    // The context length enters the estimate along with the weights, so the same entry can get a
    // different verdict at a longer context.
    const LumoFitAssessment fit = UnifiedMemoryFitEngine::assessFit(
        entry.weightBytes, entry.kvCacheBytesPer4K, contextLength, snapshot);
    CatalogCard card;
    card.id = entry.id;
    card.displayName = entry.displayName;
    card.subtitle = entry.ollamaTag + " · " + entry.parameterLabel + " · " + entry.quantization;
    // A Turkish summary of nothing but white space counts as missing, and the English one then
    // stands in for it.
    const bool turkishBlank = vexa_unicode::trimmed(entry.summaryTR).empty();
    card.summary =
        vexaText(entry.summaryEN, turkishBlank ? entry.summaryEN : entry.summaryTR, language);
    card.verdict = fit.verdict;
    card.verdictText = label(fit.verdict, language);
    card.estimateText = vexaText("Est. RAM:", "Tahm. RAM:", language) + " " +
                        VexaByteFormatter::format(fit.estimatedTotalBytes);
    card.ollamaTag = entry.ollamaTag;
    card.isInstalled = isInstalled(entry.ollamaTag, discovered);
    // A selected name alone is not enough: if the settings still name a model that is no longer
    // discovered, the card stays inactive.
    card.isActive = card.isInstalled && selectedModel == entry.ollamaTag;
    return card;
}

// Serves both as the check behind canPullTag and as the source of the tag to pull, so the two
// agree on what is blank. It returns its own copy, as the hub passes in a temporary string.
std::optional<std::string> customPullTag(std::string_view typed) {
    const std::string_view tag = vexa_unicode::trimmed(typed);
    if (tag.empty()) return std::nullopt;
    return std::string(tag);
}

std::optional<PullBlock> pullBlock(const std::optional<std::string>& tag,
                                   const std::optional<LumoPullProgress>& progress) {
    // Needs the tag for the command line and the progress for the status, so there is no block
    // until both are known.
    if (!tag || !progress) return std::nullopt;
    PullBlock block;
    // Text for display only; the pull itself is started through the view model.
    block.commandText = "ollama pull " + *tag;
    block.status = progress->status;
    // Without a total there is nothing to compare the completed bytes with, so the text stays
    // unset.
    if (progress->totalBytes >= 1) {
        block.bytesText = VexaByteFormatter::format(progress->completedBytes) + " / " +
                          VexaByteFormatter::format(progress->totalBytes);
    }
    block.fraction = progress->fractionCompleted();
    return block;
}

// Fills the texts that do not depend on data. Those the platform text table provides are fetched
// by key, and the others are given here in both languages.
Texts texts(VexaLanguage language) {
    // Binds the language once; each call then takes the English text first and the Turkish one
    // second.
    const VexaTextIn tr{language};
    Texts t;
    t.memoryTitle = vexaPlatformText(VexaPlatformText::modelsMemoryCardTitle, language);
    t.rodeDOZPill = "RodeDOZ Live";
    t.refresh = tr("Refresh", "Yenile");
    t.usedLegend = tr("Used RAM", "Kullanılan RAM");
    t.budgetLegend = tr("Safe AI Budget Threshold", "Güvenli AI Bütçe Sınırı");
    t.availableLegend = tr("Available", "Boş");
    t.totalLabel = vexaPlatformText(VexaPlatformText::modelsTotalRAMLabel, language);
    t.usedLabel = tr("Used", "Kullanılan");
    t.budgetLabel = tr("Safe AI Budget", "Güvenli AI Bütçesi");
    t.swapLabel = "Swap";
    t.gpuLabel = "GPU";
    t.runtimesLabel = tr("Local Runtimes:", "Yerel Motorlar:");
    t.connected = tr("Connected", "Bağlı");
    t.offline = tr("Offline", "Çevrimdışı");
    t.active = tr("Active", "Aktif");
    t.select = tr("Select", "Seç");
    t.deleteToolTip = tr("Delete model from Ollama", "Modeli Ollama'dan sil");
    t.catalogTitle = vexaPlatformText(VexaPlatformText::modelsCatalogTitle, language);
    t.contextLabel = tr("Context:", "Bağlam:");
    t.customTagPlaceholder = tr("Custom Ollama tag (e.g. qwen3:8b, llama3.2:latest)…",
                                "Özel Ollama etiketi (örn. qwen3:8b, llama3.2:latest)…");
    // Shares its Turkish wording with pull below, though the English texts differ, so the two stay
    // separate fields.
    t.pullTag = tr("Pull Tag", "İndir");
    t.cancel = tr("Cancel", "İptal");
    t.searchPlaceholder = tr("Search catalog models…", "Katalog modellerinde ara…");
    t.catalogEmpty = tr("No catalog models match your current filter.",
                        "Mevcut filtreye uyan katalog modeli bulunamadı.");
    t.useModel = tr("Use Model", "Kullan");
    t.pull = tr("Pull", "İndir");
    return t;
}

}  // namespace lumo_models_hub
