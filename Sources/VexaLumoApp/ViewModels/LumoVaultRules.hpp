// What the retrieval vault computes around an indexing run: the new collection's name from
// the chosen items, where the finished run's collection is listed and the report it shows and
// logs. Plain functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"

namespace lumo_vault {

// The last component of an item's path, a trailing slash ignored.
std::string itemName(const std::filesystem::path& item);

// The existing collection's name; else the only item's name; else the first item's name, " +"
// and the number of the other items ("docs +2").
std::string collectionName(const std::vector<std::filesystem::path>& items,
                           const std::optional<LumoRAGCollection>& existing);

// The collection in place of the one with its id, else first: the collections' share of
// LumoRAGIndex::replaceCollection.
void replaceListed(std::vector<LumoRAGCollection>& collections,
                   const LumoRAGCollection& collection);

// "Indexed 'docs': 2 updated, 5 unchanged, 40 chunks" in the language given.
std::string indexReport(const LumoRAGIndexResult& result, VexaLanguage language);
// The same for a run whose chunks were saved without being kept.
std::string indexReport(const LumoRAGIndexResult& result, std::size_t chunkCount,
                        VexaLanguage language);

}  // namespace lumo_vault
