// The knowledge base read where it lies: the cache's chunk table, collections, document keys, file
// names and term directory in the mapped `.rag-index`, the chunks' texts in the mapped
// rag-chunks.json. What a holder that searches for any terms keeps (the app), or a single search
// reads (the client): a term's postings are read when a search asks for them, a chunk's fields
// and texts only for its matches and hits. The files may be damaged, or changed by another
// program while it is held, so every field is checked where it is read and each read can be
// followed by a check that the files stayed as they were mapped: anything out of place throws
// LumoRAGDecodeError.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGBlockSums.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGChunkTable.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

class LumoRAGMappedIndex {
public:
    using DecodeError = LumoRAGDecodeError;
    using Posting = LumoRAGPosting;
    using TextField = LumoRAGTextField;
    using TextRef = LumoRAGTextRef;
    using Candidates = LumoRAGCandidates;
    using DocumentSlots = LumoRAGDocumentSlots;
    using TextPairVisitor = LumoRAGTextPairVisitor;

    // `binary`: the index bytes (docs/rag-index-format.md) that `cache` maps, describing `json`,
    // with the sums of their blocks. What is read whole is checked now (the sections, the counts,
    // the collection ids and their totals); every chunk's row, a term's entry and a text when
    // they are read, and each block of the cache against its sum when it is first read.
    LumoRAGMappedIndex(std::shared_ptr<const vexa_files::VexaMappedFile> cache,
                       std::string_view binary,
                       std::shared_ptr<const vexa_files::VexaMappedFile> json,
                       LumoRAGBlockSums sums = {});

    std::size_t size() const { return retained_ ? formChunk_.size() : table_.size(); }

    // What the ranking reads of a chunk, for every match: read in place, each checked.
    std::uint32_t collectionOf(std::size_t chunk) const {
        return table_.collection(formChunkOf(chunk));
    }
    std::int64_t tokenCount(std::size_t chunk) const {
        return table_.tokenCount(formChunkOf(chunk));
    }
    double normSquares(std::size_t chunk) const { return table_.normSquares(formChunkOf(chunk)); }
    std::uint32_t termCount(std::size_t chunk) const {
        return table_.termCount(formChunkOf(chunk));
    }
    std::uint32_t fileNameSlot(std::size_t chunk) const {
        return table_.fileNameSlot(formChunkOf(chunk));
    }
    std::string_view fileName(std::uint32_t slot) const { return table_.fileName(slot); }
    // A field's text, decoded; copied out of the chunks file.
    std::string text(std::size_t chunk, TextField field) const;
    // The texts of two fields of each of `chunks`, as LumoRAGSearchIndex::visitTextPairs gives
    // them: the records that lie close together in the file come in one read.
    void visitTextPairs(std::span<const std::uint32_t> chunks, std::array<TextField, 2> fields,
                        const TextPairVisitor& visit) const;
    // The chunk's record decoded.
    LumoRAGChunk record(std::size_t chunk) const;

    // The collections, and the totals a search sums over the wanted ones.
    std::optional<std::uint32_t> collectionSlot(std::string_view id) const {
        return table_.collectionSlot(id);
    }
    const std::string& collectionID(std::uint32_t slot) const {
        return table_.collectionIDs().at(slot);
    }
    Candidates candidates(const std::vector<bool>& wanted) const;

    // The term's postings, read into `unpacked`; null when no chunk holds it.
    const std::vector<Posting>* postings(std::string_view term,
                                         std::vector<Posting>& unpacked) const;
    std::int64_t count(const Posting& posting, std::string_view term) const {
        return posting.count != kLargeCount ? posting.count : largeCount(posting, term);
    }

    // The document id of a chunk (canonical upper-case form).
    std::string documentID(std::size_t chunk) const;
    // Chunks per "collection id\ndocument id"; each chunk's document among the keys.
    std::unordered_map<std::string, std::int64_t> chunksPerDocument() const;
    DocumentSlots documentSlots() const;
    // Narrows the view to the chunks of these documents (by lumoRAGDocumentKey), numbered anew
    // in their order; the files stay as they are.
    void retainDocuments(const std::unordered_set<std::string>& documentKeys);

    // Throws DecodeError unless every read of either file so far read it as it was mapped: a
    // file another program cut short or wrote in place since is no longer the one described.
    void requireFilesUnchanged() const;
    // The mapped files, for a holder that tells which one let it down.
    const vexa_files::VexaMappedFile& cacheFile() const { return *cache_; }
    const vexa_files::VexaMappedFile& chunksFile() const { return *json_; }

private:
    static constexpr std::uint32_t kLargeCount = UINT32_MAX;

    // The chunk of the form a chunk of the view is.
    std::size_t formChunkOf(std::size_t chunk) const {
        if (retained_) return formChunk_.at(chunk);
        if (chunk >= table_.size()) [[unlikely]]
            throw std::out_of_range("no such chunk");
        return chunk;
    }
    TextRef textRef(std::size_t chunk, TextField field) const {
        return table_.text(formChunkOf(chunk), field);
    }

    struct TermEntry {
        std::uint32_t slot = 0;
        std::uint32_t postingCount = 0;
        std::string_view list;
    };
    // The term's entry in the directory, checked; absent when no chunk holds the term.
    std::optional<TermEntry> findTerm(std::string_view term) const;
    std::int64_t largeCount(const Posting& posting, std::string_view term) const;

    std::shared_ptr<const vexa_files::VexaMappedFile> cache_;
    std::shared_ptr<const vexa_files::VexaMappedFile> json_;
    std::string_view binary_;
    std::size_t textSize_ = 0;
    LumoRAGBlockSums sums_;

    LumoRAGChunkTable table_;
    // Per collection slot, its chunks and their length sum: the form's, checked, or the
    // retained chunks'.
    std::vector<Candidates> totals_;

    std::uint64_t termsAt_ = 0;
    std::uint64_t largeAt_ = 0;
    std::size_t termCount_ = 0;
    std::string_view directory_;
    std::string_view samples_;
    std::string_view large_;

    // Once documents were dropped: per chunk of the view, its chunk in the form, and per chunk
    // of the form, its chunk in the view (kLargeCount when dropped).
    bool retained_ = false;
    std::vector<std::uint32_t> formChunk_;
    std::vector<std::uint32_t> viewChunk_;
};
