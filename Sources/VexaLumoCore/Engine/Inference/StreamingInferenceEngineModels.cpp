// Model lists for every provider, the endpoint health probe, and Ollama model pull and delete.
#include <algorithm>
#include <chrono>
#include <set>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Inference/LumoOllamaAPI.hpp"
#include "VexaLumoCore/Engine/Inference/LumoOpenAIAPI.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"

namespace {

// Each request below names its own limit, which takes the place of the transport's default.
// Missing the loaded list costs only the loaded marks, so it gets half the wait of the installed
// list.
constexpr auto kInstalledModelsTimeout = std::chrono::seconds(8);
constexpr auto kLoadedModelsTimeout = std::chrono::seconds(4);
constexpr auto kModelListTimeout = std::chrono::seconds(10);
constexpr auto kModelManagementTimeout = std::chrono::seconds(60);

// Fixed figures for the list entries; none of the answers read here supplies a context length.
constexpr int kOllamaContextLength = 8192;
constexpr int kOpenAIContextLength = 16384;
constexpr int kCloudAliasContextLength = 200000;
constexpr int kCloudProviderContextLength = 128000;
constexpr std::string_view kAutoModel = "trelvin-auto";
constexpr std::string_view kCloudAliasFamily = "Trelvin";

// Two failures look alike to callers: text that is not JSON throws VexaDecodingError here, naming
// the body through `what`, and JSON of the wrong shape throws from the record's own conversion.
// The cloud list depends on this to fall back to another form.
template <class Record>
Record decodeBody(std::string_view body, std::string_view what) {
    const Json json = vexa_json::parseOrDiscarded(body);
    if (json.is_discarded()) {
        throw VexaDecodingError("The " + std::string(what) + " is not JSON");
    }
    return json.get<Record>();
}

// The text of Ollama's error object, {"error": "..."}, when `text` is one; its own words are what
// a failed download shows, not the JSON around them.
std::optional<std::string> ollamaErrorMessage(std::string_view text) {
    const Json json = vexa_json::parseOrDiscarded(text);
    // Text that does not parse is not an object either, so one test covers both.
    if (!json.is_object()) return std::nullopt;
    const auto found = json.find("error");
    // An error given as an object is not taken here; pullOllamaModel passes such a line on to
    // inStreamError.
    if (found == json.end() || !found->is_string()) return std::nullopt;
    std::string message = found->get<std::string>();
    // A blank message would show the user nothing, so it counts as no message and the caller keeps
    // its own error.
    if (vexa_unicode::trimmed(message).empty()) return std::nullopt;
    return message;
}

// Ordered case-insensitively by the rules of the interface language: the POSIX locale a
// program may run under collates capitals apart from small letters.
bool precedesByName(const LumoModelInfo& a, const LumoModelInfo& b) {
    // Equal names give false in both directions, as a sort requires, and the stable sorts then
    // keep them in the server's order.
    return vexa_unicode::compareLocalized(a.name, b.name, true, VexaLanguage::current().locale()) <
           0;
}

// Reads exactly two ASCII digits: "07" gives 7, while "7Z" or a position too near the end gives
// -1. Callers can therefore test for a value below zero instead of checking the length first.
int twoDigits(std::string_view text, std::size_t at) {
    if (at + 2 > text.size()) return -1;
    const char a = text[at];
    const char b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

// An internet date-time (RFC 3339) with or without fractional seconds, "Z" or a numeric
// offset, as whole seconds since the epoch (the fraction is dropped).
std::optional<vexa_json::SysSeconds> parseInternetDateTime(std::string_view text) {
    using namespace std::chrono;
    // The shortest accepted form, "2024-05-01T12:30:00Z", has 20 characters. The length is tested
    // first, which makes the fixed positions after it valid to read. The "T" must be a capital.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int century = twoDigits(text, 0);
    const int yearInCentury = twoDigits(text, 2);
    const int monthNumber = twoDigits(text, 5);
    const int dayNumber = twoDigits(text, 8);
    const int hour = twoDigits(text, 11);
    const int minute = twoDigits(text, 14);
    const int second = twoDigits(text, 17);
    // Month and day are tested only for -1 here, before the conversion to unsigned would turn it
    // into a huge number; their upper limits are left to the calendar check below. A leap second
    // written as 60 is refused.
    if (century < 0 || yearInCentury < 0 || monthNumber < 0 || dayNumber < 0 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    // For "2024" the century is 20 and the rest 24, so 20 * 100 + 24 = 2024.
    const year_month_day date{year(century * 100 + yearInCentury),
                              month(static_cast<unsigned>(monthNumber)),
                              day(static_cast<unsigned>(dayNumber))};
    // Refuses days the calendar lacks, such as 30 February or month 13.
    if (!date.ok()) return std::nullopt;

    // Position 19 is the first character after the seconds: a dot, "Z" or the sign of an offset.
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        // Steps over the dot and remembers where the digits start, so that a dot without digits,
        // as in "12:30:00.Z", is refused.
        const std::size_t digitsStart = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == digitsStart) return std::nullopt;
    }
    seconds offset{0};
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int offsetHours = twoDigits(text, at + 1);
        // For "+05:30" the sign is at `at`, the colon at at + 3 and the minutes at at + 4. A form
        // without the colon, "+0530", gives -1 and is refused.
        const int offsetMinutes =
            at + 3 < text.size() && text[at + 3] == ':' ? twoDigits(text, at + 4) : -1;
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59) {
            return std::nullopt;
        }
        offset = hours(offsetHours) + minutes(offsetMinutes);
        if (text[at] == '-') offset = -offset;
        // Sign, two digits, colon and two digits: six characters, all known to exist because both
        // numbers were read.
        at += 6;
    } else {
        return std::nullopt;
    }
    // Anything left after the zone makes the whole text invalid.
    if (at != text.size()) return std::nullopt;
    // The offset says how far local time is ahead of UTC, so it is subtracted: 12:00 at +02:00 is
    // 10:00 UTC, and 12:00 at -05:00 is 17:00 UTC.
    return vexa_json::SysSeconds(sys_days(date)) + hours(hour) + minutes(minute) + seconds(second) -
           offset;
}

// The gateway's lists carry only names, so size is 0, the quantization and parameter texts are
// empty, and the entry is not marked as loaded.
LumoModelInfo cloudModel(std::string name, std::string family, int contextLength) {
    return LumoModelInfo(std::nullopt, std::move(name), LumoProviderKind::trelvinCredits, 0, "", "",
                         std::move(family), contextLength, false);
}

}  // namespace

std::vector<LumoModelInfo> StreamingInferenceEngine::listModels(
    LumoProviderKind provider, std::string_view endpoint, const std::optional<std::string>& apiKey,
    std::stop_token stop) const {
    // Ollama's listing takes no key, so a typed one is not passed on.
    if (provider == LumoProviderKind::ollama) return listOllamaModels(endpoint, stop);
    return listOpenAICompatibleModels(provider, endpoint, apiKey, stop);
}

bool StreamingInferenceEngine::checkEndpointHealth(LumoProviderKind provider,
                                                   std::string_view endpoint,
                                                   const std::optional<std::string>& apiKey,
                                                   std::stop_token stop) const {
    // Runs the full listing and discards it. Healthy therefore means that the answer also decoded,
    // not merely that the host replied; a call stopped midway gives false.
    try {
        listModels(provider, endpoint, apiKey, std::move(stop));
        return true;
    } catch (const std::exception&) {
        // Any failure is the answer "not healthy".
        return false;
    }
}

// Makes two requests in turn: the installed models, which must succeed, and the loaded ones, which
// may fail. The second answer is matched to the first by exact name.
std::vector<LumoModelInfo> StreamingInferenceEngine::listOllamaModels(
    std::string_view endpoint, const std::stop_token& stop) const {
    VexaHTTPRequest tagsRequest;
    tagsRequest.url = resolveURL(endpoint, "/api/tags");
    tagsRequest.timeout = kInstalledModelsTimeout;
    const VexaHTTPResponse tagsResponse = session_->send(tagsRequest, stop);
    // Status 0 means there was no usable HTTP answer, so it is told apart from a refusal that
    // carries a real status.
    if (tagsResponse.statusCode == 0) throw LumoInferenceError::invalidResponse();
    if (!tagsResponse.isSuccess()) throw mapHTTPError(tagsResponse.statusCode, tagsResponse.body);
    const auto tags = decodeBody<OllamaTagsResponse>(tagsResponse.body, "model list");

    // The loaded models only mark entries: any failure leaves every model unloaded.
    std::set<std::string> loadedNames;
    try {
        VexaHTTPRequest psRequest;
        psRequest.url = resolveURL(endpoint, "/api/ps");
        psRequest.timeout = kLoadedModelsTimeout;
        const VexaHTTPResponse psResponse = session_->send(psRequest, stop);
        if (psResponse.isSuccess()) {
            // The loop reads a member of a temporary record; binding the loop to that member keeps
            // the whole record alive until the loop ends.
            for (const auto& item :
                 decodeBody<OllamaPSResponse>(psResponse.body, "loaded model list").models) {
                loadedNames.insert(item.name);
            }
        }
    } catch (const VexaHTTPError& error) {
        // A stop is the one failure passed on here; swallowing it would hand a stopped caller a
        // list as if the call had finished.
        if (error.kind() == VexaHTTPError::Kind::cancelled) throw;
    } catch (const LumoInferenceError&) {
    } catch (const VexaDecodingError&) {
    }

    std::vector<LumoModelInfo> models;
    models.reserve(tags.models.size());
    for (const auto& item : tags.models) {
        const OllamaModelDetails details = item.details.value_or(OllamaModelDetails{});
        std::optional<vexa_json::SysSeconds> modifiedAt;
        // A date that cannot be read leaves the entry without one and does not fail the list.
        if (item.modifiedAt) modifiedAt = parseInternetDateTime(*item.modifiedAt);
        // A missing or negative size is shown as 0, and missing details become empty texts.
        models.emplace_back(std::nullopt, item.name, LumoProviderKind::ollama,
                            std::max<std::int64_t>(item.size.value_or(0), 0),
                            details.quantizationLevel.value_or(""),
                            details.parameterSize.value_or(""), details.family.value_or(""),
                            kOllamaContextLength, loadedNames.contains(item.name), modifiedAt);
    }
    std::stable_sort(models.begin(), models.end(),
                     [](const LumoModelInfo& a, const LumoModelInfo& b) {
                         // The loaded flag is compared first and the name only decides between two
                         // models of equal state, so a loaded "zephyr" stands before an unloaded
                         // "alpha".
                         if (a.isLoaded != b.isLoaded) return a.isLoaded;
                         return precedesByName(a, b);
                     });
    return models;
}

std::vector<LumoModelInfo> StreamingInferenceEngine::listOpenAICompatibleModels(
    LumoProviderKind provider, std::string_view endpoint, const std::optional<std::string>& apiKey,
    const std::stop_token& stop) const {
    const bool isCredits = provider == LumoProviderKind::trelvinCredits;
    VexaHTTPRequest request;
    request.url = resolveOpenAIURL(endpoint, "/models", provider);
    request.timeout = kModelListTimeout;

    // Trimming gives a view into the caller's key; it is copied at once because the credential may
    // be replaced below.
    std::string credential(apiKey ? vexa_unicode::trimmed(*apiKey) : std::string_view());
    CredentialSource source = CredentialSource::userKey;
    if (isCredits) {
        // As in streamChat, a typed key wins over the account token. Here a missing token is no
        // error: the credential stays empty, authorize adds nothing, and the gateway decides how
        // to answer.
        if (credential.empty()) {
            credential = savedAccountToken().value_or("");
            source = CredentialSource::accountToken;
        }
        request.headers.add("X-Trelvin-App", VexaCreditsAccountManager::currentAppHeader());
    }
    // Comes after the address is set and the source is settled, because both decide whether the
    // header is added.
    authorize(request, credential, source);

    const VexaHTTPResponse response = session_->send(request, stop);
    if (response.statusCode == 0) throw LumoInferenceError::invalidResponse();
    if (!response.isSuccess()) {
        // A refused key may come back quoted in the answer.
        const std::string secrets[] = {std::string(vexa_unicode::trimmed(credential))};
        throw mapHTTPError(response.statusCode, response.body).maskingSecrets(secrets);
    }

    if (isCredits) {
        // Only a decoding failure leads to the second form. A body that is not JSON at all fails
        // again below, and that error reaches the caller.
        try {
            return buildTrelvinModelsList(
                decodeBody<VexaGatewayAIModelsResponse>(response.body, "cloud model list"));
        } catch (const VexaDecodingError&) {
            // Not the gateway's own record: read as an OpenAI-form list below.
        }
    }
    const auto list = decodeBody<OpenAIModelsResponse>(response.body, "model list");
    std::vector<LumoModelInfo> models;
    // One place more than the list needs, for the automatic entry that may be put in front.
    models.reserve(list.data.size() + 1);
    for (const auto& item : list.data) {
        // A model without an owner takes the provider's short name as its family. Models of a
        // local provider are entered as loaded, since this list says nothing about their state.
        models.emplace_back(std::nullopt, item.id, provider, 0, "", "",
                            item.ownedBy.value_or(std::string(shortName(provider))),
                            kOpenAIContextLength, isLocal(provider));
    }
    std::stable_sort(models.begin(), models.end(), precedesByName);
    // Done after sorting, so the added entry stays at the head and is not filed under its name.
    // The comparison ignores letter case, so another spelling from the server prevents a second
    // entry.
    if (isCredits && std::none_of(models.begin(), models.end(), [](const LumoModelInfo& model) {
            return vexa_unicode::equalsIgnoringCase(model.name, kAutoModel);
        })) {
        models.insert(models.begin(),
                      cloudModel(std::string(kAutoModel), std::string(kCloudAliasFamily),
                                 kCloudAliasContextLength));
    }
    return models;
}

// Builds two groups: aliases in the gateway's order, then the providers' models sorted by name. A
// single set of lowercased names covers both, so a model that repeats an alias is left out, and
// among duplicates the first spelling stays.
std::vector<LumoModelInfo> StreamingInferenceEngine::buildTrelvinModelsList(
    const VexaGatewayAIModelsResponse& response) {
    std::vector<LumoModelInfo> models;
    std::set<std::string> seen;
    // The automatic model goes in first, so it heads the list even when the gateway names it later
    // or not at all. The views point into the response, which outlives them.
    std::vector<std::string_view> aliases{kAutoModel};
    for (const auto& alias : response.aliases) {
        if (!vexa_unicode::equalsIgnoringCase(alias, kAutoModel)) aliases.push_back(alias);
    }
    for (const std::string_view alias : aliases) {
        const std::string_view name = vexa_unicode::trimmed(alias);
        // The insert both tests and records the name: after "Fast", a later "fast" finds its
        // lowercase form taken and is skipped.
        if (name.empty() || !seen.insert(vexa_unicode::lowercased(name)).second) continue;
        models.push_back(cloudModel(std::string(name), std::string(kCloudAliasFamily),
                                    kCloudAliasContextLength));
    }

    // Kept apart from the aliases so that sorting does not disturb their order.
    std::vector<LumoModelInfo> offered;
    for (const auto& gatewayProvider : response.providers) {
        for (const auto& model : gatewayProvider.models) {
            const std::string_view name = vexa_unicode::trimmed(model);
            if (name.empty() || !seen.insert(vexa_unicode::lowercased(name)).second) continue;
            offered.push_back(
                cloudModel(std::string(name), gatewayProvider.name, kCloudProviderContextLength));
        }
    }
    std::stable_sort(offered.begin(), offered.end(), precedesByName);
    models.insert(models.end(), std::make_move_iterator(offered.begin()),
                  std::make_move_iterator(offered.end()));
    return models;
}

void StreamingInferenceEngine::pullOllamaModel(std::string_view name, std::string_view endpoint,
                                               const PullProgressHandler& onProgress,
                                               std::stop_token stop) const {
    try {
        VexaHTTPRequest request;
        request.method = "POST";
        request.url = resolveURL(endpoint, "/api/pull");
        request.headers.add("Content-Type", "application/json");
        request.body = vexa_json::dumpCompact(Json{{"name", name}, {"stream", true}});
        request.timeout = kModelManagementTimeout;
        VexaHTTPStream stream = openValidatedStream(request, stop);
        // Ends when the server closes the answer. No closing status is required, so a normal
        // return means only that the stream ended without an error line.
        while (const auto line = stream.nextLine()) {
            // Checked for each line, so that a line arriving after a stop is not reported as
            // progress.
            if (stop.stop_requested()) return;
            const std::string_view trimmed = vexa_unicode::trimmed(*line);
            if (trimmed.empty()) continue;
            // The runtime accepted the request and then failed it: no HTTP status to report.
            if (auto message = ollamaErrorMessage(trimmed)) throw VexaPlainError(*message);
            // Takes the error forms the check above leaves, such as an object with a code. Both
            // checks come before the decoding, where such a line could pass for progress with the
            // default status.
            if (auto error = inStreamError(trimmed)) throw std::move(*error);
            const Json json = vexa_json::parseOrDiscarded(trimmed);
            // A line that is not JSON, or not of the expected shape, is skipped; one odd line does
            // not end a long download.
            if (json.is_discarded()) continue;
            OllamaPullChunk chunk;
            try {
                chunk = json.get<OllamaPullChunk>();
            } catch (const VexaDecodingError&) {
                continue;
            }
            // Missing fields get defaults and negative counts become 0. A total of 0 can thus mean
            // that the size is unknown, so a handler must check it before dividing.
            onProgress(LumoPullProgress{chunk.status.value_or("downloading"),
                                        std::max<std::int64_t>(chunk.completed.value_or(0), 0),
                                        std::max<std::int64_t>(chunk.total.value_or(0), 0)});
        }
    } catch (const VexaHTTPError& error) {
        // A stop ends the download quietly.
        if (error.kind() == VexaHTTPError::Kind::cancelled) return;
        throw;
    } catch (const LumoInferenceError& error) {
        // Only a status error can hold Ollama's JSON as its text. A 404 with the body {"error":
        // "model not found"} is thrown again as 404 with just "model not found"; a text in another
        // form passes unchanged.
        if (error.kind() != LumoInferenceError::Kind::httpStatus) throw;
        const auto message = ollamaErrorMessage(error.text());
        if (!message) throw;
        throw LumoInferenceError::httpStatus(error.statusCode(), *message);
    }
}

// Waits for the whole answer. Nothing is caught here, so a transport error, a cancelled one
// included, goes to the caller, and an error body keeps its JSON form, unlike in pullOllamaModel.
void StreamingInferenceEngine::deleteOllamaModel(std::string_view name, std::string_view endpoint,
                                                 std::stop_token stop) const {
    VexaHTTPRequest request;
    request.method = "DELETE";
    request.url = resolveURL(endpoint, "/api/delete");
    request.headers.add("Content-Type", "application/json");
    request.body = vexa_json::dumpCompact(Json{{"name", name}});
    request.timeout = kModelManagementTimeout;
    const VexaHTTPResponse response = session_->send(request, stop);
    if (response.statusCode == 0) throw LumoInferenceError::invalidResponse();
    if (!response.isSuccess()) throw mapHTTPError(response.statusCode, response.body);
}
