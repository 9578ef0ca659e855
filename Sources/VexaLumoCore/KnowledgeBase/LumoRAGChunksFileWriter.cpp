#include "VexaLumoCore/KnowledgeBase/LumoRAGChunksFileWriter.hpp"

#include <fcntl.h>
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "VexaLumoCore/KnowledgeBase/LumoRAGChunkRecords.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStoredStart.hpp"
#include "VexaLumoCore/Storage/LumoDataFolder.hpp"

namespace lumo_rag_store {

ChunksFileWriter::ChunksFileWriter(const std::filesystem::path& path,
                                   std::vector<LumoRAGSearchIndex>&& loaded,
                                   LumoRAGSearchIndex::KeptPostings&& firstPostings,
                                   std::optional<LumoRAGSearchIndex::Appended>&& appended)
    : path_(path),
      file_(std::make_unique<vexa_files::VexaAtomicFileWriter>(path)),
      assembler_(std::move(loaded), std::move(firstPostings), std::move(appended)) {
    writer_.beginArray();
}

void ChunksFileWriter::addCopied(std::size_t source, std::size_t chunk, std::string_view record) {
    writer_.rawValue(record);
    // Records are mostly copied in the order the stored file holds them.
    if (source == 0) {
        if (!storedPass_) storedPass_.emplace(assembler_.loaded(0));
        storedPass_->reach(assembler_.loaded(0).chunk(chunk).record.offset);
    }
    assembler_.addCopied(source, chunk, written_ + buffer_.size() - record.size());
    flushIfFull();
}

void ChunksFileWriter::copyStoredStart(
    VexaFileDescriptor&& source, std::size_t length,
    const std::function<lumo_rag_index_cache::ContentHasher()>& hashed) {
    if (written_ != 0 || buffer_ != "[") throw std::logic_error("the file was begun already");
    copiedFrom_ = std::move(source);
    const int fd = copiedFrom_.get();
    buffer_.clear();
    LumoDataFolder::requireReadableSize(path_, length);
    // In pieces, each sent to the disk while the next is copied, so that the sync before the
    // replace has less left to wait for.
    while (written_ < length) {
        const std::size_t piece = std::min(kWriteBackSize, length - written_);
        file_->appendFrom(fd, piece, written_);
        written_ += piece;
        startWriteBack(false);
    }
    goOnAfterStoredRecords(hashed());
}

void ChunksFileWriter::adoptStart(std::size_t source, int fd, std::size_t length,
                                  const lumo_rag_index_cache::ContentHasher& hashed) {
    if (written_ != 0 || buffer_ != "[") throw std::logic_error("the file was begun already");
    LumoDataFolder::requireReadableSize(path_, length);
    file_ = std::make_unique<vexa_files::VexaAtomicFileWriter>(path_, fd);
    if (file_->size() != length) throw std::logic_error("the file holds other records");
    buffer_.clear();
    written_ = length;
    hasher_.emplace(hashed);
    // The writer goes on as after the last of them: the list holds elements.
    writer_.rawValue("");
    buffer_.clear();
    assembler_.addWhole(source);
}

std::optional<LumoRAGSearchIndex::Assembled> ChunksFileWriter::finishIndex() {
    // A stored file another program cut short or wrote in place meanwhile gave records that are
    // not its own: nothing is put in place. The appended records' text is the caller's.
    for (std::size_t s = 0; s < assembler_.loadedCount(); ++s) {
        const vexa_files::VexaMappedFile* stored = assembler_.loaded(s).chunksFile();
        if (stored && !stored->isUnchanged()) failChangedSource();
        if (s == 0 && stored) storedStamp_ = lumo_rag_index_cache::stampOf(*stored);
    }
    // The copied texts are written, or copied by the kernel: only their postings are still
    // needed.
    for (std::size_t s = 0; s < assembler_.loadedCount(); ++s) assembler_.releaseText(s);
    if (!assembled_) return std::nullopt;
    try {
        return assembler_.finish();
    } catch (const LumoRAGSearchIndex::DecodeError&) {
        // A stored list that the new postings go on from would not load: the next load
        // parses the file, and makes the cache again.
        forgoCache();
        return std::nullopt;
    }
}

void ChunksFileWriter::addNew(const LumoRAGChunk& chunk) {
    LumoRAGSearchIndex::RecordSpans spans;
    writeChunkRecord(writer_, chunk, &buffer_, written_, &spans);
    if (assembled_) {
        try {
            assembler_.addNew(chunk, spans);
        } catch (const LumoRAGSearchIndex::DecodeError&) {
            forgoCache();
        }
    }
    flushIfFull();
}

void ChunksFileWriter::failChangedSource() const {
    throw VexaFileError(
        fmt::format("Cannot save {}: another program changed it while it was "
                    "read for the save; nothing was saved",
                    path_.string()));
}

ChunksFileWriter::Written ChunksFileWriter::finish() {
    // The kernel's copy of the stored records read the file itself, which must still be the one
    // their hash was taken of.
    if (copiedFrom_.isValid() && storedStamp_) {
        const auto now = lumo_rag_index_cache::stampOf(copiedFrom_.get());
        if (!now || now->size != storedStamp_->size ||
            now->modifiedNanoseconds != storedStamp_->modifiedNanoseconds) {
            failChangedSource();
        }
    }
    writer_.endArray();
    buffer_ += '\n';
    flush();
    startWriteBack(true);
    const std::optional<lumo_rag_index_cache::FileStamp> stamp =
        lumo_rag_index_cache::stampOf(file_->descriptor());
    if (!stamp) throw VexaFileError(fmt::format("Cannot read back {}", path_.string()));
    return {written_, hasher_->digest(), stamp->modifiedNanoseconds};
}

void ChunksFileWriter::replace(
    const Written& written,
    const std::function<void(std::uint64_t, std::uint64_t)>& beforeReplacing) {
    beforeReplacing(written.size, written.hash);
    file_->commit();
}

void ChunksFileWriter::goOnAfterStoredRecords(const lumo_rag_index_cache::ContentHasher& hashed) {
    hasher_.emplace(hashed);
    addStoredRecords();
}

void ChunksFileWriter::addStoredRecords() {
    // The writer goes on as after the last of them: the list holds elements.
    writer_.rawValue("");
    buffer_.clear();
    // Each where the stored file has it: the stored chunk table is taken over as it is.
    assembler_.addWhole(0);
}

void ChunksFileWriter::flush() {
    // Stopped as soon as it outgrows what a load reads, not once it is written whole.
    LumoDataFolder::requireReadableSize(path_, written_ + buffer_.size());
    file_->append(buffer_);
    hasher_->update(buffer_);
    written_ += buffer_.size();
    buffer_.clear();
    startWriteBack(false);
}

void ChunksFileWriter::startWriteBack(bool all) {
    const std::size_t pending = written_ - writeBackFrom_;
    if (pending == 0 || (!all && pending < kWriteBackSize)) return;
    ::sync_file_range(file_->descriptor(), static_cast<off_t>(writeBackFrom_),
                      static_cast<off_t>(pending), SYNC_FILE_RANGE_WRITE);
    writeBackFrom_ = written_;
}

}  // namespace lumo_rag_store
