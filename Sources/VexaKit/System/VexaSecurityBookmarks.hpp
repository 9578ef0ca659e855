// Keeps the user's grants to files and folders across launches, one bookmark per location in
// the user defaults. Linux has no sandbox scopes: a bookmark is the location's canonical path,
// and starting or stopping scoped access does nothing. A kit service for sibling apps.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaUserDefaults.hpp"

// The absolute form of a path with "." and ".." components and a trailing slash removed
// lexically (symbolic links are not followed); a relative path counts from the working folder.
std::string standardizedFilePath(const std::filesystem::path& path);

class VexaSecurityBookmarkStore {
public:
    // Under `storageKey` lies one object that maps each standardized path to its bookmark.
    explicit VexaSecurityBookmarkStore(std::string storageKey,
                                       VexaUserDefaults& defaults = VexaUserDefaults::standard());

    // Stores the bookmark of a location under its standardized path, replacing an older one.
    // Throws VexaSystemError when the location cannot be bookmarked (it does not exist) and
    // VexaFileError when the defaults cannot be written; nothing is stored then.
    void saveBookmark(const std::filesystem::path& location);

    // The locations of every bookmark that still resolves, sorted by path text. Bookmarks that
    // do not resolve are left out but stay stored.
    std::vector<std::filesystem::path> resolveAllBookmarks() const;

    // Removes the entry stored under exactly `path`. Throws VexaFileError when the defaults
    // cannot be written.
    void removeBookmark(std::string_view path);

    // Runs `body` inside the location's scoped access and passes its value or error on; stops
    // access afterwards only when starting it succeeded.
    template <class Body>
    static decltype(auto) withScopedAccess(const std::filesystem::path& location, Body&& body) {
        struct AccessScope {
            const std::filesystem::path& location;
            const bool started;
            ~AccessScope() {
                if (started) stopAccessingSecurityScopedResource(location);
            }
        } scope{location, startAccessingSecurityScopedResource(location)};
        return std::forward<Body>(body)();
    }

    // Always false here: no location needs scoped access on this platform.
    static bool startAccessingSecurityScopedResource(const std::filesystem::path& location);
    static void stopAccessingSecurityScopedResource(const std::filesystem::path& location);

private:
    Json storedBookmarksLocked() const;

    VexaUserDefaults& defaults_;
    const std::string storageKey_;
    mutable std::mutex lock_;
};
