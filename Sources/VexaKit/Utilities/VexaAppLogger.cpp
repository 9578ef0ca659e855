/*
 * Builds log entries, redacts them, mirrors them to syslog and appends them as JSON lines to a
 * file that is rotated by size. An entry passes through redaction first, then the mirror, then
 * encoding, and then, under the logger's mutex, folder creation, rotation and the append. Reading
 * takes the same mutex just long enough to copy the live file and parses outside it. The mutex
 * covers threads of one process; between processes, rotation relies on a lock on the folder and
 * appending on O_APPEND. Failures while logging end on standard error instead of reaching the
 * caller.
 */
#include "VexaKit/Utilities/VexaAppLogger.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaFileManagerReveal.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// The constructor raises smaller limits to this. With a limit of 0, each entry would rotate the
// existing file, since any size is at least 0.
constexpr std::uint64_t kSmallestFileBytes = 4'096;
// Folder and file are for the owner alone. Both modes apply when something is created; what exists
// already keeps its mode.
constexpr auto kFolderMode = std::filesystem::perms(0700);
constexpr mode_t kFileMode = 0600;

// Gives the base of both the log file's name and the syslog ident: "My App" becomes "my-app".
std::string slugOf(std::string_view appName) {
    std::string slug = vexa_unicode::lowercased(appName);
    std::replace(slug.begin(), slug.end(), ' ', '-');
    return slug;
}

// syslog keeps the ident pointer after openlog, so every ident stays alive until exit.
const char* internedIdent(const std::string& ident) {
    // Nodes of a std::set do not move when others are inserted, so a returned pointer stays valid.
    // Equal texts give the same pointer, which lets mirrorToSyslog compare idents by address.
    static std::mutex lock;
    static auto* const idents = new std::set<std::string>();  // never destroyed, see above
    const std::lock_guard guard(lock);
    return idents->insert(ident).first->c_str();
}

// One ident is active per process; the mirror switches it under this lock when loggers of
// several app names are in use.
std::mutex& syslogLock() {
    static std::mutex lock;
    return lock;
}

// Splits the time since the epoch into a whole day and the rest, both by rounding down: 1 ms after
// the epoch gives "1970-01-01T00:00:00.001Z". The zero-padded fields keep text order equal to time
// order for four-digit years.
std::string currentTimestamp() {
    using namespace std::chrono;
    const auto now = floor<milliseconds>(system_clock::now());
    const auto today = floor<days>(now);
    const year_month_day date{today};
    const hh_mm_ss clock{now - today};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                       clock.subseconds().count());
}

// Compact JSON with sorted keys, every "/" escaped as "\/", and one line feed.
std::string encodeLine(const VexaLogEntry& entry) {
    // JSON escapes line feeds inside strings, so the one added here is the only raw one in the
    // line. recentEntries depends on that when it splits the file.
    return vexa_json::dumpCompactEscapingSlashes(Json(entry)) + '\n';
}

// Dereferencing the opened file directly is sound because openRegularFile gives an empty optional
// only without O_CREAT; other failures throw. O_NOFOLLOW makes the open fail when the log's own
// name is a symbolic link, so the entry does not land in the link's target.
void appendLine(const std::filesystem::path& file, std::string_view line) {
    // O_APPEND makes each write land whole at the end even while another process (the CLI
    // beside the app) appends to the same file.
    // Opened without blocking: a FIFO in the log's place would otherwise hold every log call.
    const VexaFileDescriptor fd = std::move(
        *vexa_files::openRegularFile(file, {.flags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW,
                                            .mode = kFileMode,
                                            .action = "open"}));
    while (!line.empty()) {
        const ssize_t written = ::write(fd.get(), line.data(), line.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw VexaFileError(
                fmt::format("Cannot write {}: {}", file.string(), std::strerror(errno)));
        }
        // A write may take fewer bytes than asked, so the loop goes on with the rest. An
        // interrupted write is repeated with nothing removed.
        line.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Called from the catch block of log, which is noexcept: an exception leaving here would end the
// process. It writes to the descriptor directly, since going through the logger could fail the
// same way again.
void reportWriteFailure(std::string_view appName, std::string_view description) noexcept {
    try {
        const std::string line =
            fmt::format("[VexaAppLogger:{}] write failed: {}\n", appName, description);
        if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
            // Nowhere left to report to.
        }
    } catch (const std::bad_alloc&) {
        // Nowhere left to report to.
    }
}

// Absent when the file cannot be examined, for instance before the first entry;
// rotateIfNeededLocked then takes it as nothing to rotate.
std::optional<std::uint64_t> fileSize(const std::filesystem::path& file) {
    struct stat attributes {};
    if (::stat(file.c_str(), &attributes) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(attributes.st_size);
}

// One compiled search and the text that takes the place of each match.
struct RedactionRule {
    std::unique_ptr<icu::RegexPattern> pattern;
    icu::UnicodeString replacement;
};

// ICU syntax: "$1" names a group in the replacement and "\\" yields one backslash.
std::vector<RedactionRule> compileRedactionRules() {
    // In the patterns built from this, the name is group 1 and the separator group 2, so the
    // replacements can keep both and drop the value. No word boundary precedes it, so "pin_token"
    // matches through its ending.
    constexpr std::string_view kSecretName = "(api[_-]?key|token|secret|password)";
    struct Source {
        std::string pattern;
        bool caseInsensitive;
        std::string_view replacement;
    };
    // The rules run in this order, each on the result of the one before. For password="a b" the
    // unquoted rule finds no value, because it stops at quotes, and the double-quote rule then
    // gives password="[REDACTED]". In the formatted patterns a doubled brace stands for one
    // literal brace.
    const Source sources[] = {
        // Bearer tokens; "+", "/" and "=" cover base64 tokens, which would otherwise be cut at
        // their first "+" or "/" and stay readable.
        {R"re((bearer\s+)[A-Za-z0-9._\-+/=]{8,})re", true, "$1[REDACTED]"},
        {R"re(\bsk-[A-Za-z0-9_\-]{10,}\b)re", false, "[REDACTED_KEY]"},
        {R"re(\bAIza[A-Za-z0-9\-_]{16,}\b)re", false, "[REDACTED_KEY]"},
        // name=value, name: value
        {fmt::format(R"re({}(\s*[=:]\s*)[^\s,;"']+)re", kSecretName), true, "$1$2[REDACTED]"},
        // Quoted values, also after a quoted JSON key: "password": "a b", token='x'. An
        // unterminated value is redacted to the end of the text.
        {fmt::format(R"re({}(["']?\s*[=:]\s*)"(?:[^"\\]|\\.)*"?)re", kSecretName), true,
         R"re($1$2"[REDACTED]")re"},
        {fmt::format(R"re({}(["']?\s*[=:]\s*)'(?:[^'\\]|\\.)*'?)re", kSecretName), true,
         R"re($1$2'[REDACTED]')re"},
        // A bare value after a quoted JSON key: "pin_token": 1234.
        {fmt::format(R"re({}(["']\s*[=:]\s*)[^\s,;"'\{{\}}\[\]]+)re", kSecretName), true,
         "$1$2[REDACTED]"},
        // JSON that was itself escaped into a text: \"password\":\"x\".
        {fmt::format(R"re({}(\\["']\s*:\s*)\\"(?:[^\\]|\\[^"])*(?:\\")?)re", kSecretName), true,
         R"re($1$2\\"[REDACTED]\\")re"},
    };
    std::vector<RedactionRule> rules;
    for (const auto& source : sources) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(source.pattern),
            source.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, status));
        // A pattern that does not compile stops the whole set instead of being left out, so text
        // is not passed on with one rule missing.
        if (U_FAILURE(status) || !pattern) {
            throw std::logic_error("Invalid redaction pattern: " + source.pattern);
        }
        rules.push_back({std::move(pattern), icu::UnicodeString::fromUTF8(source.replacement)});
    }
    return rules;
}

// Compiled on first use, once for all threads, since initialising a local static is synchronised.
// If compiling throws, the next call tries again. The patterns are shared, while each redaction
// makes matchers of its own.
const std::vector<RedactionRule>& redactionRules() {
    static const std::vector<RedactionRule> rules = compileRedactionRules();
    return rules;
}

}  // namespace

std::string_view label(VexaLogLevel level) {
    switch (level) {
        case VexaLogLevel::debug:
            return "DEBUG";
        case VexaLogLevel::info:
            return "INFO";
        case VexaLogLevel::warn:
            return "WARN";
        case VexaLogLevel::error:
            return "ERROR";
    }
    // Reached only by a value outside the four enumerators, such as one made by a cast.
    return "INFO";
}

// These keys are the file format: from_json requires each of them, so renaming one here makes
// lines written earlier unreadable to recentEntries.
void to_json(Json& json, const VexaLogEntry& entry) {
    json = Json{{"id", entry.id},           {"timestamp", entry.timestamp},
                {"level", entry.level},     {"category", entry.category},
                {"message", entry.message}, {"version", entry.version},
                {"build", entry.build}};
}

// Every field is required. An entry lacking one is refused by an exception, and recentEntries then
// skips that line.
void from_json(const Json& json, VexaLogEntry& entry) {
    using vexa_json::required;
    vexa_json::requireObject(json, "log entry");
    entry.id = required<std::string>(json, "id");
    entry.timestamp = required<std::string>(json, "timestamp");
    entry.level = required<VexaLogLevel>(json, "level");
    entry.category = required<std::string>(json, "category");
    entry.message = required<std::string>(json, "message");
    entry.version = required<std::string>(json, "version");
    entry.build = required<std::string>(json, "build");
}

// The registry lock is held through lookup and construction, so two threads asking for a new name
// get the same logger. The reference stays valid because the map holds pointers and no entry is
// removed.
VexaAppLogger& VexaAppLogger::shared(const std::string& appName, VersionProvider versionProvider) {
    struct Registry {
        std::mutex lock;
        std::map<std::string, std::unique_ptr<VexaAppLogger>> loggers;
    };
    // Never destroyed: code running during process exit may still log.
    static auto* const registry = new Registry();
    const std::lock_guard guard(registry->lock);
    auto& logger = registry->loggers[appName];
    // Also true for an empty slot left behind when an earlier construction threw, so that name is
    // tried again.
    if (!logger) {
        logger =
            std::make_unique<VexaAppLogger>(appName, std::nullopt, kSharedMaxFileBytes,
                                            kSharedMaxRotatedFiles, std::move(versionProvider));
    }
    return *logger;
}

// The members initialise in the order the class declares them, and later ones use appName_ because
// the parameter has been moved from. For "My App" the default file is "My App/logs/my-app.log"
// below the Trelvin data folder: the folder keeps the name as given, the file takes the slug.
VexaAppLogger::VexaAppLogger(std::string appName, std::optional<std::filesystem::path> directory,
                             std::uint64_t maxFileBytes, std::int64_t maxRotatedFiles,
                             VersionProvider versionProvider)
    : appName_(std::move(appName)),
      logDirectoryURL_(directory ? *directory
                                 : vexa_paths::dataHome() / "Trelvin" / appName_ / "logs"),
      currentLogFileURL_(logDirectoryURL_ / (slugOf(appName_) + ".log")),
      maxFileBytes_(std::max(maxFileBytes, kSmallestFileBytes)),
      maxRotatedFiles_(std::max<std::int64_t>(maxRotatedFiles, 1)),
      syslogIdent_(internedIdent("com.trelvin." + slugOf(appName_))),
      versionProvider_(versionProvider ? std::move(versionProvider) : VersionProvider([] {
          return VexaAppVersion::current();
      })) {}

// Redaction comes before the mirror and the encoding, so both receive the redacted message; if it
// throws, nothing is mirrored or written. The mirror runs before the file is touched, so syslog
// can hold an entry whose file write failed.
void VexaAppLogger::log(VexaLogLevel level, std::string_view category,
                        std::string_view message) noexcept {
    try {
        const VexaAppVersion version = versionProvider_();
        VexaLogEntry entry{vexa_json::makeUUID(), currentTimestamp(),     level,
                           std::string(category), redactSecrets(message), version.shortVersion,
                           version.buildNumber};
        mirrorToSyslog(level, entry.category, entry.message);
        const std::string line = encodeLine(entry);

        // Taken after the entry is built, which keeps the slower redaction out of the lock.
        // Folder, rotation and append stay together under it, so no thread of this logger appends
        // in the middle of a rotation.
        const std::lock_guard guard(lock_);
        // Repeated for each entry, so a log folder deleted while the program runs is made again.
        vexa_files::createFolders(logDirectoryURL_, kFolderMode);
        rotateIfNeededLocked();
        appendLine(currentLogFileURL_, line);
    } catch (const std::exception& failure) {
        reportWriteFailure(appName_, failure.what());
    }
}

void VexaAppLogger::debug(std::string_view message, std::string_view category) noexcept {
    log(VexaLogLevel::debug, category, message);
}

void VexaAppLogger::info(std::string_view message, std::string_view category) noexcept {
    log(VexaLogLevel::info, category, message);
}

void VexaAppLogger::warn(std::string_view message, std::string_view category) noexcept {
    log(VexaLogLevel::warn, category, message);
}

void VexaAppLogger::error(std::string_view message, std::string_view category) noexcept {
    log(VexaLogLevel::error, category, message);
}

// Copies the file under the lock, splits it into lines, then decodes from the last line backwards
// until enough entries match. The limit counts entries that pass the level filter: with limit 2
// and minimum warn, info lines between two warnings use up nothing.
std::vector<VexaLogEntry> VexaAppLogger::recentEntries(std::int64_t limit,
                                                       VexaLogLevel minimumLevel) const {
    std::vector<VexaLogEntry> result;
    if (limit <= 0) return result;
    std::optional<std::string> contents;
    {
        const std::lock_guard guard(lock_);
        try {
            contents = vexa_files::readWholeFile(currentLogFileURL_);
        } catch (const VexaFileError&) {
            return result;
        }
    }
    if (!contents || contents->empty()) return result;

    // These views point into contents, which must stay alive and unchanged while they are used.
    std::vector<std::string_view> lines;
    std::string_view rest = *contents;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (!line.empty()) lines.push_back(line);
        // The last line has no line feed when its write was cut short; it is still collected, and
        // the decoding below decides whether it counts.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    // Bounded by the lines present, so a huge limit reserves no more than the file could fill.
    result.reserve(std::min<std::size_t>(lines.size(), static_cast<std::uint64_t>(limit)));
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        // A line cut short or with bytes that are not UTF-8 is skipped like any other garbage.
        const Json json = vexa_json::parseOrDiscarded(*it);
        if (json.is_discarded()) continue;
        VexaLogEntry entry;
        try {
            entry = json.get<VexaLogEntry>();
        } catch (const VexaDecodingError&) {
            continue;
        } catch (const Json::exception&) {
            continue;
        }
        // Compares by declaration order: a minimum of warn drops debug and info.
        if (entry.level < minimumLevel) continue;
        result.push_back(std::move(entry));
        if (result.size() >= static_cast<std::uint64_t>(limit)) break;
    }
    return result;
}

// The limit picks the newest entries, which are then walked backwards to read oldest first. Line
// feeds go between entries, with none after the last.
std::string VexaAppLogger::exportPlainText(std::int64_t limit, VexaLogLevel minimumLevel) const {
    const auto entries = recentEntries(limit, minimumLevel);
    std::string text;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!text.empty()) text += '\n';
        text += fmt::format("[{}] [{}] [v{}#{}] [{}] {}", it->timestamp, label(it->level),
                            it->version, it->build, it->category, it->message);
    }
    return text;
}

// Removes the numbers 1 to maxRotatedFiles_, the same range rotation fills. Files with higher
// numbers, as a larger setting would leave, stay. Files that are absent or cannot be removed are
// passed over.
void VexaAppLogger::clear() {
    const std::lock_guard guard(lock_);
    ::unlink(currentLogFileURL_.c_str());
    for (std::int64_t number = 1; number <= maxRotatedFiles_; ++number) {
        ::unlink(rotatedFileURL(number).c_str());
    }
}

// The folder is made first so that there is something to open even before the first entry. An
// error while looking for the live file counts as there being none.
void VexaAppLogger::revealInFinder() const {
    try {
        vexa_files::createFolders(logDirectoryURL_, kFolderMode);
    } catch (const VexaFileError&) {
        // Opening the folder below fails quietly too; nothing is reported.
    }
    std::error_code error;
    const bool hasLiveFile = std::filesystem::exists(currentLogFileURL_, error);
    vexa_file_manager::reveal(hasLiveFile ? std::optional(currentLogFileURL_) : std::nullopt,
                              logDirectoryURL_);
}

// Bytes that are not valid UTF-8 become replacement characters on the way into ICU, so the result
// is valid UTF-8 for the JSON line.
std::string VexaAppLogger::redactSecrets(std::string_view text) {
    icu::UnicodeString current = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    for (const auto& rule : redactionRules()) {
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::RegexMatcher> matcher(rule.pattern->matcher(current, status));
        if (U_FAILURE(status) || !matcher) throw VexaPlainError("Secret redaction failed");
        // The matcher refers to current without copying it, so the result is built apart and takes
        // current's place only after matching is done.
        icu::UnicodeString replaced = matcher->replaceAll(rule.replacement, status);
        if (U_FAILURE(status)) throw VexaPlainError("Secret redaction failed");
        current = std::move(replaced);
    }
    std::string redacted;
    current.toUTF8String(redacted);
    return redacted;
}

// Appends to the whole file name: "my-app.log" with number 2 gives "my-app.log.2". Higher numbers
// are older.
std::filesystem::path VexaAppLogger::rotatedFileURL(std::int64_t number) const {
    return currentLogFileURL_.string() + "." + std::to_string(number);
}

// The caller must hold lock_. The size is tested before the new entry is added, so a file may pass
// the limit by that entry and is rotated at the next one.
void VexaAppLogger::rotateIfNeededLocked() {
    const auto needsRotation = [this] {
        const auto size = fileSize(currentLogFileURL_);
        return size && *size >= maxFileBytes_;
    };
    if (!needsRotation()) return;
    // The CLI and the app may both find the file full: rotation runs under a lock on the folder
    // and checks again inside it, so the chain shifts once. Without the lock it still proceeds.
    const VexaFileDescriptor folder(
        ::open(logDirectoryURL_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The lock goes when the descriptor closes at the end of this function. An interrupted wait is
    // started again.
    if (folder.isValid()) {
        while (::flock(folder.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    if (!needsRotation()) return;
    // Failures are ignored: a missing number in the chain is simply skipped.
    ::unlink(rotatedFileURL(maxRotatedFiles_).c_str());
    // Runs from the highest number down so that no file is renamed onto one still to be moved.
    // With five kept, .5 is deleted, .4 becomes .5, and so on to .1 becoming .2, which frees .1
    // for the live file.
    for (std::int64_t number = maxRotatedFiles_ - 1; number >= 1; --number) {
        ::rename(rotatedFileURL(number).c_str(), rotatedFileURL(number + 1).c_str());
    }
    ::rename(currentLogFileURL_.c_str(), rotatedFileURL(1).c_str());
}

// The text goes through a "%s" format, so percent signs in a message are printed as they stand.
void VexaAppLogger::mirrorToSyslog(VexaLogLevel level, std::string_view category,
                                   std::string_view message) const {
    // Warnings share the error type, as on the platform this log was first written for.
    const int priority = level == VexaLogLevel::debug  ? LOG_DEBUG
                         : level == VexaLogLevel::info ? LOG_INFO
                                                       : LOG_ERR;
    // A mask of 0 changes nothing and returns the current one, so a priority that syslog would
    // drop costs no formatting.
    if ((::setlogmask(0) & LOG_MASK(priority)) == 0) return;
    const std::string text = fmt::format("[{}] {}", category, message);
    static const char* activeIdent = nullptr;
    const std::lock_guard guard(syslogLock());
    // openlog runs only when another ident was used last. The static pointer is shared by all
    // loggers and is read and changed under syslogLock.
    if (activeIdent != syslogIdent_) {
        ::openlog(syslogIdent_, LOG_PID, LOG_USER);
        activeIdent = syslogIdent_;
    }
    ::syslog(priority, "%s", text.c_str());
}
