// The six built-in prompt templates: a system prompt that sets the model's role and a user
// prefix that introduces the pasted text. The chat workspace lists them; the studio view model
// applies one to the selected conversation and the composer.
#pragma once

#include <string>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

struct LumoPromptTemplate {
    std::string id;
    std::string titleEN;
    std::string titleTR;
    // A symbol-image name; the view layer maps it to an icon.
    std::string iconName;
    // English only, whatever the interface language.
    std::string systemPrompt;
    // Both prefixes end with two line feeds.
    std::string userPromptPrefixEN;
    std::string userPromptPrefixTR;

    std::string title(VexaLanguage language) const;
    std::string prefix(VexaLanguage language) const;

    // The six templates in their fixed order, built once and shared.
    static const std::vector<LumoPromptTemplate>& starterTemplates();

    bool operator==(const LumoPromptTemplate&) const = default;
};

void to_json(Json& json, const LumoPromptTemplate& value);
void from_json(const Json& json, LumoPromptTemplate& value);
