#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "VexaKit/Utilities/VexaAppVersion.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

namespace {

constexpr std::string_view kFallbackAppName = "Trelvin";
constexpr std::string_view kFallbackVersion = "1.0.0";
// The header names the system the program really runs on.
constexpr std::string_view kOperatingSystem = "Linux";

std::string_view trimmedOfSlashes(std::string_view text) {
    const auto first = text.find_first_not_of('/');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of('/');
    return text.substr(first, last - first + 1);
}

// There is no bundle here: the program's own name stands for the bundle's display name, as it
// does for a program without one; "Trelvin" when even that is blank.
std::string_view currentAppName() {
    const std::string_view processName = vexa_unicode::trimmed(program_invocation_short_name);
    return processName.empty() ? kFallbackAppName : processName;
}

// Only the version is sent, never the build number.
std::string currentShortVersion() {
    return VexaAppVersion::current(VexaBundleVersionInfo::main(), kFallbackVersion, "100")
        .shortVersion;
}

}  // namespace

std::string VexaCreditsAccountManager::resolvedGatewayURL(
    std::optional<std::string_view> override) {
    // A blank candidate counts as absent; slashes are stripped only after it qualified, so a
    // candidate of slashes alone gives the empty address.
    const auto qualified =
        [](std::optional<std::string_view> candidate) -> std::optional<std::string> {
        if (!candidate) return std::nullopt;
        const std::string_view trimmed = vexa_unicode::trimmed(*candidate);
        if (trimmed.empty()) return std::nullopt;
        return std::string(trimmedOfSlashes(trimmed));
    };
    if (auto address = qualified(override)) return std::move(*address);
    const char* environment = std::getenv(std::string(gatewayURLEnvironmentVariable).c_str());
    if (auto address =
            qualified(environment ? std::optional<std::string_view>(environment) : std::nullopt)) {
        return std::move(*address);
    }
    const auto stored = VexaUserDefaults::standard().string(gatewayURLDefaultsKey);
    if (auto address =
            qualified(stored ? std::optional<std::string_view>(*stored) : std::nullopt)) {
        return std::move(*address);
    }
    return std::string(defaultGatewayURL);
}

std::string VexaCreditsAccountManager::currentAppHeader() {
    std::string header(currentAppName());
    header += '/';
    header += currentShortVersion();
    header += ' ';
    header += kOperatingSystem;
    return header;
}

VexaCreditsAccountManager& VexaCreditsAccountManager::shared() {
    static VexaCreditsAccountManager instance;
    return instance;
}

VexaCreditsAccountManager::VexaCreditsAccountManager(
    std::optional<std::filesystem::path> accountDirectory,
    std::optional<std::filesystem::path> legacySeoDirectory,
    std::optional<std::string> gatewayURLOverride)
    : VexaCreditsAccountManager(fileLocations(accountDirectory, legacySeoDirectory),
                                std::move(gatewayURLOverride)) {}

VexaCreditsAccountManager::VexaCreditsAccountManager(FileLocations locations,
                                                     std::optional<std::string> override)
    : primaryAccountFile_(std::move(locations.primary)),
      legacySeoAccountFile_(std::move(locations.legacy)),
      gatewayURLOverride_(std::move(override)) {}

VexaCreditsAccountManager::FileLocations VexaCreditsAccountManager::fileLocations(
    const std::optional<std::filesystem::path>& accountDirectory,
    const std::optional<std::filesystem::path>& legacySeoDirectory) {
    const std::string_view fileName = accountFileName;
    if (accountDirectory) {
        return {*accountDirectory / fileName,
                legacySeoDirectory ? std::optional(*legacySeoDirectory / fileName) : std::nullopt};
    }
    // The first variable that is set is the one consulted; a blank value selects the defaults
    // rather than falling through to the second variable.
    const char* named = std::getenv(accountDirectoryEnvironmentVariable.data());
    if (named == nullptr) {
        named = std::getenv(legacyAccountDirectoryEnvironmentVariable.data());
    }
    if (named != nullptr && !vexa_unicode::trimmed(named).empty()) {
        return {std::filesystem::path(named) / fileName, std::nullopt};
    }
    const auto applicationSupport = vexa_paths::dataHome();
    return {applicationSupport / "Trelvin" / fileName,
            applicationSupport / "com.trelvinSEO.trelvinSEO" / fileName};
}

std::string VexaCreditsAccountManager::tokenKey() const {
    const auto override =
        gatewayURLOverride_ ? std::optional<std::string_view>(*gatewayURLOverride_) : std::nullopt;
    return std::string(tokenKeyPrefix) + resolvedGatewayURL(override);
}

std::optional<VexaCreditsAccountManager::AccountMap> VexaCreditsAccountManager::readAccountMap(
    const std::filesystem::path& file) {
    try {
        const auto contents = vexa_files::readWholeFile(file);
        if (!contents) return std::nullopt;
        const Json json = Json::parse(*contents);
        return vexa_json::decodeValue<AccountMap>(json, "account file");
    } catch (const VexaFileError&) {
        return std::nullopt;
    } catch (const VexaDecodingError&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

void VexaCreditsAccountManager::persistPrivateMap(const AccountMap& map,
                                                  const std::filesystem::path& file) {
    constexpr auto kFolderMode = std::filesystem::perms(0700);
    constexpr auto kFileMode = std::filesystem::perms(0600);
    try {
        const std::string contents = vexa_json::dumpPretty(Json(map));
        const auto folder = file.parent_path();
        vexa_files::createFolders(folder, kFolderMode);
        if (!folder.empty()) ::chmod(folder.c_str(), static_cast<mode_t>(kFolderMode));
        vexa_files::atomicWriteFile(file, contents, kFileMode, kFolderMode);
        ::chmod(file.c_str(), static_cast<mode_t>(kFileMode));
    } catch (const VexaFileError&) {
        // The old file stays as it was; the token operations report nothing.
    } catch (const VexaEncodingError&) {
    }
}

std::optional<std::string> VexaCreditsAccountManager::savedToken() const {
    const std::lock_guard guard(lock_);
    const std::string key = tokenKey();
    for (const auto* file :
         {&primaryAccountFile_, legacySeoAccountFile_ ? &*legacySeoAccountFile_ : nullptr}) {
        if (file == nullptr) continue;
        const auto map = readAccountMap(*file);
        if (!map) continue;
        const auto found = map->find(key);
        if (found == map->end()) continue;
        const std::string_view token = vexa_unicode::trimmed(found->second);
        if (!token.empty()) return std::string(token);
    }
    return std::nullopt;
}

void VexaCreditsAccountManager::saveToken(std::string_view token) {
    const std::string_view trimmed = vexa_unicode::trimmed(token);
    if (trimmed.empty()) return;
    const std::lock_guard guard(lock_);
    const std::string key = tokenKey();
    for (const auto* file :
         {&primaryAccountFile_, legacySeoAccountFile_ ? &*legacySeoAccountFile_ : nullptr}) {
        if (file == nullptr) continue;
        // A file that does not hold text pairs is replaced by one that holds only the token.
        AccountMap map = readAccountMap(*file).value_or(AccountMap{});
        map[key] = std::string(trimmed);
        persistPrivateMap(map, *file);
    }
}

void VexaCreditsAccountManager::clearLocalToken() {
    const std::lock_guard guard(lock_);
    const std::string key = tokenKey();
    for (const auto* file :
         {&primaryAccountFile_, legacySeoAccountFile_ ? &*legacySeoAccountFile_ : nullptr}) {
        if (file == nullptr) continue;
        auto map = readAccountMap(*file);
        if (!map || map->erase(key) == 0) continue;
        persistPrivateMap(*map, *file);
    }
}
