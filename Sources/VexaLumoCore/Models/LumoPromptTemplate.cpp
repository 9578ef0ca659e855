/*
 * Supplies the built-in prompt templates, picks their title and prefix by language, and converts
 * templates to and from JSON. Both the built-in list and the decoder fill the struct by position,
 * so they depend on the order of its members in the header. As all the members are strings,
 * reordering them there would still compile but put texts into the wrong fields.
 */
#include "VexaLumoCore/Models/LumoPromptTemplate.hpp"

#include "VexaKit/Localization/VexaLocalization.hpp"

// `vexaText` takes the English text first and the Turkish one second; swapped arguments would
// compile unnoticed.
std::string LumoPromptTemplate::title(VexaLanguage language) const {
    return vexaText(titleEN, titleTR, language);
}

// The trailing line feeds come along, so text appended directly to the result starts after a blank
// line.
std::string LumoPromptTemplate::prefix(VexaLanguage language) const {
    return vexaText(userPromptPrefixEN, userPromptPrefixTR, language);
}

// The list is built on the first call, which C++ makes safe even when threads race to it, and it
// lives until the program ends. Callers may therefore keep the reference, and its constness keeps
// them from changing the shared list.
const std::vector<LumoPromptTemplate>& LumoPromptTemplate::starterTemplates() {
    // Each entry gives id, English title, Turkish title, icon name, system prompt, English prefix
    // and Turkish prefix. Neighbouring literals without a comma between them join into one string,
    // which is how the long texts are split. A comma forgotten between two fields would merge
    // them, shift the later ones and leave the last member empty, without a compile error.
    static const std::vector<LumoPromptTemplate> templates{
        {"code-review", "Code Review", "Kod İncelemesi", "chevron.left.forwardslash.chevron.right",
         "You are a principal software architect performing a thorough, actionable code review "
         "focusing on correctness, concurrency safety, security, and maintainability.",
         "Review the following code for bugs, security risks, and clean architecture "
         "improvements:\n\n",
         "Aşağıdaki kodu hatalar, güvenlik riskleri ve temiz mimari iyileştirmeleri açısından "
         "incele:\n\n"},
        {"deep-summary", "Deep Summary", "Derin Özet", "doc.text.magnifyingglass",
         "Synthesize complex documents into clear executive bullets, key decisions, risks, and "
         "open questions.",
         "Provide a structured executive summary with key takeaways and action items:\n\n",
         "Ana çıkarımlar ve aksiyon maddeleriyle yapılandırılmış yönetici özeti oluştur:\n\n"},
        {"tr-en-translate", "TR ↔ EN Translate", "TR ↔ EN Çeviri", "globe",
         "You are a native bilingual Turkish-English technical & literary translator. Preserve "
         "nuance, tone, and technical terminology accurately without robotic phrasing.",
         "Translate naturally between Turkish and English (auto-detect source language):\n\n",
         "Türkçe ve İngilizce arasında doğal bir şekilde çevir (kaynak dili otomatik "
         "algıla):\n\n"},
        {"bug-root-cause", "Bug Root-Cause", "Hata Kök Neden", "ladybug.fill",
         "Analyze stack traces, logs, and symptoms methodically. Identify the root cause, explain "
         "why it occurs, and provide a minimal, safe fix with regression test ideas.",
         "Diagnose the root cause of this bug and propose the cleanest fix:\n\n",
         "Bu hatanın kök nedenini teşhis et ve en temiz çözümü öner:\n\n"},
        {"architecture-rfc", "Architecture RFC", "Mimari RFC", "building.columns.fill",
         "Write crisp engineering RFC documents covering Context, Goals, Non-Goals, Proposed "
         "Architecture, Data Model, Security, and Rollout Plan.",
         "Draft an Architecture RFC for the following system design:\n\n",
         "Aşağıdaki sistem tasarımı için bir Mimari RFC taslağı oluştur:\n\n"},
        {"email-polish", "Email Polish", "E-posta Cilala", "envelope.badge.shield.half.filled",
         "Refine emails to be concise, warm, clear, and executive-ready while keeping the "
         "sender's core message intact.",
         "Polish this email for clarity, professionalism, and brevity:\n\n",
         "Bu e-postayı netlik, profesyonellik ve akıcılık açısından düzenle:\n\n"},
    };
    return templates;
}

// Both languages are written whatever the interface language, so a decoded template can still be
// shown in either.
void to_json(Json& json, const LumoPromptTemplate& value) {
    json = Json{{"id", value.id},
                {"titleEN", value.titleEN},
                {"titleTR", value.titleTR},
                {"iconName", value.iconName},
                {"systemPrompt", value.systemPrompt},
                {"userPromptPrefixEN", value.userPromptPrefixEN},
                {"userPromptPrefixTR", value.userPromptPrefixTR}};
}

void from_json(const Json& json, LumoPromptTemplate& value) {
    using vexa_json::required;
    vexa_json::requireObject(json, "LumoPromptTemplate");
    // Braced initializers run from left to right, so the first key in this order that can't be
    // read is the one reported. The whole template is built before the assignment, so a throw
    // leaves `value` unchanged. Keep the order equal to that of the members: the key names don't
    // steer a text to its field, only its position does.
    value = LumoPromptTemplate{required<std::string>(json, "id"),
                               required<std::string>(json, "titleEN"),
                               required<std::string>(json, "titleTR"),
                               required<std::string>(json, "iconName"),
                               required<std::string>(json, "systemPrompt"),
                               required<std::string>(json, "userPromptPrefixEN"),
                               required<std::string>(json, "userPromptPrefixTR")};
}
