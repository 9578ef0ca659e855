// What the indexing sources of OfflineRAGEngine share: a listed file and what became of it, the
// rules a file to index must meet, reading it with its digest, the work on one file and the
// folder walk. Included only by those sources; the engine's callers never see it.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"

namespace offline_rag_indexing_detail {

// --- Paths, names and sizes: checked for every entry a walk lists, so inline, as cheap as when
// they shared one source with the walk. ---

inline constexpr std::size_t kNulProbeBytes = 4'096;

inline bool isInsideRoot(std::string_view path, std::string_view root) {
    if (root.ends_with('/')) root.remove_suffix(1);
    return path == root ||
           (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/');
}

// The extension of a file's name, as std::filesystem::path::extension() has it but without its
// dot, in lower case: none for a name of one or two dots or one whose only dot leads it. Taken
// from the name alone, so that a walk need not make a path for every name it lists.
inline std::string lowerCasedExtensionOfName(std::string_view name) {
    if (name.size() <= 2 && name.starts_with('.')) return {};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string extension(name.substr(dot + 1));
    const bool ascii = std::all_of(extension.begin(), extension.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return vexa_unicode::lowercased(extension);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    });
    return extension;
}

inline std::string lowerCasedExtension(const std::filesystem::path& location) {
    return lowerCasedExtensionOfName(location.filename().native());
}

inline bool isAcceptedSize(std::int64_t size) {
    return size >= 1 && size <= OfflineRAGEngine::maxFileSizeBytes;
}

// Why a size that is not accepted is told of: an empty file has nothing to leave out.
inline std::optional<LumoRAGLeftOutReason> sizeRefusal(std::int64_t size) {
    if (size > OfflineRAGEngine::maxFileSizeBytes) return LumoRAGLeftOutReason::overSizeLimit;
    return std::nullopt;
}

inline bool hasNulByte(std::string_view head) {
    return head.substr(0, kNulProbeBytes).find('\0') != std::string_view::npos;
}

// The exemption from the NUL rule follows the file that will actually be read: a link named
// x.pdf that points at another kind of file is probed like any text file.
inline bool isPDFFile(const std::string& canonical) {
    return lowerCasedExtension(canonical) == "pdf";
}

// --- A listed file and what became of it ---

// The earlier chunks of one document: whole, then held by number.
struct EarlierChunks {
    std::vector<const LumoRAGChunk*> whole;
    const std::vector<std::size_t>* numbers = nullptr;

    bool empty() const { return whole.empty() && (numbers == nullptr || numbers->empty()); }
};

// What became of one listed file; worked out on any thread.
struct FileOutcome {
    enum class Kind {
        unacceptable,  // left its root, or its size is no longer accepted
        unreadable,    // its checksum could not be computed
        reused,        // unchanged since the earlier run
        chunked,       // read afresh; `chunks` may be empty
        stopped,       // the run was stopped before this file
    };
    Kind kind = Kind::stopped;
    // For an unacceptable or unreadable file, or one chunked into nothing: why it is told of.
    std::optional<LumoRAGLeftOutReason> leftOut;
    std::string canonical;
    std::int64_t size = 0;
    std::string sha256;
    std::string documentID;
    std::vector<LumoRAGChunk> chunks;
    std::any prepared;  // what the run's caller made of the chunks
    const LumoRAGDocument* reused = nullptr;
    const EarlierChunks* reusedChunks = nullptr;
};

// A listed file with the root it was found under.
struct Candidate {
    std::filesystem::path location;
    std::string canonical;
    std::string rootPath;
    bool singleFileRoot = false;
    // The walk saw a regular file at the canonical path.
    bool listedRegular = false;
    // Settled by the walk's check, which read the file: unchanged since the earlier run.
    std::optional<FileOutcome> unchanged;
};

// Listed under a folder that was canonical, and not a link itself.
inline bool listedByItsCanonicalPath(const Candidate& file) {
    return file.location.native() == file.canonical;
}

// --- Which files are taken (OfflineRAGFileSafety.cpp) ---

// A check's answer on one file: taken, or refused, with the reason when the refusal is one the
// run tells of.
struct FileVerdict {
    bool accepted = false;
    std::optional<LumoRAGLeftOutReason> leftOut;
};

// A regular file whose size lies within the accepted range. Else, with `refusal`, why it is
// told of, if it is.
std::optional<std::int64_t> acceptedFileSize(
    const std::string& canonical, std::optional<LumoRAGLeftOutReason>* refusal = nullptr);

// For a file that openRegularFile could not open: unreadable when a regular file is there
// (no permission, say), else nothing to tell (it is gone, or a special file by now).
std::optional<LumoRAGLeftOutReason> openingRefusal(const std::string& canonical);

// The file at a canonical path, opened for reading if it is still a regular file: the path was
// measured a moment ago, and whatever took its place since is refused without waiting for it (a
// FIFO would block open() until a writer came) and without following a link there. With
// `reachedWithoutLinks`, the lookup is first tried without following a link on the way, and
// that tells whether it did.
VexaFileDescriptor openRegularFile(const std::string& canonical, struct stat& attributes,
                                   bool* reachedWithoutLinks = nullptr);

// A file the walk saw as regular, measured and probed through one descriptor: the same checks as
// measuring the path first, without looking it up twice.
FileVerdict isAcceptedTextFile(const std::string& canonical);

// The part of isFileSafeToIndex that needs nothing of the file itself: a supported extension
// (of the listed name), inside the root, and paths that are UTF-8 (any other could never be
// stored as JSON text).
FileVerdict isIndexablePath(const std::filesystem::path& location, const std::string& canonical,
                            std::string_view rootPath, bool isSingleFileRoot);

// The rest of isFileSafeToIndex, for an indexable path: a regular file of accepted size, and
// no NUL byte near its start unless it is a PDF. `listedRegular`: the walk saw a regular file
// there, so it may be opened before it is measured.
FileVerdict isSafeFileAt(const std::string& canonical, bool listedRegular);

// The file at `canonical` may be indexed.
FileVerdict isFileSafeToIndex(const std::filesystem::path& location, const std::string& canonical,
                              std::string_view rootPath, bool isSingleFileRoot);

// --- Reading a file with its digest (OfflineRAGFileReading.cpp) ---

// Buffers for reading files, kept for the next file while a run lasts: most files of a re-run
// are unchanged, and a buffer freed after each one goes back to the system, to be cleared again
// for the next.
class ReadBuffers {
public:
    std::string take() {
        const std::lock_guard hold(lock_);
        if (buffers_.empty()) return {};
        std::string buffer = std::move(buffers_.back());
        buffers_.pop_back();
        return buffer;
    }
    void giveBack(std::string&& buffer) {
        const std::lock_guard hold(lock_);
        buffers_.push_back(std::move(buffer));
    }

private:
    std::mutex lock_;
    std::vector<std::string> buffers_;
};

// The whole file with its SHA-256, read in one streamed pass through a descriptor that is
// checked to still name a regular file inside the root; absent on any failure.
struct FileContent {
    std::string bytes;
    std::string sha256;
};

// `fd` is the file at `canonical` opened by openRegularFile, which filled `attributes` and
// `reachedWithoutLinks`; the bytes are read into `buffer`.
std::optional<FileContent> readWithDigest(const VexaFileDescriptor& fd,
                                          const struct stat& attributes, bool reachedWithoutLinks,
                                          const std::string& canonical, const Candidate& file,
                                          std::string&& buffer);

// What a file read only for its digest showed.
struct FileDigest {
    std::string sha256;
    bool startsWithNulByte = false;
};

// readWithDigest without keeping the bytes: they pass through one small buffer, which stays in
// the core's cache between the copy and the hash.
std::optional<FileDigest> digestWithoutKeeping(const VexaFileDescriptor& fd,
                                               const struct stat& attributes,
                                               bool reachedWithoutLinks,
                                               const std::string& canonical, const Candidate& file);

// --- The work on one file (OfflineRAGFileWork.cpp) ---

// The part of indexing one file that needs no state of the run: safe to call from several
// threads at once, as it only reads the earlier collection.
struct FileWork {
    const std::string& collectionID;
    const std::unordered_map<std::string, const LumoRAGDocument*>& earlierByPath;
    const std::unordered_map<std::string, EarlierChunks>& earlierChunks;
    int chunkChars;
    int chunkOverlap;
    const std::function<std::any(std::span<LumoRAGChunk>)>& prepareChunks;
    ReadBuffers& buffers;

    // What became of `file`, settled at the path its location leads to now.
    FileOutcome operator()(const Candidate& file, const std::stop_token& stop) const;
    // What became of `file` found at `resolved`, the path it leads to.
    FileOutcome settle(const Candidate& file, std::string resolved,
                       const std::stop_token& stop) const;

    // What the walk's check of a file makes of it.
    struct Checked {
        FileVerdict verdict;
        // Settled at once: unchanged since the earlier run.
        std::optional<FileOutcome> unchanged;
    };

    // The walk's check of a text file it listed as regular at its canonical path, which the
    // earlier run holds: most such files are unchanged, so the check reads and hashes the whole
    // file through the one descriptor it opens, and settles it unless it changed. The check's
    // answer is the one isSafeFileAt gives.
    Checked checkEarlierTextFile(const Candidate& file) const;

    bool holdsEarlier(const std::string& canonical) const {
        return earlierByPath.contains(canonical);
    }

private:
    // Makes `outcome` (of a file read at its canonical path) a reused one when the earlier run
    // holds that path with the same digest and its chunks are present.
    bool reuses(FileOutcome& outcome, const std::string& sha256) const;
};

// --- The folder walk (OfflineRAGFolderWalk.cpp) ---

// The files a run takes, in list order without repeats, with the roots they were found under.
struct GatheredFiles {
    std::vector<Candidate> files;
    std::vector<std::string> rootPaths;
    std::int64_t skipped = 0;
    LumoRAGLeftOutFiles leftOut;
    bool stopped = false;
};

// Walking: roots in input order, then the candidate files of each input, checked on `workers`
// threads.
GatheredFiles gatherFiles(const std::vector<std::filesystem::path>& urls,
                          const std::stop_token& stop, std::size_t workers, const FileWork& work);

}  // namespace offline_rag_indexing_detail
