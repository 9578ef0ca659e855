/*
 * Forwards each text request to the shared localization store and converts language packs to and
 * from JSON. Without a key, the store searches by the English text alone.
 */
#include "VexaKit/Localization/VexaLocalization.hpp"

#include "VexaKit/Localization/VexaLocalizationStore.hpp"

std::string vexaText(std::string_view en, std::string_view tr, VexaLanguage language) {
    return VexaLocalizationStore::shared().resolve(std::nullopt, en, tr, language);
}

std::string vexaText(std::string_view en, std::string_view tr, std::optional<std::string_view> key,
                     VexaLanguage language) {
    return VexaLocalizationStore::shared().resolve(key, en, tr, language);
}

void to_json(Json& json, const VexaLocalizationPack& pack) {
    json = Json{
        {"code", pack.code},   {"nativeName", pack.nativeName}, {"englishName", pack.englishName},
        {"isRTL", pack.isRTL}, {"strings", pack.strings},       {"templates", pack.templates}};
}

// Unknown names are ignored, so a flat file such as {"Send": "Senden"} also decodes, as a pack
// without strings or templates. Callers that accept both shapes must check for that before they
// use the result.
void from_json(const Json& json, VexaLocalizationPack& pack) {
    using vexa_json::valueOr;
    vexa_json::requireObject(json, "pack");
    pack.code = valueOr<std::string>(json, "code", "");
    pack.nativeName = valueOr<std::string>(json, "nativeName", "");
    pack.englishName = valueOr<std::string>(json, "englishName", "");
    pack.isRTL = valueOr<bool>(json, "isRTL", false);
    pack.strings = valueOr<std::map<std::string, std::string>>(json, "strings", {});
    pack.templates = valueOr<std::map<std::string, std::string>>(json, "templates", {});
}
