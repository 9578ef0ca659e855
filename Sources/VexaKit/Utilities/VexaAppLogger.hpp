// The kit's runtime log: one logger per app name, shared by the whole process, writing each
// entry as one JSON line to a size-rotated file in the app's data folder, with secrets removed
// first, and mirrored to syslog. The app shell, the CLI and the version-and-logs view use it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaAppVersion.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

// Ordered by declaration: debug < info < warn < error.
enum class VexaLogLevel { debug, info, warn, error };

template <>
struct VexaRawValueTable<VexaLogLevel> {
    static constexpr std::array<std::pair<VexaLogLevel, std::string_view>, 4> entries{{
        {VexaLogLevel::debug, "debug"},
        {VexaLogLevel::info, "info"},
        {VexaLogLevel::warn, "warn"},
        {VexaLogLevel::error, "error"},
    }};
};

// The raw value in upper case, as the plain-text export shows it.
std::string_view label(VexaLogLevel level);

struct VexaLogEntry {
    std::string id;
    // UTC with milliseconds: "2026-01-31T08:30:00.123Z".
    std::string timestamp;
    VexaLogLevel level = VexaLogLevel::info;
    std::string category;
    std::string message;
    std::string version;
    std::string build;

    bool operator==(const VexaLogEntry&) const = default;
};

void to_json(Json& json, const VexaLogEntry& entry);
void from_json(const Json& json, VexaLogEntry& entry);

class VexaAppLogger {
public:
    using VersionProvider = std::function<VexaAppVersion()>;

    static constexpr std::uint64_t kSharedMaxFileBytes = 2'097'152;
    static constexpr std::int64_t kSharedMaxRotatedFiles = 5;

    // The process's logger for the name, created on first use (2 MiB, five rotated files, in
    // the data folder) and never released. Later calls ignore the provider.
    static VexaAppLogger& shared(const std::string& appName,
                                 VersionProvider versionProvider = nullptr);

    // Without a directory the files go to $XDG_DATA_HOME/Trelvin/<appName>/logs. The size limit
    // is at least 4,096 bytes and the rotated-file count at least 1. Touches no file.
    VexaAppLogger(std::string appName, std::optional<std::filesystem::path> directory,
                  std::uint64_t maxFileBytes, std::int64_t maxRotatedFiles,
                  VersionProvider versionProvider);
    VexaAppLogger(const VexaAppLogger&) = delete;
    VexaAppLogger& operator=(const VexaAppLogger&) = delete;

    // Never fails towards the caller: an entry that cannot be written ends as one line on
    // standard error.
    void log(VexaLogLevel level, std::string_view category, std::string_view message) noexcept;
    void debug(std::string_view message, std::string_view category) noexcept;
    void info(std::string_view message, std::string_view category) noexcept;
    void warn(std::string_view message, std::string_view category) noexcept;
    void error(std::string_view message, std::string_view category) noexcept;

    // Newest first, from the live file only; undecodable lines are skipped.
    std::vector<VexaLogEntry> recentEntries(std::int64_t limit, VexaLogLevel minimumLevel) const;
    // "[timestamp] [LEVEL] [vVERSION#BUILD] [category] message" lines, oldest first.
    std::string exportPlainText(std::int64_t limit, VexaLogLevel minimumLevel) const;
    // Deletes the live file and every rotated file.
    void clear();
    // Shows the live file in the file manager, or opens the log folder when there is none.
    void revealInFinder() const;

    // Bearer tokens, API keys and secret assignments (also in JSON form) become "[REDACTED]"
    // or "[REDACTED_KEY]".
    static std::string redactSecrets(std::string_view text);

    const std::string& appName() const { return appName_; }
    const std::filesystem::path& logDirectoryURL() const { return logDirectoryURL_; }
    const std::filesystem::path& currentLogFileURL() const { return currentLogFileURL_; }
    std::uint64_t maxFileBytes() const { return maxFileBytes_; }
    std::int64_t maxRotatedFiles() const { return maxRotatedFiles_; }

private:
    std::filesystem::path rotatedFileURL(std::int64_t number) const;
    void rotateIfNeededLocked();
    void mirrorToSyslog(VexaLogLevel level, std::string_view category,
                        std::string_view message) const;

    const std::string appName_;
    const std::filesystem::path logDirectoryURL_;
    const std::filesystem::path currentLogFileURL_;
    const std::uint64_t maxFileBytes_;
    const std::int64_t maxRotatedFiles_;
    mutable std::mutex lock_;
    // syslog ident "com.trelvin." + slug; kept for the process's lifetime (syslog keeps the
    // pointer).
    const char* syslogIdent_;
    const VersionProvider versionProvider_;
};
