#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Localization/VexaLocalizationStore.hpp"
#include "VexaLumoCore/Models/LumoPromptTemplate.hpp"

namespace {

struct TemplateCase {
    std::string_view id;
    std::string_view titleEN;
    std::string_view titleTR;
    std::string_view iconName;
    std::string_view systemPrompt;
    std::string_view prefixEN;
    std::string_view prefixTR;
};

// The six templates in their fixed order, prefixes with their two trailing line feeds.
const TemplateCase kStarterTemplates[] = {
    {"code-review", "Code Review", "Kod İncelemesi", "chevron.left.forwardslash.chevron.right",
     "You are a principal software architect performing a thorough, actionable code review "
     "focusing on correctness, concurrency safety, security, and maintainability.",
     "Review the following code for bugs, security risks, and clean architecture improvements:\n\n",
     "Aşağıdaki kodu hatalar, güvenlik riskleri ve temiz mimari iyileştirmeleri açısından "
     "incele:\n\n"},
    {"deep-summary", "Deep Summary", "Derin Özet", "doc.text.magnifyingglass",
     "Synthesize complex documents into clear executive bullets, key decisions, risks, and open "
     "questions.",
     "Provide a structured executive summary with key takeaways and action items:\n\n",
     "Ana çıkarımlar ve aksiyon maddeleriyle yapılandırılmış yönetici özeti oluştur:\n\n"},
    {"tr-en-translate", "TR ↔ EN Translate", "TR ↔ EN Çeviri", "globe",
     "You are a native bilingual Turkish-English technical & literary translator. Preserve "
     "nuance, tone, and technical terminology accurately without robotic phrasing.",
     "Translate naturally between Turkish and English (auto-detect source language):\n\n",
     "Türkçe ve İngilizce arasında doğal bir şekilde çevir (kaynak dili otomatik algıla):\n\n"},
    {"bug-root-cause", "Bug Root-Cause", "Hata Kök Neden", "ladybug.fill",
     "Analyze stack traces, logs, and symptoms methodically. Identify the root cause, explain why "
     "it occurs, and provide a minimal, safe fix with regression test ideas.",
     "Diagnose the root cause of this bug and propose the cleanest fix:\n\n",
     "Bu hatanın kök nedenini teşhis et ve en temiz çözümü öner:\n\n"},
    {"architecture-rfc", "Architecture RFC", "Mimari RFC", "building.columns.fill",
     "Write crisp engineering RFC documents covering Context, Goals, Non-Goals, Proposed "
     "Architecture, Data Model, Security, and Rollout Plan.",
     "Draft an Architecture RFC for the following system design:\n\n",
     "Aşağıdaki sistem tasarımı için bir Mimari RFC taslağı oluştur:\n\n"},
    {"email-polish", "Email Polish", "E-posta Cilala", "envelope.badge.shield.half.filled",
     "Refine emails to be concise, warm, clear, and executive-ready while keeping the sender's "
     "core message intact.",
     "Polish this email for clarity, professionalism, and brevity:\n\n",
     "Bu e-postayı netlik, profesyonellik ve akıcılık açısından düzenle:\n\n"},
};

const std::vector<std::string> kJSONKeys = {"id",
                                            "titleEN",
                                            "titleTR",
                                            "iconName",
                                            "systemPrompt",
                                            "userPromptPrefixEN",
                                            "userPromptPrefixTR"};

Json sampleJSON() { return Json(LumoPromptTemplate::starterTemplates().front()); }

// Clears the process-wide custom override map when the test ends, pass or fail.
class CustomPackGuard {
public:
    ~CustomPackGuard() { VexaLocalizationStore::shared().clearCustomPack(); }
};

}  // namespace

TEST(LumoPromptTemplate, StarterTemplatesAreTheSixBuiltInsInFixedOrder) {
    const auto& templates = LumoPromptTemplate::starterTemplates();
    ASSERT_EQ(templates.size(), std::size(kStarterTemplates));
    for (std::size_t index = 0; index < templates.size(); ++index) {
        const auto& want = kStarterTemplates[index];
        const auto& got = templates[index];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.titleEN, want.titleEN);
        EXPECT_EQ(got.titleTR, want.titleTR);
        EXPECT_EQ(got.iconName, want.iconName);
        EXPECT_EQ(got.systemPrompt, want.systemPrompt);
        EXPECT_EQ(got.userPromptPrefixEN, want.prefixEN);
        EXPECT_EQ(got.userPromptPrefixTR, want.prefixTR);
    }
}

TEST(LumoPromptTemplate, StarterTemplateIdsAreUniqueAndPrefixesEndWithTwoLineFeeds) {
    std::set<std::string> ids;
    for (const auto& entry : LumoPromptTemplate::starterTemplates()) {
        EXPECT_TRUE(ids.insert(entry.id).second) << "duplicate id " << entry.id;
        EXPECT_TRUE(entry.userPromptPrefixEN.ends_with(":\n\n")) << entry.id;
        EXPECT_TRUE(entry.userPromptPrefixTR.ends_with(":\n\n")) << entry.id;
    }
    EXPECT_EQ(ids.size(), 6u);
}

TEST(LumoPromptTemplate, StarterTemplatesAreBuiltOnceAndStayEqual) {
    const auto& first = LumoPromptTemplate::starterTemplates();
    const auto& second = LumoPromptTemplate::starterTemplates();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, second);
}

TEST(LumoPromptTemplate, TitleAndPrefixFollowTheLanguageExactly) {
    for (const auto& entry : LumoPromptTemplate::starterTemplates()) {
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(entry.title(VexaLanguage::en), entry.titleEN);
        EXPECT_EQ(entry.title(VexaLanguage::tr), entry.titleTR);
        EXPECT_EQ(entry.prefix(VexaLanguage::en), entry.userPromptPrefixEN);
        EXPECT_EQ(entry.prefix(VexaLanguage::tr), entry.userPromptPrefixTR);
    }
}

TEST(LumoPromptTemplate, TitleAndPrefixGoThroughTextLookupKeyedByEnglish) {
    vexa_test::TemporaryDirectory folder;
    const auto pack = folder.path() / "custom.json";
    vexa_test::writeFile(
        pack,
        Json{{"Deep Summary", "Özet (özel)"},
             {"Draft an Architecture RFC for the following system design:\n\n", "RFC yaz:\n\n"}}
            .dump());
    CustomPackGuard guard;
    VexaLocalizationStore::shared().loadJSONPack(pack);

    const auto& templates = LumoPromptTemplate::starterTemplates();
    EXPECT_EQ(templates[1].title(VexaLanguage::tr), "Özet (özel)");
    EXPECT_EQ(templates[4].prefix(VexaLanguage::en), "RFC yaz:\n\n");
    EXPECT_EQ(templates[0].title(VexaLanguage::tr), "Kod İncelemesi");
}

TEST(LumoPromptTemplate, EncodesToExactlyTheFieldNamesAndDecodesBackEqual) {
    for (const auto& entry : LumoPromptTemplate::starterTemplates()) {
        SCOPED_TRACE(entry.id);
        const Json json = entry;
        std::vector<std::string> keys;
        for (const auto& [key, value] : json.items()) {
            keys.push_back(key);
            EXPECT_TRUE(value.is_string()) << key;
        }
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
                  std::set<std::string>(kJSONKeys.begin(), kJSONKeys.end()));
        EXPECT_EQ(json.at("userPromptPrefixTR"), entry.userPromptPrefixTR);
        EXPECT_EQ(json.get<LumoPromptTemplate>(), entry);
        EXPECT_EQ(Json::parse(vexa_json::dumpPretty(json)).get<LumoPromptTemplate>(), entry);
    }
}

TEST(LumoPromptTemplate, DecodingFailsWhenAnyKeyIsMissingOrNotText) {
    for (const auto& key : kJSONKeys) {
        SCOPED_TRACE(key);
        Json missing = sampleJSON();
        missing.erase(key);
        EXPECT_THROW(missing.get<LumoPromptTemplate>(), VexaDecodingError);

        Json wrongType = sampleJSON();
        wrongType[key] = 7;
        EXPECT_THROW(wrongType.get<LumoPromptTemplate>(), VexaDecodingError);

        Json null = sampleJSON();
        null[key] = nullptr;
        EXPECT_THROW(null.get<LumoPromptTemplate>(), VexaDecodingError);
    }
    EXPECT_THROW(Json::array().get<LumoPromptTemplate>(), VexaDecodingError);
}

TEST(LumoPromptTemplate, DecodingIgnoresUnknownKeys) {
    Json json = sampleJSON();
    json["category"] = "engineering";
    EXPECT_EQ(json.get<LumoPromptTemplate>(), LumoPromptTemplate::starterTemplates().front());
}

TEST(LumoPromptTemplate, EqualityComparesEveryField) {
    const auto base = LumoPromptTemplate::starterTemplates().front();
    for (auto LumoPromptTemplate::*field :
         {&LumoPromptTemplate::id, &LumoPromptTemplate::titleEN, &LumoPromptTemplate::titleTR,
          &LumoPromptTemplate::iconName, &LumoPromptTemplate::systemPrompt,
          &LumoPromptTemplate::userPromptPrefixEN, &LumoPromptTemplate::userPromptPrefixTR}) {
        auto changed = base;
        changed.*field += " ";
        EXPECT_NE(changed, base);
    }
}
