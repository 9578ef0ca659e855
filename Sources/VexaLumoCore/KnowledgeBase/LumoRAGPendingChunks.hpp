// What an index run hands the knowledge-base store to save: the stored chunks it read before it
// began, and the chunks of its collection held as compactly as the chunks file holds them. Made
// by the index run (LumoRAGIndexRun, the command-line client) and saved by LumoRAGStore.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexAppender.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGPreparedChunks.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGStoredRows.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGContentHash.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

// The stored chunks an index run read before it began (without postings, as loadRAGStoredIndex
// gives them) and the numbers there of the re-indexed collection's chunks, by the ids of their
// stand-ins. A save that finds the chunks file still holding the same bytes takes them instead
// of reading it again.
struct LumoRAGStoredChunks {
    LumoRAGStoredRows chunks;
    // LumoRAGStoredIndex::wholeFileHash: absent, they are not taken.
    std::optional<std::uint64_t> chunksFileHash;
    // A stand-in carries its chunk's id, or standInID() of its number: reading every id would
    // read most of a large chunks file. The save reads the ids only when it must match the
    // stand-ins against a file that changed meanwhile.
    std::unordered_map<std::string, std::size_t> numbersByID;
    // The numbers whose standInID() a stand-in carries, told without a map: on a large folder
    // that changed little, filling and asking a map of every chunk's id cost more than the rest
    // of the merge.
    std::vector<bool> standInNumbers;

    // Never the id of a new chunk, which is a UUID.
    static std::string standInID(std::size_t number) { return "#" + std::to_string(number); }
    // The number `id` is standInID() of, if it is one.
    static std::optional<std::size_t> standInNumber(std::string_view id) {
        if (id.size() < 2 || id.front() != '#' || (id[1] == '0' && id.size() > 2)) return {};
        std::size_t number = 0;
        const char* const end = id.data() + id.size();
        const auto [stop, error] = std::from_chars(id.data() + 1, end, number);
        if (error != std::errc() || stop != end) return {};
        return number;
    }
};

// The chunks of one collection that an index run produced, held for saving as compactly as the
// chunks file holds them: new chunks encoded as its records, with their postings, and stand-ins
// for stored records to copy, in the run's order. The encoded records wait in an unnamed
// temporary file when the system offers one, so a large run's records need not stay in memory;
// a thread of its own writes them there. Filled by the index run; LumoRAGStore's save reads them
// through the members after "What the save reads".
class LumoRAGPendingChunks {
public:
    // New chunks of one file encoded as their records, one after another, with where each
    // record and its texts are from the start of `records`, and what indexing them needs.
    struct EncodedRun {
        std::string records;
        std::vector<LumoRAGRecordSpans> spans;
        LumoRAGPreparedChunks prepared;
    };

    // A chunk whose id is in `storedIDs` stands for the stored record with that id.
    explicit LumoRAGPendingChunks(std::unordered_set<std::string> storedIDs = {});
    // The same for the ids of `stored.numbersByID`, which the save may use as they are.
    explicit LumoRAGPendingChunks(LumoRAGStoredChunks&& stored);
    ~LumoRAGPendingChunks();
    LumoRAGPendingChunks(LumoRAGPendingChunks&&) noexcept;
    LumoRAGPendingChunks& operator=(LumoRAGPendingChunks&&) noexcept;
    // What add() needs of the chunks, which may be made on any thread, several at once; absent
    // when one of them stands for a stored record. Of each chunk it leaves only its document id,
    // all that add() reads of a run's chunks.
    std::optional<EncodedRun> encode(std::span<LumoRAGChunk> chunks) const;
    void add(const LumoRAGChunk& chunk);
    // `run`, when given, is encode() of this chunk and the ones that follow it, which add()
    // then takes over; those chunks must come next.
    void add(LumoRAGChunk&& chunk, EncodedRun* run);
    // add() of a chunk of each number, carrying standInID() of it, without making the chunks.
    void addNumbered(const std::string& collectionID, const std::string& documentID,
                     std::span<const std::size_t> numbers);
    std::size_t size() const { return entries_.size(); }
    // Keeps the new records in an unnamed file of the chunks file's folder, when it can, laid
    // out as that file would start with them: a save whose chunks file holds them first, such as
    // a first index, then takes that file as it is. Before any add().
    void keepRecordsBeside(const std::filesystem::path& chunksFolder);

    // What the save reads.

    // One per chunk of a large run, held to its end: no text of its own, as the chunks' own
    // strings were made on the workers' heaps, where they would keep whole pages from reuse.
    struct Entry {
        std::uint32_t document = 0;  // in documentIDs_
        bool isStored = false;
        std::uint32_t record = 0;   // among the new records
        std::uint32_t standIn = 0;  // a stand-in's id in standInIDs_
        // A stand-in's number among the stored chunks the run read (LumoRAGStoredChunks).
        std::size_t storedNumber = 0;
    };
    // In the run's order.
    std::span<const Entry> entries() const { return entries_; }
    const std::string& documentID(const Entry& entry) const { return documentIDs_[entry.document]; }
    // Only a stand-in keeps its id, which the save matches against the stored chunks: with the
    // stored chunks the run read, once nameStandIns() has taken their ids.
    const std::string& standInID(const Entry& entry) const { return standInIDs_[entry.standIn]; }
    // Whether the chunks of an encoded run are still to come: the run is not whole.
    bool awaitsRunChunks() const { return runLeft_ > 0; }
    std::size_t newRecordCount() const { return recordCount_; }

    // The stored chunks the run read before it began, when it did.
    const LumoRAGStoredChunks* storedRead() const { return stored_ ? &*stored_ : nullptr; }
    // Their chunks handed over, once, to a save that takes them as the stored ones.
    LumoRAGStoredRows takeStoredRead() { return std::move(stored_->chunks); }
    // Gives each stand-in the id of the chunk it stands for among the stored chunks the run
    // read, so that the save can match it against the file read again; nothing when it read none.
    void nameStandIns();

    // Whether a load of a file holding the new records would take them all: otherwise no cache
    // may describe that file (LumoRAGIndexAppender::describesLoads).
    bool newRecordsDescribeLoads() const { return records_.describesLoads(); }
    // The index of the new records, numbered as Entry::record counts them, without their texts;
    // once, with every chunk added.
    LumoRAGIndexAppended finishNewRecords() { return records_.finish(); }
    // The encoded record at `ref`; valid until the next call of record() or add().
    std::string_view record(const LumoRAGTextRef& ref);

    // The unnamed file that holds the new records as the chunks file's start, and the hash of
    // its bytes.
    struct RecordsFile {
        int fd = -1;
        std::size_t size = 0;
        lumo_rag_index_cache::ContentHasher hasher;
    };
    // Absent when keepRecordsBeside() could not make it so, or the records are not all in it.
    std::optional<RecordsFile> recordsAsChunksFile();

private:
    class Spill;

    // `id` is kept only for a stand-in.
    void addEntry(std::string id, const std::string& documentID,
                  std::optional<std::size_t> storedNumber);

    bool standsForStored(const std::string& id) const { return storedNumber(id).has_value(); }
    // The number of the stored chunk `id` stands for, 0 when the run read none; absent when it
    // stands for none.
    std::optional<std::size_t> storedNumber(const std::string& id) const;

    std::unordered_set<std::string> storedIDs_;
    std::optional<LumoRAGStoredChunks> stored_;
    std::vector<Entry> entries_;
    // A document's chunks come one after another: its id is kept once.
    std::vector<std::string> documentIDs_;
    std::vector<std::string> standInIDs_;
    std::uint32_t standInCount_ = 0;
    LumoRAGIndexAppender records_;
    std::uint32_t recordCount_ = 0;
    std::size_t runLeft_ = 0;  // chunks of the last run that are still to come
    std::unique_ptr<Spill> spill_;
};
