// The models hub's rules: the memory bar and its figures, the installed rows, the catalog's
// categories, search and entry cards with their fit per context length, and the pull block.
#include <gtest/gtest.h>

#include "VexaLumoApp/Views/LumoModelsHubView/LumoModelsHubRules.hpp"
#include "VexaLumoApp/Views/Studio/LumoStudioChromeRules.hpp"

namespace {

using namespace lumo_models_hub;

// The tests call the hub's rule functions directly, with no window or runtime, and compare the
// finished texts, tones and fractions they return. The small builders here make the inputs: a
// memory snapshot, an installed model and a lookup in the curated catalog. The same snapshot feeds
// the memory card, the installed rows and the catalog cards, so its budget decides both the drawn
// marker and the fit verdicts. Tables of cases hold the limits of each rule, and the language is
// passed in wherever a text depends on it.
LumoMemorySnapshot snapshot(std::int64_t total, std::int64_t used, std::int64_t budget,
                            std::string pressure = "normal") {
    LumoMemorySnapshot picture;
    picture.physicalTotalBytes = total;
    picture.physicalUsedBytes = used;
    picture.safeModelBudgetBytes = budget;
    picture.pressureLevel = std::move(pressure);
    return picture;
}

// The defaults give a model of size 0 with empty parameter and quantization labels, which is the
// input that must yield a row without details.
LumoModelInfo model(std::string name, LumoProviderKind provider = LumoProviderKind::ollama,
                    std::int64_t size = 0, std::string parameters = "", std::string quant = "") {
    return LumoModelInfo(std::nullopt, std::move(name), provider, size, std::move(quant),
                         std::move(parameters), "", 8192, false);
}

// Throws when the id is gone from the catalog, so a renamed entry fails the test with its id in
// the message instead of comparing against some other entry.
const LumoCatalogEntry& entry(std::string_view id) {
    for (const LumoCatalogEntry& candidate : LumoCatalogEntry::curatedAppleSiliconCatalog()) {
        if (candidate.id == id) return candidate;
    }
    throw std::runtime_error("no catalog entry " + std::string(id));
}

TEST(LumoModelsHubRules, TheMemoryBarAndItsFiguresFollowTheSnapshot) {
    struct Case {
        std::int64_t total, used, budget;
        std::string pressure;
        double usedFraction, budgetFraction;
        std::string usedText;
        Tone tone;
    };
    // The first case works out as 16/32 = 0.5 used and 20/32 = 0.625 budget. The pressure word is
    // matched without regard to case ("Warning", "CRITICAL"), and an empty or unknown word such as
    // "odd" falls back to the success tone.
    const Case cases[] = {
        {32'000'000'000, 16'000'000'000, 20'000'000'000, "normal", 0.5, 0.625, "16.00 GB (50%)",
         Tone::success},
        // 12.5 % rounds half away from zero.
        {10'000'000'000, 1'250'000'000, 5'000'000'000, "Warning", 0.125, 0.5, "1.25 GB (13%)",
         Tone::warning},
        // A 1 % share is drawn as 2 % but still reads 1 %.
        {100'000'000'000, 1'000'000'000, 50'000'000'000, "CRITICAL", 0.02, 0.5, "1.00 GB (1%)",
         Tone::danger},
        // No total: a sliver, a typical budget and 0 %.
        {0, 5'000'000'000, 1, "", 0.02, 0.72, "5.00 GB (0%)", Tone::success},
        // Used above the total fills the bar; budgets out of range are drawn within 5 to 98 %.
        {8'000'000'000, 9'000'000'000, 100'000'000'000, "odd", 1.0, 0.98, "9.00 GB (100%)",
         Tone::success},
        {8'000'000'000, 4'000'000'000, 1'000, "normal", 0.5, 0.05, "4.00 GB (50%)", Tone::success},
    };
    for (const Case& c : cases) {
        const MemoryCard card = memoryCard(snapshot(c.total, c.used, c.budget, c.pressure));
        EXPECT_DOUBLE_EQ(card.usedFraction, c.usedFraction) << c.usedText;
        EXPECT_DOUBLE_EQ(card.budgetFraction, c.budgetFraction) << c.usedText;
        EXPECT_EQ(card.usedText, c.usedText);
        EXPECT_EQ(card.pressureTone, c.tone) << c.pressure;
    }
    // The band and the marker of the first case stand at 0.625 of a 400-point bar.
    const MemoryCard first = memoryCard(snapshot(32'000'000'000, 16'000'000'000, 20'000'000'000));
    EXPECT_DOUBLE_EQ(LumoStudioChromeRules::budgetMarkerX(400, first.budgetFraction), 250);
    EXPECT_EQ(first.budgetText, "20.00 GB");
    EXPECT_EQ(first.totalText, "32.00 GB");
    EXPECT_EQ(usedPercentText(10'000'000'000, 1'250'000'000), "13");
    // A negative used figure reads as 0 %, not as a negative share.
    EXPECT_EQ(usedPercentText(10'000'000'000, -5), "0");
}

TEST(LumoModelsHubRules, TheMonitorsFiguresShowOnlyWhileReported) {
    LumoMemorySnapshot picture = snapshot(16'000'000'000, 8'000'000'000, 9'000'000'000);
    MemoryCard card = memoryCard(picture);
    // These are optional texts: without a reported value they must be absent, so a present but
    // empty string would fail here too.
    EXPECT_FALSE(card.gpuText);
    EXPECT_FALSE(card.temperatureText);
    EXPECT_FALSE(card.showsRodeDOZ);
    picture.gpuPercent = 37.4;
    picture.cpuTempCelsius = 61.6;
    picture.isRodeDOZRunning = true;
    card = memoryCard(picture);
    // Both readings are rounded to whole numbers, 37.4 down to 37 and 61.6 up to 62.
    EXPECT_EQ(card.gpuText, "37%");
    EXPECT_EQ(card.temperatureText, "ReriDevev 62°C");
    EXPECT_TRUE(card.showsRodeDOZ);
}

TEST(LumoModelsHubRules, RuntimeChipsNameThePathOrSayItIsMissing) {
    const std::vector<LumoBinaryAvailability> binaries{{"ollama", "/usr/local/bin/ollama"},
                                                       {"llama-server", std::nullopt}};
    // The chips keep the order of the binaries. A found one carries its path as the tool tip, a
    // missing one a sentence in the chosen language.
    EXPECT_EQ(runtimeChips(binaries, VexaLanguage::en),
              (std::vector<RuntimeChip>{{"ollama", true, "/usr/local/bin/ollama"},
                                        {"llama-server", false, "Not found in PATH"}}));
    EXPECT_EQ(runtimeChips(binaries, VexaLanguage::tr)[1].toolTip, "PATH içinde bulunamadı");
}

TEST(LumoModelsHubRules, InstalledRowsMarkTheExactSelectedNameAndOnlyOllamaDeletes) {
    const std::vector<LumoModelInfo> models{
        model("qwen3:8b", LumoProviderKind::ollama, 5'200'000'000, "8.2B", "Q4_K_M"),
        model("Qwen3:8B"),
        model("studio-model", LumoProviderKind::lmStudio),
    };
    // The second model differs from the selected name in case alone, which must not make it
    // active.
    const auto rows = installedRows(models, snapshot(32'000'000'000, 8'000'000'000, 20'000'000'000),
                                    "qwen3:8b", VexaLanguage::en);
    // Stops here on a wrong count, because the lines below index the rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].isActive);
    EXPECT_FALSE(rows[1].isActive);
    EXPECT_FALSE(rows[2].isActive);
    // Sizes are decimal: 5,200,000,000 bytes read as 5.20 GB, not as the 4.84 a division by 1024
    // would give.
    EXPECT_EQ(rows[0].details, (std::vector<std::string>{"5.20 GB", "8.2B", "Q4_K_M"}));
    // A zero size and empty labels are left out of the details instead of showing as "0" or
    // blanks.
    EXPECT_TRUE(rows[1].details.empty());
    EXPECT_TRUE(rows[0].canDelete);
    EXPECT_FALSE(rows[2].canDelete);
    EXPECT_EQ(rows[0].loadToolTip, "On disk");
    EXPECT_EQ(rows[0].verdictText, "Comfortable Fit");
    EXPECT_EQ(fitTone(LumoFitVerdict::tight), Tone::warning);
    EXPECT_EQ(fitTone(LumoFitVerdict::exceeds), Tone::danger);

    EXPECT_EQ(installedHeader(LumoProviderKind::ollama, VexaLanguage::en),
              "Ollama (Local) · Installed Models");
    EXPECT_EQ(installedEmptyText("http://127.0.0.1:11434", VexaLanguage::en),
              "No local models detected at http://127.0.0.1:11434. Start Ollama / MLX Server / "
              "LM Studio or pull a model from the Local Catalog below.");
    // Finding the text at position 0 is a test for how the sentence begins: the Turkish wording
    // puts the endpoint first, the English one puts it in the middle.
    EXPECT_EQ(installedEmptyText("http://h:1", VexaLanguage::tr).rfind("http://h:1 adresinde", 0),
              0u);
}

TEST(LumoModelsHubRules, TheFitOfACatalogEntryFollowsTheContextLength) {
    struct Case {
        int context;
        std::string estimate;
        std::string verdict;
    };
    // Each further 8192 tokens add 0.64 GB: 6.26 becomes 6.90 at 16384 and, two steps on, 8.18 at
    // 32768. Against the 8.1 GB budget these are about 77 %, 85 % and 101 %, so the change from
    // comfortable to tight lies between the first two shares.
    const Case cases[] = {
        {8192, "Est. RAM: 6.26 GB", "Comfortable Fit"},
        {16384, "Est. RAM: 6.90 GB", "Tight Fit"},
        {32768, "Est. RAM: 8.18 GB", "Exceeds RAM"},
    };
    const LumoMemorySnapshot picture = snapshot(16'000'000'000, 6'000'000'000, 8'100'000'000);
    for (const Case& c : cases) {
        const CatalogCard card =
            catalogCard(entry("qwen3-8b"), c.context, picture, {}, "", VexaLanguage::en);
        EXPECT_EQ(card.estimateText, c.estimate) << c.context;
        EXPECT_EQ(card.verdictText, c.verdict) << c.context;
    }
    // The language changes the words and picks the other summary, while the estimate stays at 6.26
    // GB.
    const CatalogCard turkish =
        catalogCard(entry("qwen3-8b"), 8192, picture, {}, "", VexaLanguage::tr);
    EXPECT_EQ(turkish.estimateText, "Tahm. RAM: 6.26 GB");
    EXPECT_EQ(turkish.verdictText, "Rahat Sığar");
    EXPECT_EQ(turkish.summary, entry("qwen3-8b").summaryTR);
    EXPECT_EQ(turkish.subtitle.rfind("qwen3:8b · ", 0), 0u);
    EXPECT_EQ(contextLengthTitle(16384), "16K");
}

TEST(LumoModelsHubRules, AnEntryIsInstalledByItsExactTagOrTheTagAndAColon) {
    struct Case {
        std::string discovered;
        bool installed;
    };
    // After the tag there must be either nothing or a colon. "qwen3:8b:fp16" passes,
    // "qwen3:8b-instruct" fails on its dash, and the shorter "qwen3" is not enough.
    const Case cases[] = {
        {"qwen3:8b", true},  {"qwen3:8b:fp16", true}, {"qwen3:8b-instruct", false},
        {"Qwen3:8B", false}, {"qwen3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isInstalled("qwen3:8b", {model(c.discovered)}), c.installed) << c.discovered;
    // The untagged embedding model with a runtime's ":latest".
    EXPECT_TRUE(isInstalled("nomic-embed-text", {model("nomic-embed-text:latest")}));

    const LumoMemorySnapshot picture = snapshot(32'000'000'000, 8'000'000'000, 20'000'000'000);
    const auto active = catalogCard(entry("qwen3-8b"), 8192, picture, {model("qwen3:8b")},
                                    "qwen3:8b", VexaLanguage::en);
    EXPECT_TRUE(active.isInstalled);
    EXPECT_TRUE(active.isActive);
    // The selected name equals the entry's tag, but no installed model carries it, so the entry
    // must not claim to be active.
    const auto notListed =
        catalogCard(entry("qwen3-8b"), 8192, picture, {}, "qwen3:8b", VexaLanguage::en);
    EXPECT_FALSE(notListed.isActive);
}

TEST(LumoModelsHubRules, CategoriesAndSearchNarrowTheCatalogInItsOrder) {
    const auto& catalog = LumoCatalogEntry::curatedAppleSiliconCatalog();
    struct Case {
        CatalogCategory category;
        std::string query;
        std::size_t count;
    };
    // The five categories below "all" add up to 8 + 2 + 6 + 3 + 1 = 20 in a catalog of 14, so an
    // entry can belong to several. The query is trimmed and compared without case, and query and
    // category must both hold: "gemma" within coding gives nothing.
    const Case cases[] = {
        {CatalogCategory::all, "", 14},
        {CatalogCategory::general, "", 8},
        {CatalogCategory::coding, "", 2},
        {CatalogCategory::reasoning, "", 6},
        {CatalogCategory::fast, "", 3},
        {CatalogCategory::embedding, "", 1},
        {CatalogCategory::all, "  QWEN\n", 7},
        {CatalogCategory::all, "qwen", 7},
        // Only in an id, a parameter label or a quantization: not searched.
        {CatalogCategory::all, "qwen25", 0},
        {CatalogCategory::all, "q4_k_m", 0},
        {CatalogCategory::coding, "gemma", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filteredCatalog(catalog, c.query, c.category).size(), c.count)
            << rawValue(c.category) << " '" << c.query << "'";
    }
    const auto qwen = filteredCatalog(catalog, "  QWEN\n", CatalogCategory::all);
    // Counts alone would miss a reordering, so the first entry is checked, and the padded
    // upper-case query must give the very same list as the clean one.
    EXPECT_EQ(qwen.front().id, "qwen3-8b");
    EXPECT_EQ(qwen, filteredCatalog(catalog, "qwen", CatalogCategory::all));
}

TEST(LumoModelsHubRules, CategoryRulesReadWholeLowerCasedTagsAndTheId) {
    // Builds an entry with an id and tags and leaves the rest at its defaults. The id "a" gives no
    // rule anything to match, so the tags decide alone.
    const auto made = [](std::string id, std::vector<std::string> tags) {
        LumoCatalogEntry entry;
        entry.id = std::move(id);
        entry.tags = std::move(tags);
        return entry;
    };
    struct Case {
        LumoCatalogEntry entry;
        CatalogCategory category;
        bool matches;
    };
    // The first two cases show that "code" keeps an entry out of general even beside "balanced",
    // and puts it into coding. The tag "coding" does nothing by itself; "my-coder" matches through
    // its id, as "embed-small" does for embedding. "stem" counts for both general and reasoning,
    // and "fast lane" is compared whole, not word by word.
    const Case cases[] = {
        {made("a", {"balanced", "code"}), CatalogCategory::general, false},
        {made("a", {"balanced", "CODE"}), CatalogCategory::coding, true},
        {made("a", {"coding"}), CatalogCategory::coding, false},
        {made("my-coder", {"coding"}), CatalogCategory::coding, true},
        {made("embed-small", {}), CatalogCategory::embedding, true},
        {made("a", {"embedding"}), CatalogCategory::embedding, false},
        {made("a", {"STEM"}), CatalogCategory::general, true},
        {made("a", {"stem"}), CatalogCategory::reasoning, true},
        {made("a", {"compact"}), CatalogCategory::fast, true},
        {made("a", {"fast lane"}), CatalogCategory::fast, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches(c.category, c.entry), c.matches)
            << c.entry.id << " " << rawValue(c.category);
    }
    // Each category must survive the way to its raw name and back. The lookup minds case, so "All"
    // finds nothing although "all" does.
    for (const CatalogCategory category : kCatalogCategories)
        EXPECT_EQ(catalogCategoryNamed(rawValue(category)), category);
    EXPECT_FALSE(catalogCategoryNamed("All"));
    EXPECT_EQ(title(CatalogCategory::embedding, VexaLanguage::tr), "Embedding");
    EXPECT_EQ(title(CatalogCategory::reasoning, VexaLanguage::tr), "Akıl Yürütme");
}

TEST(LumoModelsHubRules, APullBlockShowsOnlyWithTagAndProgressAndItsBytesOnlyWithASize) {
    struct Case {
        std::optional<std::string> tag;
        std::optional<LumoPullProgress> progress;
        bool shown;
        std::optional<std::string> bytes;
        double fraction;
    };
    // A total of 0 gives fraction 0 without dividing, unless the status is "success" in whatever
    // case, which fills the bar. 500 MB of 2 GB is 0.25. With 3,000 of 2,000 bytes the fraction
    // stops at 1, while the text still shows the figures as reported.
    const Case cases[] = {
        {"x", std::nullopt, false, std::nullopt, 0},
        {std::nullopt, LumoPullProgress{"pulling"}, false, std::nullopt, 0},
        {"x", LumoPullProgress{"pulling", 0, 0}, true, std::nullopt, 0},
        {"x", LumoPullProgress{"SUCCESS", 0, 0}, true, std::nullopt, 1},
        {"x", LumoPullProgress{"downloading", 500'000'000, 2'000'000'000}, true,
         "500.0 MB / 2.00 GB", 0.25},
        {"x", LumoPullProgress{"downloading", 3'000, 2'000}, true, "3.0 KB / 2.0 KB", 1},
    };
    for (const Case& c : cases) {
        const auto block = pullBlock(c.tag, c.progress);
        ASSERT_EQ(block.has_value(), c.shown);
        // The expected bytes and fraction of a hidden block are placeholders that are not
        // compared.
        if (!block) continue;
        EXPECT_EQ(block->commandText, "ollama pull x");
        EXPECT_EQ(block->bytesText, c.bytes);
        EXPECT_DOUBLE_EQ(block->fraction, c.fraction);
    }
    EXPECT_EQ(customPullTag("  llama3.2:latest \n"), "llama3.2:latest");
    // A tag of nothing but blanks counts as no tag at all.
    EXPECT_FALSE(customPullTag(" \n\t"));
}

TEST(LumoModelsHubRules, FixedTextsSayLinuxTruthsInBothLanguages) {
    const Texts en = texts(VexaLanguage::en);
    const Texts tr = texts(VexaLanguage::tr);
    EXPECT_EQ(en.memoryTitle, "System Memory & Hardware Telemetry");
    EXPECT_EQ(tr.memoryTitle, "Sistem Belleği & Donanım Telemetrisi");
    EXPECT_EQ(en.catalogTitle, "Curated Local Model Catalog");
    EXPECT_EQ(tr.catalogTitle, "Seçkin Yerel Model Kataloğu");
    EXPECT_EQ(tr.pullTag, "İndir");
    EXPECT_EQ(tr.swapLabel, "Swap");
    EXPECT_EQ(tr.rodeDOZPill, "RodeDOZ Live");
    // The empty snapshot is enough here, because the tool tip depends on whether the model is
    // loaded and not on the memory figures.
    const auto rows = installedRows({model("m")}, {}, "", VexaLanguage::tr);
    EXPECT_EQ(rows[0].loadToolTip, "Diskte");
    LumoModelInfo loaded = model("m");
    loaded.isLoaded = true;
    EXPECT_EQ(installedRows({loaded}, {}, "", VexaLanguage::en)[0].loadToolTip,
              "Hot-loaded in Memory");
}

}  // namespace
