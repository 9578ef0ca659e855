// The folder walk: the files a run takes from its inputs, in order and without repeats, each
// checked on a few threads.
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFolderWalk.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <iterator>
#include <memory>
#include <unordered_set>

#include "VexaKit/Utilities/VexaOrderedWork.hpp"
#include "VexaKit/Utilities/VexaSaturating.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileRules.hpp"

namespace fs = std::filesystem;

namespace offline_rag_indexing {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

struct FolderWalk {
    std::vector<Candidate> files;
    std::int64_t skippedCount = 0;
    bool stopped = false;
};

std::string childPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.ends_with('/')) path.push_back('/');
    path.append(name);
    return path;
}

// A link whose target is outside the folder is told of when the walk would have taken what it
// leads to: a folder, or a file of a kind indexed by the link's name. A broken one is told of
// as unreadable (isBrokenLinkOfAnIndexedKind).
bool linkLeadsToIndexable(const fs::path& link, const std::string& target) {
    struct stat attributes {};
    if (::stat(target.c_str(), &attributes) != 0) return false;
    if (S_ISDIR(attributes.st_mode)) return !link.filename().native().starts_with('.');
    return S_ISREG(attributes.st_mode) &&
           OfflineRAGEngine::supportedExtensions().contains(lowerCasedExtension(link));
}

// A link that leads nowhere (its target gone, or a loop) under a name of a kind indexed: the
// user meant a file there that cannot be read. What a nameless one would have led to cannot be
// told.
bool isBrokenLinkOfAnIndexedKind(const fs::path& link) {
    struct stat attributes {};
    // Still there as a link (not gone since it was listed), and leading nowhere.
    return ::stat(link.c_str(), &attributes) != 0 && ::lstat(link.c_str(), &attributes) == 0 &&
           OfflineRAGEngine::supportedExtensions().contains(lowerCasedExtension(link));
}

// What the walk skips for a reason the user is told of goes to `leftOut`, in walk order.
FolderWalk collectSafeFiles(const fs::path& folder, const std::string& resolvedRootPath,
                            const std::stop_token& stop, std::size_t workers, const FileWork& work,
                            LumoRAGLeftOutFiles& leftOut) {
    struct Pending {
        fs::path location;
        std::string canonical;
    };
    FolderWalk walk;
    std::vector<Candidate> listed;  // in walk order, not yet checked
    std::vector<Pending> stack{{folder, resolvedRootPath}};
    std::unordered_set<std::string> visited{resolvedRootPath};
    const auto& skippedNames = OfflineRAGEngine::skippedDirectoryNames();

    while (!stack.empty()) {
        if (stop.stop_requested()) {
            walk.stopped = true;
            break;
        }
        const Pending current = std::move(stack.back());
        stack.pop_back();
        const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(current.location.c_str()));
        // A folder that cannot be listed hides whatever it holds: counted like an unreadable file.
        if (!directory) {
            walk.skippedCount = vexaSaturatingAdd(walk.skippedCount, 1);
            leftOut.add(LumoRAGLeftOutReason::unreadable, current.location.native());
            continue;
        }
        while (const dirent* entry = ::readdir(directory.get())) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (skippedNames.contains(name)) continue;
            unsigned char kind = entry->d_type;
            // A file that is neither a folder nor a link, whose name no check would take: counted
            // as the check counts it, without listing it. A folder of a few indexable files among
            // many others (a build tree, a system folder) would otherwise keep a listing entry
            // for every file in it until the run ends.
            if (kind != DT_DIR && kind != DT_LNK && kind != DT_UNKNOWN &&
                !OfflineRAGEngine::supportedExtensions().contains(
                    lowerCasedExtensionOfName(name))) {
                walk.skippedCount = vexaSaturatingAdd(walk.skippedCount, 1);
                continue;
            }
            const fs::path location = current.location / name;

            bool isLink = kind == DT_LNK;
            bool isRegular = kind == DT_REG;
            if (kind == DT_UNKNOWN) {
                struct stat attributes {};
                if (::lstat(location.c_str(), &attributes) != 0) continue;
                isLink = S_ISLNK(attributes.st_mode);
                isRegular = S_ISREG(attributes.st_mode);
                kind = S_ISDIR(attributes.st_mode) ? DT_DIR : DT_REG;
            }
            // The folder being listed is canonical already, so only links need resolving.
            const std::string canonical = isLink ? OfflineRAGEngine::canonicalPath(location)
                                                 : childPath(current.canonical, name);
            if (!isInsideRoot(canonical, resolvedRootPath)) {
                walk.skippedCount = vexaSaturatingAdd(walk.skippedCount, 1);
                if (isLink && linkLeadsToIndexable(location, canonical)) {
                    leftOut.add(LumoRAGLeftOutReason::linkLeavesFolder, location.native());
                } else if (isLink && isBrokenLinkOfAnIndexedKind(location)) {
                    leftOut.add(LumoRAGLeftOutReason::unreadable, location.native());
                }
                continue;
            }
            bool isFolder = kind == DT_DIR;
            if (isLink) {
                struct stat attributes {};
                if (::stat(canonical.c_str(), &attributes) != 0) {
                    // A broken link: not counted, but told of when its name is of a kind indexed.
                    if (isBrokenLinkOfAnIndexedKind(location)) {
                        leftOut.add(LumoRAGLeftOutReason::unreadable, location.native());
                    }
                    continue;
                }
                isFolder = S_ISDIR(attributes.st_mode);
                isRegular = S_ISREG(attributes.st_mode);
            }
            if (!isFolder) {
                listed.push_back({location, canonical, resolvedRootPath, false, isRegular});
                continue;
            }
            if (name.starts_with('.')) continue;
            if (visited.insert(canonical).second) stack.push_back({canonical, canonical});
        }
    }
    // Checking a file opens it and reads its start: done on a few threads, taken in walk order.
    using Checked = FileWork::Checked;
    const auto check = [&](std::size_t position) -> Checked {
        const Candidate& file = listed[position];
        const FileVerdict path =
            isIndexablePath(file.location, file.canonical, resolvedRootPath, false);
        if (!path.accepted) return {path};
        if (file.listedRegular && !isPDFFile(file.canonical) && listedByItsCanonicalPath(file) &&
            work.holdsEarlier(file.canonical)) {
            return work.checkEarlierTextFile(file);
        }
        return {isSafeFileAt(file.canonical, file.listedRegular)};
    };
    // Files go to the workers a block at a time: handing over each file on its own cost about
    // as much as checking an unchanged one.
    constexpr std::size_t kBlock = 16;
    // How far the workers may run ahead of the merge: far enough that they seldom wait for this
    // thread to be given a core again, and a few hundred small results at most.
    constexpr std::size_t kFilesAhead = 256;
    const std::size_t blocks = (listed.size() + kBlock - 1) / kBlock;
    const auto checkBlock = [&](std::size_t block) {
        std::vector<Checked> checked;
        const std::size_t end = std::min(listed.size(), (block + 1) * kBlock);
        for (std::size_t position = block * kBlock; position < end; ++position) {
            if (stop.stop_requested()) break;
            checked.push_back(check(position));
        }
        return checked;
    };
    std::optional<VexaOrderedWork<std::vector<Checked>>> pool;
    if (workers > 1 && blocks > 1) pool.emplace(blocks, workers, kFilesAhead / kBlock, checkBlock);
    for (std::size_t block = 0; block < blocks && !walk.stopped; ++block) {
        std::vector<Checked> checked = pool ? pool->next() : checkBlock(block);
        for (std::size_t k = 0; k < kBlock && block * kBlock + k < listed.size(); ++k) {
            // A block cut short by the stop ends the walk here too.
            if (stop.stop_requested() || k >= checked.size()) {
                walk.stopped = true;
                break;
            }
            Candidate& file = listed[block * kBlock + k];
            if (checked[k].verdict.accepted) {
                file.unchanged = std::move(checked[k].unchanged);
                walk.files.push_back(std::move(file));
            } else {
                walk.skippedCount = vexaSaturatingAdd(walk.skippedCount, 1);
                if (const auto reason = checked[k].verdict.leftOut) {
                    leftOut.add(*reason, file.location.native());
                }
            }
        }
    }
    return walk;
}

}  // namespace

GatheredFiles gatherFiles(const std::vector<fs::path>& urls, const std::stop_token& stop,
                          std::size_t workers, const FileWork& work) {
    GatheredFiles gathered;
    std::int64_t& skipped = gathered.skipped;
    std::vector<Candidate> candidates;
    for (const auto& url : urls) {
        if (stop.stop_requested()) {
            gathered.stopped = true;
            break;
        }
        const fs::path location = OfflineRAGEngine::standardizedPath(url);
        const std::string canonical = OfflineRAGEngine::canonicalPath(location);
        const std::string root = OfflineRAGEngine::rootPathText(canonical);
        if (std::find(gathered.rootPaths.begin(), gathered.rootPaths.end(), root) ==
            gathered.rootPaths.end()) {
            gathered.rootPaths.push_back(root);
        }
        // Nothing under it could be stored as a document path, so it is not walked.
        if (root != canonical) {
            skipped = vexaSaturatingAdd(skipped, 1);
            std::error_code error;
            if (fs::exists(fs::symlink_status(location, error))) {
                gathered.leftOut.add(LumoRAGLeftOutReason::nameNotUTF8, location.native());
            }
            continue;
        }
        std::error_code error;
        const fs::file_status status = fs::status(location, error);
        if (error || !fs::exists(status)) continue;
        if (fs::is_directory(status)) {
            FolderWalk walk =
                collectSafeFiles(location, canonical, stop, workers, work, gathered.leftOut);
            skipped = vexaSaturatingAdd(skipped, walk.skippedCount);
            std::move(walk.files.begin(), walk.files.end(), std::back_inserter(candidates));
            if (walk.stopped) {
                gathered.stopped = true;
                break;
            }
        } else if (const FileVerdict verdict =
                       isFileSafeToIndex(location, canonical, canonical, true);
                   verdict.accepted) {
            candidates.push_back({location, canonical, canonical, true});
        } else {
            skipped = vexaSaturatingAdd(skipped, 1);
            if (verdict.leftOut) gathered.leftOut.add(*verdict.leftOut, location.native());
        }
    }
    std::unordered_set<std::string> seen;
    for (auto& candidate : candidates) {
        if (seen.insert(candidate.canonical).second) gathered.files.push_back(std::move(candidate));
    }
    return gathered;
}

}  // namespace offline_rag_indexing
