/*
 * Turns a file of JSON lines into release records and picks their texts by language. loadBundled
 * only settles which file to read and leaves the rest to load, which takes the whole file into
 * memory, decodes it line by line through from_json, filters by app and reverses the result. The
 * two localized getters walk the same list of language tags and fall back to the record's plain
 * fields. Nothing is cached, so each load reads the file again.
 */
#include "VexaKit/Utilities/VexaReleaseLogReader.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "VexaKit/Utilities/VexaResourceLocator.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// Absent and null both take the default; a present value of another type fails the record.
template <class T>
T valueOrDefault(const Json& object, std::string_view key, T fallback) {
    auto value = vexa_json::optional<T>(object, key);
    return value ? std::move(*value) : std::move(fallback);
}

// Nothing comes back when the file cannot be opened or the read breaks off with an error, so a
// partly read file is not taken for a complete one. An empty file gives an empty string.
std::optional<std::string> readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string contents((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
    if (stream.bad()) return std::nullopt;
    return contents;
}

// The tags to try, in order: the language, its fallback parent, then English.
std::vector<std::string> lookupTags(VexaLanguage language) {
    // A tag can stand in the list twice, as when the language's own tag is already "en"; the
    // repeat costs one more failed lookup and changes no result.
    std::vector<std::string> tags{std::string(language.rawValue())};
    if (const auto parent = language.fallbackParent()) tags.emplace_back(parent->rawValue());
    tags.emplace_back("en");
    return tags;
}

}  // namespace

std::string VexaReleaseLogRecord::id() const {
    // Two records with the same time stamp, app, target version and build get the same id; the
    // other fields play no part in it.
    return timestamp + "-" + app + "-" + toVersion + "-" + std::to_string(toBuild);
}

std::string VexaReleaseLogRecord::shortDate() const {
    // For a time stamp that starts with a four-digit year, month and day joined by dashes, these
    // ten characters are exactly the date.
    return std::string(vexa_unicode::graphemePrefix(timestamp, 10));
}

std::string VexaReleaseLogRecord::localizedSummary(VexaLanguage language) const {
    for (const auto& tag : lookupTags(language)) {
        const auto found = summaryI18n.find(tag);
        if (found != summaryI18n.end() && !found->second.empty()) return found->second;
    }
    return summary;
}

std::vector<std::string> VexaReleaseLogRecord::localizedDetails(VexaLanguage language) const {
    for (const auto& tag : lookupTags(language)) {
        const auto found = detailsI18n.find(tag);
        if (found != detailsI18n.end() && !found->second.empty()) return found->second;
    }
    return details;
}

void to_json(Json& json, const VexaReleaseLogRecord& record) {
    json = Json{{"timestamp", record.timestamp},      {"app", record.app},
                {"fromVersion", record.fromVersion},  {"toVersion", record.toVersion},
                {"fromBuild", record.fromBuild},      {"toBuild", record.toBuild},
                {"bumpKind", record.bumpKind},        {"section", record.section},
                {"summary", record.summary},          {"details", record.details},
                {"summary_i18n", record.summaryI18n}, {"details_i18n", record.detailsI18n},
                {"gitCommit", record.gitCommit}};
}

void from_json(const Json& json, VexaReleaseLogRecord& record) {
    vexa_json::requireObject(json, "release log record");
    using Texts = std::vector<std::string>;
    // The new record is built in full before it is assigned, so a field that throws leaves
    // `record` as it was. The defaults here differ from the struct's own: a line without "toBuild"
    // decodes to 100, while a record made in code starts at 0.
    record = VexaReleaseLogRecord{
        .timestamp = valueOrDefault<std::string>(json, "timestamp", ""),
        .app = valueOrDefault<std::string>(json, "app", ""),
        .fromVersion = valueOrDefault<std::string>(json, "fromVersion", "0.0.0"),
        .toVersion = valueOrDefault<std::string>(json, "toVersion", "1.0.0"),
        .fromBuild = valueOrDefault<std::int64_t>(json, "fromBuild", 0),
        .toBuild = valueOrDefault<std::int64_t>(json, "toBuild", 100),
        .bumpKind = valueOrDefault<std::string>(json, "bumpKind", "patch"),
        .section = valueOrDefault<std::string>(json, "section", "Changed"),
        .summary = valueOrDefault<std::string>(json, "summary", ""),
        .details = valueOrDefault<Texts>(json, "details", {}),
        .summaryI18n = valueOrDefault<std::map<std::string, std::string>>(json, "summary_i18n", {}),
        .detailsI18n = valueOrDefault<std::map<std::string, Texts>>(json, "details_i18n", {}),
        .gitCommit = valueOrDefault<std::string>(json, "gitCommit", ""),
    };
}

namespace VexaReleaseLogReader {

std::vector<VexaReleaseLogRecord> load(const std::filesystem::path& file,
                                       const std::optional<std::string>& forApp) {
    std::vector<VexaReleaseLogRecord> records;
    const auto contents = readFile(file);
    // The encoding is checked over the whole file, so one invalid byte anywhere gives an empty
    // list, unlike a line that fails to decode, which costs only itself.
    if (!contents || contents->empty() || !vexa_unicode::isValidUTF8(*contents)) return records;

    const std::optional<std::string> wantedApp =
        forApp ? std::optional(vexa_unicode::lowercased(*forApp)) : std::nullopt;

    std::string_view rest = *contents;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        // Without a further newline `end` is npos and substr takes all that is left, so a last
        // line without a line end is still read: "a\nb" gives "a", then "b", then stops.
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty()) continue;

        const Json json = vexa_json::parseOrDiscarded(line);
        if (json.is_discarded()) continue;
        VexaReleaseLogRecord record;
        try {
            record = json.get<VexaReleaseLogRecord>();
        } catch (const VexaDecodingError&) {
            continue;  // one bad line never stops the reading of the others
        }
        // A record without an "app" key has an empty name here, so a filter for a named app drops
        // it, while a call without a filter keeps it.
        if (wantedApp && vexa_unicode::lowercased(record.app) != *wantedApp) continue;
        records.push_back(std::move(record));
    }
    std::reverse(records.begin(), records.end());
    return records;
}

std::vector<VexaReleaseLogRecord> loadBundled(
    const std::optional<std::string>& forApp,
    const std::optional<std::filesystem::path>& resourcesDirectory) {
    std::optional<std::filesystem::path> file;
    // A folder given by the caller is the only one searched: when the log is not in it the result
    // is empty, with no fallback to the resource locator.
    if (resourcesDirectory) {
        std::error_code error;
        const auto candidate = *resourcesDirectory / kResourceName;
        if (std::filesystem::exists(candidate, error)) file = candidate;
    } else {
        file = vexa_resources::resourcePath(kResourceName);
    }
    if (!file) return {};
    return load(*file, forApp);
}

}  // namespace VexaReleaseLogReader
