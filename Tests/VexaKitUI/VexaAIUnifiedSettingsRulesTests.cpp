// The unified AI settings card's rules: what a provider tile writes, the key area, and the model
// catalog section's price and memory badges, selection mark and the configuration a row makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/VexaCatalogTestSupport.hpp"
#include "VexaKit/UI/VexaAIUnifiedSettingsRules.hpp"

namespace {

using namespace vexa_ai_settings;
using Category = VexaAIModelFilterCategory;

// A row with no local, managed or router flag and no prices; tests switch on only what they need.
// The id (acme/big) and the API id (big-api) differ on purpose, so an expected configuration shows
// which of the two was written.
VexaUnifiedModelRowItem cloudRow(const std::string& providerId = "acme") {
    VexaUnifiedModelRowItem row;
    row.id = providerId + "/big";
    row.apiModelId = "big-api";
    row.displayName = "Big";
    row.providerId = providerId;
    return row;
}

// Starts from the shared JSON helper so that the remaining fields are filled in, then sets the
// three that decide a row's address: base, chat path and API format.
VexaAIProviderSpec providerSpec(const std::string& id, const std::string& base,
                                const std::string& chatPath,
                                const std::string& format = "openai-compatible") {
    VexaAIProviderSpec spec = vexa_catalog_test::providerJSON(id).get<VexaAIProviderSpec>();
    spec.defaultBaseUrl = base;
    spec.chatPath = chatPath;
    spec.apiFormat = format;
    return spec;
}

TEST(VexaAIUnifiedSettingsPrices, EachRowKindShowsItsPriceLabel) {
    struct Case {
        std::string_view name;
        VexaUnifiedModelRowItem row;
        std::string en;
        std::string tr;
    };
    // Either price may be absent, which is not the same as 0: with both absent the label speaks of
    // credits, while a single absent price counts as 0.
    const auto priced = [](std::optional<double> input, std::optional<double> output) {
        VexaUnifiedModelRowItem row = cloudRow();
        row.pricing = VexaAIModelPricing{"EUR", input, output};
        return row;
    };
    // Has real prices, so "Free · Local" can only come from the local flag being looked at before
    // them.
    VexaUnifiedModelRowItem local = priced(5, 5);
    local.isLocal = true;
    // Has no prices, so without the router flag it would be labelled like the last case, "Credits
    // / BYO".
    VexaUnifiedModelRowItem router = cloudRow("trelvin");
    router.isManagedAutoRouter = true;
    // Prices keep two significant digits: 0.126 becomes 0.13, and 150 needs three digits before
    // the point, so it turns to exponent form, 1.5e+02. Input 0 with no output gives 0 on both
    // sides and reads as free, while no input with output 0.6 reads $0/$0.6.
    const Case cases[] = {
        {"local whatever its prices", local, "Free · Local", "Ücretsiz · Yerel"},
        {"the router", router, "Auto · Credits", "Otomatik · Kredi"},
        {"input 0, no output", priced(0, std::nullopt), "Free", "Ücretsiz"},
        {"no input, output 0.6", priced(std::nullopt, 0.6), "$0/$0.6 / 1M", "$0/$0.6 / 1M"},
        {"two significant digits", priced(2.5, 10), "$2.5/$10 / 1M", "$2.5/$10 / 1M"},
        {"exponent past two digits", priced(150, 0.126), "$1.5e+02/$0.13 / 1M",
         "$1.5e+02/$0.13 / 1M"},
        {"no prices", cloudRow(), "Credits / BYO", "Kredi / API"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(priceLabel(item.row, VexaLanguage::en), item.en);
        EXPECT_EQ(priceLabel(item.row, VexaLanguage::tr), item.tr);
    }
}

// Walks one row through three states, each changing the last: a stated memory minimum, then only a
// file size, then neither.
TEST(VexaAIUnifiedSettingsBadges, MemoryBadgeComesFromTheMinimumElseTheInstalledSize) {
    VexaUnifiedModelRowItem row = cloudRow();
    row.isLocal = true;
    row.isInstalledLocally = true;
    row.contextWindow = 32000;
    row.supportsReasoning = true;
    row.supportsTools = true;
    // The minimum is rounded to whole gigabytes, 7.5 to 8, and the tight fit gives that badge its
    // warning tone. The context of 32000 is shown in thousands, as 32K.
    row.minRamGb = 7.5;
    row.ramFit = VexaAIRamFit::tight;
    EXPECT_EQ(detailBadges(row, VexaLanguage::en),
              (std::vector<Badge>{{"32K ctx", Tone::secondary},
                                  {"Free · Local", Tone::success},
                                  {"8+ GB RAM", Tone::warning},
                                  {"Reasoning", Tone::accent},
                                  {"Tools", Tone::secondary}}));
    EXPECT_EQ(nameBadges(row, VexaLanguage::tr), (std::vector<Badge>{{"Yüklü", Tone::success}}));

    // A minimum of 0 counts as not stated, so the badge falls back to the installed size:
    // 4700000000 / 1024³ is about 4.38, shown as 4.4 GB. Its tone is success although ramFit is
    // still tight. A context window of 0 drops its badge as well.
    row.minRamGb = 0;
    row.localSizeBytes = 4700000000;
    row.supportsReasoning = false;
    row.supportsTools = false;
    row.contextWindow = 0;
    EXPECT_EQ(detailBadges(row, VexaLanguage::en),
              (std::vector<Badge>{{"Free · Local", Tone::success}, {"4.4 GB", Tone::success}}));

    // With neither a minimum nor a size there is no memory badge, and the price label is the one
    // left.
    row.localSizeBytes.reset();
    EXPECT_EQ(detailBadges(row, VexaLanguage::en).size(), 1u);
}

// The configured model may equal the row's API id, its id or its Ollama tag, after trimming and
// without regard to case.
TEST(VexaAIUnifiedSettingsSelection, OnlyTheModelMarksARowTrimmedAndInAnyCase) {
    VexaUnifiedModelRowItem tagged = cloudRow("ollama");
    tagged.ollamaTag = "Qwen3:8B";
    struct Case {
        std::string configured;
        bool want;
    };
    // The whole name must match: "big" is only part of the ids and equals the display name apart
    // from case, yet marks nothing. An empty model marks no row either.
    const Case cases[] = {
        {"  BIG-api \n", true}, {"ollama/big", true}, {"qwen3:8b", true},
        {"big", false},         {"", false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.configured);
        EXPECT_EQ(isRowSelected(tagged, item.configured), item.want);
    }
    // The same text marked the tagged row above; a row without a tag has nothing for it to match.
    EXPECT_FALSE(isRowSelected(cloudRow(), "qwen3:8b"));
}

TEST(VexaAIUnifiedSettingsApply, EachRowKindMakesItsWholeConfiguration) {
    VexaAIModelCatalogDocument document;
    // The bases and paths differ in their slashes: lmstudio has one on both sides of the join,
    // acme on neither, and both must end up with exactly one. The native provider speaks another
    // format, so its address must not be used.
    document.providers = {
        providerSpec("lmstudio", "http://127.0.0.1:1234/v1/", "/chat/completions"),
        providerSpec("acme", "https://api.acme.test/v1", "chat/completions"),
        providerSpec("native", "https://api.native.test", "/v1/messages", "anthropic"),
    };
    const std::string gateway = "https://api.trelvin.example";
    const std::string gatewayChat = gateway + "/v1/ai/chat/completions";

    // Also flagged local, to show that the managed check comes first: the row goes to the gateway
    // and not to a local address.
    VexaUnifiedModelRowItem managed = cloudRow("trelvin");
    managed.isTrelvinManaged = true;
    managed.isLocal = true;
    // Spelled with a capital and missing from the document's providers, so the row has to be
    // recognised by a name compared in any case and given the built-in Ollama address.
    VexaUnifiedModelRowItem ollama = cloudRow("Ollama");
    ollama.isLocal = true;
    ollama.ollamaTag = "big:7b";
    VexaUnifiedModelRowItem untagged = ollama;
    untagged.ollamaTag.reset();
    VexaUnifiedModelRowItem studio = cloudRow("lmstudio");
    studio.isLocal = true;
    // Its provider is not in the document, so there is no base to join and the expected address is
    // the local fallback on port 1234.
    VexaUnifiedModelRowItem orphanLocal = cloudRow("missing");
    orphanLocal.isLocal = true;

    struct Case {
        std::string_view name;
        VexaUnifiedModelRowItem row;
        VexaAIProvider before;
        VexaAIConfig want;
    };
    using P = VexaAIProvider;
    // The provider in use before matters for cloud rows: on credits the row stays on credits and
    // is named by its id, acme/big; otherwise it becomes an OpenAI configuration named by the API
    // id, big-api. When the provider is missing or has another format, the default OpenAI endpoint
    // is used.
    const Case cases[] = {
        {"managed, whatever its flags",
         managed,
         P::openAI,
         {P::trelvinCredits, gatewayChat, "big-api"}},
        {"local Ollama with a tag",
         ollama,
         P::openAI,
         {P::ollamaLocal, "http://127.0.0.1:11434/api/chat", "big:7b"}},
        {"local Ollama without a tag",
         untagged,
         P::openAI,
         {P::ollamaLocal, "http://127.0.0.1:11434/api/chat", "big-api"}},
        {"local, base ending in a slash",
         studio,
         P::ollamaLocal,
         {P::openAI, "http://127.0.0.1:1234/v1/chat/completions", "big-api"}},
        {"local, provider missing",
         orphanLocal,
         P::ollamaLocal,
         {P::openAI, "http://127.0.0.1:1234/v1/chat/completions", "big-api"}},
        {"cloud while on credits",
         cloudRow(),
         P::trelvinCredits,
         {P::trelvinCredits, gatewayChat, "acme/big"}},
        {"cloud, path without its slash",
         cloudRow(),
         P::ollamaLocal,
         {P::openAI, "https://api.acme.test/v1/chat/completions", "big-api"}},
        {"cloud, another API format",
         cloudRow("native"),
         P::openAI,
         {P::openAI, "https://api.openai.com/v1/chat/completions", "big-api"}},
        {"cloud, provider missing",
         cloudRow("missing"),
         P::openAI,
         {P::openAI, "https://api.openai.com/v1/chat/completions", "big-api"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(appliedConfig(item.row, item.before, document, gateway), item.want);
    }
}

// Whether local models were found changes only the Ollama tile, which leads to the installed chip
// if there are some and to the local chip if not. The OpenAI case passes true as well and still
// gets the cloud chip.
TEST(VexaAIUnifiedSettingsProviders, ATileResetsTheConfigurationAndPointsTheChip) {
    struct Case {
        VexaAIProvider provider;
        bool hasLocal;
        std::string model;
        Category category;
    };
    const Case cases[] = {
        {VexaAIProvider::ollamaLocal, true, "llama3.2", Category::installed},
        {VexaAIProvider::ollamaLocal, false, "llama3.2", Category::local},
        {VexaAIProvider::openAI, true, "gpt-4o-mini", Category::cloud},
        {VexaAIProvider::trelvinCredits, false, "trelvin-auto", Category::trelvin},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.model);
        const ProviderChoice choice = chooseProvider(item.provider, item.hasLocal);
        EXPECT_EQ(choice.config,
                  (VexaAIConfig{item.provider, defaultEndpoint(item.provider), item.model}));
        EXPECT_EQ(choice.category, item.category);
    }
    const auto tiles = providerTiles(VexaAIProvider::openAI, VexaLanguage::tr);
    // Fatal, because the lines below index the tiles. Their order is fixed: Ollama, OpenAI,
    // credits.
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].title, "Yerel Ollama");
    EXPECT_EQ(tiles[1].title, "OpenAI / BYO Key");
    EXPECT_TRUE(tiles[1].isSelected);
    EXPECT_FALSE(tiles[0].isSelected || tiles[2].isSelected);
    EXPECT_EQ(tiles[2].subtitle, "trelvin.example");
}

TEST(VexaAIUnifiedSettingsKeys, SaveNeedsMoreThanBlanksAndClearNeedsAKeyAndAHost) {
    EXPECT_FALSE(keyArea(false, true, " \n\t", VexaLanguage::en).canSave);
    EXPECT_EQ(keyToSave("  sk-abc\n"), "sk-abc");
    // Blank input gives no value rather than an empty string, so a caller can't store an empty key
    // by mistake.
    EXPECT_FALSE(keyToSave(" \n").has_value());

    struct Case {
        bool saved;
        bool offersClear;
        bool showsClear;
    };
    // Clear shows only when a key is saved and the host also offers to clear it; either one alone
    // is not enough.
    for (const Case item :
         {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        EXPECT_EQ(keyArea(item.saved, item.offersClear, "x", VexaLanguage::en).showsClear,
                  item.showsClear);
    }
    const KeyArea saved = keyArea(true, true, "", VexaLanguage::en);
    EXPECT_EQ(saved.heading, "API Key (system keyring)");
    EXPECT_EQ(saved.savedLabel, "Saved securely");
    EXPECT_EQ(saved.placeholder, "Saved in Keyring — enter a new key to replace…");
    EXPECT_FALSE(keyArea(false, true, "", VexaLanguage::en).savedLabel.has_value());

    EXPECT_EQ(accountRow(true, VexaLanguage::en).text,
              "Automatically authenticated with your shared trelvin.example session token.");
    EXPECT_EQ(accountRow(false, VexaLanguage::tr).text,
              "Yukarıdan trelvin.example hesabınızı bağlayın — ayrıca API anahtarı gerekmez.");
}

TEST(VexaAIUnifiedSettingsCatalog, SubtitleCountsEveryRowAndTheInstalledModels) {
    EXPECT_EQ(catalogSubtitle("2025.06.1", 10, 2, VexaLanguage::en),
              "2025.06.1 · 10 models · 2 local installed");
    // Pairs a count of one with Turkish wording; the ten above take the English plural. Both
    // counts are passed in, so the function only words them.
    EXPECT_EQ(catalogSubtitle("v", 1, 0, VexaLanguage::tr), "v · 1 model · 0 yerel yüklü");
}

}  // namespace
