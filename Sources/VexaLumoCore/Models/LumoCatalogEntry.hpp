// The built-in catalog of 14 local models recommended for the desktop, with the two size figures
// the memory-fit engine turns into a verdict. Model menus, the Arena and the models hub list it
// in its fixed order; it is compiled in and never downloaded or stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

struct LumoCatalogEntry {
    std::string id;
    std::string displayName;
    // Model name, a colon and a size tag (the embedding model has no colon).
    std::string ollamaTag;
    std::string parameterLabel;
    std::string quantization;
    std::int64_t weightBytes = 0;
    // Key-value-cache bytes for 4,096 tokens of context.
    std::int64_t kvCacheBytesPer4K = 0;
    int defaultContextLength = 0;
    std::vector<std::string> tags;
    // The caller picks the summary by interface language; the entry has no language logic.
    std::string summaryEN;
    std::string summaryTR;

    // The 14 entries in their fixed order (menus show the first 8 or 10), built once and shared.
    static const std::vector<LumoCatalogEntry>& curatedAppleSiliconCatalog();

    bool operator==(const LumoCatalogEntry&) const = default;
};

void to_json(Json& json, const LumoCatalogEntry& value);
void from_json(const Json& json, LumoCatalogEntry& value);
