/*
 * Keeps preferences as one JSON object per domain file, with a cached copy in memory. Reads and
 * changes take lock_ and go through loadLocked, which reads the file again only when its stamp
 * differs from the cached one. A change edits a copy of the object and writes the whole file anew.
 * A file that cannot be read or decoded counts as empty, and the reason is kept for readProblem
 * and for the next write.
 */
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

#include <sys/stat.h>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

// Built on the first call; its users share one lock and one cache.
VexaUserDefaults& VexaUserDefaults::standard() {
    static VexaUserDefaults defaults{std::string(kStandardDomain)};
    return defaults;
}

VexaUserDefaults::VexaUserDefaults(std::string domain, std::optional<std::filesystem::path> folder)
    : domain_(std::move(domain)), folder_(std::move(folder)) {}

std::filesystem::path VexaUserDefaults::filePath() const {
    const auto folder = folder_ ? *folder_ : vexa_paths::configHome() / "Trelvin";
    return folder / (domain_ + ".json");
}

// The caller must hold lock_, as this replaces the cache.
Json VexaUserDefaults::loadLocked() const {
    const auto path = filePath();
    struct stat info {};
    // Taken before the file is read: if the file changes in between, the cache holds the older
    // stamp and the next call reads again. When stat fails only the path is filled in, so that
    // state can be cached too.
    FileStamp stamp{path};
    if (::stat(path.c_str(), &info) == 0) {
        // Nanoseconds in one number: 2 s and 5 ns give 2,000,000,005. The cast makes the
        // multiplication 64-bit.
        stamp.modified =
            static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        stamp.size = static_cast<long long>(info.st_size);
        stamp.inode = info.st_ino;
    }
    if (cachedStamp_ && *cachedStamp_ == stamp) return cached_;

    // Stays an empty object unless a JSON object is decoded. If there are no contents, no problem
    // is recorded either.
    Json loaded = Json::object();
    std::optional<std::string> problem;
    try {
        if (const auto contents =
                vexa_files::readWholeFile(path, vexa_files::jsonFileShape("{", kMaxFileBytes))) {
            Json parsed = vexa_json::parseOrDiscarded(*contents);
            if (parsed.is_object()) {
                loaded = std::move(parsed);
            } else {
                problem = "Cannot decode " + path.string() + ": not a JSON object";
            }
        }
    } catch (const vexa_files::VexaFileShapeError& error) {
        // Only the size error keeps its own message; other shape errors read the same as a failed
        // decode.
        problem = error.kind() != vexa_files::VexaFileShapeError::Kind::tooLarge
                      ? "Cannot decode " + path.string() + ": not a JSON object"
                      : std::string(error.what());
    } catch (const VexaFileError& error) {
        problem = error.what();  // reads as empty preferences
    }
    // Failures are cached as well, so a broken file is not parsed again until its stamp changes.
    cachedStamp_ = stamp;
    cached_ = loaded;
    cachedProblem_ = std::move(problem);
    return loaded;
}

std::optional<std::string> VexaUserDefaults::readProblem() const {
    std::lock_guard guard(lock_);
    loadLocked();
    return cachedProblem_;
}

std::optional<Json> VexaUserDefaults::value(std::string_view key) const {
    std::lock_guard guard(lock_);
    const Json all = loadLocked();
    const auto found = all.find(key);
    // Only a missing key gives nullopt; a stored JSON null comes back as a null value.
    if (found == all.end()) return std::nullopt;
    return *found;
}

// A value of another type counts as absent. The lock is taken inside value().
std::optional<std::string> VexaUserDefaults::string(std::string_view key) const {
    const auto found = value(key);
    if (!found || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

void VexaUserDefaults::set(std::string_view key, Json value) {
    std::lock_guard guard(lock_);
    // A copy, so a failed write leaves the cached object as it was.
    Json all = loadLocked();
    all[std::string(key)] = std::move(value);
    writeLocked(all);
}

void VexaUserDefaults::remove(std::string_view key) {
    std::lock_guard guard(lock_);
    Json all = loadLocked();
    // Nothing to remove means no write, which also leaves an undecodable file untouched, since it
    // reads as empty.
    if (all.erase(std::string(key)) == 0) return;
    writeLocked(all);
}

// The caller holds lock_ and has just called loadLocked, so cachedProblem_ describes the file
// about to be replaced.
void VexaUserDefaults::writeLocked(const Json& all) {
    const std::string contents = vexa_json::dumpPretty(all) + "\n";
    // Checked before the old file is touched. loadLocked passes the same limit when it reads.
    if (contents.size() > kMaxFileBytes) {
        throw VexaFileError("Cannot save " + filePath().string() + ": the preferences would take " +
                            std::to_string(contents.size()) + " bytes, more than " +
                            vexa_files::describeSize(kMaxFileBytes));
    }
    // `all` was then built from an empty object and lacks what the file held, so this has to come
    // before the write.
    if (cachedProblem_) vexa_files::preserveUnreadableFile(filePath());
    // Dropped before the write, so the next load reads the file again whether the write succeeds
    // or throws.
    cachedStamp_.reset();
    vexa_files::atomicWriteFile(filePath(), contents);
}
