// The new chunks file of an index save, written record by record. Used by LumoRAGStore's save,
// which fills it (copied and new records) and then puts it in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaJSONWriter.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexAssembler.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_rag_store {

// The chunks file written record by record through a small buffer: stored records copied as
// they are, new ones encoded. It hashes what it writes and assembles the search index of the
// result as it goes, so the cache of the new file needs no second pass over it.
class ChunksFileWriter {
public:
    // The sources as the Assembler numbers them: the loaded indexes, then a run's new records;
    // `firstPostings`, the first loaded index's postings when they were kept apart.
    ChunksFileWriter(const std::filesystem::path& path, std::vector<LumoRAGSearchIndex>&& loaded,
                     LumoRAGSearchIndex::KeptPostings&& firstPostings,
                     std::optional<LumoRAGSearchIndex::Appended>&& appended);

    const LumoRAGSearchIndex& loaded(std::size_t at) const { return assembler_.loaded(at); }
    LumoRAGSearchIndex::TextRef appendedRecord(std::size_t chunk) const {
        return assembler_.appendedRecord(chunk);
    }

    // The record of chunk `chunk` of source `source`, copied as it is.
    void addCopied(std::size_t source, std::size_t chunk, std::string_view record);

    // The stored file's first `length` bytes, whose hash `hashed` gives once they are copied,
    // copied from `source` as the start of this file: every record of source 0, in its order, up
    // to the end of the last one. Only the first thing written; the writer keeps `source` open.
    void copyStoredStart(VexaFileDescriptor&& source, std::size_t length,
                         const std::function<lumo_rag_index_cache::ContentHasher()>& hashed);

    // The records of every chunk of source `source`, in its order, as they start this file,
    // taken over with the unnamed file `fd` of this folder that holds its first `length` bytes,
    // which `hashed` hashed. Only the first thing written; throws VexaFileError when the file
    // cannot be taken, and the writer is then as it was.
    void adoptStart(std::size_t source, int fd, std::size_t length,
                    const lumo_rag_index_cache::ContentHasher& hashed);

    // The search index of the file as it will be once finished, all its records added: it can
    // be written out while the file is still being made. Absent when a record would not load.
    // Only once, before finish().
    std::optional<LumoRAGSearchIndex::Assembled> finishIndex();

    // The record of a new chunk, encoded.
    void addNew(const LumoRAGChunk& chunk);

    // A record the file now holds would not load: the next load parses the file and says so.
    void forgoCache() { assembled_ = false; }

    struct Written {
        std::uint64_t size = 0;
        std::uint64_t hash = 0;
        // The finished file's, which its replace keeps: a cache of it can be made before then.
        std::int64_t modifiedNanoseconds = 0;
    };

    // Ends the file and gives what it holds; `replace` then puts it in place.
    Written finish();

    // `beforeReplacing` gets the finished file's size and hash before it replaces the old one.
    void replace(const Written& written,
                 const std::function<void(std::uint64_t, std::uint64_t)>& beforeReplacing);

private:
    static constexpr std::size_t kFlushSize = 1 << 20;

    // After every stored record, in its order, whose bytes hash to `hashed`.
    void goOnAfterStoredRecords(const lumo_rag_index_cache::ContentHasher& hashed);
    void addStoredRecords();

    void flushIfFull() {
        if (buffer_.size() >= kFlushSize) flush();
    }
    void flush();
    // The disk starts on what is written while the rest is made, so that the sync before the
    // replace has less left to wait for. Only a hint: a failure shows at that sync.
    void startWriteBack(bool all);
    // Throws VexaFileError: a stored file was changed in place while its records were copied.
    [[noreturn]] void failChangedSource() const;

    const std::filesystem::path path_;
    std::unique_ptr<vexa_files::VexaAtomicFileWriter> file_;
    std::string buffer_;
    VexaJSONWriter writer_{buffer_};
    std::optional<lumo_rag_index_cache::ContentHasher> hasher_{std::in_place};
    LumoRAGSearchIndex::Assembler assembler_;
    std::size_t written_ = 0;
    std::size_t writeBackFrom_ = 0;
    std::optional<LumoRAGSearchIndex::TextPass> storedPass_;
    VexaFileDescriptor copiedFrom_;
    // The stored file's stamp as its records were read, which the kernel's copy must still see.
    std::optional<lumo_rag_index_cache::FileStamp> storedStamp_;
    bool assembled_ = true;
};

}  // namespace lumo_rag_store
