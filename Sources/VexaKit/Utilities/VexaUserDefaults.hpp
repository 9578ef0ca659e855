// Small per-domain preference store: one JSON object per domain in $XDG_CONFIG_HOME/Trelvin/.
// The app and the command-line client share the domain "com.trelvin.vexalumo".
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Utilities/VexaJSON.hpp"

class VexaUserDefaults {
public:
    static constexpr std::string_view kStandardDomain = "com.trelvin.vexalumo";
    // Preferences are a few short values: a larger file reads as none, without being read, and
    // is moved aside by the next write; a write beyond it fails.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    // The standard domain in the current configuration folder.
    static VexaUserDefaults& standard();

    // A domain in `folder`; without one, $XDG_CONFIG_HOME/Trelvin as it is at each call.
    explicit VexaUserDefaults(std::string domain,
                              std::optional<std::filesystem::path> folder = std::nullopt);

    std::optional<Json> value(std::string_view key) const;
    // The value when it is a text; absent for a missing key or another type.
    std::optional<std::string> string(std::string_view key) const;

    // Writes the whole domain file atomically. Throws VexaFileError or VexaEncodingError.
    void set(std::string_view key, Json value);
    void remove(std::string_view key);

    std::filesystem::path filePath() const;
    // Why the file, which exists, reads as no preferences; absent when it reads well or is not
    // there.
    std::optional<std::string> readProblem() const;

private:
    struct FileStamp {
        std::filesystem::path path;
        long long modified = -1;
        long long size = -1;
        unsigned long long inode = 0;
        bool operator==(const FileStamp&) const = default;
    };

    Json loadLocked() const;
    void writeLocked(const Json& all);

    const std::string domain_;
    const std::optional<std::filesystem::path> folder_;
    mutable std::mutex lock_;
    mutable std::optional<FileStamp> cachedStamp_;
    mutable Json cached_ = Json::object();
    // The file exists but is not a JSON object: moved aside before the next write.
    mutable std::optional<std::string> cachedProblem_;
};
