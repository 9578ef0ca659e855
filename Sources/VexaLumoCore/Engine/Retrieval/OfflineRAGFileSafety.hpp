// Which files an index run takes: regular files of an accepted size inside their root, opened
// without following a link that leads out or waiting on a special file. Used by
// OfflineRAGEngine's indexing sources.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"

namespace offline_rag_indexing {

// A check's answer on one file: taken, or refused, with the reason when the refusal is one the
// run tells of.
struct FileVerdict {
    bool accepted = false;
    std::optional<LumoRAGLeftOutReason> leftOut;
};

// A regular file whose size lies within the accepted range. Else, with `refusal`, why it is
// told of, if it is: over the size limit, or not a regular file (unreadable).
std::optional<std::int64_t> acceptedFileSize(
    const std::string& canonical, std::optional<LumoRAGLeftOutReason>* refusal = nullptr);

// For a file that openRegularFile could not open: unreadable when something is there (no
// permission, or a special file), else nothing to tell (it is gone).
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

}  // namespace offline_rag_indexing
