#include "VexaLumoCore/KnowledgeBase/LumoRAGPendingChunks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaBackgroundSync.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaJSONWriter.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGChunkRecords.hpp"

// The new records, in the order they were kept. Keeping one hands it to a thread of its own,
// which writes it to the temporary file; reading one back waits for everything before it.
class LumoRAGPendingChunks::Spill {
public:
    // With `chunksFolder`, the file is made there when it can be, and holds the records as the
    // chunks file would hold them alone, hashed as they are written.
    // The file is made when the first records are kept: a re-index that changed nothing keeps
    // none, and makes none.
    explicit Spill(const std::filesystem::path* chunksFolder = nullptr) {
        if (chunksFolder) chunksFolder_ = *chunksFolder;
    }

    ~Spill() { joinWriter(); }

    Spill(const Spill&) = delete;
    Spill& operator=(const Spill&) = delete;

    // Where the records that follow will start.
    std::size_t size() const { return keptSize_; }

    // `records` is a list's opening and its items, as encodeRecords() writes them.
    void keep(std::string&& records) {
        if (records.empty()) return;
        // Before the writer starts, which alone uses the file then.
        if (!made_) makeFile();
        if (shapedAsChunksFile_) {
            // One list of them all: a run without records adds nothing, and the rest go on
            // after a comma. Both keep every record where the caller counted it.
            if (records.size() == 1) return;
            if (keptSize_ > 0) records[0] = ',';
        }
        keptSize_ += records.size();
        if (!writer_.joinable()) {
            if (stopped_) throw std::logic_error("records kept after they were read");
            writer_ = std::jthread([this] { write(); });
        }
        std::unique_lock lock(lock_);
        // A writer that falls behind holds the run back rather than its memory growing.
        changed_.wait(lock, [&] { return queuedBytes_ < kQueueLimit; });
        queuedBytes_ += records.size();
        queue_.push_back(std::move(records));
        lock.unlock();
        changed_.notify_all();
    }

    std::string_view record(const LumoRAGTextRef& ref) {
        stopWriting();
        if (!file_.isValid()) return std::string_view(text_).substr(ref.offset, ref.length);
        // Records are mostly read in the order they were kept: read ahead in large blocks.
        if (ref.offset < windowStart_ || ref.offset + ref.length > windowStart_ + window_.size()) {
            const std::size_t length =
                std::max<std::size_t>(ref.length, std::min(kWriteSize, writtenSize_ - ref.offset));
            window_.resize(length);
            readBack(window_.data(), ref.offset, length);
            windowStart_ = ref.offset;
        }
        return std::string_view(window_).substr(ref.offset - windowStart_, ref.length);
    }

    // The file that holds the records as the chunks file's start, and the hash of its bytes;
    // absent when it was not made so or they are not all in it.
    std::optional<RecordsFile> asChunksFile() {
        stopWriting();
        if (!shapedAsChunksFile_ || !file_.isValid() || writtenSize_ == 0) return std::nullopt;
        return RecordsFile{file_.get(), writtenSize_, hasher_};
    }

private:
    static constexpr std::size_t kWriteSize = 1 << 20;
    static constexpr std::size_t kDirectSize = 16 << 10;
    static constexpr std::size_t kQueueLimit = 64 << 20;
    static constexpr std::size_t kSyncStep = 2 << 20;

    void makeFile() {
        made_ = true;
        // Unnamed and private: it vanishes with the process, whatever ends it.
        if (chunksFolder_) {
            try {
                // Made as the save would make it, which follows.
                vexa_files::createFolders(*chunksFolder_);
                file_.reset(::open(chunksFolder_->c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
                shapedAsChunksFile_ = file_.isValid();
                // What is written is made durable while the run goes on: the disk then spends the
                // run, not the save's sync, on the file's blocks and the flush behind them.
                if (shapedAsChunksFile_) syncing_.emplace(file_.get());
            } catch (const VexaFileError&) {
                // Kept in the temporary folder instead; the save says what is wrong.
            }
        }
        std::error_code error;
        const auto folder = std::filesystem::temp_directory_path(error);
        if (!error && !file_.isValid()) {
            file_.reset(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        }
    }

    void joinWriter() {
        if (!writer_.joinable()) return;
        {
            const std::lock_guard lock(lock_);
            closed_ = true;
        }
        changed_.notify_all();
        writer_.join();
        stopped_ = true;
        // The rest is synced during the work before the save's own sync.
        if (syncing_) {
            syncing_->request();
            syncing_->stop();
        }
    }

    // Waits for every kept record to be written, then rethrows what writing them threw.
    void stopWriting() {
        if (writer_.joinable()) {
            joinWriter();
            if (!error_ && !unwritten_.empty() && file_.isValid()) flush();
        }
        if (error_) std::rethrow_exception(error_);
    }

    void write() {
        for (;;) {
            std::string records;
            {
                std::unique_lock lock(lock_);
                changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
                if (queue_.empty()) return;
                records = std::move(queue_.front());
                queue_.pop_front();
            }
            try {
                if (!error_) store(records);
            } catch (...) {
                error_ = std::current_exception();
            }
            {
                const std::lock_guard lock(lock_);
                queuedBytes_ -= records.size();
            }
            changed_.notify_all();
        }
    }

    void store(std::string_view records) {
        const bool direct = records.size() >= kDirectSize;
        // Written as they are, after what was gathered before them.
        if (direct && file_.isValid() && !unwritten_.empty()) flush();
        writtenSize_ += records.size();
        if (!file_.isValid()) {
            text_.append(records);
        } else if (direct) {
            writeTail(records);
        } else {
            // Small records are gathered into large writes.
            unwritten_.append(records);
            if (unwritten_.size() >= kWriteSize) flush();
        }
    }

    void flush() {
        writeTail(unwritten_);
        unwritten_.clear();
    }

    // Writes the last `tail.size()` bytes of the records to the temporary file.
    void writeTail(std::string_view tail) {
        const std::size_t at = writtenSize_ - tail.size();
        std::size_t written = 0;
        while (written < tail.size()) {
            const ssize_t result =
                ::pwrite(file_.get(), tail.data() + written, tail.size() - written,
                         static_cast<off_t>(at + written));
            if (result < 0 && errno == EINTR) continue;
            if (result > 0) {
                const std::string_view piece =
                    tail.substr(written, static_cast<std::size_t>(result));
                if (shapedAsChunksFile_) hasher_.update(piece);
                written += piece.size();
                continue;
            }
            // A full temporary folder: what it holds comes back into memory, and the rest stays
            // there.
            text_.resize(at);
            readBack(text_.data(), 0, at);
            text_.append(tail);
            file_.reset();
            return;
        }
        // A file that may become the chunks file goes to the disk while the run goes on, so
        // that the save's sync has little left to wait for.
        if (syncing_ && writtenSize_ - syncAskedAt_ >= kSyncStep) {
            syncAskedAt_ = writtenSize_;
            syncing_->request();
        }
    }

    void readBack(char* into, std::size_t offset, std::size_t length) const {
        if (!vexa_files::readExactly(file_.get(), offset, std::span(into, length))) {
            throw VexaFileError("Cannot read back the index run's temporary file");
        }
    }

    std::optional<std::filesystem::path> chunksFolder_;
    bool made_ = false;
    std::size_t keptSize_ = 0;  // by the caller's count

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    bool closed_ = false;
    bool stopped_ = false;

    // The writer's, and the caller's once it stopped.
    VexaFileDescriptor file_;
    std::string unwritten_;  // records not yet written to the temporary file
    std::string text_;       // the records when there is no temporary file
    std::size_t writtenSize_ = 0;
    bool shapedAsChunksFile_ = false;
    lumo_rag_index_cache::ContentHasher hasher_;  // of what the file holds, when so shaped
    std::exception_ptr error_;
    std::string window_;  // records read back from the temporary file, from windowStart_
    std::size_t windowStart_ = 0;

    std::optional<VexaBackgroundSync> syncing_;  // the writer's, once the file is made
    std::size_t syncAskedAt_ = 0;

    std::jthread writer_;
};

LumoRAGPendingChunks::LumoRAGPendingChunks(std::unordered_set<std::string> storedIDs)
    : storedIDs_(std::move(storedIDs)), spill_(std::make_unique<Spill>()) {
    // A re-index mostly keeps what it stood for.
    entries_.reserve(storedIDs_.size());
    standInIDs_.reserve(storedIDs_.size());
}

LumoRAGPendingChunks::LumoRAGPendingChunks(LumoRAGStoredChunks&& stored)
    : stored_(std::move(stored)), spill_(std::make_unique<Spill>()) {
    entries_.reserve(stored_->numbersByID.size() +
                     static_cast<std::size_t>(std::ranges::count(stored_->standInNumbers, true)));
}

LumoRAGPendingChunks::~LumoRAGPendingChunks() = default;
LumoRAGPendingChunks::LumoRAGPendingChunks(LumoRAGPendingChunks&&) noexcept = default;
LumoRAGPendingChunks& LumoRAGPendingChunks::operator=(LumoRAGPendingChunks&&) noexcept = default;

std::string_view LumoRAGPendingChunks::record(const LumoRAGTextRef& ref) {
    return spill_->record(ref);
}

void LumoRAGPendingChunks::keepRecordsBeside(const std::filesystem::path& chunksFolder) {
    if (spill_->size() > 0) throw std::logic_error("records were kept already");
    spill_ = std::make_unique<Spill>(&chunksFolder);
}

std::optional<LumoRAGPendingChunks::RecordsFile> LumoRAGPendingChunks::recordsAsChunksFile() {
    return spill_->asChunksFile();
}

std::optional<std::size_t> LumoRAGPendingChunks::storedNumber(const std::string& id) const {
    if (!stored_) return storedIDs_.contains(id) ? std::optional<std::size_t>(0) : std::nullopt;
    const std::optional<std::size_t> number = LumoRAGStoredChunks::standInNumber(id);
    if (number && *number < stored_->standInNumbers.size() && stored_->standInNumbers[*number]) {
        return number;
    }
    const auto found = stored_->numbersByID.find(id);
    if (found == stored_->numbersByID.end()) return std::nullopt;
    return found->second;
}

void LumoRAGPendingChunks::nameStandIns() {
    if (!stored_) return;
    const LumoRAGStoredRows& read = stored_->chunks;
    standInIDs_.resize(standInCount_);
    for (const Entry& entry : entries_) {
        if (!entry.isStored) continue;
        standInIDs_[entry.standIn] = read.text(read.chunk(entry.storedNumber).id);
    }
}

namespace {

// The records of `chunks` written as the items of one list, each as the chunks file holds it,
// with where each record and its texts are in the text returned.
std::string encodeRecords(std::span<const LumoRAGChunk> chunks,
                          std::vector<LumoRAGRecordSpans>& spans) {
    // Room for what the records mostly take, so the text is seldom copied as it grows: a
    // record's fixed keys and ids, its texts, and a line per term.
    std::size_t expected = 0;
    for (const auto& chunk : chunks) {
        expected += 320 + chunk.content.size() + chunk.content.size() / 8 + chunk.filePath.size() +
                    chunk.fileName.size() + 20 * chunk.termFrequencies.size();
    }
    std::string text;
    text.reserve(expected);
    VexaJSONWriter writer(text);
    writer.beginArray();
    for (const auto& chunk : chunks)
        lumo_rag_store::writeChunkRecord(writer, chunk, &text, 0, &spans.emplace_back());
    return text;
}

}  // namespace

std::optional<LumoRAGPendingChunks::EncodedRun> LumoRAGPendingChunks::encode(
    std::span<LumoRAGChunk> chunks) const {
    for (const auto& chunk : chunks) {
        if (standsForStored(chunk.id)) return std::nullopt;
    }
    EncodedRun run{{}, {}, LumoRAGPreparedChunks(chunks)};
    run.spans.reserve(chunks.size());
    run.records = encodeRecords(chunks, run.spans);
    // Let go here, on the thread that made them, of what the records now hold. Moved out first:
    // a string assigned an empty one keeps its buffer, and the texts' buffers would be freed
    // only where the chunk is, by the thread that adds it.
    for (auto& chunk : chunks) {
        LumoRAGChunk spent = std::move(chunk);
        chunk = LumoRAGChunk{{}, {}, std::move(spent.documentID)};
    }
    return run;
}

void LumoRAGPendingChunks::add(const LumoRAGChunk& chunk) {
    if (runLeft_ > 0) throw std::logic_error("the chunks of an encoded run come first");
    if (const std::optional<std::size_t> number = storedNumber(chunk.id)) {
        addEntry(chunk.id, chunk.documentID, number);
        return;
    }
    thread_local std::vector<LumoRAGRecordSpans> spans;
    spans.clear();
    std::string record = encodeRecords(std::span(&chunk, 1), spans);
    // Where it goes among the records kept so far.
    spans[0].move(0, spill_->size());
    spill_->keep(std::move(record));
    records_.append(chunk, spans[0]);
    addEntry({}, chunk.documentID, std::nullopt);
}

void LumoRAGPendingChunks::add(LumoRAGChunk&& chunk, EncodedRun* run) {
    if (run) {
        if (runLeft_ > 0) throw std::logic_error("the chunks of an encoded run come first");
        thread_local std::vector<LumoRAGRecordSpans> spans;
        spans.assign(run->spans.begin(), run->spans.end());
        for (auto& span : spans) span.move(0, spill_->size());
        spill_->keep(std::move(run->records));
        records_.append(std::move(run->prepared), spans);
        runLeft_ = spans.size();
    }
    if (runLeft_ == 0) {
        if (const std::optional<std::size_t> number = storedNumber(chunk.id)) {
            addEntry(std::move(chunk.id), chunk.documentID, number);
        } else {
            add(static_cast<const LumoRAGChunk&>(chunk));
        }
        return;
    }
    --runLeft_;
    addEntry({}, chunk.documentID, std::nullopt);
}

void LumoRAGPendingChunks::addEntry(std::string id, const std::string& documentID,
                                    std::optional<std::size_t> storedNumber) {
    if (documentIDs_.empty() || documentIDs_.back() != documentID) {
        documentIDs_.push_back(documentID);
    }
    Entry entry{static_cast<std::uint32_t>(documentIDs_.size() - 1), storedNumber.has_value()};
    if (storedNumber) {
        entry.standIn = standInCount_++;
        entry.storedNumber = *storedNumber;
        // A stand-in for a stored chunk the run read takes that chunk's id, and only when the
        // save must match it against a file that changed meanwhile.
        if (!stored_) standInIDs_.push_back(std::move(id));
    } else {
        entry.record = recordCount_++;
    }
    entries_.push_back(entry);
}

void LumoRAGPendingChunks::addNumbered(const std::string& collectionID,
                                       const std::string& documentID,
                                       std::span<const std::size_t> numbers) {
    for (const std::size_t number : numbers) {
        // Every chunk of a re-index that read the stored ones stands for its number there.
        if (runLeft_ == 0 && stored_ && number < stored_->standInNumbers.size() &&
            stored_->standInNumbers[number]) {
            addEntry({}, documentID, number);
        } else {
            add(LumoRAGChunk{LumoRAGStoredChunks::standInID(number), collectionID, documentID},
                nullptr);
        }
    }
}
