// The work on one listed file, on any worker: checked again where it leads now, then reused
// when unchanged since the earlier run, or read and chunked afresh.
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileWork.hpp"

#include <sys/stat.h>

#include <utility>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoTextChunker.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileRules.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

namespace fs = std::filesystem;

namespace offline_rag_indexing {

namespace {

// A PDF that could not be read is told of as `leftOut`.
std::vector<LumoRAGChunk> chunkFile(const std::string& canonical, std::string bytes,
                                    const lumo_text_chunker::ChunkOrigin& origin, int chunkChars,
                                    int chunkOverlap, const std::stop_token& stop,
                                    std::optional<LumoRAGLeftOutReason>& leftOut) {
    if (isPDFFile(canonical)) {
        lumo_text_chunker::PDFChunks pdf =
            lumo_text_chunker::readPDFChunks(bytes, origin, chunkChars, chunkOverlap, stop);
        if (!pdf.read) leftOut = LumoRAGLeftOutReason::pdfNotRead;
        return std::move(pdf.chunks);
    }
    // The NUL rule is checked again on what was read: the file may have changed since listing.
    if (hasNulByte(bytes)) return {};
    const std::string text = lumo_text::decodeUTF8OrLatin1(std::move(bytes));
    if (vexa_unicode::trimmed(text).empty()) return {};
    return lumo_text_chunker::chunkTextByLines(text, origin, chunkChars, chunkOverlap);
}

}  // namespace

FileOutcome FileWork::operator()(const Candidate& file, const std::stop_token& stop) const {
    if (!listedByItsCanonicalPath(file)) {
        return settle(file, OfflineRAGEngine::canonicalPath(file.location), stop);
    }
    // Resolving the path again costs a readlink per part of it, most of a small file's
    // cost. The read checks that the descriptor names the listed path, so a path that
    // changed since is refused there and only then resolved again.
    FileOutcome outcome = settle(file, file.canonical, stop);
    if (outcome.kind == FileOutcome::Kind::unacceptable ||
        outcome.kind == FileOutcome::Kind::unreadable) {
        const std::string now = OfflineRAGEngine::canonicalPath(file.location);
        if (now != file.canonical) return settle(file, now, stop);
    }
    return outcome;
}

FileOutcome FileWork::settle(const Candidate& file, std::string resolved,
                             const std::stop_token& stop) const {
    FileOutcome outcome;
    if (stop.stop_requested()) return outcome;
    outcome.canonical = std::move(resolved);
    const std::string& canonical = outcome.canonical;
    // The file may have changed since it was listed: a link that now leads out of its
    // root, or a size that is no longer accepted, skips it.
    const bool stillInside =
        file.singleFileRoot ? canonical == file.rootPath : isInsideRoot(canonical, file.rootPath);
    if (!stillInside || !vexa_unicode::isValidUTF8(canonical)) {
        outcome.kind = FileOutcome::Kind::unacceptable;
        if (stillInside) outcome.leftOut = LumoRAGLeftOutReason::nameNotUTF8;
        return outcome;
    }
    // Every listed file was seen as a regular file at its canonical path, which may then be
    // opened before it is measured; any other path is measured first, as it may lead to a
    // device by now.
    const bool listedThere = canonical == file.canonical;
    struct stat attributes {};
    VexaFileDescriptor fd;
    bool reachedWithoutLinks = false;
    std::optional<std::int64_t> size;
    if (listedThere) {
        fd = openRegularFile(canonical, attributes, &reachedWithoutLinks);
        // Told apart as measuring first would have: unacceptable, or there but unreadable.
        if (!fd.isValid()) {
            size = acceptedFileSize(canonical, &outcome.leftOut);
        } else if (isAcceptedSize(attributes.st_size)) {
            size = attributes.st_size;
        } else {
            outcome.leftOut = sizeRefusal(attributes.st_size);
        }
    } else {
        size = acceptedFileSize(canonical, &outcome.leftOut);
        if (size) fd = openRegularFile(canonical, attributes, &reachedWithoutLinks);
    }
    if (!size) {
        outcome.kind = FileOutcome::Kind::unacceptable;
        return outcome;
    }
    outcome.size = size.value_or(0);
    std::optional<FileContent> content =
        fd.isValid()
            ? readWithDigest(fd, attributes, reachedWithoutLinks, canonical, file, buffers.take())
            : std::nullopt;
    if (!content) {
        outcome.kind = FileOutcome::Kind::unreadable;
        outcome.leftOut = LumoRAGLeftOutReason::unreadable;
        return outcome;
    }
    if (reuses(outcome, content->sha256)) {
        buffers.giveBack(std::move(content->bytes));
        return outcome;
    }
    outcome.kind = FileOutcome::Kind::chunked;
    outcome.documentID = vexa_json::makeUUID();
    const lumo_text_chunker::ChunkOrigin origin{collectionID, outcome.documentID, canonical,
                                                fs::path(canonical).filename().native()};
    outcome.chunks = chunkFile(canonical, std::move(content->bytes), origin, chunkChars,
                               chunkOverlap, stop, outcome.leftOut);
    // Stopped meanwhile (which ends a PDF's reading at once), the file keeps its earlier state
    // like one the run did not reach.
    if (stop.stop_requested()) {
        outcome.kind = FileOutcome::Kind::stopped;
        return outcome;
    }
    if (prepareChunks && !outcome.chunks.empty()) {
        outcome.prepared = prepareChunks(outcome.chunks);
    }
    outcome.sha256 = std::move(content->sha256);
    return outcome;
}

FileWork::Checked FileWork::checkEarlierTextFile(const Candidate& file) const {
    struct stat attributes {};
    bool reachedWithoutLinks = false;
    const VexaFileDescriptor fd = openRegularFile(file.canonical, attributes, &reachedWithoutLinks);
    if (!fd.isValid()) return {{false, openingRefusal(file.canonical)}};
    if (!isAcceptedSize(attributes.st_size)) return {{false, sizeRefusal(attributes.st_size)}};
    const std::optional<FileDigest> digest =
        digestWithoutKeeping(fd, attributes, reachedWithoutLinks, file.canonical, file);
    // The file's work tells what is wrong with reading it, as it would after the check alone.
    if (!digest) return {isAcceptedTextFile(file.canonical)};
    Checked checked{{!digest->startsWithNulByte}};
    FileOutcome outcome;
    outcome.canonical = file.canonical;
    outcome.size = attributes.st_size;
    if (checked.verdict.accepted && reuses(outcome, digest->sha256)) {
        checked.unchanged = std::move(outcome);
    }
    return checked;
}

bool FileWork::reuses(FileOutcome& outcome, const std::string& sha256) const {
    const auto earlier = earlierByPath.find(outcome.canonical);
    if (earlier == earlierByPath.end() || earlier->second->sha256 != sha256) return false;
    const auto reused = earlierChunks.find(earlier->second->id);
    if (reused == earlierChunks.end() || reused->second.empty()) return false;
    outcome.kind = FileOutcome::Kind::reused;
    outcome.reused = earlier->second;
    outcome.reusedChunks = &reused->second;
    return true;
}

}  // namespace offline_rag_indexing
