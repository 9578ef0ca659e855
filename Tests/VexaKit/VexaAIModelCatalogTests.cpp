/*
 * Checks how a model catalog is decoded from JSON, searched, filtered and written back, and how
 * the metadata about its last sync is coded. Builders from the support header give complete, valid
 * records; a test changes a copy in one or a few places, decodes it and compares the result.
 * Decoding is strict, so a single bad value rejects the whole document, whereas lookups and
 * filters on a decoded document answer with no value or an empty list when nothing matches.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Support/VexaCatalogTestSupport.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalog.hpp"
#include "VexaKit/Cloud/VexaAIModelSyncMeta.hpp"

namespace {

using namespace vexa_catalog_test;

// The ids run from m1 to m10 at indexes 0 to 9, so an edit of index 9 tests the last model.
Json tenModels() {
    std::vector<Json> models;
    for (int i = 1; i <= 10; ++i) models.push_back(modelJSON("m" + std::to_string(i)));
    return documentJSON({providerJSON("acme")}, models);
}

// Only VexaDecodingError turns into an empty result. Another exception escapes and fails the test,
// so a rejection also proves the error type.
std::optional<VexaAIModelCatalogDocument> decode(const Json& json) {
    try {
        return json.get<VexaAIModelCatalogDocument>();
    } catch (const VexaDecodingError&) {
        return std::nullopt;
    }
}

// Calling an empty std::function would throw, hence the check. A record made invalid by the edit
// throws out of this helper.
VexaAIModelSpec model(std::function<void(Json&)> edit = {}) {
    Json json = modelJSON("m");
    if (edit) edit(json);
    return json.get<VexaAIModelSpec>();
}

TEST(VexaAIModelCatalogDocument, DecodesEveryFieldAndIgnoresUnknownKeys) {
    Json json = documentJSON({providerJSON("acme")}, {modelJSON("m1")});
    // Unknown keys are planted at the top level and, further down, inside pricing, because both
    // levels have to ignore them.
    json["extraTop"] = "ignored";
    json["another"] = {{"nested", true}};
    json["models"][0]["pricing"] = {{"currency", "USD"},
                                    {"inputPer1M", 0.15},
                                    {"outputPer1M", 0.6},
                                    {"freeTierAvailable", false},
                                    {"unknownPrice", 9}};
    json["models"][0]["performance"] = {{"speedTier", "fast"}, {"ttftMsEstimate", 300}};
    json["models"][0]["localSpecs"] = {{"minRamGb", 16}, {"quantizations", {"Q4_K_M"}}};
    json["models"][0]["aliases"] = {"one", "two"};

    const auto document = decode(json);

    ASSERT_TRUE(document.has_value());
    // This value, the lifetime and the Turkish description come from the builders, so a change
    // there has to be repeated here.
    EXPECT_EQ(document->catalogVersion, "2025.06.1");
    EXPECT_EQ(document->ttlSeconds, 21600);
    ASSERT_EQ(document->models.size(), 1u);
    const VexaAIModelSpec& decoded = document->models[0];
    EXPECT_EQ(decoded.aliases, (std::vector<std::string>{"one", "two"}));
    ASSERT_TRUE(decoded.pricing.has_value());
    EXPECT_EQ(decoded.pricing->outputPer1M, 0.6);
    EXPECT_EQ(decoded.pricing->cachedInputPer1M, std::nullopt);
    EXPECT_EQ(decoded.performance->ttftMsEstimate, 300);
    EXPECT_EQ(decoded.localSpecs->minRamGb, 16.0);
    EXPECT_EQ(document->providers[0].description.tr, "Bir sağlayıcı");
    // Written back, the same record comes out again.
    EXPECT_EQ(Json(*document).get<VexaAIModelCatalogDocument>(), *document);
}

TEST(VexaAIModelCatalogDocument, OneFaultyValueAnywhereFailsTheWholeDocument) {
    struct Case {
        std::string_view name;
        std::function<void(Json&)> edit;
    };
    // Each edit plants one fault. Optional does not mean lenient: a pricing block may be missing,
    // but once present it needs its currency, and a price of the wrong type is an error rather
    // than an absent price. Texts, numbers and Booleans are not converted into one another.
    const Case cases[] = {
        {"document without source", [](Json& d) { d.erase("source"); }},
        {"providers null", [](Json& d) { d["providers"] = nullptr; }},
        {"ttlSeconds as a text", [](Json& d) { d["ttlSeconds"] = "21600"; }},
        {"schemaVersion as a text", [](Json& d) { d["schemaVersion"] = "1"; }},
        {"tenth model lacks sortOrder", [](Json& d) { d["models"][9].erase("sortOrder"); }},
        {"capabilities lack audioOutput",
         [](Json& d) { d["models"][0]["capabilities"].erase("audioOutput"); }},
        {"provider lacks accentColor", [](Json& d) { d["providers"][0].erase("accentColor"); }},
        {"pricing without currency",
         [](Json& d) {
             d["models"][3]["pricing"] = {{"freeTierAvailable", true}};
         }},
        {"required text null", [](Json& d) { d["models"][0]["displayName"] = nullptr; }},
        {"a number for a Boolean", [](Json& d) { d["models"][0]["supportsTemperature"] = 1; }},
        {"a text for a number", [](Json& d) { d["models"][0]["defaultTemperature"] = "0.7"; }},
        {"summary without its Turkish form",
         [](Json& d) { d["models"][0]["summary"].erase("tr"); }},
        {"optional price of the wrong type",
         [](Json& d) {
             d["models"][0]["pricing"] = {
                 {"currency", "USD"}, {"inputPer1M", "free"}, {"freeTierAvailable", true}};
         }},
        {"a list that is not a list", [](Json& d) { d["models"][0]["tags"] = "offline"; }},
        {"a model that is not an object", [](Json& d) { d["models"][2] = "m3"; }},
    };
    // Shows that the unedited document decodes, so the failures below are due to the edits.
    ASSERT_TRUE(decode(tenModels()).has_value());
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A new copy for each case keeps one fault from hiding behind another.
        Json json = tenModels();
        item.edit(json);
        EXPECT_FALSE(decode(json).has_value());
    }
}

TEST(VexaAIModelCatalogDocument, IntegersAcceptWholeNumbersWrittenAsRealsAndNothingElse) {
    struct Case {
        Json value;
        std::optional<std::int64_t> want;
    };
    // 8192.0 has no fraction and is read as 8192, while 8192.5 is rejected instead of being
    // rounded. -1 passes, so decoding sets no lower limit for this field.
    const Case cases[] = {
        {8192, 8192}, {8192.0, 8192}, {8192.5, std::nullopt}, {-1, -1}, {"8192", std::nullopt}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.value.dump());
        Json json = documentJSON({}, {modelJSON("m")});
        json["models"][0]["contextWindow"] = item.value;
        const auto document = decode(json);
        // Once both sides agree, a decoded document implies a wanted value, which makes reading
        // *item.want below valid.
        ASSERT_EQ(document.has_value(), item.want.has_value());
        if (document) {
            EXPECT_EQ(document->models[0].contextWindow, *item.want);
        }
    }
    // A whole JSON number is a valid real.
    Json json = documentJSON({}, {modelJSON("m")});
    json["models"][0]["defaultTemperature"] = 1;
    EXPECT_EQ(decode(json)->models[0].defaultTemperature, 1.0);
}

TEST(VexaAIModelCatalogDocument,
     OptionalFieldsReadAbsentFromMissingOrNullAndAreLeftOutWhenWritten) {
    Json withNulls = modelJSON("m");
    withNulls["pricing"] = nullptr;
    withNulls["releaseDate"] = nullptr;
    // An empty object is not the same as null: the specs are present with nothing in them. The
    // difference matters to ramFit, which gives a local model with empty specs default sizes but
    // treats one without specs as cloud.
    withNulls["localSpecs"] = Json::object();
    const auto decoded = withNulls.get<VexaAIModelSpec>();

    EXPECT_EQ(decoded.pricing, std::nullopt);
    EXPECT_EQ(decoded.releaseDate, std::nullopt);
    EXPECT_EQ(decoded.performance, std::nullopt);
    ASSERT_TRUE(decoded.localSpecs.has_value());
    EXPECT_EQ(*decoded.localSpecs, VexaAILocalModelSpecs{});
    EXPECT_EQ(modelJSON("m").get<VexaAIModelSpec>().pricing, std::nullopt);

    // Absent fields are left out instead of being written as null, while the empty specs stay as
    // an empty object.
    const Json written = decoded;
    EXPECT_FALSE(written.contains("pricing"));
    EXPECT_FALSE(written.contains("releaseDate"));
    EXPECT_EQ(written.at("localSpecs"), Json::object());
}

TEST(VexaAIModelCatalogDocument, MemoryFitClassesChangeExactlyAtTheirBoundaries) {
    struct Case {
        std::string_view name;
        std::string deployment;
        std::optional<Json> localSpecs;
        double host;
        VexaAIRamFit want;
    };
    const Json only16 = {{"minRamGb", 16}};
    // A recommendation below the minimum, to show which of the two is compared first.
    const Json inverted = {{"minRamGb", 16}, {"recommendedRamGb", 8}};
    // The recommended size is compared before the minimum, and a missing one is 1.5 times the
    // minimum: 16 gives 24, so 23.9 is tight. Empty specs start from 8, which gives 12. In the
    // inverted case a host of 10 reaches the recommended 8 and is comfortable although the minimum
    // is 16. A deployment other than local, in any case but without blanks, gives cloud whatever
    // the specs say.
    const Case cases[] = {
        {"recommended is 1.5 x minimum", "LOCAL", only16, 24, VexaAIRamFit::comfortable},
        {"just below recommended", "LOCAL", only16, 23.9, VexaAIRamFit::tight},
        {"at the minimum", "LOCAL", only16, 16, VexaAIRamFit::tight},
        {"below the minimum", "LOCAL", only16, 15.9, VexaAIRamFit::exceeds},
        {"empty specs: recommended 12", "local", Json::object(), 12, VexaAIRamFit::comfortable},
        {"empty specs: minimum 8", "local", Json::object(), 8, VexaAIRamFit::tight},
        {"empty specs: below 8", "local", Json::object(), 7.99, VexaAIRamFit::exceeds},
        {"recommended below minimum wins", "local", inverted, 10, VexaAIRamFit::comfortable},
        {"local without specs", "local", std::nullopt, 64, VexaAIRamFit::cloud},
        {"cloud with specs", "cloud", only16, 64, VexaAIRamFit::cloud},
        {"blank around local is not local", " local", only16, 64, VexaAIRamFit::cloud},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const VexaAIModelSpec spec = model([&](Json& json) {
            json["deployment"] = item.deployment;
            // No value leaves the key out entirely, which the table keeps apart from an empty
            // object.
            if (item.localSpecs) json["localSpecs"] = *item.localSpecs;
        });
        EXPECT_EQ(spec.ramFit(item.host), item.want);
    }
}

TEST(VexaAIModelCatalogDocument, BilingualTextsPreferTheAskedFormAndFallBackWhenEmpty) {
    struct Case {
        std::string_view name;
        VexaAILocalizedText text;
        VexaLanguage language;
        std::string want;
    };
    // The first text is Turkish and the second English. Languages other than Turkish read English,
    // so German does too. The other form steps in only for an empty text; a single blank counts as
    // present and is returned unchanged.
    const Case cases[] = {
        {"Turkish", {"Merhaba", "Hello"}, VexaLanguage::tr, "Merhaba"},
        {"empty Turkish gives English", {"", "Hello"}, VexaLanguage::tr, "Hello"},
        {"German reads English", {"Merhaba", "Hello"}, VexaLanguage::de, "Hello"},
        {"empty English gives Turkish", {"Merhaba", ""}, VexaLanguage::en, "Merhaba"},
        {"blank counts as present", {"Merhaba", " "}, VexaLanguage::en, " "},
        {"both empty", {"", ""}, VexaLanguage::en, ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.text.resolved(item.language), item.want);
    }
    // Lists follow the same rule, with an empty list in the place of an empty text.
    const VexaAILocalizedList list{{}, {"fast"}};
    EXPECT_EQ(list.resolved(VexaLanguage::tr), std::vector<std::string>{"fast"});
    EXPECT_EQ((VexaAILocalizedList{{"hızlı"}, {}}).resolved(VexaLanguage::en),
              std::vector<std::string>{"hızlı"});
}

TEST(VexaAIModelCatalogDocument, ModelLookupTrimsAndIgnoresCaseAndKeepsPublicationOrder) {
    Json first = modelJSON("first");
    // "shared-name" is an alias here and the id of the second model, so the lookup below has two
    // candidates.
    first["aliases"] = {"shared-name", "Alias"};
    Json second = modelJSON("shared-name");
    const auto document = documentJSON({}, {first, second}).get<VexaAIModelCatalogDocument>();

    EXPECT_EQ(document.model(" ALIAS\n")->id, "first");
    // This name is neither the id nor one of the aliases above; the builder supplies it as a
    // further name that the lookup accepts.
    EXPECT_EQ(document.model("FIRST-API")->id, "first");
    // An earlier entry matched by alias wins over a later one whose id matches.
    EXPECT_EQ(document.model("shared-name")->id, "first");
    EXPECT_EQ(document.model(" \n\t"), std::nullopt);
    EXPECT_EQ(document.model("missing"), std::nullopt);
}

TEST(VexaAIModelCatalogDocument, ProviderLookupIgnoresCaseButNotBlanks) {
    const auto document =
        documentJSON({providerJSON("acme"), providerJSON("other")}, {modelJSON("m")})
            .get<VexaAIModelCatalogDocument>();
    // Unlike the model lookup, this one does not trim, so a leading blank finds nothing.
    EXPECT_EQ(document.provider("ACME")->id, "acme");
    EXPECT_EQ(document.provider(" acme"), std::nullopt);
}

TEST(VexaAIModelCatalogDocument, FilteredModelsApplyOnlyActiveFilters) {
    Json local = modelJSON("local", "Ollama");
    local["deployment"] = "Local";
    local["recommendedFor"] = {"code"};
    local["capabilities"]["toolCalling"] = true;
    Json vision = modelJSON("vision", "acme");
    // Differs from the first model's "code" in its capital letter alone, which shows that this
    // filter compares exactly.
    vision["recommendedFor"] = {"Code"};
    vision["capabilities"]["vision"] = true;
    const auto document =
        documentJSON({}, {local, vision, modelJSON("plain")}).get<VexaAIModelCatalogDocument>();
    const auto ids = [](const std::vector<VexaAIModelSpec>& models) {
        std::vector<std::string> found;
        for (const auto& entry : models) found.push_back(entry.id);
        return found;
    };
    using Ids = std::vector<std::string>;

    // An empty text, no value and false each switch a filter off; false does not ask for models
    // that lack the ability. Provider and deployment ignore case, the recommended use does not, so
    // "CODE" finds nothing. Results keep the order of the document.
    EXPECT_EQ(ids(document.filteredModels("", std::nullopt, std::nullopt, false, false)),
              (Ids{"local", "vision", "plain"}));
    EXPECT_EQ(ids(document.filteredModels("ollama", std::nullopt, std::nullopt, false, false)),
              Ids{"local"});
    EXPECT_EQ(ids(document.filteredModels(std::nullopt, "LOCAL", std::nullopt, false, false)),
              Ids{"local"});
    EXPECT_EQ(ids(document.filteredModels(std::nullopt, std::nullopt, "code", false, false)),
              Ids{"local"});
    EXPECT_EQ(ids(document.filteredModels(std::nullopt, std::nullopt, "CODE", false, false)),
              Ids{});
    EXPECT_EQ(ids(document.filteredModels(std::nullopt, std::nullopt, std::nullopt, true, false)),
              Ids{"local"});
    EXPECT_EQ(ids(document.filteredModels(std::nullopt, std::nullopt, std::nullopt, false, true)),
              Ids{"vision"});
    EXPECT_EQ(ids(documentJSON({}, {}).get<VexaAIModelCatalogDocument>().filteredModels(
                  std::nullopt, std::nullopt, std::nullopt, false, false)),
              Ids{});
}

TEST(VexaAIModelCatalogDocument, PricingIsFreeOnlyWithoutInputAndOutputPrices) {
    struct Case {
        std::optional<double> input;
        std::optional<double> output;
        bool want;
    };
    // A missing price counts as zero, so a model with neither price is free. One price above zero
    // is enough to end that: 0 with 0.01 is not free, nor is 0.15 with 0.
    const Case cases[] = {{0, std::nullopt, true},
                          {0, 0.01, false},
                          {std::nullopt, std::nullopt, true},
                          {0.15, 0, false}};
    for (const Case& item : cases) {
        VexaAIModelPricing pricing;
        pricing.currency = "USD";
        pricing.inputPer1M = item.input;
        pricing.outputPer1M = item.output;
        // Set in all the cases, so the free ones also show that the cached price has no say.
        pricing.cachedInputPer1M = 5;
        EXPECT_EQ(pricing.isFree(), item.want);
    }
}

TEST(VexaAIModelSyncMetaCoding, ReadsOptionalFieldsAsAbsentAndRejectsUnknownOrigins) {
    const auto minimal = Json{
        {"sourceUrl", "https://x.test/m.json"},
        {"origin", "remote"},
        {"etag", nullptr}}.get<VexaAIModelSyncMeta>();
    EXPECT_EQ(minimal.sourceUrl, "https://x.test/m.json");
    EXPECT_EQ(minimal.origin, VexaAICatalogOrigin::remote);
    EXPECT_EQ(minimal.etag, std::nullopt);
    EXPECT_EQ(minimal.lastCheckedAt, std::nullopt);
    EXPECT_EQ(minimal.catalogVersion, std::nullopt);

    // The name must match exactly: a capital letter, an unknown word and a number are each
    // rejected.
    for (const Json& origin : {Json("Remote"), Json("cache"), Json(1)}) {
        SCOPED_TRACE(origin.dump());
        const Json json{{"sourceUrl", "u"}, {"origin", origin}};
        EXPECT_THROW(json.get<VexaAIModelSyncMeta>(), VexaDecodingError);
    }
    // The origin is valid here, so the missing sourceUrl causes the error.
    EXPECT_THROW((Json{{"origin", "bundled"}}.get<VexaAIModelSyncMeta>()), VexaDecodingError);

    VexaAIModelSyncMeta meta;
    meta.sourceUrl = "u";
    meta.origin = VexaAICatalogOrigin::localCache;
    // The quotation marks are part of an HTTP entity tag, so they must survive writing and
    // reading.
    meta.etag = "\"v1\"";
    const Json written = meta;
    // The check time and catalog version were not set and must not appear, not even as null.
    EXPECT_EQ(written, (Json{{"sourceUrl", "u"}, {"origin", "localCache"}, {"etag", "\"v1\""}}));
    EXPECT_EQ(written.get<VexaAIModelSyncMeta>(), meta);
    // Raw names are matched with their case, unlike the deployment text that ramFit reads.
    EXPECT_EQ(fromRaw<VexaAIRamFit>("tight"), VexaAIRamFit::tight);
    EXPECT_EQ(fromRaw<VexaAIRamFit>("Tight"), std::nullopt);
}

}  // namespace
