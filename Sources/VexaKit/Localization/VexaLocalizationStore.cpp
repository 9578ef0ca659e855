/*
 * Chooses the text for a language from custom overrides, the inline English and Turkish, and
 * catalogs assembled from pack files. A catalog is read from disk when first needed and then kept
 * by language code until a folder is registered or a reload is asked for. Overrides live apart
 * from these catalogs: loading a custom pack replaces them as a whole, and they apply to whichever
 * language is requested. `lock_` guards the overrides, the extra folders and the loaded catalogs,
 * and is not held while files are read.
 */
#include "VexaKit/Localization/VexaLocalizationStore.hpp"

#include <map>
#include <span>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaLZFSE.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaResourceLocator.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

using TextMap = std::map<std::string, std::string>;

// What one pack file adds to a catalog.
struct PackContents {
    TextMap strings;
    TextMap templates;
};

// All or nothing: one value that is not text rejects the whole object, so a pack with a "strings"
// object is not mistaken for a flat file. An empty object passes and gives an empty map.
std::optional<TextMap> decodeFlat(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    TextMap map;
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string()) return std::nullopt;
        map.emplace(key, value.get<std::string>());
    }
    return map;
}

// The pack shape when it decodes and holds anything, else the flat shape; absent when neither
// shape fits and the folder's next file form should be tried.
std::optional<PackContents> decodePackFile(std::string_view contents) {
    const Json json = vexa_json::parseOrDiscarded(contents);
    if (json.is_discarded()) return std::nullopt;
    try {
        const auto pack = json.get<VexaLocalizationPack>();
        // A flat file can decode as a pack with nothing in it. Returning that would lose its
        // texts, so an empty result goes on to the flat reading.
        if (!pack.strings.empty() || !pack.templates.empty())
            return PackContents{pack.strings, pack.templates};
    } catch (const std::exception&) {
        // Not the pack shape; the flat shape may still fit.
    }
    if (auto flat = decodeFlat(json)) return PackContents{std::move(*flat), {}};
    return std::nullopt;
}

std::optional<std::string> readIfPresent(const std::filesystem::path& path) {
    try {
        return vexa_files::readWholeFile(path);
    } catch (const VexaFileError&) {
        return std::nullopt;  // unreadable files are skipped like missing ones
    }
}

bool hasLZFSEExtension(const std::filesystem::path& path) {
    return vexa_unicode::equalsIgnoringCase(path.extension().string(), ".lzfse");
}

// A compressed file's bytes are inflated first; the text is the pack's JSON.
std::string inflate(const std::string& compressed) {
    // Corrupt data leaves here as VexaLZFSEError: the folder search then turns to the plain file,
    // while loadJSONPack reports it to its caller.
    const auto bytes = vexa_lzfse::decompress(
        std::span(reinterpret_cast<const std::uint8_t*>(compressed.data()), compressed.size()));
    return std::string(bytes.begin(), bytes.end());
}

void copyNonEmpty(const TextMap& from, TextMap& into) {
    for (const auto& [key, value] : from) {
        // An empty value does not overwrite a filled one: if a weaker folder has "Send" as
        // "Senden" and a stronger one has it empty, "Senden" stays.
        if (!value.empty()) into[key] = value;
    }
}

}  // namespace

VexaLocalizationStore& VexaLocalizationStore::shared() {
    static VexaLocalizationStore store;
    return store;
}

VexaLocalizationStore::VexaLocalizationStore(std::vector<std::filesystem::path> searchDirectories)
    : extraSearchDirectories_(std::move(searchDirectories)) {}

std::filesystem::path VexaLocalizationStore::sharedSuiteLocalizationsDirectory() {
    return vexa_paths::dataHome() / "Trelvin" / "Localizations";
}

std::filesystem::path VexaLocalizationStore::customLanguagePacksDirectory() {
    return sharedSuiteLocalizationsDirectory() / "Custom";
}

std::string VexaLocalizationStore::resolve(std::optional<std::string_view> key, std::string_view en,
                                           std::string_view tr, VexaLanguage language) {
    {
        // catalog() takes `lock_` itself, so this scope must end before it is called below.
        std::lock_guard guard(lock_);
        // Overrides are checked before the language, so they replace even inline English and
        // Turkish. They match whole texts by key or English wording; placeholders are not expanded
        // here.
        if (!customOverrides_.empty()) {
            if (key) {
                const auto found = customOverrides_.find(std::string(*key));
                if (found != customOverrides_.end() && !found->second.empty()) return found->second;
            }
            const auto found = customOverrides_.find(std::string(en));
            if (found != customOverrides_.end() && !found->second.empty()) return found->second;
        }
    }
    if (language == VexaLanguage::en) return std::string(en);
    // A call site that leaves the Turkish empty gets the English text.
    if (language == VexaLanguage::tr) return std::string(tr.empty() ? en : tr);

    if (auto text = catalog(language)->lookup(key, en)) return *text;
    // The parent is asked only when the language's own catalog, templates included, has no answer.
    // The search goes one level up, then ends with English.
    if (const auto parent = language.fallbackParent()) {
        if (auto text = catalog(*parent)->lookup(key, en)) return *text;
    }
    return std::string(en);
}

std::string VexaLocalizationStore::string(std::string_view key, std::string_view en,
                                          std::string_view tr, VexaLanguage language) {
    return resolve(key, en, tr, language);
}

// Fills the cache ahead of the first lookup, reading the files on the calling thread. English and
// Turkish come from the call sites and need no catalog.
void VexaLocalizationStore::preloadIfNeeded(VexaLanguage language) {
    if (language == VexaLanguage::en || language == VexaLanguage::tr) return;
    catalog(language);
}

void VexaLocalizationStore::registerSearchDirectory(const std::filesystem::path& folder) {
    const auto normal = folder.lexically_normal();
    std::lock_guard guard(lock_);
    // Paths are compared by spelling after normalization, so "/a/./b" equals "/a/b", but symbolic
    // links are not followed.
    const bool known =
        std::any_of(extraSearchDirectories_.begin(), extraSearchDirectories_.end(),
                    [&](const auto& existing) { return existing.lexically_normal() == normal; });
    // The front is the strongest place: a newly registered folder overrides those registered
    // before it. A known folder keeps its position.
    if (!known) extraSearchDirectories_.insert(extraSearchDirectories_.begin(), folder);
    // Catalogs already assembled do not reflect the new folder order, so each is read again at its
    // next use.
    loadedCatalogs_.clear();
}

// Everything that can fail while reading or decoding happens before the overrides are touched, so
// a bad file leaves the previous ones in effect. File, decompression and decoding errors are
// passed on as VexaLocalizationError.
void VexaLocalizationStore::loadJSONPack(const std::filesystem::path& file) {
    std::optional<std::string> contents;
    try {
        contents = vexa_files::readWholeFile(file);
    } catch (const VexaFileError& error) {
        throw VexaLocalizationError(error.what());
    }
    if (!contents) throw VexaLocalizationError("The file " + file.string() + " does not exist.");
    if (hasLZFSEExtension(file)) {
        try {
            contents = inflate(*contents);
        } catch (const VexaLZFSEError& error) {
            throw VexaLocalizationError(error.what());
        }
    }

    const Json json = vexa_json::parseOrDiscarded(*contents);
    if (json.is_discarded())
        throw VexaLocalizationError("The file " + file.string() + " is not valid JSON.");
    std::unordered_map<std::string, std::string> overrides;
    if (auto flat = decodeFlat(json)) {
        overrides.insert(flat->begin(), flat->end());
    } else {
        try {
            const auto pack = json.get<VexaLocalizationPack>();
            // Only the pack's exact strings become overrides; its templates are not taken over.
            overrides.insert(pack.strings.begin(), pack.strings.end());
        } catch (const std::exception& error) {
            throw VexaLocalizationError(error.what());
        }
    }
    std::lock_guard guard(lock_);
    customOverrides_ = std::move(overrides);
}

void VexaLocalizationStore::clearCustomPack() {
    std::lock_guard guard(lock_);
    customOverrides_.clear();
}

// Overrides stay in place. A lookup still running keeps its catalog alive through its own shared
// pointer.
void VexaLocalizationStore::reloadCatalogs() {
    std::lock_guard guard(lock_);
    loadedCatalogs_.clear();
}

std::shared_ptr<const LoadedLanguageCatalog> VexaLocalizationStore::catalog(VexaLanguage language) {
    const std::string code(language.rawValue());
    {
        std::lock_guard guard(lock_);
        if (const auto found = loadedCatalogs_.find(code); found != loadedCatalogs_.end())
            return found->second;
    }
    // Loading runs without the lock because candidateDirectories() takes it again. Two threads may
    // therefore load the same language at once; the later result stays in the cache.
    auto assembled = loadCatalogFromDisk(code);
    std::lock_guard guard(lock_);
    // The shared empty catalog is cached too, so a language without packs does not cause a disk
    // search for every text.
    loadedCatalogs_[code] = assembled;
    return assembled;
}

// The order is the precedence, strongest first: registered folders, the user's custom packs, the
// application's resources, then the folder shared by the suite.
std::vector<std::filesystem::path> VexaLocalizationStore::candidateDirectories() const {
    std::vector<std::filesystem::path> folders;
    {
        std::lock_guard guard(lock_);
        folders = extraSearchDirectories_;
    }
    folders.push_back(customLanguagePacksDirectory());
    if (const auto resources = vexa_resources::resourcesDirectory())
        folders.push_back(*resources / "Localizations");
    folders.push_back(sharedSuiteLocalizationsDirectory());
#ifdef VEXA_SOURCE_RESOURCES_DIR
    // The source tree's packs, present only on a development machine.
    const auto development = std::filesystem::path(VEXA_SOURCE_RESOURCES_DIR) / "Localizations";
    if (std::find(folders.begin(), folders.end(), development) == folders.end())
        folders.push_back(development);
#endif
    return folders;
}

std::shared_ptr<const LoadedLanguageCatalog> VexaLocalizationStore::loadCatalogFromDisk(
    std::string_view code) const {
    const auto folders = candidateDirectories();
    TextMap strings;
    TextMap templates;
    bool contributed = false;
    // Later folders first, so earlier folders overwrite them key by key.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        // The compressed form first; a missing, unreadable or undecodable file falls through to
        // the plain one.
        for (const char* extension : {".json.lzfse", ".json"}) {
            // For the code "de" this tries "de.json.lzfse", then "de.json".
            const auto path = *folder / (std::string(code) + extension);
            auto contents = readIfPresent(path);
            if (!contents) continue;
            if (hasLZFSEExtension(path)) {
                try {
                    contents = inflate(*contents);
                } catch (const VexaLZFSEError&) {
                    continue;
                }
            }
            const auto pack = decodePackFile(*contents);
            if (!pack) continue;
            copyNonEmpty(pack->strings, strings);
            copyNonEmpty(pack->templates, templates);
            contributed = true;
            // At most one file counts per folder: once the compressed form decodes, a plain file
            // beside it is not read.
            break;
        }
    }
    if (!contributed) return LoadedLanguageCatalog::empty();
    // The map yields templates sorted by their English source, so templates of equal weight are
    // tried in the same order on every run.
    std::vector<std::pair<std::string, std::string>> templateList(templates.begin(),
                                                                  templates.end());
    return std::make_shared<const LoadedLanguageCatalog>(
        LoadedLanguageCatalog::TextMap(strings.begin(), strings.end()), templateList);
}
