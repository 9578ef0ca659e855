// Process-wide holder of the loaded language packs and the custom override map. Packs are read
// from several folders in precedence order, assembled once per language and then served from
// memory; text lookup never fails.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLanguageCatalog.hpp"
#include "VexaKit/Localization/VexaPlainError.hpp"

// A custom override pack could not be read or decoded.
class VexaLocalizationError : public VexaPlainError {
public:
    using VexaPlainError::VexaPlainError;
};

class VexaLocalizationStore {
public:
    static VexaLocalizationStore& shared();

    explicit VexaLocalizationStore(std::vector<std::filesystem::path> searchDirectories = {});

    std::string resolve(std::optional<std::string_view> key, std::string_view en,
                        std::string_view tr, VexaLanguage language);
    std::string string(std::string_view key, std::string_view en, std::string_view tr,
                       VexaLanguage language);

    // Assembles and caches the language's catalog (nothing for English and Turkish).
    void preloadIfNeeded(VexaLanguage language);
    // Adds a folder searched before all others (newest first) and drops cached catalogs.
    void registerSearchDirectory(const std::filesystem::path& folder);
    // Replaces the custom override map with the file's texts. Throws VexaLocalizationError and
    // then keeps the previous map.
    void loadJSONPack(const std::filesystem::path& file);
    void clearCustomPack();
    void reloadCatalogs();

    // Application Support/Trelvin/Localizations, and its "Custom" subfolder.
    static std::filesystem::path sharedSuiteLocalizationsDirectory();
    static std::filesystem::path customLanguagePacksDirectory();

private:
    std::shared_ptr<const LoadedLanguageCatalog> catalog(VexaLanguage language);
    std::shared_ptr<const LoadedLanguageCatalog> loadCatalogFromDisk(std::string_view code) const;
    std::vector<std::filesystem::path> candidateDirectories() const;

    mutable std::mutex lock_;
    std::unordered_map<std::string, std::string> customOverrides_;
    std::unordered_map<std::string, std::shared_ptr<const LoadedLanguageCatalog>> loadedCatalogs_;
    std::vector<std::filesystem::path> extraSearchDirectories_;
};
