// The account side of the maker's metered cloud gateway: the gateway and portal addresses and
// the app identity sent to the gateway (static, any thread, nothing cached), and the account
// token kept in the account file that all of the maker's apps share, the gateway's account
// requests and both sign-in flows' requests.
//
// Each program makes one at start-up and hands it to what needs the account. Requests block the
// calling thread and never hold the token-file lock while in flight, so other calls (savedToken()
// for the inference engine) go on meanwhile. They throw
// VexaCreditsError, VexaHTTPError for a transport failure (cancelled when `stop` fires) and
// VexaDecodingError for an answer that does not decode.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "VexaKit/Cloud/VexaCreditsAccount.hpp"
#include "VexaKit/Cloud/VexaCreditsError.hpp"
#include "VexaKit/Cloud/VexaGatewayAIModels.hpp"
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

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

    // With an account folder, its account.json is the primary file and the legacy folder's
    // (when given) the legacy one. Without one: the folder named by TRELVIN_ACCOUNT_DIR, else
    // by TRELVINSEO_ACCOUNT_DIR, with no legacy file. When neither is set, or the one consulted
    // is blank: $XDG_DATA_HOME/Trelvin, with the legacy file in the older app's folder there.
    // The environment is read here, once.
    explicit VexaCreditsAccountManager(
        std::optional<std::filesystem::path> accountDirectory = std::nullopt,
        std::optional<std::filesystem::path> legacySeoDirectory = std::nullopt,
        std::optional<std::string> gatewayURLOverride = std::nullopt,
        VexaHTTPTransport session = VexaHTTPTransport());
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
    // Stores the trimmed token in the primary file and, when there is one, the legacy file.
    // Other members of the files stay, whatever their values. Returns whether the primary file
    // now holds it: false for a blank token or one with control characters (nothing changes),
    // and when the file could not be written or exists but is not a readable JSON object (it
    // is then left as it was). Never throws.
    bool saveToken(std::string_view token);
    // What saveToken accepts: not blank once trimmed, and no control characters.
    static bool isStorableToken(std::string_view token);
    // The sign-in failure reported when a token could not be written to the account file.
    static VexaCreditsError tokenNotSavedError();
    // Removes the current gateway's token from both files; a file without it is not rewritten.
    void clearLocalToken();

    // --- Account requests; none of them changes the token file except signOut(). ---
    // GET /v1/me with the override, else the saved token, as the bearer token.
    VexaCreditAccountProfile fetchProfile(std::optional<std::string> tokenOverride = std::nullopt,
                                          std::stop_token stop = {}) const;
    // PUT /v1/app-budgets; caps of 0 or less are sent as null. The status the gateway answers
    // with, when it sends a recognizable one.
    std::optional<VexaAppBudgetStatus> saveAppBudget(
        std::string_view app, std::optional<double> dailyLimitCredits,
        std::optional<double> monthlyLimitCredits, std::optional<double> lowBalanceThresholdCredits,
        std::optional<std::string> tokenOverride = std::nullopt, std::stop_token stop = {}) const;
    // DELETE /v1/app-budgets/<app, percent-encoded>.
    void deleteAppBudget(std::string_view app,
                         std::optional<std::string> tokenOverride = std::nullopt,
                         std::stop_token stop = {}) const;
    // GET /v1/ai/models.
    VexaGatewayAIModelsResponse fetchAvailableAIProviders(
        std::optional<std::string> tokenOverride = std::nullopt, std::stop_token stop = {}) const;
    // POST /v1/logout when a token is saved, outcome ignored; then the local token is removed.
    // Never throws.
    void signOut(std::stop_token stop = {});

    // --- Device-code sign-in: no token and no app header is sent. ---
    // POST /v1/device/code with {"client": clientName + " Linux"}.
    VexaDeviceSignInStart startDeviceSignIn(std::string_view clientName,
                                            std::stop_token stop = {}) const;
    // POST /v1/device/token. On approval the token is saved before this returns; a token that
    // cannot be saved throws signInFailed.
    VexaDevicePollResult pollDeviceSignIn(std::string_view deviceCode, std::stop_token stop = {});

    // --- Browser sign-in with a loopback callback. ---
    // POST /v1/connect/token with the code and the PKCE verifier; the token is saved before
    // this returns (signInFailed when it cannot be).
    std::string redeemConnectCode(std::string_view code, std::string_view codeVerifier,
                                  std::stop_token stop = {});
    // Opens the portal's connect page (through the URL opener when `openBrowser`), waits up to
    // `timeoutSeconds` for the redirect to the loopback listener, redeems the code, answers the
    // browser and returns the stored token. `onConnectURLReady` gets the connect URL before the
    // browser opens. A stop request ends the wait at once with signInCancelled.
    std::string startOneClickSignIn(
        std::string_view portalBase, double timeoutSeconds, bool openBrowser,
        const std::function<void(const std::string&)>& onConnectURLReady = {},
        std::stop_token stop = {});

    // The portal's connect page for one sign-in; absent when the base is not an https address,
    // or an http one on this machine.
    static std::optional<std::string> connectURL(std::string_view portalBase, int port,
                                                 std::string_view codeChallenge,
                                                 std::string_view state);

    // The portal's top-up and usage pages: the base without "/" at either end, then "/kredi" or
    // "/kullanim" in Turkish and "/en/credits" or "/en/usage" in every other language; absent
    // when that is not a URL (a base with a query or fragment included).
    static std::optional<std::string> topUpURL(std::string_view portalBase, VexaLanguage language);
    static std::optional<std::string> budgetsURL(std::string_view portalBase,
                                                 VexaLanguage language);

    // The app's name as sent to the gateway (the process name, else "Trelvin").
    static std::string currentAppName();

private:
    // Text members are the account members; others are carried along untouched.
    using AccountMap = Json;

    struct FileLocations {
        std::filesystem::path primary;
        std::optional<std::filesystem::path> legacy;
    };
    static FileLocations fileLocations(const std::optional<std::filesystem::path>& accountDirectory,
                                       const std::optional<std::filesystem::path>& legacyDirectory);
    VexaCreditsAccountManager(FileLocations locations, std::optional<std::string> override,
                              VexaHTTPTransport session);

    // "account-token " + the gateway address resolved now with this manager's override.
    std::string tokenKey() const;
    static std::optional<AccountMap> readAccountMap(const std::filesystem::path& file);
    // Pretty-printed with sorted keys, through a temporary file; file 0600, a folder created
    // here 0700. Returns whether the file now holds the map.
    static bool persistPrivateMap(const AccountMap& map, const std::filesystem::path& file);

    // The gateway address + path, checked; throws invalidGatewayURL.
    std::string gatewayAddress(std::string_view path) const;
    // The token to send: the override, else the saved one; throws notSignedIn.
    std::string requestToken(const std::optional<std::string>& tokenOverride) const;
    VexaHTTPResponse sendAuthorized(std::string method, std::string url, const std::string& token,
                                    std::optional<std::string> body, int timeoutSeconds,
                                    std::stop_token stop) const;
    VexaHTTPResponse sendJSON(const std::string& url, const Json& body, std::stop_token stop) const;

    const std::filesystem::path primaryAccountFile_;
    const std::optional<std::filesystem::path> legacySeoAccountFile_;
    const std::optional<std::string> gatewayURLOverride_;
    const VexaHTTPTransport session_;
    // Token-file operations run one at a time in this process; other apps are not locked out:
    // every change re-reads the file just before replacing it whole.
    mutable std::mutex lock_;
};
