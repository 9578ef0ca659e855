// The settings sheet's catalog card rules: pinned rows and the catalog's models without
// duplicates, filters and search, the active mark, what a click activates, and the card's texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/VexaCatalogTestSupport.hpp"
#include "VexaLumoApp/Views/Settings/LumoCentralizedCatalogRules.hpp"

namespace {

using namespace lumo_catalog;
using Filter = LumoCentralCatalogFilter;
using Kind = LumoProviderKind;

VexaAIModelSpec model(const std::string& id, const std::string& providerId,
                      const std::string& apiModelId, const std::string& deployment = "cloud") {
    Json json = vexa_catalog_test::modelJSON(id, providerId);
    json["apiModelId"] = apiModelId;
    json["deployment"] = deployment;
    return json.get<VexaAIModelSpec>();
}

VexaAIModelCatalogDocument document(std::vector<VexaAIModelSpec> models,
                                    std::vector<VexaAIProviderSpec> providers = {}) {
    VexaAIModelCatalogDocument doc;
    doc.catalogVersion = "v";
    doc.models = std::move(models);
    doc.providers = std::move(providers);
    return doc;
}

std::vector<std::string> ids(const std::vector<CatalogRow>& rows) {
    std::vector<std::string> result;
    for (const CatalogRow& row : rows) result.push_back(row.id);
    return result;
}

const std::vector<std::string> kPinned = {"trelvin/trelvin-auto", "trelvin/trelvin-agent-pro",
                                          "trelvin/trelvin-doc-fast"};

TEST(LumoCentralizedCatalogRows, EmptyCatalogGivesThePinnedRowsInOrder) {
    const auto rows = buildRows(document({}), VexaLanguage::en);
    EXPECT_EQ(ids(rows), kPinned);
    EXPECT_EQ(rows[0].displayName, "Trelvin Auto (Smart Cost Router)");
    EXPECT_EQ(rows[2].contextWindow, 128000);
    EXPECT_FALSE(rows[2].supportsReasoning);
    EXPECT_TRUE(rows[2].supportsVision && rows[2].supportsTools && rows[2].isTrelvinManaged);
    EXPECT_FALSE(rows[0].spec.has_value());
    EXPECT_EQ(buildRows(document({}), VexaLanguage::tr)[0].summaryText,
              "Her istemi ortak Trelvin Kredinizle en verimli fiyat/kalite modeline otomatik "
              "yönlendirir.");
}

TEST(LumoCentralizedCatalogRows, PinnedAndRepeatedModelsAreLeftOutOfTheCatalogRows) {
    const auto rows = buildRows(
        document({model("t1", "TRELVIN", "Trelvin-Auto"), model("t2", "trelvin", "trelvin-next"),
                  model("a1", "acme", "Fast"), model("a2", "ACME", "fast")}),
        VexaLanguage::en);
    std::vector<std::string> want = kPinned;
    want.insert(want.end(), {"t2", "a1"});
    EXPECT_EQ(ids(rows), want);
    EXPECT_TRUE(rows[3].isTrelvinManaged);
    EXPECT_EQ(activation(rows[3], Kind::ollama, document({})),
              (Activation{Kind::trelvinCredits, "trelvin-next", std::nullopt}));
}

TEST(LumoCentralizedCatalogRows, FiltersAndSearchCombine) {
    VexaAIModelSpec local = model("o1", "ollama", "qwen3:8b", "Local");
    local.summary.en = "Runs on THIS box";
    const auto rows = buildRows(document({local, model("a1", "acme", "big")}), VexaLanguage::en);
    struct Case {
        std::string_view name;
        Filter filter;
        std::string query;
        std::vector<std::string> want;
    };
    std::vector<std::string> cloud = kPinned;
    cloud.push_back("a1");
    const Case cases[] = {
        {"cloud keeps the pinned rows", Filter::cloud, "", cloud},
        {"local hides them", Filter::local, "", {"o1"}},
        {"reasoning hides the third",
         Filter::reasoning,
         "",
         {"trelvin/trelvin-auto", "trelvin/trelvin-agent-pro"}},
        {"vision keeps all three", Filter::vision, "", kPinned},
        {"blanks filter nothing", Filter::trelvin, " \n ", kPinned},
        {"capitals with blanks", Filter::all, "  this BOX ", {"o1"}},
        {"by vendor", Filter::local, "VENDOR", {"o1"}},
        {"an id alone finds nothing", Filter::all, "trelvin/trelvin-auto", {}},
        {"filter and query both", Filter::cloud, "qwen", {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ids(filteredRows(rows, item.filter, item.query)), item.want);
    }
}

TEST(LumoCentralizedCatalogRows, ActiveRowMatchesTheModelInAnyCaseWhateverTheProvider) {
    VexaAIModelSpec tagged = model("o1", "ollama", "qwen-api", "local");
    tagged.localSpecs = VexaAILocalModelSpecs{};
    tagged.localSpecs->ollamaTag = "qwen3:8b";
    const auto rows = buildRows(document({tagged}), VexaLanguage::en);
    EXPECT_TRUE(isActiveRow(rows[0], "TRELVIN-AUTO"));
    EXPECT_TRUE(isActiveRow(rows[0], "Trelvin/Trelvin-Auto"));
    EXPECT_TRUE(isActiveRow(rows[3], "QWEN3:8B"));
    EXPECT_FALSE(isActiveRow(rows[1], "trelvin-auto"));
}

TEST(LumoCentralizedCatalogActivation, EachRowKindActivatesItsProviderModelAndEndpoint) {
    const auto provider = [](const std::string& id, const std::string& format) {
        VexaAIProviderSpec spec = vexa_catalog_test::providerJSON(id).get<VexaAIProviderSpec>();
        spec.apiFormat = format;
        spec.defaultBaseUrl = "https://api." + id + ".test/v1";
        return spec;
    };
    VexaAIModelSpec withRepo = model("m1", "mlx", "m-api", "local");
    withRepo.localSpecs = VexaAILocalModelSpecs{};
    withRepo.localSpecs->mlxRepo = "mlx-community/m";
    VexaAIModelSpec withStudioId = model("s1", "lmstudio", "s-api", "local");
    withStudioId.localSpecs = VexaAILocalModelSpecs{};
    withStudioId.localSpecs->lmStudioId = "";
    VexaAIModelSpec ollama = model("o1", "Ollama", "o-api", "local");
    ollama.localSpecs = VexaAILocalModelSpecs{};
    ollama.localSpecs->ollamaTag = "o:7b";
    const auto doc = document(
        {withRepo, model("m2", "MLXServer", "m2-api", "local"), withStudioId,
         model("x1", "vllm", "x-api", "local"), ollama, model("o2", "ollama", "o2-api", "local"),
         model("c1", "acme", "c-api"), model("c2", "odd", "c2-api"), model("c3", "gone", "c3")},
        {provider("acme", "openai-compatible"), provider("odd", "OpenAI-Compatible")});
    const auto rows = buildRows(doc, VexaLanguage::en);
    const auto row = [&](const std::string& id) {
        for (const CatalogRow& candidate : rows)
            if (candidate.id == id) return candidate;
        ADD_FAILURE() << id;
        return CatalogRow{};
    };
    struct Case {
        std::string id;
        Kind selected;
        Activation want;
    };
    const Case cases[] = {
        {"m1", Kind::ollama, {Kind::mlxServer, "mlx-community/m", std::nullopt}},
        {"m2", Kind::ollama, {Kind::mlxServer, "m2-api", std::nullopt}},
        // An existing empty id is passed on as it is.
        {"s1", Kind::ollama, {Kind::lmStudio, "", std::nullopt}},
        {"x1", Kind::ollama, {Kind::lmStudio, "x-api", std::nullopt}},
        {"o1", Kind::lmStudio, {Kind::ollama, "o:7b", std::nullopt}},
        {"o2", Kind::lmStudio, {Kind::ollama, "o2-api", std::nullopt}},
        {"c1", Kind::trelvinCredits, {Kind::trelvinCredits, "c1", std::nullopt}},
        {"c1",
         Kind::ollama,
         {Kind::openAICompatible, "c-api", std::string("https://api.acme.test/v1")}},
        {"c2", Kind::ollama, {Kind::openAICompatible, "c2-api", std::nullopt}},
        {"c3", Kind::ollama, {Kind::openAICompatible, "c3", std::nullopt}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.id);
        EXPECT_EQ(activation(row(item.id), item.selected, doc), item.want);
    }
}

TEST(LumoCentralizedCatalogTexts, BadgesSubtitleAndToasts) {
    struct Case {
        std::int64_t tokens;
        std::optional<std::string> want;
    };
    for (const Case& item : {Case{999, std::nullopt}, Case{1500, "1K ctx"},
                             Case{200000, "200K ctx"}, Case{128000, "128K ctx"}}) {
        EXPECT_EQ(contextBadge(item.tokens), item.want);
    }
    CatalogRow shouting;
    shouting.apiModelId = "TRELVIN-AUTO";
    EXPECT_TRUE(nameBadges(shouting, VexaLanguage::en).empty());
    const auto rows = buildRows(document({}), VexaLanguage::tr);
    EXPECT_EQ(nameBadges(rows[0], VexaLanguage::tr).at(0).text, "Akıllı Yönlendirici");
    EXPECT_EQ(vexa_ai_settings::catalogSubtitle("2025.06.1", rows.size(), 2, VexaLanguage::en),
              "2025.06.1 · 3 models · 2 local installed");
    EXPECT_EQ(syncToast(7, VexaLanguage::en), "Synced centralized AI model catalog (7 models)");
    EXPECT_EQ(syncToast(7, VexaLanguage::tr), "Merkezi AI model kataloğu güncellendi (7 model)");
    EXPECT_EQ(texts(VexaLanguage::en).emptyList, "No catalog models match this filter.");
    EXPECT_EQ(title(Filter::trelvin, VexaLanguage::tr), "Trelvin");
    EXPECT_EQ(title(Filter::vision, VexaLanguage::tr), "Görsel");
}

}  // namespace
