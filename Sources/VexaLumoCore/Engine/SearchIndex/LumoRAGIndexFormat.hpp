// The binary form of the search index, as `.rag-index` keeps it beside rag-chunks.json: its
// magic, sections and chunk table, the varints of its postings, and the reader and writer of its
// pieces. docs/rag-index-format.md describes the layout byte by byte; this is its only code.
// Included only by the index's own sources.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexDetail.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

namespace lumo_rag_index_detail {

// A varint of at most 32 bits at `at`, which it passes; throws DecodeError when it is cut short
// or longer.
[[gnu::noinline]] inline std::uint32_t longVarint(const unsigned char*& at,
                                                  const unsigned char* end) {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (at == end) fail("bad posting");
        const unsigned char byte = *at++;
        if (shift == 28 && byte > 0x0F) fail("bad posting");
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    fail("bad posting");
}

// Hands each of the `count` postings in `list` to `onPosting`; throws DecodeError unless they
// fill it exactly and name chunks in increasing order, each one of `chunkCount` chunks (a chunk
// named twice would count twice as holding the term). Gives the last chunk.
template <class OnPosting>
std::uint32_t forEachPosting(std::string_view list, std::size_t count, std::size_t chunkCount,
                             OnPosting&& onPosting) {
    const auto* at = reinterpret_cast<const unsigned char*>(list.data());
    const auto* const end = at + list.size();
    // Mostly a single byte: a small gap or count.
    const auto varint = [&]() -> std::uint32_t {
        if (at != end && *at < 0x80) return *at++;
        return longVarint(at, end);
    };
    std::uint64_t chunk = 0;
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint32_t gap = varint();
        const std::uint32_t postingCount = varint();
        // Only the first gap may be 0; in 64 bits, no gap wraps around to an earlier chunk.
        chunk += gap;
        if (chunk >= chunkCount || (gap == 0 && p > 0)) fail("bad posting");
        onPosting(LumoRAGSearchIndex::Posting{static_cast<std::uint32_t>(chunk), postingCount});
    }
    if (at != end) fail("bad posting");
    return static_cast<std::uint32_t>(chunk);
}

// The sections a full read takes in turn come first: the chunk table, the collection ids, the
// document keys, the distinct file names (their count, where each ends, then their bytes, so a
// query reads one by its slot), each term with its postings (their count and byte length, then
// the postings packed as appendPosting writes them), and the counts too large for a posting (by
// key).
// Then what lets a query read only its share: each collection's chunk count and length sum, the
// terms in byte order, each with its entry's place and slot, every kSampleEvery-th of those listed
// apart, and the places of the sections. A query halves the short list, then reads a few entries
// of the directory that lie side by side.
constexpr std::string_view kBinaryMagic = "VXRAGIX4";
constexpr std::size_t kBinaryTotalsBytes = 16;
constexpr std::size_t kSampleEvery = 64;
// Where the document keys, the file names, the terms, the large counts, the totals, the directory
// and its samples start.
struct BinarySections {
    std::uint64_t documents, fileNames, terms, large, totals, directory, samples;
};
constexpr std::size_t kBinarySectionsBytes = sizeof(BinarySections);
static_assert(kBinarySectionsBytes == 56);

template <class T>
T valueAt(std::string_view bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The places of a form's sections, from its trailer: they must follow one another in order and
// end at the trailer. Throws DecodeError ("not an index", "bad sections").
inline BinarySections sectionsOf(std::string_view binary) {
    if (!binary.starts_with(kBinaryMagic) ||
        binary.size() < kBinaryMagic.size() + 8 + kBinarySectionsBytes) {
        fail("not an index");
    }
    const std::uint64_t end = binary.size() - kBinarySectionsBytes;
    const auto sections = valueAt<BinarySections>(binary, end);
    if (sections.documents > sections.fileNames || sections.fileNames > sections.terms ||
        sections.terms > sections.large || sections.large > sections.totals ||
        sections.totals > sections.directory || sections.directory > sections.samples ||
        sections.samples > end) {
        fail("bad sections");
    }
    return sections;
}

// The number of names in the binary form's file names section.
inline std::uint32_t fileNameCountIn(std::string_view section) {
    if (section.size() < 4) fail("bad file names");
    const auto count = valueAt<std::uint32_t>(section, 0);
    if (count > (section.size() - 4) / 8) fail("bad file names");
    return count;
}

// The file name in `slot` of that section, checked against its bounds.
inline std::string_view fileNameIn(std::string_view section, std::uint32_t slot) {
    const std::uint32_t count = fileNameCountIn(section);
    if (slot >= count) fail("bad file name slot");
    const std::size_t bytesAt = 4 + std::size_t{count} * 8;
    const std::uint64_t from =
        slot == 0 ? 0 : valueAt<std::uint64_t>(section, 4 + (std::size_t{slot} - 1) * 8);
    const auto to = valueAt<std::uint64_t>(section, 4 + std::size_t{slot} * 8);
    if (from > to || to > section.size() - bytesAt) fail("bad file names");
    return section.substr(bytesAt + from, to - from);
}

// A term's postings in the binary form are varints of each chunk's distance from the one before
// (from 0 for the first, modulo 2^32) and of its count, as PackedPostings keeps them in memory:
// a large index's postings are most of its form, and so well under half their plain size.
inline void appendPosting(std::string& out, std::uint32_t& lastChunk,
                          const LumoRAGSearchIndex::Posting& posting) {
    for (std::uint32_t value : {posting.chunk - lastChunk, posting.count}) {
        while (value >= 0x80) {
            out.push_back(static_cast<char>((value & 0x7F) | 0x80));
            value >>= 7;
        }
        out.push_back(static_cast<char>(value));
    }
    lastChunk = posting.chunk;
}

}  // namespace lumo_rag_index_detail

// Little pieces of the binary form, in this machine's byte order: the cache is this machine's.
// Writes into `out`; with `emit`, hands `out` over and starts it afresh whenever it holds about
// `pieceSize`, and once more at finish().
class LumoRAGSearchIndex::BinaryWriter {
public:
    BinaryWriter(std::string& out, const std::function<void(std::string_view)>* emit = nullptr,
                 std::size_t pieceSize = 0)
        : out_(out), emit_(emit), pieceSize_(pieceSize) {
        // Handed over piece by piece, the bytes are gathered in the caller's string at its full
        // size, so that a small value is put with one copy and no growth check.
        if (emit_) {
            out_.resize(pieceSize_);
            room_ = pieceSize_;
        }
    }

    template <class T>
    void put(T value) {
        if (filled_ + sizeof value <= room_) {
            std::memcpy(out_.data() + filled_, &value, sizeof value);
            filled_ += sizeof value;
            return;
        }
        append(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    }
    void raw(std::string_view bytes) { append(bytes); }
    void text(std::string_view value) {
        put(static_cast<std::uint32_t>(value.size()));
        append(value);
    }
    // text() and then put() of each value, in one piece when the text is short: the terms'
    // entries are many and small.
    template <class... T>
    void textThen(std::string_view value, T... values) {
        constexpr std::size_t kShort = 64;
        if (value.size() > kShort) {
            text(value);
            (put(values), ...);
            return;
        }
        std::array<char, 4 + kShort + (sizeof(T) + ...)> entry;
        const auto length = static_cast<std::uint32_t>(value.size());
        std::memcpy(entry.data(), &length, sizeof length);
        std::memcpy(entry.data() + sizeof length, value.data(), value.size());
        std::size_t at = sizeof length + value.size();
        ((std::memcpy(entry.data() + at, &values, sizeof values), at += sizeof values), ...);
        append(std::string_view(entry.data(), at));
    }
    void ref(const LumoRAGSearchIndex::TextRef& value) {
        put(static_cast<std::uint64_t>(value.offset));
        put(value.length);
        put(static_cast<std::uint8_t>(value.escaped ? 1 : 0));
    }
    void finish() {
        if (emit_) handOver();
    }
    // Bytes written so far, handed over or not.
    std::uint64_t position() const { return emit_ ? handedOver_ + filled_ : out_.size(); }

private:
    // A piece never grows past its size, and bytes as large as a piece (a common term's
    // postings) are handed over where they lie, without a copy. Smaller ones fill each piece to
    // its size, so that the file is written in whole pieces whatever the sizes of the entries.
    void append(std::string_view bytes) {
        if (!emit_) {
            out_.append(bytes);
            return;
        }
        if (bytes.empty()) return;
        if (bytes.size() >= pieceSize_) {
            handOver();
            (*emit_)(bytes);
            handedOver_ += bytes.size();
            return;
        }
        if (const std::size_t room = pieceSize_ - filled_; bytes.size() > room) {
            std::memcpy(out_.data() + filled_, bytes.data(), room);
            filled_ += room;
            handOver();
            bytes.remove_prefix(room);
        }
        std::memcpy(out_.data() + filled_, bytes.data(), bytes.size());
        filled_ += bytes.size();
    }
    void handOver() {
        if (filled_ == 0) return;
        (*emit_)(std::string_view(out_).substr(0, filled_));
        handedOver_ += filled_;
        filled_ = 0;
    }

    std::string& out_;
    const std::function<void(std::string_view)>* emit_;
    std::size_t pieceSize_;
    // While handing over: the bytes of the piece in out_, and how many more a put may add.
    std::size_t filled_ = 0;
    std::size_t room_ = 0;
    std::uint64_t handedOver_ = 0;
};

// Lists kept in a mapped file are read once, front to back: the pages ahead are mapped in a step
// at a time, and those behind let go. No effect without a file.
class LumoRAGSearchIndex::KeptPagesPass {
public:
    explicit KeptPagesPass(const vexa_files::VexaMappedFile* file) : file_(file) {}

    // The pass reads `bytes` of the file next.
    void reach(std::string_view bytes) {
        if (file_ && !bytes.empty() && placeOf(bytes) + bytes.size() > loadedTo_) {
            loadedTo_ = placeOf(bytes) + bytes.size() + kStep;
            file_->loadPages(placeOf(bytes), loadedTo_);
        }
    }
    // The pass is done with what lies before `bytes`.
    void pass(std::string_view bytes) {
        if (file_ && !bytes.empty() && placeOf(bytes) > droppedTo_ + kStep) {
            file_->dropPages(droppedTo_, placeOf(bytes));
            droppedTo_ = placeOf(bytes);
        }
    }

private:
    static constexpr std::size_t kStep = 512 << 10;
    std::size_t placeOf(std::string_view bytes) const {
        return static_cast<std::size_t>(bytes.data() - file_->bytes().data());
    }

    const vexa_files::VexaMappedFile* file_;
    std::size_t loadedTo_ = 0;
    std::size_t droppedTo_ = 0;
};

class LumoRAGSearchIndex::BinaryReader {
public:
    BinaryReader(std::string_view binary, std::size_t textSize)
        : rest_(binary), textSize_(textSize) {}

    template <class T>
    T get() {
        if (rest_.size() < sizeof(T)) fail("cut short");
        T value;
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return value;
    }
    std::string_view text() {
        const auto length = get<std::uint32_t>();
        if (rest_.size() < length) fail("cut short");
        const std::string_view value = rest_.substr(0, length);
        rest_.remove_prefix(length);
        return value;
    }
    TextRef ref() {
        const auto offset = get<std::uint64_t>();
        const auto length = get<std::uint32_t>();
        return checkedRef(offset, length, get<std::uint8_t>());
    }
    // A record of the chunk table, whose bounds are checked once for all its fields.
    Chunk chunk() {
        const std::string_view row = take(kTableChunkBytes);
        Chunk chunk;
        std::size_t at = 0;
        for (TextRef* ref : {&chunk.id, &chunk.filePath, &chunk.fileName, &chunk.lineOrPage,
                             &chunk.content, &chunk.record}) {
            *ref = checkedRef(valueAt<std::uint64_t>(row, at), valueAt<std::uint32_t>(row, at + 8),
                              valueAt<std::uint8_t>(row, at + 12));
            at += kTableTextBytes;
        }
        chunk.tokenCount = valueAt<std::int64_t>(row, kTableTokenCountAt);
        chunk.normSquares = valueAt<double>(row, kTableNormAt);
        chunk.termCount = valueAt<std::uint32_t>(row, kTableTermCountAt);
        chunk.collection = valueAt<std::uint32_t>(row, kTableCollectionAt);
        chunk.document = valueAt<std::uint32_t>(row, kTableDocumentAt);
        chunk.fileNameSlot = valueAt<std::uint32_t>(row, kTableFileNameAt);
        return chunk;
    }
    // A count of entries of at least `entryBytes` each, which the rest must be able to hold.
    std::size_t count(std::uint64_t value, std::size_t entryBytes) const {
        if (value > rest_.size() / entryBytes) fail("count too large");
        return static_cast<std::size_t>(value);
    }
    void copy(void* into, std::size_t bytes) {
        if (rest_.size() < bytes) fail("cut short");
        if (bytes > 0) std::memcpy(into, rest_.data(), bytes);
        rest_.remove_prefix(bytes);
    }
    void skip(std::size_t bytes) { take(bytes); }
    std::string_view take(std::size_t bytes) {
        if (rest_.size() < bytes) fail("cut short");
        const std::string_view taken = rest_.substr(0, bytes);
        rest_.remove_prefix(bytes);
        return taken;
    }
    bool atEnd() const { return rest_.empty(); }
    std::size_t left() const { return rest_.size(); }

private:
    TextRef checkedRef(std::uint64_t offset, std::uint32_t length, std::uint8_t escaped) const {
        if (offset > textSize_ || length > textSize_ - offset || escaped > 1) fail("bad text");
        return {static_cast<std::size_t>(offset), length, escaped == 1};
    }

    std::string_view rest_;
    const std::size_t textSize_;
};
