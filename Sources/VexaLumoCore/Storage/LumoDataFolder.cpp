/*
 * Reads and replaces the data folder's files while remembering, by file name, why the latest load
 * failed. A load sweeps leftovers, checks the file's shape and returns its bytes; the decoding
 * that follows records how it went through noteLoad. A save checks the size, sweeps, moves a file
 * that failed to decode out of the way, and only then writes. The problem map, guarded by
 * problemsLock_, links the two: a save preserves a broken file only if a load has noted it first.
 */
#include "VexaLumoCore/Storage/LumoDataFolder.hpp"

#include <algorithm>
#include <chrono>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

std::filesystem::path LumoDataFolder::defaultBaseDirectory() {
    return vexa_paths::dataHome() / "Trelvin" / "VexaLumo";
}

LumoDataFolder::LumoDataFolder(std::filesystem::path baseDirectory)
    : baseDirectory_(std::move(baseDirectory)) {}

// Matched on the bare file name, so a caller with a path passes its last part. A name without a
// branch of its own gets the arena history limit.
std::size_t LumoDataFolder::maxBytesOf(std::string_view fileName) {
    if (fileName == lumo_data_files::kSettings) return maxSettingsBytes;
    if (fileName == lumo_data_files::kConversations) return maxConversationsBytes;
    if (fileName == lumo_data_files::kRAGCollections) return maxRAGCollectionsBytes;
    if (fileName == lumo_data_files::kRAGChunks) return maxRAGChunksBytes;
    if (fileName == lumo_data_files::kRAGIndex) return maxRAGIndexBytes;
    if (fileName == lumo_data_files::kMCPServers) return maxMCPServersBytes;
    return maxArenaHistoryBytes;
}

void LumoDataFolder::requireReadableSize(const std::filesystem::path& path, std::size_t size) {
    const std::size_t limit = maxBytesOf(path.filename().native());
    // The limit itself is allowed: settings of 4194304 bytes pass, 4194305 throw.
    if (size <= limit) return;
    throw VexaFileError(fmt::format("Cannot save {}: it would take {} bytes, more than {}",
                                    path.native(), size, vexa_files::describeSize(limit)));
}

vexa_files::VexaFileShape LumoDataFolder::shapeOf(std::string_view fileName) {
    return vexa_files::jsonFileShape(fileName == lumo_data_files::kSettings ? "{" : "[",
                                     maxBytesOf(fileName));
}

namespace {

// What a data file holds when it is as it should be.
std::string_view expectedContents(std::string_view fileName) {
    if (fileName == lumo_data_files::kSettings) return "a JSON object of settings";
    if (fileName == lumo_data_files::kConversations) return "a list of conversations";
    if (fileName == lumo_data_files::kRAGCollections) return "a list of collections";
    if (fileName == lumo_data_files::kRAGChunks) return "a list of chunks";
    if (fileName == lumo_data_files::kMCPServers) return "a list of tool servers";
    return "a list of Arena comparisons";
}

// Why a file whose first bytes were refused cannot be decoded: JSON of the other kind (an
// object where a list belongs, or the other way round) is told as such, not as text that is
// not JSON at all. Only the opening is known, hence "begins as".
std::string refusedStartReason(std::string_view fileName, std::string_view start) {
    // A conversations file that opens with "{" is told as "it begins as a JSON object, not as a
    // list of conversations". No opening, or another one, falls through to the general reason.
    const std::optional<char> opening = vexa_files::jsonOpeningOf(start);
    if (opening == '{' || opening == '[') {
        return fmt::format("it begins as a JSON {}, not as {}", *opening == '{' ? "object" : "list",
                           expectedContents(fileName));
    }
    return "not valid JSON";
}

}  // namespace

LumoDataFolder::Problem LumoDataFolder::shapeProblem(
    std::string_view fileName, const vexa_files::VexaFileShapeError& error) const {
    using Kind = vexa_files::VexaFileShapeError::Kind;
    // Refused unread, it fails as its decoding would, and is moved aside before a save like an
    // undecodable file.
    if (error.kind() == Kind::tooLarge) return Problem{error.what(), true};
    const std::string reason = error.kind() == Kind::wrongStart
                                   ? refusedStartReason(fileName, error.start())
                                   : std::string("not valid JSON");
    return Problem{
        fmt::format("Cannot decode {}: {}", (baseDirectory_ / fileName).native(), reason), true};
}

void LumoDataFolder::sweepKilledSaves(std::string_view fileName) const {
    // Saves of the files written under the lock are swept by its holder.
    if (std::ranges::find(lumo_data_files::kWrittenWithoutLock, fileName) ==
        lumo_data_files::kWrittenWithoutLock.end()) {
        return;
    }
    // However fresh: a save still at work, in this process or another, keeps its file locked.
    vexa_files::removeStaleTemporaryFiles(baseDirectory_ / fileName, std::chrono::seconds(0));
}

template <class Bytes>
std::optional<Bytes> LumoDataFolder::readForLoad(std::string_view fileName, bool& failed) {
    // Separates the two empty results. A missing file leaves this false, so load() goes on and
    // clears an old problem; a refused or unreadable one sets it true, and load() stops so that
    // the note just made survives.
    failed = false;
    sweepKilledSaves(fileName);
    try {
        if constexpr (std::is_same_v<Bytes, std::string>) {
            return vexa_files::readWholeFile(baseDirectory_ / fileName, shapeOf(fileName));
        } else {
            return vexa_files::mapWholeFile(baseDirectory_ / fileName,
                                            {.shape = shapeOf(fileName)});
        }
    } catch (const vexa_files::VexaFileShapeError& error) {
        noteLoad(fileName, shapeProblem(fileName, error));
    } catch (const VexaFileError& error) {
        // Undecodable stays false: the bytes were never judged, so prepareReplacing does not move
        // this file aside.
        noteLoad(fileName, Problem{error.what()});
    }
    failed = true;
    return std::nullopt;
}

// The template's body is visible only here, so the types used elsewhere are instantiated by hand;
// another one needs its own line, or linking fails.
template std::optional<std::string> LumoDataFolder::readForLoad<std::string>(std::string_view,
                                                                             bool&);
template std::optional<vexa_files::VexaMappedFile>
LumoDataFolder::readForLoad<vexa_files::VexaMappedFile>(std::string_view, bool&);

void LumoDataFolder::noteLoad(std::string_view fileName, std::optional<Problem> problem) {
    std::lock_guard guard(problemsLock_);
    if (problem) {
        // Replaces the whole entry, including movedTo from an earlier save, so a file that fails
        // to decode again can be moved aside again.
        problems_.insert_or_assign(std::string(fileName), std::move(*problem));
    } else if (const auto found = problems_.find(fileName); found != problems_.end()) {
        problems_.erase(found);
    }
}

// Copied under the lock, so the caller's list is unaffected by later loads and saves. The map's
// order makes it sorted by file name.
std::vector<LumoDataFileProblem> LumoDataFolder::loadProblems() const {
    std::lock_guard guard(problemsLock_);
    std::vector<LumoDataFileProblem> problems;
    for (const auto& [fileName, problem] : problems_) {
        problems.push_back({fileName, problem.detail, problem.movedTo});
    }
    return problems;
}

bool LumoDataFolder::hasProblem(std::string_view fileName) const {
    const std::lock_guard guard(problemsLock_);
    return problems_.contains(fileName);
}

std::optional<std::string> LumoDataFolder::undecodableInPlace(
    std::initializer_list<std::string_view> fileNames) const {
    const std::lock_guard guard(problemsLock_);
    // The caller's order decides which problem is told first, not the map's.
    for (const std::string_view fileName : fileNames) {
        const auto found = problems_.find(fileName);
        if (found != problems_.end() && found->second.undecodable && !found->second.movedTo) {
            return found->second.detail;
        }
    }
    return std::nullopt;
}

void LumoDataFolder::prepareReplacing(std::string_view fileName) {
    const auto path = baseDirectory_ / fileName;
    // Checked even when no problem is noted, and before the map is touched: if it throws, the save
    // ends with the notes unchanged.
    vexa_files::requireReplaceable(path);
    std::lock_guard guard(problemsLock_);
    const auto found = problems_.find(fileName);
    // Once movedTo is set, later saves return here; otherwise the good file written by the first
    // save would be moved aside as if it were the broken one.
    if (found == problems_.end() || !found->second.undecodable || found->second.movedTo) return;
    vexa_files::createFolders(baseDirectory_);
    // Set only when the move succeeds. If it throws, the save stops before writing and the next
    // one tries again.
    found->second.movedTo = vexa_files::preserveUnreadableFile(path);
}

void LumoDataFolder::save(std::string_view fileName, const Json& json) {
    saveText(fileName, encodeFile(json));
}

void LumoDataFolder::saveText(std::string_view fileName, const std::string& contents) {
    // Comes first, so a save that is too large throws before the old file is moved or replaced.
    requireReadableSize(baseDirectory_ / fileName, contents.size());
    sweepKilledSaves(fileName);
    prepareReplacing(fileName);
    // The write does not clear a noted problem: it stays listed, with where the old file went,
    // until a later load succeeds.
    vexa_files::atomicWriteFile(baseDirectory_ / fileName, contents);
}
