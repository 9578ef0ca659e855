// The knowledge base in the form retrieval reads: per chunk its length, the squared norm of its
// term vector with every term weighing 1, and where its texts are; per term the postings of
// (chunk, count). Loaded straight from rag-chunks.json without building chunk records, so a
// query touches only its own terms' postings and the texts of its hits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaKit/Utilities/VexaTextMap.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBlockSums.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGKeptLists.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

class LumoRAGBinaryWriter;
class LumoRAGIndexAppended;
class LumoRAGIndexAppender;
class LumoRAGIndexAssembled;
class LumoRAGIndexAssembler;
class LumoRAGIndexBuilder;
struct LumoRAGIndexWithKeptPostings;
class LumoRAGKeptPostings;
struct LumoRAGPackedPostings;
class LumoRAGPreparedChunks;

class LumoRAGSearchIndex {
public:
    // The types every form of the index is read in, named as its own (LumoRAGIndexRows.hpp).
    using DecodeError = LumoRAGDecodeError;
    using Posting = LumoRAGPosting;
    using TextRef = LumoRAGTextRef;
    using Chunk = LumoRAGChunkRow;
    using RecordSpans = LumoRAGRecordSpans;
    using TextField = LumoRAGTextField;
    using Candidates = LumoRAGCandidates;
    using DocumentSlots = LumoRAGDocumentSlots;
    using TextPairVisitor = LumoRAGTextPairVisitor;

    // What a run of chunks to append needs of them (LumoRAGPreparedChunks.hpp), and the index of
    // records encoded one by one with what it makes, which only an Assembler reads
    // (LumoRAGIndexAppender.hpp); the index of a chunks file written record by record from
    // loaded indexes and new records, and what it makes, which only writes the binary form
    // (LumoRAGIndexAssembler.hpp).
    using PreparedChunks = LumoRAGPreparedChunks;
    using Appender = LumoRAGIndexAppender;
    using Appended = LumoRAGIndexAppended;
    using Assembler = LumoRAGIndexAssembler;
    using Assembled = LumoRAGIndexAssembled;

    // Which terms' postings an index keeps. Every term still counts in the norms; searching an
    // index for a term it does not keep is a programming error.
    class KeptTerms {
    public:
        // Every term's: what a whole load, a save and the cache need.
        static KeptTerms every() { return KeptTerms(std::nullopt); }
        // None: the chunks alone, for a count or a re-index.
        static KeptTerms none() { return KeptTerms(std::vector<std::string>{}); }
        // A search's terms only.
        static KeptTerms only(std::vector<std::string> terms) {
            return KeptTerms(std::move(terms));
        }
        // The terms kept, when not every one is.
        const std::optional<std::vector<std::string>>& limit() const { return limit_; }

    private:
        explicit KeptTerms(std::optional<std::vector<std::string>> limit)
            : limit_(std::move(limit)) {}
        std::optional<std::vector<std::string>> limit_;
    };

    LumoRAGSearchIndex() = default;

    static LumoRAGSearchIndex fromChunks(std::span<const LumoRAGChunk> chunks,
                                         const KeptTerms& kept = KeptTerms::every());
    // The text of rag-chunks.json, kept as the index's text store. Throws DecodeError for anything
    // but an array of chunk records with exactly the record's fields.
    static LumoRAGSearchIndex fromJSON(std::string json,
                                       const KeptTerms& kept = KeptTerms::every());
    // The same over the chunks file mapped, which the index then keeps as its text store.
    static LumoRAGSearchIndex fromJSON(vexa_files::VexaMappedFile json,
                                       const KeptTerms& kept = KeptTerms::every());

    // The index without its text, in the binary form of the cache kept beside the chunks file,
    // handed to `emit` in pieces of about `pieceSize`, so that a large index's binary form need
    // not be held whole; and back. Only an index with every term's postings is written. Reading
    // checks every count, offset and slot against `json`, the text the index was built from, and
    // throws DecodeError for anything out of place; `json` is taken only when it succeeds.
    void writeBinary(const std::function<void(std::string_view)>& emit,
                     std::size_t pieceSize = 1 << 20) const;
    // With `sums` of the binary form's blocks, each block is checked before it is read.
    static LumoRAGSearchIndex fromBinary(std::string_view binary, std::string&& json,
                                         const KeptTerms& kept = KeptTerms::every(),
                                         const LumoRAGBlockSums& sums = {});
    static LumoRAGSearchIndex fromBinary(std::string_view binary, vexa_files::VexaMappedFile&& json,
                                         const KeptTerms& kept = KeptTerms::every(),
                                         const LumoRAGBlockSums& sums = {});
    // An index read only to be written again with more chunks after its own (by an
    // Assembler that keeps it whole, at the start), or with some of its chunks left out (by one
    // it is the only source of): the postings stay in `binary`, which `binaryOwner` keeps, until
    // the binary form of the result copies them; the terms are copied out back to back, with no
    // map. A list is decoded and checked only once the Assembler adds postings to it or leaves
    // chunks out (its finish() throws DecodeError then); the others are copied as they are, as a
    // query would find them. The index holds no term's postings: they are apart, for the
    // Assembler alone, which takes them with the index as its first source.
    // With `binaryFile`, the mapping `binaryOwner` keeps `binary` in: its pages are let go once
    // read, and so are those of the postings behind their write, so they need not stay in memory.
    // `chunksToFollow`: the chunks expected after its own, which its table has room for, so
    // that it is not moved when they come. The postings and the index come apart
    // (LumoRAGKeptPostings.hpp).
    using KeptPostings = LumoRAGKeptPostings;
    using WithKeptPostings = LumoRAGIndexWithKeptPostings;
    static WithKeptPostings fromBinaryKeepingPostings(
        std::string_view binary, std::shared_ptr<const void> binaryOwner,
        vexa_files::VexaMappedFile&& json, const vexa_files::VexaMappedFile* binaryFile = nullptr,
        std::size_t chunksToFollow = 0, const LumoRAGBlockSums& sums = {});

    // chunksPerDocument() of the index in the binary form, read from its chunk table's document
    // slots and its keys alone; absent when they are not in the binary form's shape.
    static std::optional<std::unordered_map<std::string, std::int64_t>> chunksPerDocumentOfBinary(
        std::string_view binary, const LumoRAGBlockSums& sums = {});

    std::size_t size() const { return chunks_.size(); }
    Chunk chunk(std::size_t index) const { return chunks_[index]; }
    // The fields the ranking reads of every match, as the mapped view reads them.
    std::int64_t tokenCount(std::size_t index) const { return chunks_[index].tokenCount; }
    double normSquares(std::size_t index) const { return chunks_[index].normSquares; }
    std::uint32_t termCount(std::size_t index) const { return chunks_[index].termCount; }
    std::uint32_t collectionOf(std::size_t index) const { return chunks_[index].collection; }
    std::uint32_t fileNameSlot(std::size_t index) const { return chunks_[index].fileNameSlot; }
    // The file name of a Chunk::fileNameSlot, decoded.
    std::string_view fileName(std::uint32_t slot) const;
    TextRef textRef(std::size_t index, TextField field) const;
    // The number of chunks in the wanted collection slots (all when `wanted` is empty) and the
    // sum of their lengths, each counted as at least 1.
    Candidates candidates(const std::vector<bool>& wanted) const;
    std::string text(const TextRef& ref) const;
    // A field's text, decoded. Read from a chunks file, it is checked to lie where a record
    // holds it, which another program's change to the file since would belie (DecodeError).
    std::string text(std::size_t index, TextField field) const;
    // The chunk's record decoded, as text(index, record) holds it (DecodeError when it does not
    // decode); built from records, their copy.
    LumoRAGChunk record(std::size_t index) const;
    // Throws DecodeError unless the files it reads in place (the chunks file its texts are in,
    // a cache whose postings it keeps) were read as they were mapped: another program cut short
    // or wrote one in place since.
    void requireFilesUnchanged() const;
    // The chunks file its texts are read from, when they are.
    const vexa_files::VexaMappedFile* chunksFile() const { return mappedText_.get(); }
    // Two fields' texts of each of `chunks`, for work over many chunks at once: `visit(i, first,
    // second)` for the i-th of them, in no given order. Texts read from the chunks file come in
    // the order they lie in, those close together in one read; each lasts only for its call.
    void visitTextPairs(std::span<const std::uint32_t> chunks, std::array<TextField, 2> fields,
                        const TextPairVisitor& visit) const;
    const std::string& collectionID(std::uint32_t collection) const {
        return collectionIDs_[collection];
    }
    // The document id of a chunk (canonical upper-case form).
    std::string_view documentID(std::size_t index) const;
    // The chunk's record as rag-chunks.json holds it; empty when the index was built from records.
    std::string_view recordJSON(std::size_t index) const {
        const TextRef ref = textRef(index, TextField::record);
        return textStore().substr(ref.offset, ref.length);
    }
    // A pass that reads the mapped text mostly front to back: the next few megabytes are mapped
    // in at once, and what lies as far behind is given back, so a large file need not stay in
    // memory. A step back keeps the rest. No effect on owned text.
    class TextPass {
    public:
        explicit TextPass(const LumoRAGSearchIndex& index) : index_(&index) {}
        // The pass reads the text at `offset` next.
        void reach(std::size_t offset) {
            const vexa_files::VexaMappedFile* text = index_->mappedText_.get();
            if (!text) return;
            if (offset < keptFrom_) {
                keptFrom_ = offset;
            } else if (offset > keptFrom_ + kStep) {
                text->dropPages(keptFrom_, offset);
                keptFrom_ = offset;
            }
            if (offset >= loadedTo_ || offset < loadedFrom_) {
                loadedFrom_ = offset;
                loadedTo_ = offset + kStep;
                text->loadPages(loadedFrom_, loadedTo_);
            }
        }

    private:
        static constexpr std::size_t kStep = 8 << 20;
        const LumoRAGSearchIndex* index_;
        std::size_t keptFrom_ = 0;
        std::size_t loadedFrom_ = 0;
        std::size_t loadedTo_ = 0;
    };
    // The ids of every chunk in order (empty for chunks of other collections than `collection`),
    // read front to back with the pages behind given back: one pass over a large mapped file
    // that does not keep it all in memory.
    std::vector<std::string> chunkIDs(std::uint32_t collection) const;
    // The chunks file's text, when the index was loaded from it.
    std::string_view sourceText() const { return textStore(); }
    // The slot of a collection id (canonical upper-case form), if any chunk has it.
    std::optional<std::uint32_t> collectionSlot(std::string_view id) const;
    // Null when no chunk holds the term.
    const std::vector<Posting>* postings(std::string_view term) const;
    // The ranking's call, which the mapped view answers by decoding into its second argument:
    // this index holds its lists decoded.
    const std::vector<Posting>* postings(std::string_view term, std::vector<Posting>&) const {
        return postings(term);
    }
    std::int64_t count(const Posting& posting, std::string_view term) const {
        return posting.count != kLargeCount ? posting.count : largeCount(posting, term);
    }
    bool coversTerm(std::string_view term) const;

    // Chunks per "collection id\ndocument id", and keeping only the chunks of the given keys.
    std::unordered_map<std::string, std::int64_t> chunksPerDocument() const;
    // Each chunk's document as a slot among `keys` (lumoRAGDocumentKey): one pass over the chunk
    // table, for a holder that looks up a document's chunks.
    DocumentSlots documentSlots() const;
    void retainDocuments(const std::unordered_set<std::string>& documentKeys);

private:
    // They build an index's tables and postings, or take them over, as its own members would.
    friend class LumoRAGIndexBuilder;
    friend class LumoRAGPreparedChunks;
    friend class LumoRAGIndexAppender;
    friend class LumoRAGIndexAppended;
    friend class LumoRAGIndexAssembler;
    // The table a re-index leaves in the cache is taken out into an index.
    friend class LumoRAGCachedTable;

    template <class T>
    using TextMap = VexaTextMap<T>;
    using TextSet = VexaTextSet;

    static constexpr std::uint32_t kLargeCount = UINT32_MAX;
    // The count of a posting that holds kLargeCount, kept in largeCounts_.
    std::int64_t largeCount(const Posting& posting, std::string_view term) const;

    std::string_view textStore() const {
        return mappedText_ ? mappedText_->bytes() : std::string_view(ownText_);
    }
    std::uint32_t documentOf(std::size_t index) const { return chunks_[index].document; }
    // A record written at `spans`, with its terms.
    static void addRecord(LumoRAGIndexBuilder& builder, const LumoRAGChunk& record,
                          const RecordSpans& spans, std::string_view collectionID,
                          std::string_view documentID);
    // Fill `index` from its textStore(), or from the binary form checked against that text.
    static void parseJSON(LumoRAGSearchIndex& index,
                          const std::optional<std::vector<std::string>>& onlyTerms);
    // With `postingsOwner`, which keeps `binary`, the postings are checked and left there; with
    // `postingsFile` too, the mapping that holds them, whose pages are then let go.
    static void readBinary(LumoRAGSearchIndex& index, std::string_view binary, std::size_t textSize,
                           const std::optional<std::vector<std::string>>& onlyTerms,
                           std::shared_ptr<const void> postingsOwner = nullptr,
                           const vexa_files::VexaMappedFile* postingsFile = nullptr,
                           std::size_t chunksToFollow = 0, const LumoRAGBlockSums& sums = {});
    void writeBinary(LumoRAGBinaryWriter& writer) const;
    // The slots, and each slot's term, from the map, from packed postings that keep their terms
    // (and leave postings_ empty) or from postings kept in a binary form.
    std::size_t termCount() const;
    // From slot `from` on.
    std::vector<std::string_view> termsBySlot(std::size_t from = 0) const;
    std::size_t keptTermCount() const { return keptPostings_ ? keptPostings_->lists.size() : 0; }

    // Per collection slot: its chunks and their length sum, as the binary form keeps them.
    std::vector<Candidates> collectionTotals() const;

    // The texts: the chunks file mapped (shared by copies), or owned (the JSON read, or texts
    // of records).
    std::shared_ptr<const vexa_files::VexaMappedFile> mappedText_;
    std::string ownText_;
    std::vector<Chunk> chunks_;
    // Per collection slot, the chunks_ it holds and their length sum: what every query sums.
    std::vector<Candidates> collectionTotals_;
    std::vector<std::string> collectionIDs_;
    std::vector<std::string> documentKeys_;
    std::vector<std::string> fileNames_;
    // With postings kept in a binary form, only the terms it does not hold, in the slots after
    // its own.
    TextMap<std::uint32_t> termSlots_;
    // With postings kept in a binary form, only those of the slots after its own, from
    // keptTermCount() on: an add touches few of a large index's many terms.
    std::vector<std::vector<Posting>> postings_;
    // And those added to its own slots, by slot and chunk; and per slot they are added to, in
    // that order, the last chunk of its kept list.
    std::vector<std::pair<std::uint32_t, Posting>> addedToKept_;
    std::vector<std::uint32_t> addedToKeptLast_;
    // Counts too large for a posting, by term slot and chunk.
    std::unordered_map<std::uint64_t, std::int64_t> largeCounts_;
    std::optional<TextSet> onlyTerms_;
    // Held only by an Assembler's result: a read keeping postings hands them over apart.
    std::shared_ptr<const LumoRAGKeptLists> keptPostings_;
    // Once a save left chunks of the kept postings out: per chunk they name, its number now
    // (kLargeCount when left out), and per kept slot, its slot now (kLargeCount when none of its
    // chunks is left, as a fresh build would not have the term). Each list is renumbered as the
    // binary form writes it.
    std::vector<std::uint32_t> keptChunksNow_;
    std::vector<std::uint32_t> keptSlotsNow_;
    // The postings of an appended index, packed until the binary form writes them out (a large
    // first index holds them all at once), with their terms, and termSlots_ and postings_ empty.
    // Only an Appended holds such an index, or the Assembled it went into: no query reads one.
    std::shared_ptr<const LumoRAGPackedPostings> packedPostings_;
};
