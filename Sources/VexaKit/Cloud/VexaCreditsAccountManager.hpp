// The account side of the maker's metered cloud gateway: the gateway and portal addresses and
// the app identity sent to the gateway (static, any thread, nothing cached), and the account
// token kept in the account file that all of the maker's apps share.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class VexaCreditsAccountManager {
public:
    // Built-in addresses: scheme and host only, no path, no trailing slash. Real deployments
    // point the programs elsewhere through TRELVIN_API_URL or the user-defaults key.
    static constexpr std::string_view defaultGatewayURL = "https://api.trelvin.example";
    static constexpr std::string_view defaultPortalURL = "https://trelvin.example";
    static constexpr std::string_view gatewayURLDefaultsKey = "com.trelvin.creditsGatewayURL";
    static constexpr std::string_view gatewayURLEnvironmentVariable = "TRELVIN_API_URL";

    // The gateway base address: the first of the override, the environment variable and the
    // standard user default that is not blank, trimmed of blanks and then of every "/" at both
    // ends; the built-in address when none is set. Read anew on every call; never fails.
    static std::string resolvedGatewayURL(std::optional<std::string_view> override = std::nullopt);

    // The "X-Trelvin-App" value: app name + "/" + short version + " " + the running OS ("Linux").
    static std::string currentAppHeader();

    static_assert(defaultGatewayURL.starts_with("https://"));
    static_assert(!defaultGatewayURL.ends_with("/") && !defaultPortalURL.ends_with("/"));

    // The portal's host name, which user-facing texts name.
    static constexpr std::string_view defaultPortalHost =
        defaultPortalURL.substr(std::string_view("https://").size());
    static_assert(defaultPortalURL.starts_with("https://") &&
                  defaultPortalHost.find('/') == std::string_view::npos);

    static constexpr std::string_view accountDirectoryEnvironmentVariable = "TRELVIN_ACCOUNT_DIR";
    static constexpr std::string_view legacyAccountDirectoryEnvironmentVariable =
        "TRELVINSEO_ACCOUNT_DIR";
    static constexpr std::string_view accountFileName = "account.json";
    static constexpr std::string_view tokenKeyPrefix = "account-token ";

    // The process-wide instance: default file locations, no gateway override. Created on first
    // use and never released.
    static VexaCreditsAccountManager& shared();

    // With an account folder, its account.json is the primary file and the legacy folder's
    // (when given) the legacy one. Without one: the folder named by TRELVIN_ACCOUNT_DIR, else
    // by TRELVINSEO_ACCOUNT_DIR, with no legacy file. When neither is set, or the one consulted
    // is blank: $XDG_DATA_HOME/Trelvin, with the legacy file in the older app's folder there.
    // The environment is read here, once.
    explicit VexaCreditsAccountManager(
        std::optional<std::filesystem::path> accountDirectory = std::nullopt,
        std::optional<std::filesystem::path> legacySeoDirectory = std::nullopt,
        std::optional<std::string> gatewayURLOverride = std::nullopt);
    VexaCreditsAccountManager(const VexaCreditsAccountManager&) = delete;
    VexaCreditsAccountManager& operator=(const VexaCreditsAccountManager&) = delete;

    const std::filesystem::path& primaryAccountFile() const { return primaryAccountFile_; }
    const std::optional<std::filesystem::path>& legacySeoAccountFile() const {
        return legacySeoAccountFile_;
    }
    const std::optional<std::string>& gatewayURLOverride() const { return gatewayURLOverride_; }

    // The trimmed token stored for the current gateway address: the primary file's, else the
    // legacy file's. Files are read anew at each call, so another app's sign-in is seen at once.
    // Never fails: unreadable or undecodable files read as holding no token.
    std::optional<std::string> savedToken() const;
    // Stores the trimmed token in the primary file and, when there is one, the legacy file; a
    // blank token changes nothing. Other members of the files stay. Never fails to the caller.
    void saveToken(std::string_view token);
    // Removes the current gateway's token from both files; a file without it is not rewritten.
    void clearLocalToken();

private:
    using AccountMap = std::map<std::string, std::string>;

    struct FileLocations {
        std::filesystem::path primary;
        std::optional<std::filesystem::path> legacy;
    };
    static FileLocations fileLocations(const std::optional<std::filesystem::path>& accountDirectory,
                                       const std::optional<std::filesystem::path>& legacyDirectory);
    VexaCreditsAccountManager(FileLocations locations, std::optional<std::string> override);

    // "account-token " + the gateway address resolved now with this manager's override.
    std::string tokenKey() const;
    static std::optional<AccountMap> readAccountMap(const std::filesystem::path& file);
    // Pretty-printed with sorted keys, through a temporary file; folder 0700, file 0600.
    static void persistPrivateMap(const AccountMap& map, const std::filesystem::path& file);

    const std::filesystem::path primaryAccountFile_;
    const std::optional<std::filesystem::path> legacySeoAccountFile_;
    const std::optional<std::string> gatewayURLOverride_;
    // Token-file operations run one at a time in this process; other apps are not locked out:
    // every change re-reads the file just before replacing it whole.
    mutable std::mutex lock_;
};
