/*
 * Works out an indexing run's collection name, its place in the list and its report from the
 * arguments alone, with no state kept between calls. The names build on itemName; both reports end
 * in the one overload that takes a chunk count.
 */
#include "LumoVaultRules.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "VexaKit/Localization/VexaLocalization.hpp"

namespace lumo_vault {

std::string itemName(const std::filesystem::path& item) {
    std::filesystem::path path = item;
    // "docs/" has an empty last component, so its parent "docs" is taken. The root has no name to
    // fall back on and gives an empty text.
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path.filename().string();
}

std::string collectionName(const std::vector<std::filesystem::path>& items,
                           const std::optional<LumoRAGCollection>& existing) {
    if (existing) return existing->name;
    if (items.empty()) return {};
    if (items.size() == 1) return itemName(items.front());
    return fmt::format("{} +{}", itemName(items.front()), items.size() - 1);
}

void replaceListed(std::vector<LumoRAGCollection>& collections,
                   const LumoRAGCollection& collection) {
    const auto stored = std::find_if(collections.begin(), collections.end(),
                                     [&](const auto& each) { return each.id == collection.id; });
    // A known collection keeps its position; a new one goes to the front.
    if (stored != collections.end()) {
        *stored = collection;
    } else {
        collections.insert(collections.begin(), collection);
    }
}

std::string indexReport(const LumoRAGIndexResult& result, VexaLanguage language) {
    return indexReport(result, result.chunks.size(), language);
}

// The count is passed apart from the result, whose chunks vector may be empty after a run that did
// not keep them.
std::string indexReport(const LumoRAGIndexResult& result, std::size_t chunkCount,
                        VexaLanguage language) {
    const std::string& name = result.collection.name;
    return vexaText(fmt::format("Indexed '{}': {} updated, {} unchanged, {} chunks", name,
                                result.indexedFileCount, result.skippedUnchangedCount, chunkCount),
                    fmt::format("'{}' indekslendi: {} güncel, {} değişmedi, {} parça", name,
                                result.indexedFileCount, result.skippedUnchangedCount, chunkCount),
                    language);
}

}  // namespace lumo_vault
