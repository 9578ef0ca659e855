// LumoRAGStore's saves of one collection's change: a run's collection put in its place, or a
// collection removed, with the stored records of the others copied as they are. Each save reads
// the files under the lock, plans what it writes (LumoRAGReplacePlan.hpp), checks what the plan
// takes of the stored rows against the chunks file (LumoRAGSaveCheck.hpp), and only then writes
// through writeRAGIndexFiles. A cache or record that the check finds at odds with the chunks file
// misled the save before it wrote anything: the same save is made again from the chunks file.
#include <fcntl.h>

#include <algorithm>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGChunksFileWriter.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexCache.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGReplacePlan.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGSaveCheck.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStore.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStoredStart.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace {

constexpr std::string_view kCollectionsFile = lumo_data_files::kRAGCollections;
constexpr std::string_view kChunksFile = lumo_data_files::kRAGChunks;
using lumo_rag_store::ChunksFileWriter;
using lumo_rag_store::ChunksLayout;
using lumo_rag_store::Copy;
using lumo_rag_store::Entry;
using lumo_rag_store::planLayout;
using lumo_rag_store::planReading;
using lumo_rag_store::readAsRecords;
using lumo_rag_store::ReplaceReading;
using lumo_rag_store::RowUse;
using lumo_rag_store::saveOrder;
using lumo_rag_store::StandInPlaces;
using lumo_rag_store::StoredStart;

// What a replace takes of each stored row: every field of those `order` copies and of the
// replaced collection's (whose ids the stand-ins were matched against), the collection of the
// others, left out.
std::vector<RowUse> usesOf(std::span<const Copy> order, const LumoRAGSearchIndex& stored,
                           const std::string& replaced) {
    std::vector<RowUse> uses(stored.size(), RowUse::collection);
    for (const Copy& copy : order) {
        if (copy.source == 0) uses.at(copy.at) = RowUse::whole;
    }
    if (const std::optional<std::uint32_t> slot = stored.collectionSlot(replaced)) {
        for (std::size_t c = 0; c < stored.size(); ++c) {
            if (stored.collectionOf(c) == *slot) uses[c] = RowUse::whole;
        }
    }
    return uses;
}

}  // namespace

void LumoRAGStore::requireExpectation(const std::vector<LumoRAGCollection>& stored,
                                      const LumoRAGCollection& collection,
                                      LumoRAGCollectionExpectation expectation) const {
    // Collections that could not be loaded tell nothing; the save fails for that reason.
    if (folder_.hasProblem(kCollectionsFile)) return;
    using Kind = LumoRAGCollectionConflictError::Kind;
    switch (expectation) {
        case LumoRAGCollectionExpectation::none:
            return;
        case LumoRAGCollectionExpectation::stillStored:
            if (std::ranges::none_of(stored,
                                     [&](const auto& each) { return each.id == collection.id; })) {
                throw LumoRAGCollectionConflictError(Kind::deleted, collection.name);
            }
            return;
        case LumoRAGCollectionExpectation::rootsUnheld:
            for (const auto& each : stored) {
                const bool holdsARoot = std::ranges::any_of(each.rootPaths, [&](const auto& root) {
                    return std::ranges::find(collection.rootPaths, root) !=
                           collection.rootPaths.end();
                });
                if (each.id != collection.id && holdsARoot) {
                    throw LumoRAGCollectionConflictError(Kind::indexedMeanwhile, collection.name,
                                                         each.name);
                }
            }
            return;
    }
}

void LumoRAGStore::passOverMisleadingFiles() {
    namespace cache = lumo_rag_index_cache;
    if (const auto stamp = cache::stampOf(baseDirectory_ / cache::kFileName)) {
        distrustCache(*stamp);
    }
    if (const auto chunks = cache::stampOf(baseDirectory_ / kChunksFile)) {
        const std::lock_guard guard(distrustedLock_);
        distrustedChunks_.push_back(*chunks);
    }
}

// One replace, in the steps a reader takes in turn: what it reads of the stored chunks, where the
// stand-ins are among them, the order and layout of the new chunks file, what it checks of the
// stored rows that layout takes, and the write of each layout.
class LumoRAGStore::ReplaceSave {
public:
    // `fromChunksFile`: an earlier try was misled; the run's own read of the stored chunks is
    // not taken either.
    ReplaceSave(LumoRAGStore& store, const LumoRAGCollection& collection,
                LumoRAGPendingChunks& pending, const LumoDataFolderLock& lock,
                LumoRAGCollectionExpectation expectation, bool fromChunksFile)
        : store_(store),
          collection_(collection),
          pending_(pending),
          lock_(lock),
          expectation_(expectation),
          fromChunksFile_(fromChunksFile) {}

    void run() {
        readStored();
        if (!readAsRecords(stored())) return saveDecoded();
        planRecords();
        if (layout_.unchanged) return keepChunksFile();
        takeCopySource();
        checkStoredRows();
        if (layout_.onlyNewInOrder) {
            if (std::optional<LumoRAGPendingChunks::RecordsFile> file =
                    pending_.recordsAsChunksFile()) {
                return writeNewRecordsFile(*file);
            }
        }
        if (storedFile_.isValid()) return writeAfterStoredRecords();
        writeCopies(0);
    }

private:
    // The stored chunks as the plans read them: the ones the run read, or those read here.
    const LumoRAGStoredRows& stored() const {
        return plan_.sameAsRead ? pending_.storedRead()->chunks : storedHere_;
    }

    // The files under the lock: the collections, borne out as the run expects them, and the
    // stored chunks as much as the plan of the save needs of them.
    void readStored() {
        std::optional<MappedChunksFile> file = store_.mapChunksFile();
        index_ = LumoRAGIndex{store_.loadCollections(&file), {}};
        store_.requireExpectation(index_.collections, collection_, expectation_);
        collectionWasStored_ = std::ranges::any_of(
            index_.collections, [&](const auto& each) { return each.id == collection_.id; });
        // With every posting, as the cache of a saved file is assembled from the stored one's.
        // A run that made no new chunk may leave the files as they are, which is told without
        // them: from what the run read before it began, when the file still holds the same bytes.
        plan_ = planReading(pending_, file ? std::optional(file->jsonHash) : std::nullopt);
        if (fromChunksFile_) plan_.sameAsRead = false;
        // Matched against the file read again, the stand-ins take their chunks' own ids, from
        // the chunks the run read.
        if (!plan_.sameAsRead) pending_.nameStandIns();
        if (plan_.sameAsRead) {
            store_.folder_.noteLoad(kChunksFile, std::nullopt);
            return;
        }
        if (!file) return;
        if (file->end == kListEnd)
            storedStart_.emplace(StoredStart{file->hashBeforeEnd, file->stamp});
        // Vouched for by the record, the file was not read: what the save copies of it is.
        if (!file->hashBeforeEnd) vouchedHash_ = file->jsonHash;
        if (plan_.mayStayUnchanged) {
            storedHere_ = LumoRAGStoredRows(store_.loadChunksAlone(std::move(*file)));
        } else if (plan_.onlyAdds) {
            auto read = store_.loadKeepingPostings(std::move(*file), pending_.newRecordCount());
            storedHere_ = LumoRAGStoredRows(std::move(read.index));
            storedPostings_ = std::move(read.postings);
        } else {
            storedHere_ = LumoRAGStoredRows(store_.loadWholeIndex(std::move(*file)));
        }
    }

    // The records decoder read a file the fast loader does not take: there is nothing to copy,
    // so the stand-ins become the decoded records.
    void saveDecoded() {
        const std::vector<LumoRAGChunk> decoded = store_.loadRAGChunks();
        const StandInPlaces places(pending_, plan_.sameAsRead, stored(), decoded, collection_.id);
        const LumoRAGSearchIndex::Appended newRecords = pending_.finishNewRecords();
        index_.chunks = decoded;
        std::vector<LumoRAGChunk> chunks;
        for (const Entry& entry : pending_.entries()) {
            if (!places.kept(entry)) continue;
            chunks.push_back(entry.isStored
                                 ? decoded[places.storedAt(entry).value()]
                                 : Json::parse(pending_.record(newRecords.record(entry.record)))
                                       .get<LumoRAGChunk>());
        }
        index_.replaceCollection(savedCollection(places), chunks);
        store_.saveRAGIndex(index_, lock_);
    }

    // The run's collection without the documents of which a stored record is gone, to be indexed
    // again later. Copied only to leave those out: hundreds of documents' texts otherwise.
    LumoRAGCollection savedCollection(const StandInPlaces& places) const {
        LumoRAGCollection saved = collection_;
        std::erase_if(saved.documents, [&](const LumoRAGDocument& document) {
            return places.incomplete().contains(document.id);
        });
        return saved;
    }

    // Where each stand-in's record is, the collection saved, and the records of the new file in
    // their order and layout.
    void planRecords() {
        const StandInPlaces places(pending_, plan_.sameAsRead, stored(), {}, collection_.id);
        if (places.incomplete().empty()) {
            index_.replaceCollection(collection_, {});
        } else {
            index_.replaceCollection(savedCollection(places), {});
        }
        order_ = saveOrder(stored(), index_.collections, collection_.id, pending_, places);
        layout_ = planLayout(order_, stored().size(), pending_.newRecordCount(),
                             !stored().sourceText().empty());
    }

    // Every stored record where it was, and nothing new: the chunks file and its cache stay.
    void keepChunksFile() {
        store_.writeRAGIndexFiles(nullptr, {}, {}, std::nullopt, index_.collections,
                                  [&] { return stored().chunksPerDocument(); });
    }

    // The records are copied out of an index read with every posting, or with the postings kept
    // in the cache's bytes when it is taken whole.
    void takeCopySource() {
        storedCount_ = stored().size();
        if (!plan_.mayStayUnchanged && (!storedPostings_ || layout_.keepsStoredWhole)) {
            copiedFrom_ = std::move(storedHere_).takeIndex();
        }
        const std::uint64_t planned = copiedFrom_ ? 0 : lumo_rag_store::plannedFieldsHash(stored());
        // Let go before the file is read again; the run's read stays for a save made again, but
        // for its pages.
        storedHere_ = LumoRAGStoredRows();
        if (plan_.sameAsRead) pending_.storedRead()->chunks.releasePages();
        if (!copiedFrom_) {
            // The same file read again under the same lock: the same chunks, numbered the same,
            // unless a cache gave the plan's read rows that this read, made whole, refused.
            storedPostings_ = {};
            copiedFrom_ = store_.loadWholeIndex();
            if (copiedFrom_->size() != storedCount_ ||
                lumo_rag_store::plannedFieldsHash(*copiedFrom_) != planned) {
                if (fromChunksFile_) throw VexaFileError("The chunks file changed during the save");
                throw lumo_rag_store::SaveMisled(
                    "the stored rows the save was planned from are not the ones it checked");
            }
        }
        // The stored records start the new file as they are, copied by the kernel: only for a
        // collection none of whose records is stored, as none of them must then be left out.
        if (layout_.keepsStoredWhole && storedCount_ > 0 && storedStart_ && !collectionWasStored_) {
            storedFile_ = vexa_files::tryOpenRegularFile(store_.baseDirectory_ / kChunksFile);
            if (storedFile_.isValid() &&
                lumo_rag_index_cache::stampOf(storedFile_.get()) != storedStart_->stamp) {
                storedFile_.reset();
            }
        }
    }

    // What the layout takes of the stored rows, checked against the chunks file before anything
    // is written: a kernel's copy takes the file's bytes as they are, which must be the ones the
    // rows were read for; a copy of records takes each row's record and leaves the others out.
    void checkStoredRows() {
        if (storedFile_.isValid()) {
            if (storedStart_->hash) return;
            // The record vouched for the file, which was not read: hashed now, as the copy's
            // hash goes on from it.
            StoredStart& start = *storedStart_;
            start.hash.emplace(lumo_rag_store::hashStartOf(storedFile_.get(), start.length()));
            lumo_rag_index_cache::ContentHasher whole(*start.hash);
            whole.update(kListEnd);
            if (whole.digest() != vouchedHash_) {
                throw lumo_rag_store::SaveMisled(
                    "rag-chunks.json is not the file its record names");
            }
            return;
        }
        const vexa_files::VexaMappedFile* file = copiedFrom_->chunksFile();
        if (!file || storedCount_ == 0) return;
        const std::vector<RowUse> uses = usesOf(order_, *copiedFrom_, collection_.id);
        lumo_rag_store::requireRowsDescribeRecords(
            *copiedFrom_, *file, [&](std::size_t c) { return uses[c]; }, vouchedHash_);
    }

    // Only new records, all in the order they were kept: the file they were kept in becomes the
    // chunks file, with no copy.
    void writeNewRecordsFile(const LumoRAGPendingChunks::RecordsFile& file) {
        write([&](ChunksFileWriter& writer) {
            try {
                writer.adoptStart(1, file.fd, file.size, file.hasher);
            } catch (const VexaFileError&) {
                // Not linked into the folder (another file system, no /proc): copied instead.
                copyFrom(writer, 0);
            }
        });
    }

    // Every stored record first, in its order: the stored file's bytes up to the end of the last
    // one start the new file, copied by the kernel, and so does their hash.
    void writeAfterStoredRecords() {
        write([&](ChunksFileWriter& writer) {
            const lumo_rag_index_cache::ContentHasher hashed = *storedStart_->hash;
            writer.copyStoredStart(std::move(storedFile_), storedStart_->length(),
                                   [&] { return hashed; });
            copyFrom(writer, storedCount_);
        });
    }

    // Each record copied in its turn, from the `from`-th of the order on.
    void writeCopies(std::size_t from) {
        write([&](ChunksFileWriter& writer) { copyFrom(writer, from); });
    }

    void copyFrom(ChunksFileWriter& writer, std::size_t from) {
        for (const Copy& copy : std::span(order_).subspan(from)) {
            writer.addCopied(copy.source, copy.at,
                             copy.source == 0 ? writer.loaded(0).recordJSON(copy.at)
                                              : pending_.record(writer.appendedRecord(copy.at)));
        }
    }

    void write(const std::function<void(ChunksFileWriter&)>& fill) {
        const bool cacheable = pending_.newRecordsDescribeLoads();
        std::vector<LumoRAGSearchIndex> sources;
        sources.push_back(std::move(*copiedFrom_));
        store_.writeRAGIndexFiles(
            [&](ChunksFileWriter& writer) {
                if (!cacheable) writer.forgoCache();
                fill(writer);
            },
            std::move(sources), std::move(storedPostings_), pending_.finishNewRecords(),
            index_.collections);
    }

    LumoRAGStore& store_;
    const LumoRAGCollection& collection_;
    LumoRAGPendingChunks& pending_;
    const LumoDataFolderLock& lock_;
    const LumoRAGCollectionExpectation expectation_;
    const bool fromChunksFile_;

    LumoRAGIndex index_;
    bool collectionWasStored_ = false;
    ReplaceReading plan_;
    std::optional<StoredStart> storedStart_;
    std::optional<std::uint64_t> vouchedHash_;
    LumoRAGStoredRows storedHere_;
    // An add's: the stored postings left in the cache's bytes.
    LumoRAGSearchIndex::KeptPostings storedPostings_;
    std::vector<Copy> order_;
    ChunksLayout layout_;
    std::size_t storedCount_ = 0;
    std::optional<LumoRAGSearchIndex> copiedFrom_;
    VexaFileDescriptor storedFile_;
};

void LumoRAGStore::replaceRAGCollection(const LumoRAGCollection& collection,
                                        LumoRAGPendingChunks&& pending,
                                        const LumoDataFolderLock& heldLock,
                                        LumoRAGCollectionExpectation expectation) {
    if (pending.awaitsRunChunks()) throw std::logic_error("an encoded run is missing chunks");
    try {
        ReplaceSave(*this, collection, pending, heldLock, expectation, false).run();
    } catch (const lumo_rag_store::SaveMisled&) {
        // Nothing was written. The files that misled it are passed over from now on.
        passOverMisleadingFiles();
        ReplaceSave(*this, collection, pending, heldLock, expectation, true).run();
    }
}

void LumoRAGStore::removeRAGCollection(const std::string& id, const LumoDataFolderLock& heldLock) {
    try {
        removeCollectionFromFiles(id, heldLock);
    } catch (const lumo_rag_store::SaveMisled&) {
        passOverMisleadingFiles();
        removeCollectionFromFiles(id, heldLock);
    }
}

void LumoRAGStore::removeCollectionFromFiles(const std::string& id,
                                             const LumoDataFolderLock& heldLock) {
    std::optional<MappedChunksFile> file = mapChunksFile();
    std::vector<LumoRAGCollection> collections = loadCollections(&file);
    std::erase_if(collections, [&](const LumoRAGCollection& each) { return each.id == id; });
    const std::optional<std::uint64_t> vouchedHash =
        file && !file->hashBeforeEnd ? std::optional(file->jsonHash) : std::nullopt;
    // The postings left in the cache's bytes, as an add's: the cache of the saved file writes
    // each stored list again without the removed chunks, one list at a time.
    LumoRAGSearchIndex::WithKeptPostings read;
    if (file) read = loadKeepingPostings(std::move(*file));
    file.reset();
    const LumoRAGSearchIndex& stored = read.index;
    if (!readAsRecords(stored)) {
        // The records decoder read a file the fast loader does not take: there is nothing to
        // copy, so the records are saved decoded.
        LumoRAGIndex index = loadRAGIndex();
        std::erase_if(index.collections,
                      [&](const LumoRAGCollection& each) { return each.id == id; });
        std::erase_if(index.chunks,
                      [&](const LumoRAGChunk& each) { return each.collectionID == id; });
        saveRAGIndex(index, heldLock);
        return;
    }
    std::unordered_set<std::string_view> listed;
    for (const auto& each : collections) listed.insert(each.id);
    std::vector<std::size_t> kept;
    kept.reserve(stored.size());
    std::vector<RowUse> uses(stored.size(), RowUse::collection);
    for (std::size_t c = 0; c < stored.size(); ++c) {
        if (listed.contains(stored.collectionID(stored.collectionOf(c)))) {
            kept.push_back(c);
            uses[c] = RowUse::whole;
        }
    }
    // No chunk of it stored: the chunks file, and so its cache, stay as they are.
    if (!stored.sourceText().empty() && kept.size() == stored.size()) {
        writeRAGIndexFiles(nullptr, {}, {}, std::nullopt, collections,
                           [&] { return stored.chunksPerDocument(); });
        return;
    }
    if (const vexa_files::VexaMappedFile* chunks = stored.chunksFile()) {
        lumo_rag_store::requireRowsDescribeRecords(
            stored, *chunks, [&](std::size_t c) { return uses[c]; }, vouchedHash);
    }
    std::vector<LumoRAGSearchIndex> sources;
    sources.push_back(std::move(read.index));
    writeRAGIndexFiles(
        [&](ChunksFileWriter& writer) {
            for (const std::size_t c : kept) {
                writer.addCopied(0, c, writer.loaded(0).recordJSON(c));
            }
        },
        std::move(sources), std::move(read.postings), std::nullopt, collections);
}
