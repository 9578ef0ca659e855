/*
 * Holds the account token for each gateway address in private JSON files and makes the gateway's
 * account requests. Calls for a signed-in user pick a token, build a checked address and go
 * through sendAuthorized, which turns failing statuses into errors. The sign-in calls have no
 * token yet, so they use sendJSON and read the refusals themselves; both sign-in routes end in
 * saveToken. The lock covers the token files and is not held during a request. The one-click route
 * joins a loopback listener, the browser and the code redemption.
 */
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "VexaKit/Cloud/VexaBrowserSignIn.hpp"
#include "VexaKit/Cloud/VexaCreditsError.hpp"
#include "VexaKit/Cloud/VexaHTTPBodyText.hpp"
#include "VexaKit/Cloud/VexaLoopbackCallbackListener.hpp"
#include "VexaKit/Cloud/VexaURL.hpp"
#include "VexaKit/Cloud/VexaURLOpener.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaAppVersion.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaPercentEncoding.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

namespace {

constexpr std::string_view kFallbackAppName = "Trelvin";
constexpr std::string_view kFallbackVersion = "1.0.0";
// The header names the system the program really runs on.
constexpr std::string_view kOperatingSystem = "Linux";

// glibc keeps the program's name without its folder for the life of the process, so returning a
// view of it is sound.
std::string_view processAppName() {
    const std::string_view processName = vexa_unicode::trimmed(program_invocation_short_name);
    return processName.empty() ? kFallbackAppName : processName;
}

bool hasControlCharacters(std::string_view text) {
    for (const char c : text) {
        // Plain char may be signed; without the cast the bytes of non-ASCII UTF-8 letters would be
        // negative and count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

// The body as text for an error message: empty when it is not UTF-8.
std::string bodyText(const VexaHTTPResponse& response) {
    return vexaIsValidUTF8(response.body) ? response.body : std::string();
}

// Closes a descriptor on every way out of the sign-in.
struct DescriptorGuard {
    // A copy would close the same descriptor a second time, so guards are built in place and not
    // passed around. -1 stands for nothing to close.
    int fd = -1;
    ~DescriptorGuard() {
        if (fd >= 0) ::close(fd);
    }
};

// Only the version is sent, never the build number.
std::string currentShortVersion() {
    return VexaAppVersion::current(VexaBundleVersionInfo::main(), kFallbackVersion, "100")
        .shortVersion;
}

// The token of a token endpoint's answer, when it names a non-empty one.
std::optional<std::string> accessToken(const Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const auto token = answer.find("access_token");
    // The type is tested first because get<std::string>() throws on a number or null, and callers
    // expect an absent token instead.
    if (token == answer.end() || !token->is_string()) return std::nullopt;
    auto text = token->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

// Tries the caller's override, the environment variable, the stored setting and the built-in
// address, in that order. An override of blanks falls through to the next source, but "/"
// qualifies and ends the search with an empty address, which gatewayAddress then refuses because
// "/v1/me" alone has no http scheme. Nothing is cached, so a changed setting applies from the next
// call.
std::string VexaCreditsAccountManager::resolvedGatewayURL(
    std::optional<std::string_view> override) {
    // A blank candidate counts as absent; slashes are stripped only after it qualified, so a
    // candidate of slashes alone gives the empty address.
    const auto qualified =
        [](std::optional<std::string_view> candidate) -> std::optional<std::string> {
        if (!candidate) return std::nullopt;
        const std::string_view trimmed = vexa_unicode::trimmed(*candidate);
        if (trimmed.empty()) return std::nullopt;
        return std::string(vexa_ascii::trimmedOfSlashes(trimmed));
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
    // The built-in address skips the stripping above, so the constant itself has to be written
    // without a closing slash.
    return std::string(defaultGatewayURL);
}

std::string VexaCreditsAccountManager::currentAppName() { return std::string(processAppName()); }

// Gives text such as "Trelvin/1.0.0 Linux". It is sent as a request header and also as the client
// value of the connect address.
std::string VexaCreditsAccountManager::currentAppHeader() {
    std::string header(processAppName());
    header += '/';
    header += currentShortVersion();
    header += ' ';
    header += kOperatingSystem;
    return header;
}

// Hands over to the private constructor so that both file paths come from a single decision about
// the folders.
VexaCreditsAccountManager::VexaCreditsAccountManager(
    std::optional<std::filesystem::path> accountDirectory,
    std::optional<std::filesystem::path> legacySeoDirectory,
    std::optional<std::string> gatewayURLOverride, VexaHTTPTransport session)
    : VexaCreditsAccountManager(fileLocations(accountDirectory, legacySeoDirectory),
                                std::move(gatewayURLOverride), std::move(session)) {}

VexaCreditsAccountManager::VexaCreditsAccountManager(FileLocations locations,
                                                     std::optional<std::string> override,
                                                     VexaHTTPTransport session)
    : primaryAccountFile_(std::move(locations.primary)),
      legacySeoAccountFile_(std::move(locations.legacy)),
      gatewayURLOverride_(std::move(override)),
      session_(std::move(session)) {}

// Decides which files hold the tokens. A folder passed by the caller gets a second file only if a
// second folder is passed too, and a folder named by the environment gets none, so in both cases
// nothing is written to the standard places.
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
    // Trimming serves only to detect a blank value; the folder name itself is used exactly as
    // given, surrounding blanks included.
    if (named != nullptr && !vexa_unicode::trimmed(named).empty()) {
        return {std::filesystem::path(named) / fileName, std::nullopt};
    }
    const auto applicationSupport = vexa_paths::dataHome();
    return {applicationSupport / "Trelvin" / fileName,
            applicationSupport / "com.trelvinSEO.trelvinSEO" / fileName};
}

// The gateway address is part of the key, so tokens for several gateways share one file. Switching
// the address hides the old token without deleting it, and switching back finds it again.
std::string VexaCreditsAccountManager::tokenKey() const {
    const auto override =
        gatewayURLOverride_ ? std::optional<std::string_view>(*gatewayURLOverride_) : std::nullopt;
    return std::string(tokenKeyPrefix) + resolvedGatewayURL(override);
}

std::optional<VexaCreditsAccountManager::AccountMap> VexaCreditsAccountManager::readAccountMap(
    const std::filesystem::path& file) {
    // A missing file is an empty map; a file that exists but cannot be read or is not a JSON
    // object is absent, so that it is never overwritten.
    try {
        const auto contents = vexa_files::readWholeFile(file);
        if (!contents) return Json::object();
        Json json = vexa_json::parse(*contents);
        if (!json.is_object()) return std::nullopt;
        return json;
    } catch (const VexaFileError&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

// Writes the whole map, so the caller must have read the file first and must hold the lock from
// that read to this write. Failures come back as false, which lets saveToken carry on with the
// second file.
bool VexaCreditsAccountManager::persistPrivateMap(const AccountMap& map,
                                                  const std::filesystem::path& file) {
    constexpr auto kFolderMode = std::filesystem::perms(0700);
    constexpr auto kFileMode = std::filesystem::perms(0600);
    try {
        // nlohmann's object keeps its keys sorted.
        const std::string contents = vexa_json::dumpPretty(map);
        const auto folder = file.parent_path();
        std::error_code error;
        // Has to be asked before the folder is created, since afterwards the answer would be yes
        // in either case. An empty parent means the current folder and counts as existing. The
        // overload with an error code is used because a filesystem exception is not among those
        // caught below.
        const bool existed = folder.empty() || std::filesystem::exists(folder, error);
        vexa_files::createFolders(folder, kFolderMode);
        // Only a folder made here is narrowed; a folder the user chose keeps its modes.
        if (!existed) ::chmod(folder.c_str(), static_cast<mode_t>(kFolderMode));
        vexa_files::atomicWriteFile(file, contents, kFileMode, kFolderMode);
        ::chmod(file.c_str(), static_cast<mode_t>(kFileMode));
        return true;
    } catch (const VexaFileError&) {
        return false;
    } catch (const VexaEncodingError&) {
        return false;
    } catch (const Json::exception&) {
        return false;
    }
}

// The primary file has precedence. A file that is unreadable, lacks the key or holds a blank or
// non-text value does not end the search; the second file is tried next.
std::optional<std::string> VexaCreditsAccountManager::savedToken() const {
    const std::lock_guard guard(lock_);
    const std::string key = tokenKey();
    for (const auto* file :
         {&primaryAccountFile_, legacySeoAccountFile_ ? &*legacySeoAccountFile_ : nullptr}) {
        if (file == nullptr) continue;
        const auto map = readAccountMap(*file);
        if (!map) continue;
        const auto found = map->find(key);
        if (found == map->end() || !found->is_string()) continue;
        // The view points into the map, which dies at the end of this pass, so the token is copied
        // before it is returned.
        const std::string_view token = vexa_unicode::trimmed(found->get_ref<const std::string&>());
        if (!token.empty()) return std::string(token);
    }
    return std::nullopt;
}

bool VexaCreditsAccountManager::isStorableToken(std::string_view token) {
    const std::string_view trimmed = vexa_unicode::trimmed(token);
    // A token is a header value: control characters could split the request.
    return !trimmed.empty() && !hasControlCharacters(trimmed);
}

VexaCreditsError VexaCreditsAccountManager::tokenNotSavedError() {
    return VexaCreditsError::signInFailed(
        vexaText("The account token could not be saved on this computer.",
                 "Hesap anahtarı bu bilgisayara kaydedilemedi.", VexaLanguage::current()));
}

// Stores the trimmed token in both files, but the result tells only whether the primary one took
// it. An unreadable primary file is left untouched and gives false, even if the second file was
// written.
bool VexaCreditsAccountManager::saveToken(std::string_view token) {
    if (!isStorableToken(token)) return false;
    const std::string_view trimmed = vexa_unicode::trimmed(token);
    const std::lock_guard guard(lock_);
    const std::string key = tokenKey();
    bool savedInPrimary = false;
    for (const auto* file :
         {&primaryAccountFile_, legacySeoAccountFile_ ? &*legacySeoAccountFile_ : nullptr}) {
        if (file == nullptr) continue;
        auto map = readAccountMap(*file);
        // The map just read is changed in one key and written back whole, which preserves the
        // tokens of other gateways and any entry not known here.
        if (!map) continue;
        (*map)[key] = std::string(trimmed);
        const bool saved = persistPrivateMap(*map, *file);
        if (file == &primaryAccountFile_) savedInPrimary = saved;
    }
    return savedInPrimary;
}

// The token has to go from both files; left in the second one, savedToken would find it there and
// the user would still be signed in.
void VexaCreditsAccountManager::clearLocalToken() {
    const std::lock_guard guard(lock_);
    const std::string key = tokenKey();
    for (const auto* file :
         {&primaryAccountFile_, legacySeoAccountFile_ ? &*legacySeoAccountFile_ : nullptr}) {
        if (file == nullptr) continue;
        auto map = readAccountMap(*file);
        // Erasing returns the number of entries removed. With 0 there is nothing to write, so
        // signing out does not create a file that was missing.
        if (!map || map->erase(key) == 0) continue;
        persistPrivateMap(*map, *file);
    }
}

// --- Requests ---

std::string VexaCreditsAccountManager::gatewayAddress(std::string_view path) const {
    const auto override =
        gatewayURLOverride_ ? std::optional<std::string_view>(*gatewayURLOverride_) : std::nullopt;
    std::string address = resolvedGatewayURL(override) + std::string(path);
    // The joined text is checked, not just the base, so a setting without an http or https scheme
    // fails here before any request is made.
    const auto parsed = VexaURL::parse(address);
    if (!parsed || !parsed->isHTTPOrHTTPS()) throw VexaCreditsError::invalidGatewayURL();
    return address;
}

// An override is used exactly as given and the token files are not read; without one, a missing
// saved token is an error.
std::string VexaCreditsAccountManager::requestToken(
    const std::optional<std::string>& tokenOverride) const {
    if (tokenOverride) return *tokenOverride;
    auto token = savedToken();
    if (!token) throw VexaCreditsError::notSignedIn();
    return std::move(*token);
}

// All checks on the address and the token come before the request is built, so a refused call
// sends nothing. What is returned has a success status, so callers need not test it again.
VexaHTTPResponse VexaCreditsAccountManager::sendAuthorized(std::string method, std::string url,
                                                           const std::string& token,
                                                           std::optional<std::string> body,
                                                           int timeoutSeconds,
                                                           std::stop_token stop) const {
    // The shared account token travels only over https, or in the clear to this machine.
    const auto target = VexaURL::parse(url);
    if (!target || !vexaMaySendAccountToken(*target, *target)) {
        throw VexaCreditsError::invalidGatewayURL();
    }
    // Neither an override nor a token read from a file has passed isStorableToken on its way here,
    // so the test is repeated for what goes into the header.
    if (hasControlCharacters(token)) throw VexaCreditsError::unauthorized();
    VexaHTTPRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers.add("Authorization", "Bearer " + token);
    request.headers.add("X-Trelvin-App", currentAppHeader());
    if (body) request.headers.add("Content-Type", "application/json");
    request.body = std::move(body);
    request.timeout = std::chrono::seconds(timeoutSeconds);
    VexaHTTPResponse response = session_.send(request, std::move(stop));
    // Status 0 means that no HTTP answer came. It and 401 are tested before the general failure,
    // which would otherwise report a rejected token as an ordinary server error.
    if (response.statusCode == 0) throw VexaCreditsError::serverError(0, "No HTTP response");
    if (response.statusCode == 401) throw VexaCreditsError::unauthorized();
    if (!response.isSuccess()) {
        throw VexaCreditsError::serverError(response.statusCode, bodyText(response));
    }
    return response;
}

// Posts without an Authorization header and hands failing statuses back, because pollDeviceSignIn
// finds "authorization_pending" and similar codes in the body of such answers.
VexaHTTPResponse VexaCreditsAccountManager::sendJSON(const std::string& url, const Json& body,
                                                     std::stop_token stop) const {
    VexaHTTPRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.add("Content-Type", "application/json");
    request.body = vexa_json::dumpCompact(body);
    request.timeout = std::chrono::seconds(15);
    VexaHTTPResponse response = session_.send(request, std::move(stop));
    if (response.statusCode == 0) throw VexaCreditsError::serverError(0, "No HTTP response");
    return response;
}

VexaCreditAccountProfile VexaCreditsAccountManager::fetchProfile(
    std::optional<std::string> tokenOverride, std::stop_token stop) const {
    // The token is settled before the address is built, so a signed-out user gets the
    // not-signed-in error even when the gateway address is wrong as well.
    const std::string token = requestToken(tokenOverride);
    const auto response =
        sendAuthorized("GET", gatewayAddress("/v1/me"), token, std::nullopt, 12, std::move(stop));
    return vexa_json::decodeValue<VexaCreditAccountProfile>(
        vexa_json::parseOrDiscarded(response.body), "account profile");
}

// Sends the caps of one app and returns the status the gateway answers with. An absent result does
// not mean failure: the request succeeded, but its answer held no readable status.
std::optional<VexaAppBudgetStatus> VexaCreditsAccountManager::saveAppBudget(
    std::string_view app, std::optional<double> dailyLimitCredits,
    std::optional<double> monthlyLimitCredits, std::optional<double> lowBalanceThresholdCredits,
    std::optional<std::string> tokenOverride, std::stop_token stop) const {
    const std::string token = requestToken(tokenOverride);
    const std::string trimmedApp(vexa_unicode::trimmed(app));
    if (trimmedApp.empty()) throw VexaCreditsError::serverError(400, "Missing app identifier.");
    const std::string url = gatewayAddress("/v1/app-budgets");
    // 500 is sent as 500, while 0, -5 and an absent cap are sent as null. NaN compares false and
    // becomes null too; positive infinity passes the test and goes on to the encoder.
    const auto capValue = [](std::optional<double> cap) -> Json {
        return cap && *cap > 0 ? Json(*cap) : Json(nullptr);
    };
    Json body{{"app", trimmedApp},
              {"daily_limit_credits", capValue(dailyLimitCredits)},
              {"monthly_limit_credits", capValue(monthlyLimitCredits)}};
    // The two caps are written in every request, as null when absent, but the threshold is left
    // out when absent. Passing 0 is therefore different from passing nothing: it sends an explicit
    // null.
    if (lowBalanceThresholdCredits) {
        body["low_balance_threshold_credits"] = capValue(lowBalanceThresholdCredits);
    }
    // A cap that is not finite cannot be written as JSON: fails here, before anything is sent.
    const std::string encoded = vexa_json::dumpCompact(body);
    const auto response = sendAuthorized("PUT", url, token, encoded, 15, std::move(stop));
    const Json answer = vexa_json::parseOrDiscarded(response.body);
    const auto decoded = [](const Json& value) -> std::optional<VexaAppBudgetStatus> {
        try {
            return vexa_json::decodeValue<VexaAppBudgetStatus>(value, "app budget");
        } catch (const VexaDecodingError&) {
            return std::nullopt;
        }
    };
    // Three shapes are accepted: the status itself, or an object holding it under "budget" or
    // "app_budget". The second name is tried only if the first is missing, not when its value
    // fails to decode.
    if (auto status = decoded(answer)) return status;
    if (!answer.is_object()) return std::nullopt;
    auto member = answer.find("budget");
    if (member == answer.end()) member = answer.find("app_budget");
    if (member == answer.end()) return std::nullopt;
    return decoded(*member);
}

void VexaCreditsAccountManager::deleteAppBudget(std::string_view app,
                                                std::optional<std::string> tokenOverride,
                                                std::stop_token stop) const {
    const std::string token = requestToken(tokenOverride);
    const std::string trimmedApp(vexa_unicode::trimmed(app));
    if (trimmedApp.empty()) throw VexaCreditsError::serverError(400, "Missing app identifier.");
    // The app name becomes a single path segment. The slash is not among the characters kept, so
    // "a/b" is sent as "a%2Fb" and does not address a deeper path. The answer's body is ignored,
    // as failures have already been thrown.
    sendAuthorized(
        "DELETE",
        gatewayAddress("/v1/app-budgets/" + vexaPercentEncoded(trimmedApp, "!$&'()*+,-.:;=_~@")),
        token, std::nullopt, 15, std::move(stop));
}

VexaGatewayAIModelsResponse VexaCreditsAccountManager::fetchAvailableAIProviders(
    std::optional<std::string> tokenOverride, std::stop_token stop) const {
    const std::string token = requestToken(tokenOverride);
    const auto response = sendAuthorized("GET", gatewayAddress("/v1/ai/models"), token,
                                         std::nullopt, 12, std::move(stop));
    return vexa_json::decodeValue<VexaGatewayAIModelsResponse>(
        vexa_json::parseOrDiscarded(response.body), "AI models answer");
}

// The gateway is told first because that request needs the token which is cleared afterwards. With
// no saved token the request is skipped.
void VexaCreditsAccountManager::signOut(std::stop_token stop) {
    if (const auto token = savedToken()) {
        try {
            // The address is built inside the try on purpose: an invalid gateway address also
            // throws, and must not keep the local token from being cleared.
            sendAuthorized("POST", gatewayAddress("/v1/logout"), *token, std::nullopt, 8,
                           std::move(stop));
        } catch (const VexaCreditsError&) {
        } catch (const VexaHTTPError&) {
            // The outcome never matters: the local token goes in every case.
        }
    }
    clearLocalToken();
}

// First step of the device route. The caller shows the user code and then calls pollDeviceSignIn
// with the device code, leaving the returned interval between calls.
VexaDeviceSignInStart VexaCreditsAccountManager::startDeviceSignIn(std::string_view clientName,
                                                                   std::stop_token stop) const {
    const std::string url = gatewayAddress("/v1/device/code");
    const Json body{{"client", std::string(clientName) + " " + std::string(kOperatingSystem)}};
    const auto response = sendJSON(url, body, std::move(stop));
    if (!response.isSuccess()) {
        throw VexaCreditsError::serverError(response.statusCode, bodyText(response));
    }
    return vexa_json::decodeValue<VexaDeviceSignInStart>(vexa_json::parseOrDiscarded(response.body),
                                                         "device sign-in answer");
}

// Asks once and returns; waiting and repeating are up to the caller. On approval the token is
// stored before the result is returned, so a caller that sees approved can make account requests
// at once.
VexaDevicePollResult VexaCreditsAccountManager::pollDeviceSignIn(std::string_view deviceCode,
                                                                 std::stop_token stop) {
    const std::string url = gatewayAddress("/v1/device/token");
    const auto response =
        sendJSON(url, Json{{"device_code", std::string(deviceCode)}}, std::move(stop));
    Json answer = vexa_json::parseOrDiscarded(response.body);
    // An answer of another kind becomes an empty object, so the lookups below find nothing and the
    // call ends in the server error with the original body.
    if (!answer.is_object()) answer = Json::object();
    if (response.isSuccess()) {
        if (const auto token = accessToken(answer)) {
            if (!saveToken(*token)) throw tokenNotSavedError();
            return VexaDevicePollResult::approved(*token);
        }
    }
    // Reached for failing statuses and also for a success without a token. The error text decides
    // whatever the status is, since a pending sign-in is normally answered with a failing one.
    const auto error = answer.find("error");
    if (error != answer.end() && error->is_string()) {
        const auto& code = error->get_ref<const std::string&>();
        if (code == "authorization_pending") return VexaDevicePollResult::pending();
        if (code == "slow_down") return VexaDevicePollResult::slowDown();
        if (code == "access_denied") return VexaDevicePollResult::denied();
        // Both codes mean that this device code can no longer be used, so the user has to start
        // again.
        if (code == "expired_token" || code == "invalid_grant") {
            return VexaDevicePollResult::expired();
        }
    }
    throw VexaCreditsError::serverError(response.statusCode, bodyText(response));
}

// Exchanges the code from the browser for the token. The verifier shows the gateway that the
// request comes from the program that sent the matching challenge. A success status without a
// usable token still ends in the error below.
std::string VexaCreditsAccountManager::redeemConnectCode(std::string_view code,
                                                         std::string_view codeVerifier,
                                                         std::stop_token stop) {
    const std::string url = gatewayAddress("/v1/connect/token");
    const Json body{{"code", std::string(code)}, {"code_verifier", std::string(codeVerifier)}};
    const auto response = sendJSON(url, body, std::move(stop));
    if (response.isSuccess()) {
        if (const auto token = accessToken(vexa_json::parseOrDiscarded(response.body))) {
            if (!saveToken(*token)) throw tokenNotSavedError();
            return *token;
        }
    }
    throw VexaCreditsError::serverError(response.statusCode, bodyText(response));
}

std::optional<std::string> VexaCreditsAccountManager::connectURL(std::string_view portalBase,
                                                                 int port,
                                                                 std::string_view codeChallenge,
                                                                 std::string_view state) {
    const std::string_view base = vexa_ascii::trimmedOfSlashes(portalBase);
    // A query or fragment in the base would swallow the path added next: "host?x" would become
    // "host?x/baglan", with the path inside the query.
    if (base.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    std::string url = std::string(base) + "/baglan";
    // The portal address may come from the server: only https, or http to this machine.
    if (!vexa_url_opener::isSafeServerURL(url)) return std::nullopt;
    url +=
        "?redirect_uri=" + vexaPercentEncodedQueryValue("http://127.0.0.1:" + std::to_string(port));
    // Only the digest of the verifier passes through the browser; the verifier itself stays in
    // this process until redeemConnectCode sends it.
    url += "&code_challenge=" + vexaPercentEncodedQueryValue(codeChallenge);
    url += "&code_challenge_method=S256";
    // The browser brings this value back to the listener, where it ties the callback to this
    // sign-in attempt.
    url += "&state=" + vexaPercentEncodedQueryValue(state);
    url += "&client=" + vexaPercentEncodedQueryValue(currentAppHeader());
    return url;
}

namespace {

std::optional<std::string> portalPage(std::string_view portalBase, std::string_view path) {
    const std::string_view base = vexa_ascii::trimmedOfSlashes(portalBase);
    // The same rule as in connectURL: the path can only be appended to a base that has no query or
    // fragment.
    if (base.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    std::string url = std::string(base) + std::string(path);
    if (!VexaURL::parse(url)) return std::nullopt;
    return url;
}

}  // namespace

std::optional<std::string> VexaCreditsAccountManager::topUpURL(std::string_view portalBase,
                                                               VexaLanguage language) {
    // Languages other than Turkish get the English page.
    return portalPage(portalBase, language == VexaLanguage::tr ? "/kredi" : "/en/credits");
}

std::optional<std::string> VexaCreditsAccountManager::budgetsURL(std::string_view portalBase,
                                                                 VexaLanguage language) {
    return portalPage(portalBase, language == VexaLanguage::tr ? "/kullanim" : "/en/usage");
}

// Runs the whole browser sign-in and blocks until the callback arrives, the time runs out or the
// wait is stopped. The verifier, challenge and state are made anew for each attempt, and the token
// returned has already been saved by redeemConnectCode.
std::string VexaCreditsAccountManager::startOneClickSignIn(
    std::string_view portalBase, double timeoutSeconds, bool openBrowser,
    const std::function<void(const std::string&)>& onConnectURLReady, std::stop_token stop) {
    // 32 random bytes give 43 characters, the shortest verifier that PKCE permits.
    const std::string verifier = VexaPKCECrypto::randomBase64URL(32);
    const std::string challenge = VexaPKCECrypto::sha256Base64URL(verifier);
    const std::string state = VexaPKCECrypto::randomBase64URL(16);
    // The listener must be bound before the address is built, because the system picks the port
    // and the redirect address contains it. It also means the port is ready before the browser can
    // call back.
    const auto listener = VexaLoopbackHTTP::bindEphemeralLoopback();
    const DescriptorGuard listenerGuard{listener.fd};
    VexaLoopbackCancelSignal cancelSignal;
    const auto url = connectURL(portalBase, listener.port, challenge, state);
    if (!url) throw VexaCreditsError::invalidGatewayURL();
    // Told before the browser opens, so with openBrowser false the caller can still show the
    // address or open it in its own way.
    if (onConnectURLReady) onConnectURLReady(*url);
    if (openBrowser) vexa_url_opener::open(*url);
    // The stop token is passed as a copy here because the redemption below needs it again and
    // takes it by move.
    const auto hit =
        VexaLoopbackHTTP::awaitCallback(listener.fd, state, timeoutSeconds, cancelSignal, stop);
    // The browser's connection stays open during the redemption, so the tab shows the real outcome
    // and not an early success.
    const DescriptorGuard clientGuard{hit.clientFD};
    const VexaLanguage language = VexaLanguage::current();
    std::string token;
    try {
        token = redeemConnectCode(hit.code, verifier, std::move(stop));
    } catch (...) {
        // The waiting browser is answered first, then the original error goes on to the caller.
        // Without this the tab would lose its connection with no explanation.
        VexaLoopbackHTTP::writeRawResponse(hit.clientFD,
                                           vexa_browser_sign_in::codeExpiredPage(language));
        throw;
    }
    VexaLoopbackHTTP::writeRawResponse(hit.clientFD, vexa_browser_sign_in::successPage(language));
    return token;
}
