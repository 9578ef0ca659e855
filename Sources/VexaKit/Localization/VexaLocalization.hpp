// vexaText: the one function that yields every visible text. Call sites write English and
// Turkish inline; the other languages come from language packs keyed by the English text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

// Never fails; the English text when nothing better is found.
std::string vexaText(std::string_view en, std::string_view tr, VexaLanguage language);
std::string vexaText(std::string_view en, std::string_view tr, std::optional<std::string_view> key,
                     VexaLanguage language);

// vexaText held to one language, for code that writes many texts in it:
// `const VexaTextIn tr{language}; tr("Send", "Gönder")`.
struct VexaTextIn {
    VexaLanguage language;
    std::string operator()(std::string_view en, std::string_view tr) const {
        return vexaText(en, tr, language);
    }
};

// A language pack file in the pack shape. Every key may be missing; a key of the wrong type
// makes the whole pack undecodable.
struct VexaLocalizationPack {
    std::string code;
    std::string nativeName;
    std::string englishName;
    bool isRTL = false;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::string> templates;

    bool operator==(const VexaLocalizationPack&) const = default;
};

void to_json(Json& json, const VexaLocalizationPack& pack);
void from_json(const Json& json, VexaLocalizationPack& pack);
