/*
 * Pins the curated model catalog and its JSON form. Hand-written tables here hold the expected
 * rows and the summaries in two languages, and tests compare them with the shared catalog by
 * position, so order counts as much as content. Further tests check rules that hold across the
 * rows, such as unique ids. The rest take catalog entries through JSON or copy them, changing one
 * thing at a time to see what decoding refuses and what equality notices.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Models/LumoCatalogEntry.hpp"

namespace {

// One expected row, without the summaries, which have their own table, and without the
// quantization, which the row test derives from the position.
struct EntryCase {
    std::string_view id;
    std::string_view displayName;
    std::string_view ollamaTag;
    std::string_view parameterLabel;
    std::int64_t weightBytes;
    std::int64_t kvCacheBytesPer4K;
    int defaultContextLength;
    std::vector<std::string> tags;
};

// Kept apart from the catalog's own data, so a change there fails until it is repeated here. A new
// model needs a row here and one in kSummaries at the same position. The embedding model has to
// stay last, because the row test expects F16 of the last row and Q4_K_M of the others.
const std::vector<EntryCase> kCatalogRows = {
    {"qwen3-8b",
     "Qwen 3 8B",
     "qwen3:8b",
     "8B",
     5200000000,
     320000000,
     16384,
     {"Reasoning", "TR/EN", "Balanced"}},
    {"qwen3-14b",
     "Qwen 3 14B",
     "qwen3:14b",
     "14B",
     9300000000,
     520000000,
     16384,
     {"Reasoning", "Flagship", "TR/EN"}},
    {"qwen3-32b",
     "Qwen 3 32B",
     "qwen3:32b",
     "32B",
     20200000000,
     960000000,
     16384,
     {"Reasoning", "Pro 32GB+"}},
    {"qwen25-coder-7b",
     "Qwen 2.5 Coder 7B",
     "qwen2.5-coder:7b",
     "7B",
     4700000000,
     280000000,
     16384,
     {"Code", "Fast"}},
    {"qwen25-coder-14b",
     "Qwen 2.5 Coder 14B",
     "qwen2.5-coder:14b",
     "14B",
     9000000000,
     480000000,
     16384,
     {"Code", "Architecture"}},
    {"llama32-3b",
     "Llama 3.2 3B",
     "llama3.2:3b",
     "3B",
     2000000000,
     160000000,
     8192,
     {"Ultra-Fast", "8GB Ready"}},
    {"llama33-70b",
     "Llama 3.3 70B",
     "llama3.3:70b",
     "70B",
     42500000000,
     1400000000,
     8192,
     {"Workstation", "64GB+"}},
    {"deepseek-r1-7b",
     "DeepSeek-R1 Distill Qwen 7B",
     "deepseek-r1:7b",
     "7B",
     4700000000,
     300000000,
     16384,
     {"<think>", "Math & Logic"}},
    {"deepseek-r1-14b",
     "DeepSeek-R1 Distill Qwen 14B",
     "deepseek-r1:14b",
     "14B",
     9000000000,
     520000000,
     16384,
     {"<think>", "Deep Analysis"}},
    {"gemma3-4b",
     "Gemma 3 4B",
     "gemma3:4b",
     "4B",
     3300000000,
     220000000,
     16384,
     {"Compact", "Efficient"}},
    {"gemma3-12b",
     "Gemma 3 12B",
     "gemma3:12b",
     "12B",
     8100000000,
     460000000,
     16384,
     {"Writing", "Multilingual"}},
    {"phi4-14b", "Phi-4 14B", "phi4:14b", "14B", 9100000000, 500000000, 16384, {"STEM", "Concise"}},
    {"mistral-small-24b",
     "Mistral Small 24B",
     "mistral-small:24b",
     "24B",
     14300000000,
     720000000,
     16384,
     {"Tools", "Pro 24GB+"}},
    {"nomic-embed-text",
     "Nomic Embed Text",
     "nomic-embed-text",
     "137M",
     274000000,
     64000000,
     8192,
     {"Embeddings", "RAG"}},
};

// Expected summaries for one entry; the id ties the texts to their row and labels a failure.
struct SummaryCase {
    std::string_view id;
    std::string_view summaryEN;
    std::string_view summaryTR;
};

// Same order as kCatalogRows, since the test pairs rows by index and checks the id as well.
const SummaryCase kSummaries[] = {
    {"qwen3-8b", "Hybrid thinking + fast general model with strong Turkish & English fluency.",
     "Hibrit düşünme + hızlı genel model; güçlü Türkçe ve İngilizce akıcılığı."},
    {"qwen3-14b", "Sweet spot for 16-24 GB machines with deep reasoning & coding.",
     "16-24 GB makineler için derin akıl yürütme ve kodlama dengesi."},
    {"qwen3-32b", "Desktop-class 32B reasoning powerhouse for 32 GB+ memory.",
     "32 GB+ bellek için masaüstü sınıfı 32B akıl yürütme gücü."},
    {"qwen25-coder-7b", "Snappy local code assistant for Swift, TypeScript, PHP, Python, and SQL.",
     "Swift, TypeScript, PHP, Python ve SQL için hızlı yerel kod asistanı."},
    {"qwen25-coder-14b",
     "High-accuracy local refactoring, architecture review, and test generation.",
     "Yüksek doğruluklu yerel refactoring, mimari inceleme ve test üretimi."},
    {"llama32-3b", "Instant response model ideal for Quick Ask capsule and 8 GB machines.",
     "Hızlı Sor kapsülü ve 8 GB makineler için anlık yanıt veren hafif model."},
    {"llama33-70b", "Frontier open-weights 70B model built for high-memory workstations.",
     "Yüksek bellekli iş istasyonları için 70B açık ağırlıklı lider model."},
    {"deepseek-r1-7b", "Step-by-step chain-of-thought reasoning with native <think> blocks.",
     "Yerleşik <think> bloklarıyla adım adım zincirleme akıl yürütme."},
    {"deepseek-r1-14b", "Strong analytical reasoning for root-cause debugging and math proofs.",
     "Kök neden hata analizi ve matematiksel akıl yürütme için güçlü model."},
    {"gemma3-4b", "Google's crisp 4B model with low memory footprint and clean summaries.",
     "Düşük bellek tüketimi ve temiz özetler sunan Google 4B modeli."},
    {"gemma3-12b", "Polished multilingual writing, translation, and document synthesis.",
     "Çok dilli yazım, çeviri ve doküman sentezi için rafine model."},
    {"phi4-14b", "Dense synthetic-data STEM & structured reasoning powerhouse.",
     "STEM ve yapılandırılmış akıl yürütme odaklı yoğun 14B model."},
    {"mistral-small-24b",
     "Fast European 24B model excelling at function calling and RAG synthesis.",
     "Fonksiyon çağırma ve RAG sentezinde öne çıkan hızlı 24B model."},
    {"nomic-embed-text", "Ultra-compact local embedding model for semantic retrieval companions.",
     "Anlamsal arama için ultra hafif yerel gömme (embedding) modeli."},
};

// The complete set of JSON keys. Encoding must produce exactly these, and decoding must fail when
// one of them is absent or null, so a new field belongs here too.
const std::vector<std::string> kJSONKeys = {
    "id",           "displayName", "ollamaTag",         "parameterLabel",
    "quantization", "weightBytes", "kvCacheBytesPer4K", "defaultContextLength",
    "tags",         "summaryEN",   "summaryTR"};

const std::vector<LumoCatalogEntry>& catalog() {
    return LumoCatalogEntry::curatedAppleSiliconCatalog();
}

// Returns a fresh copy of the first entry, qwen3-8b, which callers can damage without touching the
// shared catalog.
Json sampleJSON() { return Json(catalog().front()); }

}  // namespace

TEST(LumoCatalogEntry, CatalogHoldsTheFourteenRowsInTableOrder) {
    // Asserted so that a shorter catalog ends the test here instead of being indexed past its end
    // below.
    ASSERT_EQ(catalog().size(), kCatalogRows.size());
    for (std::size_t index = 0; index < kCatalogRows.size(); ++index) {
        const auto& want = kCatalogRows[index];
        const auto& got = catalog()[index];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.displayName, want.displayName);
        EXPECT_EQ(got.ollamaTag, want.ollamaTag);
        EXPECT_EQ(got.parameterLabel, want.parameterLabel);
        EXPECT_EQ(got.weightBytes, want.weightBytes);
        EXPECT_EQ(got.kvCacheBytesPer4K, want.kvCacheBytesPer4K);
        EXPECT_EQ(got.defaultContextLength, want.defaultContextLength);
        EXPECT_EQ(got.tags, want.tags);
        // With fourteen rows this is true at index 13, the embedding model, which is expected to
        // be F16.
        EXPECT_EQ(got.quantization, index + 1 == kCatalogRows.size() ? "F16" : "Q4_K_M");
    }
    // The menus show the first 8 and the first 10 rows, so the order is part of the contract.
    EXPECT_EQ(catalog().front().id, "qwen3-8b");
    // Indexes count from zero, so 7 is the eighth row and 9 the tenth, the last ones those two
    // menus show.
    EXPECT_EQ(catalog()[7].id, "deepseek-r1-7b");
    EXPECT_EQ(catalog()[9].id, "gemma3-4b");
    EXPECT_EQ(catalog().back().id, "nomic-embed-text");
}

TEST(LumoCatalogEntry, SummariesAreVerbatimInBothLanguages) {
    // The size check comes first because the loop indexes both tables with one counter.
    ASSERT_EQ(catalog().size(), std::size(kSummaries));
    for (std::size_t index = 0; index < catalog().size(); ++index) {
        SCOPED_TRACE(kSummaries[index].id);
        EXPECT_EQ(catalog()[index].id, kSummaries[index].id);
        EXPECT_EQ(catalog()[index].summaryEN, kSummaries[index].summaryEN);
        EXPECT_EQ(catalog()[index].summaryTR, kSummaries[index].summaryTR);
    }
}

TEST(LumoCatalogEntry, IdsAndTagsAreUniqueAndByteFiguresWholeMegabytes) {
    std::set<std::string> ids;
    std::set<std::string> ollamaTags;
    for (const auto& entry : catalog()) {
        SCOPED_TRACE(entry.id);
        // insert reports false in second when the value is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(ids.insert(entry.id).second);
        EXPECT_TRUE(ollamaTags.insert(entry.ollamaTag).second);
        for (const std::int64_t bytes : {entry.weightBytes, entry.kvCacheBytesPer4K}) {
            EXPECT_GT(bytes, 0);
            // Figures are in decimal megabytes: 5,200,000,000 leaves no remainder, while a figure
            // counted in powers of two, such as 5 * 1024 * 1024 * 1024, would leave one.
            EXPECT_EQ(bytes % 1'000'000, 0);
        }
        EXPECT_FALSE(entry.tags.empty());
    }
}

TEST(LumoCatalogEntry, EmbeddingModelIsTheOnlyUntaggedF16EntryInMillions) {
    for (const auto& entry : catalog()) {
        SCOPED_TRACE(entry.id);
        const bool isEmbedding = entry.id == "nomic-embed-text";
        // Comparing two truth values checks both directions at once: the embedding model must have
        // the trait and other entries must lack it. Here qwen3-8b differs from its tag qwen3:8b,
        // while nomic-embed-text equals its own.
        EXPECT_EQ(entry.id == entry.ollamaTag, isEmbedding);
        EXPECT_EQ(entry.quantization == "F16", isEmbedding);
        EXPECT_EQ(entry.parameterLabel.ends_with("M"), isEmbedding);
        EXPECT_EQ(entry.ollamaTag.find(':') == std::string::npos, isEmbedding);
    }
}

TEST(LumoCatalogEntry, CatalogIsBuiltOnceAndShared) {
    const auto& first = LumoCatalogEntry::curatedAppleSiliconCatalog();
    const auto& second = LumoCatalogEntry::curatedAppleSiliconCatalog();
    // Compares addresses, not contents: two equal catalogs built separately would fail.
    EXPECT_EQ(&first, &second);
}

TEST(LumoCatalogEntry, EncodesToExactlyTheFieldNamesWithIntegerFigures) {
    const Json json = catalog()[6];  // llama33-70b: figures beyond 32 bits
    std::set<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.insert(key);
    // Comparing whole sets catches an extra key as well as a missing one.
    EXPECT_EQ(keys, std::set<std::string>(kJSONKeys.begin(), kJSONKeys.end()));
    EXPECT_TRUE(json.at("weightBytes").is_number_integer());
    // 42,500,000,000 is past the unsigned 32-bit limit of 4,294,967,295, so a narrower type on the
    // way would change the value.
    EXPECT_EQ(json.at("weightBytes").get<std::int64_t>(), 42'500'000'000);
    EXPECT_TRUE(json.at("kvCacheBytesPer4K").is_number_integer());
    EXPECT_TRUE(json.at("defaultContextLength").is_number_integer());
    EXPECT_EQ(json.at("tags"), Json::array({"Workstation", "64GB+"}));
    // The written text matters too: plain digits, with no exponent or decimal point.
    EXPECT_EQ(vexa_json::dumpCompact(json.at("weightBytes")), "42500000000");
}

TEST(LumoCatalogEntry, EveryCatalogEntryRoundTripsThroughJSONText) {
    for (const auto& entry : catalog()) {
        SCOPED_TRACE(entry.id);
        const auto text = vexa_json::dumpPretty(Json(entry));
        // Goes through text rather than a Json value alone, so escaping and parsing of the Turkish
        // summaries are covered as well.
        EXPECT_EQ(Json::parse(text).get<LumoCatalogEntry>(), entry);
    }
}

TEST(LumoCatalogEntry, DecodingFailsWhenAnyKeyIsMissing) {
    for (const auto& key : kJSONKeys) {
        SCOPED_TRACE(key);
        // Starts from a new sample on each pass, so just one key is missing at a time.
        Json json = sampleJSON();
        json.erase(key);
        EXPECT_THROW(json.get<LumoCatalogEntry>(), VexaDecodingError);

        Json null = sampleJSON();
        // A key that is present but null must fail like an absent one; it doesn't stand for a
        // default.
        null[key] = nullptr;
        EXPECT_THROW(null.get<LumoCatalogEntry>(), VexaDecodingError);
    }
}

TEST(LumoCatalogEntry, DecodingFailsOnWrongTypes) {
    struct Case {
        std::string_view key;
        Json value;
    };
    // Near misses sit beside plain type errors. The right digits in a string are refused, as are a
    // fraction, a boolean for a number, and an array with one element of the wrong type. The
    // figure one above the largest int, 2,147,483,648 where int has 32 bits, must fail rather than
    // wrap.
    const Case cases[] = {
        {"id", 1},
        {"displayName", Json::array()},
        {"weightBytes", "5200000000"},
        {"weightBytes", 5.2e9 + 0.5},
        {"kvCacheBytesPer4K", true},
        {"defaultContextLength", 16384.5},
        {"defaultContextLength", std::int64_t{std::numeric_limits<int>::max()} + 1},
        {"tags", "Reasoning"},
        {"tags", Json::array({"Reasoning", 3})},
        {"summaryTR", Json::object()},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(std::string(key) + " = " + value.dump());
        Json json = sampleJSON();
        json[std::string(key)] = value;
        EXPECT_THROW(json.get<LumoCatalogEntry>(), VexaDecodingError);
    }
    // The outer value has to be an object; an empty array is refused with the same error type.
    EXPECT_THROW(Json::array().get<LumoCatalogEntry>(), VexaDecodingError);
}

TEST(LumoCatalogEntry, DecodingIgnoresUnknownKeysAndAcceptsWholeFloatFigures) {
    Json json = sampleJSON();
    json["license"] = "apache-2.0";
    // The same amount as the sample's 5200000000, stored as a floating-point number. A whole value
    // is accepted, whereas 5.2e9 + 0.5 in the test above is not, so the fraction decides and not
    // the number's type.
    json["weightBytes"] = 5.2e9;
    EXPECT_EQ(json.get<LumoCatalogEntry>(), catalog().front());
}

TEST(LumoCatalogEntry, EqualityComparesEveryFieldIncludingTagOrder) {
    const auto base = catalog().front();

    auto reordered = base;
    // Needs at least two differing tags, which the first row has: Reasoning and TR/EN trade
    // places.
    std::swap(reordered.tags[0], reordered.tags[1]);
    EXPECT_NE(reordered, base);

    auto other = base;
    other.summaryTR += " ";
    EXPECT_NE(other, base);
    // Going back to base before each change keeps the copies one field apart, so an inequality
    // can't come from an earlier edit.
    other = base;
    other.kvCacheBytesPer4K += 1;
    EXPECT_NE(other, base);
    other = base;
    // The first row holds 16384, so 8192 is a real change.
    other.defaultContextLength = 8192;
    EXPECT_NE(other, base);
    EXPECT_EQ(LumoCatalogEntry(base), base);
}
