#include "VexaLumoCore/KnowledgeBase/LumoRAGSaveCheck.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGRecordFields.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"

namespace lumo_rag_store {

namespace {

using TextRef = LumoRAGTextRef;

[[noreturn]] void misled(const std::string& what) {
    throw SaveMisled("the search-index cache does not describe rag-chunks.json: " + what);
}

bool isJSONSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The file front to back through one buffer, each byte hashed once as it is first read, with room
// after what was read for the record reader's padding.
class FileScan {
public:
    // From `at` on; hashed, that must be the file's start.
    FileScan(const vexa_files::VexaMappedFile& file, bool hashes, std::size_t at = 0)
        : file_(file), size_(file.bytes().size()), start_(at), end_(at) {
        if (hashes) hasher_.emplace();
    }

    std::size_t size() const { return size_; }

    // Bytes [from, to) of the file, `from` never before an earlier call's.
    std::string_view view(std::size_t from, std::size_t to) {
        if (to > end_) {
            // What lies before `from` is done with.
            const std::size_t keep = std::min(from, end_);
            const std::size_t kept = end_ - keep;
            const std::size_t readTo = std::min(size_, std::max(to, end_ + kBlock));
            const std::size_t needed = kept + (readTo - end_) + lumo_rag_record::Reader::padding();
            if (needed > capacity_) {
                auto larger = std::make_unique_for_overwrite<char[]>(needed);
                if (kept > 0) std::memcpy(larger.get(), buffer_.get() + (keep - start_), kept);
                buffer_ = std::move(larger);
                capacity_ = needed;
            } else if (kept > 0) {
                std::memmove(buffer_.get(), buffer_.get() + (keep - start_), kept);
            }
            start_ = keep;
            try {
                file_.copyOut(end_, std::span(buffer_.get() + kept, readTo - end_));
            } catch (const VexaFileError& error) {
                misled(error.what());
            }
            if (hasher_) hasher_->update(std::string_view(buffer_.get() + kept, readTo - end_));
            end_ = readTo;
            std::memset(buffer_.get() + (end_ - start_), ' ', lumo_rag_record::Reader::padding());
        }
        return {buffer_.get() + (from - start_), to - from};
    }
    // Where the file's byte `at` is in the buffer, which holds what view() last gave and the
    // reader's padding after it; and how many bytes may be read from there.
    const char* padded(std::size_t at) const { return buffer_.get() + (at - start_); }
    std::size_t paddedCapacity(std::size_t at) const {
        return end_ - at + lumo_rag_record::Reader::padding();
    }

    std::optional<std::uint64_t> hashOfAll() {
        if (!hasher_) return std::nullopt;
        view(size_, size_);
        return hasher_->digest();
    }

private:
    static constexpr std::size_t kBlock = 4 << 20;

    const vexa_files::VexaMappedFile& file_;
    const std::size_t size_;
    std::optional<lumo_rag_index_cache::ContentHasher> hasher_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t start_;  // the file offset of the buffer's first byte
    std::size_t end_;    // and past its last one read
};

// Only whitespace and the one framing character `framing` (the list's opening bracket, a comma
// between records, its closing bracket) once.
bool isFraming(std::string_view between, char framing) {
    bool met = false;
    for (const char c : between) {
        if (c == framing && !met) {
            met = true;
        } else if (!isJSONSpace(c)) {
            return false;
        }
    }
    return met;
}

// The collection id a record opens with, as every file written here has it (its keys in byte
// order); absent for a record in another shape, which is then read whole.
std::optional<std::string> leadingCollectionID(std::string_view record) {
    std::size_t at = 1;
    const auto skipSpace = [&] {
        while (at < record.size() && isJSONSpace(record[at])) ++at;
    };
    const auto take = [&](std::string_view expected) {
        if (record.substr(at, expected.size()) != expected) return false;
        at += expected.size();
        return true;
    };
    skipSpace();
    if (!take("\"collectionID\"")) return std::nullopt;
    skipSpace();
    if (!take(":")) return std::nullopt;
    skipSpace();
    if (!take("\"")) return std::nullopt;
    const std::size_t close = record.find('"', at);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view id = record.substr(at, close - at);
    if (id.find('\\') != std::string_view::npos) return std::nullopt;
    return vexa_json::canonicalUUID(id);
}

// Where a text a row names lies in its record, against where the record holds it.
bool samePlace(const TextRef& row, const TextRef& inRecord, std::size_t recordAt) {
    return row.offset == recordAt + inRecord.offset && row.length == inRecord.length &&
           row.escaped == inRecord.escaped;
}

// Whether the row is what a load of its record makes of it; `why` names what is not.
bool describes(const StoredRow& row, const lumo_rag_record::Fields& fields, const char*& why) {
    const LumoRAGChunkRow& chunk = row.chunk;
    const std::size_t at = chunk.record.offset;
    if (fields.collectionID != row.collectionID) return why = "a row of another collection", false;
    if (fields.documentID != row.documentID) return why = "a row of another document", false;
    if (!samePlace(chunk.id, fields.id, at) || !samePlace(chunk.filePath, fields.filePath, at) ||
        !samePlace(chunk.fileName, fields.fileName, at) ||
        !samePlace(chunk.lineOrPage, fields.lineOrPage, at) ||
        !samePlace(chunk.content, fields.content, at)) {
        return why = "a text not where its record holds it", false;
    }
    if (fields.fileNameText != row.fileName) return why = "another file name", false;
    if (fields.tokenCount != chunk.tokenCount) return why = "another token count", false;
    return true;
}

// Whether the row's norm and term count are those its record's terms give, summed as a load sums
// them: in byte order, each term once.
bool sameNorm(const LumoRAGChunkRow& chunk, double norm, std::uint32_t terms) {
    return norm == chunk.normSquares && terms == chunk.termCount;
}
bool sameNorm(const LumoRAGChunkRow& chunk, const lumo_rag_record::Fields& whole) {
    lumo_rag_scoring::NormSum norm;
    for (const auto& [term, count] : whole.terms) norm.add(count);
    return sameNorm(chunk, norm.squares, norm.termCount);
}

}  // namespace

namespace {

// Rows [from, to) against the records they name, read by `scan` from the end of the record before
// `from` on, `framing` the character expected before the first; gives where the last one ends.
std::size_t checkRows(FileScan& scan, std::size_t from, std::size_t to, std::size_t end,
                      char framing, const std::function<StoredRow(std::size_t)>& rowAt,
                      const std::function<RowUse(std::size_t)>& useOf) {
    lumo_rag_record::Reader reader;
    lumo_rag_record::Fields fields;
    for (std::size_t c = from; c < to; ++c) {
        const StoredRow row = rowAt(c);
        const TextRef& record = row.chunk.record;
        if (record.offset < end || record.length < 2 ||
            record.offset + record.length > scan.size()) {
            misled("a record out of its place");
        }
        // One element of the list after another, none left out between them.
        if (!isFraming(scan.view(end, record.offset), framing)) misled("records out of their list");
        framing = ',';
        end = record.offset + record.length;
        const std::string_view bytes = scan.view(record.offset, end);
        if (bytes.front() != '{' || bytes.back() != '}') misled("a record that is not whole");
        const char* why = nullptr;
        if (useOf(c) == RowUse::collection) {
            if (const std::optional<std::string> id = leadingCollectionID(bytes)) {
                if (*id != row.collectionID) misled("a row of another collection");
                continue;
            }
        }
        using Part = lumo_rag_record::Reader::Part;
        const auto read = [&](Part part) {
            try {
                // One object, all of the record's bytes, and nothing after it.
                reader.read(scan.padded(record.offset), record.length,
                            scan.paddedCapacity(record.offset), fields, part);
            } catch (const LumoRAGDecodeError& error) {
                misled(std::string("a record that does not load (") + error.what() + ")");
            }
        };
        read(Part::termsSummed);
        if (useOf(c) == RowUse::collection) {
            if (fields.collectionID != row.collectionID) misled("a row of another collection");
            continue;
        }
        if (!describes(row, fields, why)) misled(why);
        // Summed as listed first: a file written here lists them in the order a load sums them.
        if (!sameNorm(row.chunk, fields.termsNorm, fields.countedTerms)) {
            read(Part::whole);
            if (!sameNorm(row.chunk, fields)) misled("another norm");
        }
    }
    return end;
}

// After the last record, only the list's end.
void requireListEnd(FileScan& scan, std::size_t end, bool empty) {
    // An empty list opens and closes after the last of them.
    const std::string_view rest = scan.view(end, scan.size());
    const std::size_t close = rest.rfind(']');
    const std::string_view before = close == std::string_view::npos ? rest : rest.substr(0, close);
    if (close == std::string_view::npos ||
        !(empty ? isFraming(before, '[') : std::ranges::all_of(before, isJSONSpace)) ||
        !std::ranges::all_of(rest.substr(close + 1), isJSONSpace)) {
        misled("records out of their list");
    }
}

}  // namespace

void requireRowsDescribeRecords(const vexa_files::VexaMappedFile& file, std::size_t rowCount,
                                const std::function<StoredRow(std::size_t)>& rowAt,
                                const std::function<RowUse(std::size_t)>& useOf,
                                std::optional<std::uint64_t> hash) {
    FileScan scan(file, hash.has_value());
    requireListEnd(scan, checkRows(scan, 0, rowCount, 0, '[', rowAt, useOf), rowCount == 0);
    if (hash && scan.hashOfAll() != hash)
        misled("rag-chunks.json is not the file its record names");
}

}  // namespace lumo_rag_store
