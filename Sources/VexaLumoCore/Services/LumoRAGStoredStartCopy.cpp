/*
 * Copies the first bytes of a stored chunks file into a new file on a thread of its own, and
 * supplies the running hash of those bytes so that hashing can go on with what is appended. The
 * constructor picks the target and starts the thread; finish() waits for it and hands over writer,
 * source, length and hash. Until that join, the target, hash and failure belong to the thread, as
 * no lock guards them. A hash the caller lacks is worked out by reading, once the bytes are
 * copied.
 */
#include "VexaLumoCore/Services/LumoRAGStoredStartCopy.hpp"

#include <fcntl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Services/LumoRAGStore.hpp"

namespace lumo_rag_store {

// Feeds the hasher from one reused buffer, so memory stays at 256 KiB at most. A length of 600,000
// is read as 262,144, 262,144 and 75,712 bytes; a length of 0 reads nothing and returns a fresh
// hasher.
lumo_rag_index_cache::ContentHasher hashStart(
    std::size_t length, const std::function<void(std::size_t, std::span<char>)>& read) {
    lumo_rag_index_cache::ContentHasher hasher;
    std::vector<char> buffer(std::min<std::size_t>(length, 262'144));
    for (std::size_t done = 0; done < length;) {
        const std::span piece(buffer.data(), std::min(buffer.size(), length - done));
        read(done, piece);
        hasher.update(std::string_view(piece.data(), piece.size()));
        done += piece.size();
    }
    return hasher;
}

lumo_rag_index_cache::ContentHasher hashStartOf(int fd, std::size_t length) {
    return hashStart(length, [&](std::size_t offset, std::span<char> into) {
        if (!vexa_files::readExactly(fd, offset, into)) {
            throw VexaFileError("Cannot read the chunks file being extended");
        }
    });
}

// Gets the hash of all but the list end without reading the file. The size counts the whole file,
// end included, so it must not be less than the end's own length.
std::optional<lumo_rag_index_cache::ContentHasher> hashBeforeListEnd(
    const lumo_rag_index_cache::WriterRecord& record, std::size_t size, std::string_view end) {
    if (!record.chunksStartState || end != LumoRAGStore::kListEnd) return std::nullopt;
    const auto restored =
        lumo_rag_index_cache::ContentHasher::restored(*record.chunksStartState, size - end.size());
    if (!restored) return std::nullopt;
    // The end is added to a copy, to prove the restored state against the recorded hash of the
    // whole; the state returned stays without the end, ready for further records.
    lumo_rag_index_cache::ContentHasher whole(*restored);
    whole.update(end);
    if (whole.digest() != record.chunksHash) return std::nullopt;
    return restored;
}

StoredStartCopy::StoredStartCopy(const std::filesystem::path& chunksFile,
                                 VexaFileDescriptor&& source, std::size_t length,
                                 const std::optional<lumo_rag_index_cache::ContentHasher>& hashed,
                                 Into into)
    : chunksFile_(chunksFile),
      source_(std::move(source)),
      sourceStamp_(lumo_rag_index_cache::stampOf(source_.get())),
      length_(length),
      hash_(hashed) {
    if (into == Into::temporaryFile) {
        file_ = std::make_unique<vexa_files::VexaAtomicFileWriter>(chunksFile);
    } else {
        const std::filesystem::path folder = chunksFile.parent_path();
        // A file without a name vanishes when closed, so an abandoned copy leaves nothing behind.
        // It is readable too, because finish() may have to copy out of it.
        unnamed_.reset(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (!unnamed_.isValid()) {
            throw VexaFileError(fmt::format("Cannot create a file in {}", folder.string()));
        }
    }
    // Started last, since the thread reads the target chosen above.
    copier_ = std::jthread([this](std::stop_token stop) {
        try {
            copy(stop);
        } catch (...) {
            // An exception leaving the thread would end the process, so it is kept for finish() to
            // throw.
            failure_ = std::current_exception();
        }
    });
}

// To be called once: it joins the thread and moves the results out.
StoredStartCopy::Copied StoredStartCopy::finish() {
    copier_.join();
    if (failure_) std::rethrow_exception(failure_);
    if (!file_) {
        try {
            file_ = std::make_unique<vexa_files::VexaAtomicFileWriter>(chunksFile_, unnamed_.get());
        } catch (const VexaFileError&) {
            // Not to be named (no /proc): copied once more, into a file named from the start.
            file_ = std::make_unique<vexa_files::VexaAtomicFileWriter>(chunksFile_);
            file_->appendFrom(unnamed_.get(), length_);
        }
        // Closed only now, as both ways above still use the descriptor.
        unnamed_.reset();
    }
    return {std::move(file_), std::move(source_), length_, std::move(*hash_)};
}

void StoredStartCopy::copy(const std::stop_token& stop) {
    const int into = file_ ? file_->descriptor() : unnamed_.get();
    // A stop is noticed between pieces, not within one.
    for (std::size_t done = 0; done < length_ && !stop.stop_requested();) {
        const std::size_t piece = std::min(kWriteBackSize, length_ - done);
        if (file_) {
            file_->appendFrom(source_.get(), piece, done);
        } else if (!vexa_files::appendCopy(source_.get(), done, piece, into)) {
            throw VexaFileError(
                fmt::format("Cannot copy {}: {}", chunksFile_.string(), std::strerror(errno)));
        }
        // Only a hint: a failure shows at the sync before the replace.
        ::sync_file_range(into, static_cast<off_t>(done), static_cast<off_t>(piece),
                          SYNC_FILE_RANGE_WRITE);
        done += piece;
    }
    if (!hash_ && !stop.stop_requested()) hash_.emplace(hashOfStart());
}

lumo_rag_index_cache::ContentHasher StoredStartCopy::hashOfStart() const {
    // Hashed where the file is mapped, so that its bytes are not copied out once more; a
    // window at a time, each let go once hashed, so the command's memory stays small.
    constexpr std::size_t kWindow = 512 << 10;
    try {
        const std::optional<vexa_files::VexaMappedFile> mapped =
            vexa_files::mapWholeFile(chunksFile_, {.populate = false});
        // The mapping is opened by path, which may name another file by now; only one with the
        // stamp of the open source may stand in for it.
        if (mapped && mapped->bytes().size() >= length_ &&
            lumo_rag_index_cache::stampOf(source_.get()) ==
                std::optional(lumo_rag_index_cache::stampOf(*mapped))) {
            // Local to this attempt: if a window fails, the fallback starts again from byte 0 with
            // a fresh hasher.
            lumo_rag_index_cache::ContentHasher hasher;
            // With 1,300,000 bytes the windows end at 524,288, 1,048,576 and 1,300,000.
            for (std::size_t from = 0; from < length_; from += kWindow) {
                const std::size_t to = std::min(length_, from + kWindow);
                mapped->loadPages(from, to);
                hasher.update(mapped->bytes().substr(from, to - from));
                mapped->dropPages(from, to);
            }
            return hasher;
        }
    } catch (const VexaFileError&) {
        // Read piece by piece instead.
    }
    return hashStartOf(source_.get(), length_);
}

}  // namespace lumo_rag_store
