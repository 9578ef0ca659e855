/*
 * Stores a set of file locations as one JSON object in the user defaults and gives back those that
 * still exist. Saving and removing follow the same path under one lock: read the whole object,
 * change one entry, write it all back, so two threads sharing a store cannot lose each other's
 * entry. Keys are paths tidied lexically; values are the same locations with symbolic links
 * resolved.
 */
#include "VexaKit/System/VexaSecurityBookmarks.hpp"

#include <algorithm>
#include <utility>

#include "VexaKit/Localization/VexaSystemError.hpp"

namespace fs = std::filesystem;

std::string standardizedFilePath(const fs::path& path) {
    fs::path normal = fs::absolute(path).lexically_normal();
    // The root "/" keeps its only slash; "/a/b/../c/" normalizes to "/a/c/" and then loses the
    // last one.
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

VexaSecurityBookmarkStore::VexaSecurityBookmarkStore(std::string storageKey,
                                                     VexaUserDefaults& defaults)
    : defaults_(defaults), storageKey_(std::move(storageKey)) {}

// One entry that is not a string discards the lot, so callers may read each value as a string; the
// next save then replaces the stored value.
Json VexaSecurityBookmarkStore::storedBookmarksLocked() const {
    const auto stored = defaults_.value(storageKey_);
    if (!stored || !stored->is_object()) return Json::object();
    for (const auto& [path, bookmark] : stored->items()) {
        if (!bookmark.is_string()) return Json::object();  // ill-shaped: counts as none
    }
    return *stored;
}

void VexaSecurityBookmarkStore::saveBookmark(const fs::path& location) {
    // The bookmark resolves symbolic links now, as a platform bookmark pins its target.
    const auto [path, bookmark] = vexaTranslatingSystemErrors([&] {
        std::string standardized = standardizedFilePath(location);
        std::string canonical = fs::canonical(standardized).string();
        return std::pair{std::move(standardized), std::move(canonical)};
    });

    std::lock_guard guard(lock_);
    Json bookmarks = storedBookmarksLocked();
    bookmarks[path] = bookmark;
    defaults_.set(storageKey_, std::move(bookmarks));
}

std::vector<fs::path> VexaSecurityBookmarkStore::resolveAllBookmarks() const {
    Json bookmarks;
    {
        std::lock_guard guard(lock_);
        // Copied under the lock, so the file-system checks below run without holding it.
        bookmarks = storedBookmarksLocked();
    }
    std::vector<fs::path> resolved;
    for (const auto& [path, bookmark] : bookmarks.items()) {
        const fs::path target = bookmark.get<std::string>();
        std::error_code error;
        if (!target.is_absolute() || !fs::exists(target, error)) continue;
        resolved.push_back(target);
    }
    std::sort(resolved.begin(), resolved.end(),
              [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
    return resolved;
}

void VexaSecurityBookmarkStore::removeBookmark(std::string_view path) {
    std::lock_guard guard(lock_);
    Json bookmarks = storedBookmarksLocked();
    bookmarks.erase(std::string(path));
    defaults_.set(storageKey_, std::move(bookmarks));
}

bool VexaSecurityBookmarkStore::startAccessingSecurityScopedResource(const fs::path&) {
    return false;
}

void VexaSecurityBookmarkStore::stopAccessingSecurityScopedResource(const fs::path&) {}
