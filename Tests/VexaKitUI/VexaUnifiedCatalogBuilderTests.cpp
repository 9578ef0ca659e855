// The unified model list: the three managed rows, installed models the catalog lacks and the
// catalog's models merged without duplicates into display order, and the chip and search rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Support/VexaCatalogTestSupport.hpp"
#include "VexaKit/UI/VexaUnifiedCatalogBuilder.hpp"

namespace {

using namespace vexa_catalog_test;
using Category = VexaAIModelFilterCategory;

// The memory size handed to the builder; the RAM limits in the fit test are chosen around it.
constexpr double kHost16GiB = 16;

// Goes through the JSON decoder, so a spec is built the way a catalog file's would be. `modelJSON`
// supplies the fields not set here.
VexaAIModelSpec model(const std::string& id, const std::string& providerId,
                      const std::string& apiModelId, std::int64_t sortOrder = 0,
                      const std::string& deployment = "cloud") {
    Json json = modelJSON(id, providerId);
    json["apiModelId"] = apiModelId;
    json["sortOrder"] = sortOrder;
    json["deployment"] = deployment;
    return json.get<VexaAIModelSpec>();
}

VexaAIModelCatalogDocument document(std::vector<VexaAIModelSpec> models) {
    VexaAIModelCatalogDocument doc;
    doc.catalogVersion = "test";
    doc.models = std::move(models);
    return doc;
}

VexaAIDiscoveredLocalModel discovered(const std::string& providerId, const std::string& name,
                                      std::optional<std::int64_t> size = std::nullopt) {
    // The row ID is the provider and the name joined by a slash, for example "ollama/mistral:7b",
    // and the name also stands in for the title.
    return {providerId + "/" + name, providerId, name, name, size, std::nullopt};
}

std::vector<VexaUnifiedModelRowItem> build(
    const VexaAIModelCatalogDocument& doc,
    const std::vector<VexaAIDiscoveredLocalModel>& local = {},
    VexaLanguage language = VexaLanguage::en) {
    return VexaUnifiedCatalogBuilder::buildRows(doc, local, language, kHost16GiB);
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> ids(const std::vector<VexaUnifiedModelRowItem>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.id);
    return result;
}

// The result refers into `rows`, so the vector must be kept in a variable and not passed as a
// temporary.
const VexaUnifiedModelRowItem& rowWithId(const std::vector<VexaUnifiedModelRowItem>& rows,
                                         const std::string& id) {
    for (const auto& row : rows) {
        if (row.id == id) return row;
    }
    ADD_FAILURE() << "no row " << id;
    // A missing row is recorded as a failure, but the caller still needs a valid reference. The
    // static empty row lets the remaining checks run without reading freed memory.
    static const VexaUnifiedModelRowItem none;
    return none;
}

TEST(VexaUnifiedCatalogBuilder, EmptyCatalogGivesExactlyTheThreeManagedRows) {
    const auto rows = build(document({}));

    struct Want {
        std::string apiModelId;
        std::string title;
        std::int64_t context;
        bool reasoning;
        std::int64_t priority;
    };
    // Listed in display order, so the priorities 0 to 2 match the index.
    const Want want[] = {
        {"trelvin-auto", "Trelvin Auto (Smart Cost Router)", 200000, true, 0},
        {"trelvin-agent-pro", "Trelvin Agent Pro", 200000, true, 1},
        {"trelvin-doc-fast", "Trelvin Doc Fast", 128000, false, 2},
    };
    // Must stop the test when it fails: the loop runs over `rows` but also indexes `want`, which
    // has three elements.
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(want[index].apiModelId);
        const auto& row = rows[index];
        EXPECT_EQ(row.id, "trelvin/" + want[index].apiModelId);
        EXPECT_EQ(row.apiModelId, want[index].apiModelId);
        EXPECT_EQ(row.displayName, want[index].title);
        EXPECT_EQ(row.providerId, "trelvin");
        EXPECT_EQ(row.vendor, "Trelvin");
        EXPECT_TRUE(row.isTrelvinManaged);
        // Just the first row is the router that picks a model by itself.
        EXPECT_EQ(row.isManagedAutoRouter, index == 0);
        EXPECT_FALSE(row.isLocal);
        EXPECT_EQ(row.contextWindow, want[index].context);
        EXPECT_TRUE(row.supportsVision);
        EXPECT_EQ(row.supportsReasoning, want[index].reasoning);
        EXPECT_TRUE(row.supportsTools);
        EXPECT_FALSE(row.pricing.has_value());
        EXPECT_EQ(row.ramFit, VexaAIRamFit::cloud);
        EXPECT_EQ(row.sortPriority, want[index].priority);
        EXPECT_FALSE(row.summaryText.empty());
    }
    EXPECT_EQ(rows[0].tags, (std::vector<std::string>{"trelvin", "auto", "router", "smart",
                                                      "credits", "recommended"}));
    const auto turkish = build(document({}), {}, VexaLanguage::tr);
    // The router's title is translated, while a plain product name stays the same in both
    // languages.
    EXPECT_EQ(turkish[0].displayName, "Trelvin Auto (Akıllı Maliyet Yönlendirici)");
    EXPECT_EQ(turkish[1].displayName, "Trelvin Agent Pro");
}

// Catalog entries that mean a managed model are folded into its pinned row. The match ignores
// capitals and needs both provider and model ID: "TreLVin" with "TRELVIN-AUTO" fills the router's
// row, while the same model ID under "acme" keeps a row of its own.
TEST(VexaUnifiedCatalogBuilder, ManagedCatalogEntriesFillThePinnedRowsInsteadOfRepeatingThem) {
    VexaAIModelSpec managedAuto = model("trelvin/auto", "TreLVin", "TRELVIN-AUTO", 5);
    // These values differ from the pinned row's own 200000, vision and tools, so the checks below
    // can tell which side won.
    managedAuto.contextWindow = 64000;
    managedAuto.capabilities.vision = false;
    managedAuto.capabilities.toolCalling = false;
    // Given a price on purpose: the router's row must leave it out, while the agent's row takes
    // over its own.
    managedAuto.pricing = VexaAIModelPricing{"USD", 1.0, 2.0};
    VexaAIModelSpec agent = model("trelvin/agent", "trelvin", "trelvin-agent-pro");
    agent.pricing = VexaAIModelPricing{"USD", 3.0, 9.0};
    // This model ID carries the provider as a prefix. It still counts as the pinned Doc Fast row
    // and gets no second one.
    const VexaAIModelSpec prefixed = model("trelvin/x", "trelvin", "trelvin/trelvin-doc-fast");
    const VexaAIModelSpec elsewhere = model("acme/auto", "acme", "TRELVIN-AUTO", 7);

    const auto rows = build(document({managedAuto, agent, prefixed, elsewhere}));

    EXPECT_EQ(ids(rows),
              (std::vector<std::string>{"trelvin/trelvin-auto", "trelvin/trelvin-agent-pro",
                                        "trelvin/trelvin-doc-fast", "acme/auto"}));
    EXPECT_EQ(rows[0].contextWindow, 64000);
    EXPECT_FALSE(rows[0].supportsVision);
    EXPECT_FALSE(rows[0].supportsTools);
    // The router is paid from credits: it never shows a catalog price.
    EXPECT_FALSE(rows[0].pricing.has_value());
    ASSERT_TRUE(rows[1].pricing.has_value());
    EXPECT_EQ(rows[1].pricing->outputPer1M, 9.0);
    // Cloud models start at 100 and add their sort order, here 7.
    EXPECT_EQ(rows[3].sortPriority, 107);
    EXPECT_FALSE(rows[3].isTrelvinManaged);
}

TEST(VexaUnifiedCatalogBuilder, InstalledModelsMissingFromTheCatalogGetRowsOfTheirOwn) {
    // The third model repeats the first with another size, so the size on the row shows which copy
    // was kept.
    const auto rows = build(
        document({}), {discovered("ollama", "mistral:7b", 4100000000),
                       discovered("lmstudio", "phi-4"), discovered("ollama", "mistral:7b", 1)});

    // Three managed rows and two installed models; the repeated one adds nothing.
    ASSERT_EQ(rows.size(), 5u);
    const auto& ollama = rowWithId(rows, "ollama/mistral:7b");
    EXPECT_EQ(ollama.vendor, "Ollama");
    EXPECT_EQ(ollama.ollamaTag, "mistral:7b");
    // The tool that lists installed models gives no context size, and 0 stands for unknown.
    EXPECT_EQ(ollama.contextWindow, 0);
    EXPECT_EQ(ollama.tags, (std::vector<std::string>{"local", "installed", "ollama"}));
    // Installed models without a catalog entry start at 10 and count up in the order they were
    // found, so the next one gets 11.
    EXPECT_EQ(ollama.sortPriority, 10);
    // The first copy of a model listed twice.
    EXPECT_EQ(ollama.localSizeBytes, 4100000000);
    EXPECT_TRUE(ollama.isLocal && ollama.isInstalledLocally && ollama.supportsTools);
    EXPECT_EQ(ollama.ramFit, VexaAIRamFit::comfortable);
    EXPECT_EQ(ollama.summaryText, "Installed locally on this computer (ollama). 100% offline.");

    const auto& studio = rowWithId(rows, "lmstudio/phi-4");
    EXPECT_EQ(studio.vendor, "LM Studio");
    // The tag belongs to Ollama alone, so a model from another provider has none.
    EXPECT_FALSE(studio.ollamaTag.has_value());
    EXPECT_FALSE(studio.localSizeBytes.has_value());
    EXPECT_EQ(studio.sortPriority, 11);

    const auto turkish =
        build(document({}), {discovered("ollama", "mistral:7b")}, VexaLanguage::tr);
    EXPECT_EQ(rowWithId(turkish, "ollama/mistral:7b").summaryText,
              "Bu bilgisayarda yerel olarak kurulu (ollama). %100 çevrimdışı.");
}

// Priorities fall into bands, each adding the sort order: catalog models that are installed from
// 20, cloud models from 100, local models not installed from 200. So sort orders 3, 0 and 1 give
// 23, 100 and 201. The deployment is compared without regard to capitals, as "LOCAL" and "Local"
// show.
TEST(VexaUnifiedCatalogBuilder, CatalogModelsTakeTheirBandFromWhereTheyRun) {
    VexaAIModelSpec tagged = model("catalog/qwen", "lmstudio", "qwen-gguf", 3, "LOCAL");
    tagged.localSpecs = VexaAILocalModelSpecs{};
    // This tag ties the entry to the installed "qwen3:8b", although provider, model ID and
    // capitals differ. The catalog row therefore counts as installed and takes over the size found
    // on disk.
    tagged.localSpecs->ollamaTag = "QWEN3:8B";
    const VexaAIModelSpec notInstalled = model("ollama/big", "ollama", "big:70b", 1, "Local");
    const VexaAIModelSpec cloud = model("acme/fast", "acme", "fast", 0);
    // The same provider and model ID as the entry before it apart from capitals, so it is dropped
    // and the first one stays.
    const VexaAIModelSpec duplicate = model("acme/fast-2", "ACME", "FAST", 0);

    // The documents are passed out of display order, so the expected list depends on the sorting.
    // The installed model keeps its own row beside "catalog/qwen", because the two differ in
    // provider and model ID.
    const auto rows = build(document({notInstalled, cloud, tagged, duplicate}),
                            {discovered("ollama", "qwen3:8b", 5200000000)});

    EXPECT_EQ(ids(rows),
              (std::vector<std::string>{"trelvin/trelvin-auto", "trelvin/trelvin-agent-pro",
                                        "trelvin/trelvin-doc-fast", "ollama/qwen3:8b",
                                        "catalog/qwen", "acme/fast", "ollama/big"}));
    const auto& installed = rowWithId(rows, "catalog/qwen");
    EXPECT_TRUE(installed.isInstalledLocally);
    EXPECT_EQ(installed.localSizeBytes, 5200000000);
    EXPECT_EQ(installed.sortPriority, 23);
    EXPECT_EQ(rowWithId(rows, "acme/fast").sortPriority, 100);
    EXPECT_EQ(rowWithId(rows, "ollama/big").sortPriority, 201);
    EXPECT_EQ(installed.tags.front(), "family");
}

// The host has 16 GB. A recommendation of exactly 16 still fits comfortably, one of 24 with a
// minimum of 8 is tight, and a minimum of 24 exceeds the machine. A local model without RAM facts
// is rated like a cloud one, and a cloud model is rated as cloud even if it states RAM figures.
TEST(VexaUnifiedCatalogBuilder, LocalModelsFitThisMachinesMemory) {
    struct Case {
        std::string_view name;
        std::optional<double> minRam;
        std::optional<double> recommendedRam;
        std::string deployment;
        bool hasSpecs;
        VexaAIRamFit want;
    };
    const Case cases[] = {
        {"within the recommendation", 8, 16, "local", true, VexaAIRamFit::comfortable},
        {"under the recommendation", 8, 24, "local", true, VexaAIRamFit::tight},
        {"over the minimum", 24, std::nullopt, "local", true, VexaAIRamFit::exceeds},
        {"without local facts", std::nullopt, std::nullopt, "local", false, VexaAIRamFit::cloud},
        {"in the cloud", 8, 16, "cloud", true, VexaAIRamFit::cloud},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        VexaAIModelSpec spec = model("m", "ollama", "m", 0, item.deployment);
        if (item.hasSpecs) {
            spec.localSpecs = VexaAILocalModelSpecs{};
            spec.localSpecs->minRamGb = item.minRam;
            spec.localSpecs->recommendedRamGb = item.recommendedRam;
        }
        const auto rows = build(document({spec}));
        EXPECT_EQ(rowWithId(rows, "m").ramFit, item.want);
        // The minimum is carried over to the row whatever the rating is, even for the cloud model.
        EXPECT_EQ(rowWithId(rows, "m").minRamGb, item.hasSpecs ? item.minRam : std::nullopt);
    }
}

// The sort orders are all 0, so the titles decide, without regard to capitals: "alpha" comes
// before "Beta". "Model" and "model" then count as equal and keep the document's order, m1 before
// m2, which takes a stable sort.
TEST(VexaUnifiedCatalogBuilder, EqualPrioritiesSortByTitleAndKeepTheirOrderWhenTitlesTie) {
    std::vector<VexaAIModelSpec> models;
    for (const auto& [id, title] : std::vector<std::pair<std::string, std::string>>{
             {"g", "gamma"}, {"b", "Beta"}, {"m1", "Model"}, {"a", "alpha"}, {"m2", "model"}}) {
        VexaAIModelSpec spec = model(id, "acme", id);
        spec.displayName = title;
        models.push_back(spec);
    }
    const std::vector<std::string> all = ids(build(document(models)));
    // Skips the three managed rows, which come first.
    const std::vector<std::string> cloud(all.begin() + 3, all.end());
    EXPECT_EQ(cloud, (std::vector<std::string>{"a", "b", "g", "m1", "m2"}));
}

// Adding the band's 100 to the largest sort order would overflow, so the sum stops at the limit
// and the row stays last. A wrapped sum would turn negative and put it first. The smallest sort
// order plus 100 is still far below 0, so that row comes even before the pinned ones.
TEST(VexaUnifiedCatalogBuilder, PriorityOfAHugeSortOrderStaysAtTheLimit) {
    const auto rows = build(
        document({model("top", "acme", "top", std::numeric_limits<std::int64_t>::max()),
                  model("bottom", "acme", "bottom", std::numeric_limits<std::int64_t>::min())}));
    EXPECT_EQ(rowWithId(rows, "top").sortPriority, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(rows.back().id, "top");
    EXPECT_EQ(rows.front().id, "bottom");
}

// The settings sheet's catalog card builds its rows here too, with its own options: each option
// changes only what it names, and each catalog row keeps the entry it shows.
TEST(VexaUnifiedCatalogBuilder, EachOptionChangesOnlyWhatItNames) {
    VexaAIModelSpec managedAuto = model("trelvin/auto", "trelvin", "trelvin-auto");
    // Differs from the pinned 200000, so the router's context shows whether catalog facts were
    // taken over.
    managedAuto.contextWindow = 64000;
    const auto doc =
        document({managedAuto, model("trelvin/x", "trelvin", "trelvin/trelvin-doc-fast", 9),
                  model("b", "acme", "b", 5), model("a", "acme", "a", 1)});
    using Options = VexaUnifiedCatalogBuilder::Options;
    const std::vector<std::string> pinned = {"trelvin/trelvin-auto", "trelvin/trelvin-agent-pro",
                                             "trelvin/trelvin-doc-fast"};
    // The pinned rows lead in each case, so a case lists just what follows them.
    const auto then = [&pinned](std::vector<std::string> rest) {
        std::vector<std::string> all = pinned;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    const std::string agentSummary =
        "High-capability managed model for complex reasoning, coding, and multi-step agent tasks.";
    struct Case {
        std::string_view name;
        Options options;
        std::vector<std::string> ids;
        std::int64_t routerContext;
        std::string agentSummary;
    };
    // Sort orders 1, 5 and 9 put a before b before "trelvin/x" when sorting is on; without it the
    // document's b, a remains, still after the pinned rows. The replacement summaries are pairs of
    // English and Turkish in pinned order, so the agent's row, the second one, reads "B" in
    // English.
    const Case cases[] = {
        {"the unified card's", {}, then({"a", "b"}), 64000, agentSummary},
        {"own summaries",
         {.pinnedSummaries = {{{{"A", "a"}, {"B", "b"}, {"C", "c"}}}}},
         then({"a", "b"}),
         64000,
         "B"},
        {"pinned facts kept",
         {.pinnedRowsTakeCatalogFacts = false},
         then({"a", "b"}),
         200000,
         agentSummary},
        {"a prefixed pinned id listed",
         {.leavesOutPrefixedPinnedIds = false},
         then({"a", "b", "trelvin/x"}),
         64000,
         agentSummary},
        {"the document's order", {.sortsByPriority = false}, then({"b", "a"}), 64000, agentSummary},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const auto rows = VexaUnifiedCatalogBuilder::buildSourcedRows(doc, {}, VexaLanguage::en,
                                                                      kHost16GiB, item.options);
        std::vector<std::string> shown;
        for (const auto& sourced : rows) {
            shown.push_back(sourced.row.id);
            // Pinned rows have the priorities 0 to 2, and the catalog rows in this document start
            // at 101, so the limit of 3 separates them.
            const bool isPinned = sourced.row.sortPriority < 3;
            // Has to stop the test on a mismatch, because the next check follows the pointer.
            // Pinned rows have no entry, even where a catalog entry filled in their facts.
            ASSERT_EQ(sourced.catalogEntry == nullptr, isPinned) << sourced.row.id;
            if (!isPinned) {
                EXPECT_EQ(sourced.catalogEntry->id, sourced.row.id);
            }
        }
        EXPECT_EQ(shown, item.ids);
        // The first row shows whether facts were taken over and the second which summary was used,
        // so each option is seen to leave the other alone.
        EXPECT_EQ(rows[0].row.contextWindow, item.routerContext);
        EXPECT_EQ(rows[1].row.summaryText, item.agentSummary);
    }
}

// A row must pass the chip and then the search. The query is trimmed and compared without regard
// to capitals, as one piece: "  GPT \n" finds "gpt-4o-mini", but "gpt 4o" does not, because the
// blank is not a hyphen. Accents count, so "GÖRSEL" finds "Görsel" and "gorsel" does not.
TEST(VexaUnifiedModelRowMatching, ChipsAdmitByFlagsAndTheSearchIsOneTrimmedSubstring) {
    VexaUnifiedModelRowItem managed;
    managed.displayName = "Trelvin Agent";
    managed.apiModelId = "gpt-4o-mini";
    managed.isTrelvinManaged = true;
    managed.supportsReasoning = true;
    VexaUnifiedModelRowItem local;
    local.displayName = "Llama";
    // Local does not mean installed: that flag keeps its default here, and the installed chip
    // turns this row away.
    local.isLocal = true;
    local.supportsVision = true;
    local.summaryText = "Görsel anlama";
    // The word searched for is in the last of three tags, so a search that looked at the first tag
    // alone would miss it.
    local.tags = {"one", "two", "needle"};

    struct Case {
        std::string_view name;
        const VexaUnifiedModelRowItem* row;
        Category category;
        std::string query;
        bool want;
    };
    // In the last case the text would match "Llama", but the chip has already ruled the row out.
    const Case cases[] = {
        {"blank query under all", &local, Category::all, " \n\t ", true},
        {"managed in the cloud", &managed, Category::trelvin, "", true},
        {"managed passes cloud", &managed, Category::cloud, "", true},
        {"local never cloud", &local, Category::cloud, "", false},
        {"local not installed", &local, Category::installed, "", false},
        {"local passes local", &local, Category::local, "", true},
        {"reasoning flag", &local, Category::reasoning, "", false},
        {"vision flag", &local, Category::vision, "", true},
        {"capitals and blanks", &managed, Category::all, "  GPT \n", true},
        {"a blank for a hyphen", &managed, Category::all, "gpt 4o", false},
        {"no accent folding", &local, Category::all, "gorsel", false},
        {"accents as typed", &local, Category::all, "GÖRSEL", true},
        {"third tag", &local, Category::all, "needl", true},
        {"no hit", &managed, Category::all, "needle", false},
        {"chip first", &local, Category::trelvin, "llama", false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.row->matches(item.category, item.query), item.want);
    }
}

TEST(VexaAIModelFilterCategories, ChipsKeepTheirOrderTitlesAndExactRawValues) {
    std::vector<std::string> en, tr;
    // The chips are shown in the order the enumeration lists them, so reordering it would reorder
    // the chips and fail here.
    for (const Category category : allCases<Category>()) {
        en.push_back(title(category, VexaLanguage::en));
        tr.push_back(title(category, VexaLanguage::tr));
    }
    EXPECT_EQ(en, (std::vector<std::string>{"All", "Trelvin", "Cloud", "Local", "Installed",
                                            "Reasoning", "Vision"}));
    EXPECT_EQ(tr, (std::vector<std::string>{"Tümü", "Trelvin", "Bulut", "Yerel", "Yüklü",
                                            "Akıl Yürütme", "Görsel"}));
    EXPECT_EQ(fromRaw<Category>("cloud"), Category::cloud);
    // Raw values are matched exactly, so "Cloud" gives no category instead of falling back to a
    // default one.
    EXPECT_FALSE(fromRaw<Category>("Cloud").has_value());
}

}  // namespace
