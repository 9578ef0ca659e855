// Indexing: the run, which hands each listed file to the work on it and assembles the
// collection in file-list order, and the engine's path and name helpers. Which files are
// taken, reading them and the walk are the OfflineRAG*.cpp pieces beside it.
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"

#include <sched.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "VexaKit/Utilities/VexaCryptoLibrary.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaOrderedWork.hpp"
#include "VexaKit/Utilities/VexaSaturating.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileReading.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileWork.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFolderWalk.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGListedFile.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

namespace fs = std::filesystem;

using offline_rag_indexing::Candidate;
using offline_rag_indexing::EarlierChunks;
using offline_rag_indexing::FileOutcome;
using offline_rag_indexing::FileWork;
using offline_rag_indexing::GatheredFiles;
using offline_rag_indexing::gatherFiles;
using offline_rag_indexing::listedByItsCanonicalPath;
using offline_rag_indexing::ReadBuffers;

namespace {

// A few threads: reading and hashing wait on the disk, chunking on one core each, and more
// workers than this mostly compete for memory bandwidth on a shared machine. Only the cores the
// process may run on count: more workers than those only take turns on them.
std::size_t defaultWorkerCount() {
    std::size_t cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cores = static_cast<std::size_t>(CPU_COUNT(&allowed));
    }
    return std::clamp<std::size_t>(cores, 1, 4);
}

// The user's collation for sorting file names. The C/POSIX locale names none and its collation
// orders by code point, which would not ignore case, so the root collation stands in for it.
std::string collationLocaleID() {
    const std::string name = icu::Locale::getDefault().getName();
    if (name.empty() || name == "en_US_POSIX" || name == "c" || name == "C") return "und";
    return name;
}

}  // namespace

fs::path OfflineRAGEngine::standardizedPath(const fs::path& location) {
    std::error_code error;
    fs::path absolute = fs::absolute(location, error);
    if (error) absolute = location;
    fs::path normal = absolute.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

void OfflineRAGEngine::prepareDigest() { (void)VexaCryptoLibrary::sharedIfLoadable(); }

void OfflineRAGEngine::prepareFileNameOrder() {
    // Each thread makes its own collator, but the collation data the first one loads is kept
    // for the whole process.
    (void)vexa_unicode::compareLocalized("", "", true, collationLocaleID());
}

std::string OfflineRAGEngine::canonicalPath(const fs::path& location) {
    const fs::path plain = standardizedPath(location);
    // A path that exists resolves in one call, which weakly_canonical makes only after checking
    // twice that it exists: a run resolves the path of every file a link led to, and every root.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(plain.c_str(), nullptr),
                                                           &std::free);
    if (real) return standardizedPath(fs::path(real.get())).native();
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(plain, error);
    if (error) return plain.native();
    return standardizedPath(resolved).native();
}

std::string OfflineRAGEngine::rootPathText(std::string_view canonical) {
    return lumo_text::repairedUTF8(canonical);
}

const std::unordered_set<std::string>& OfflineRAGEngine::supportedExtensions() {
    static const std::unordered_set<std::string> extensions{
        "md",   "txt",  "swift", "ts",   "tsx",  "js",  "jsx", "py",  "rs",  "go", "php",
        "json", "yaml", "yml",   "toml", "html", "css", "sql", "csv", "xml", "pdf"};
    return extensions;
}

const std::unordered_set<std::string>& OfflineRAGEngine::skippedDirectoryNames() {
    static const std::unordered_set<std::string> names{
        ".git",     "node_modules", ".build",      "DerivedData", ".DS_Store",
        ".swiftpm", "Pods",         "__pycache__", ".venv",       "venv"};
    return names;
}

namespace {

// The earlier run's documents by path (the first of repeated paths wins) and their chunks by
// document, for reuse.
struct EarlierState {
    std::unordered_map<std::string, const LumoRAGDocument*> byPath;
    std::unordered_map<std::string, EarlierChunks> chunks;
};

EarlierState earlierStateOf(const LumoRAGIndexRequest& request, const std::string& collectionID) {
    EarlierState earlier;
    if (!request.existingCollection) return earlier;
    for (const auto& document : request.existingCollection->documents) {
        earlier.byPath.try_emplace(document.path, &document);
    }
    for (const auto& chunk : request.existingChunks) {
        if (chunk.collectionID == collectionID) {
            earlier.chunks[chunk.documentID].whole.push_back(&chunk);
        }
    }
    for (const auto& [documentID, numbers] : request.existingChunkNumbers) {
        earlier.chunks[documentID].numbers = &numbers;
    }
    return earlier;
}

// Handing over: what the run makes of each file's outcome, in file-list order, on the calling
// thread: documents, counts, progress, and every chunk to the caller or the result.
class RunHandOver {
public:
    RunHandOver(const LumoRAGIndexRequest& request, const std::string& collectionID,
                LumoRAGIndexResult& result, std::size_t fileCount, std::int64_t skipped,
                LumoRAGLeftOutFiles&& leftOut)
        : request_(request),
          collectionID_(collectionID),
          result_(result),
          fileCount_(fileCount),
          skipped_(skipped),
          leftOut_(std::move(leftOut)) {}

    // `outcome` is never a stopped one.
    void take(std::size_t position, const Candidate& file, FileOutcome&& outcome) {
        // Only a stopped re-run asks what was settled: the listed paths are told from the file
        // list then, and only where a file was settled at another path is that path kept.
        takenUpTo_ = position + 1;
        if (outcome.canonical != file.canonical) settledElsewhere_.push_back(outcome.canonical);
        if (outcome.leftOut) leftOut_.add(*outcome.leftOut, file.location.native());
        switch (outcome.kind) {
            case FileOutcome::Kind::unacceptable:
                skipped_ = vexaSaturatingAdd(skipped_, 1);
                report(position, file);
                break;
            case FileOutcome::Kind::unreadable:
                skipped_ = vexaSaturatingAdd(skipped_, 1);
                break;
            case FileOutcome::Kind::reused:
                notePlaceOfEarlier(*outcome.reused);
                documents_.push_back(*outcome.reused);
                emitEarlier(outcome.reused->id, *outcome.reusedChunks);
                unchanged_ = vexaSaturatingAdd(unchanged_, 1);
                report(position, file);
                break;
            case FileOutcome::Kind::chunked:
                if (outcome.chunks.empty()) {
                    skipped_ = vexaSaturatingAdd(skipped_, 1);
                } else {
                    documents_.push_back(LumoRAGDocument{
                        std::move(outcome.documentID), outcome.canonical,
                        file.location.filename().native(), std::move(outcome.sha256),
                        static_cast<std::int64_t>(outcome.chunks.size()), outcome.size,
                        vexa_json::nowSeconds()});
                    for (std::size_t c = 0; c < outcome.chunks.size(); ++c) {
                        emit(std::move(outcome.chunks[c]),
                             c == 0 ? std::move(outcome.prepared) : std::any());
                    }
                    indexed_ = vexaSaturatingAdd(indexed_, 1);
                }
                report(position, file);
                break;
            case FileOutcome::Kind::stopped:
                break;
        }
    }

    // After a stopped re-run of `files`: whatever the run did not reach keeps its earlier state.
    void keepUnreached(const EarlierState& earlier, const std::vector<Candidate>& files,
                       std::vector<std::string>& rootPaths) {
        const LumoRAGCollection& existing = *request_.existingCollection;
        std::unordered_set<std::string_view> settledPaths(settledElsewhere_.begin(),
                                                          settledElsewhere_.end());
        for (std::size_t position = 0; position < takenUpTo_; ++position) {
            settledPaths.insert(files[position].canonical);
        }
        std::unordered_set<std::string> kept;
        for (const auto& document : documents_) kept.insert(document.path);
        for (const auto& document : existing.documents) {
            if (settledPaths.contains(document.path) || kept.contains(document.path)) continue;
            const auto chunks = earlier.chunks.find(document.id);
            if (chunks == earlier.chunks.end() || chunks->second.empty()) continue;
            kept.insert(document.path);
            documents_.push_back(document);
            emitEarlier(document.id, chunks->second);
        }
        for (const auto& root : existing.rootPaths) {
            if (std::find(rootPaths.begin(), rootPaths.end(), root) == rootPaths.end()) {
                rootPaths.push_back(root);
            }
        }
    }

    // The collection and the counts, with the documents in the user's order of file names.
    void finish(std::vector<std::string>&& rootPaths, bool stopped) {
        const std::string collation = collationLocaleID();
        const auto before = [&](const LumoRAGDocument& a, const LumoRAGDocument& b) {
            return vexa_unicode::compareLocalized(a.fileName, b.fileName, true, collation) < 0;
        };
        if (!takeEarlierOrder(before))
            std::stable_sort(documents_.begin(), documents_.end(), before);
        const std::optional<LumoRAGCollection>& existing = request_.existingCollection;
        const vexa_json::SysSeconds now = vexa_json::nowSeconds();
        result_.collection = LumoRAGCollection{collectionID_,
                                               lumo_text::repairedUTF8(request_.collectionName),
                                               std::move(rootPaths),
                                               std::move(documents_),
                                               existing ? existing->createdAt : now,
                                               now};
        result_.indexedFileCount = indexed_;
        result_.skippedUnchangedCount = unchanged_;
        result_.skippedSecurityOrSizeCount = skipped_;
        result_.leftOut = std::move(leftOut_);
        result_.cancelled = stopped;
    }

private:
    static constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);

    void notePlaceOfEarlier(const LumoRAGDocument& earlier) {
        const std::vector<LumoRAGDocument>& earlierDocuments =
            request_.existingCollection->documents;
        if (placeOfEarlier_.empty()) placeOfEarlier_.assign(earlierDocuments.size(), kNoPlace);
        placeOfEarlier_[static_cast<std::size_t>(&earlier - earlierDocuments.data())] =
            documents_.size();
    }

    // A re-run that reused every document meets them in the walk's order, and the earlier run
    // left them sorted: that order is checked pair by pair, equal names in the walk's order as
    // the stable sort leaves them, and taken when it holds, with a comparison or two per
    // document rather than a sort's many.
    template <class Before>
    bool takeEarlierOrder(const Before& before) {
        std::vector<std::size_t> order;
        order.reserve(documents_.size());
        for (const std::size_t place : placeOfEarlier_) {
            if (place != kNoPlace) order.push_back(place);
        }
        if (order.size() != documents_.size()) return false;
        for (std::size_t k = 1; k < order.size(); ++k) {
            const LumoRAGDocument& first = documents_[order[k - 1]];
            const LumoRAGDocument& second = documents_[order[k]];
            if (before(second, first)) return false;
            if (order[k - 1] > order[k] && !before(first, second)) return false;
        }
        std::vector<LumoRAGDocument> sorted;
        sorted.reserve(order.size());
        for (const std::size_t place : order) sorted.push_back(std::move(documents_[place]));
        documents_ = std::move(sorted);
        return true;
    }

    void emit(LumoRAGChunk&& chunk, std::any&& prepared = {}) {
        ++chunkCount_;
        if (request_.onChunk) {
            request_.onChunk(std::move(chunk), std::move(prepared));
        } else {
            result_.chunks.push_back(std::move(chunk));
        }
    }

    void emitEarlier(const std::string& documentID, const EarlierChunks& chunks) {
        for (const LumoRAGChunk* chunk : chunks.whole) emit(LumoRAGChunk(*chunk));
        if (chunks.numbers == nullptr) return;
        if (request_.onChunk && request_.onNumberedChunks) {
            chunkCount_ += static_cast<std::int64_t>(chunks.numbers->size());
            request_.onNumberedChunks(collectionID_, documentID, *chunks.numbers);
            return;
        }
        for (const std::size_t number : *chunks.numbers) {
            emit(LumoRAGChunk{request_.numberedChunkID(number), collectionID_, documentID});
        }
    }

    void report(std::size_t position, const Candidate& file) const {
        if (!request_.onProgress) return;
        request_.onProgress(LumoRAGIndexProgress{
            static_cast<std::int64_t>(position + 1), static_cast<std::int64_t>(fileCount_),
            indexed_, unchanged_, file.location.filename().native(), chunkCount_});
    }

    const LumoRAGIndexRequest& request_;
    const std::string& collectionID_;
    LumoRAGIndexResult& result_;
    const std::size_t fileCount_;
    std::int64_t skipped_;
    LumoRAGLeftOutFiles leftOut_;
    std::int64_t indexed_ = 0;
    std::int64_t unchanged_ = 0;
    std::int64_t chunkCount_ = 0;
    std::vector<LumoRAGDocument> documents_;
    // Each earlier document's place in documents_, by its place in the earlier collection;
    // empty until one is reused.
    std::vector<std::size_t> placeOfEarlier_;
    // Files are taken in the list's order: those before this position were.
    std::size_t takenUpTo_ = 0;
    std::vector<std::string> settledElsewhere_;
};

}  // namespace

LumoRAGIndexResult OfflineRAGEngine::indexURLs(const LumoRAGIndexRequest& request) const {
    const std::stop_token& stop = request.stop;
    LumoRAGIndexResult result;
    const std::string collectionID =
        request.existingCollection ? request.existingCollection->id : vexa_json::makeUUID();
    const std::size_t workers = request.workerCount > 0
                                    ? static_cast<std::size_t>(request.workerCount)
                                    : defaultWorkerCount();
    const EarlierState earlier = earlierStateOf(request, collectionID);

    // Reading, hashing, chunking and tokenizing run on the workers; counting, progress and the
    // merge stay here, in file-list order, so the result does not depend on the worker count.
    const std::function<std::any(std::span<LumoRAGChunk>)> noPreparing;
    ReadBuffers buffers;
    const FileWork work{collectionID,
                        earlier.byPath,
                        earlier.chunks,
                        request.chunkChars,
                        request.chunkOverlap,
                        request.onChunk ? request.prepareChunks : noPreparing,
                        buffers};
    // The digest library is loaded on a thread of its own while the folders are listed, rather
    // than by the first worker to hash a file while the others wait for it.
    std::jthread settingUpDigest(&OfflineRAGEngine::prepareDigest);
    GatheredFiles gathered = gatherFiles(request.urls, stop, workers, work);
    std::vector<Candidate>& files = gathered.files;
    bool stopped = gathered.stopped;
    RunHandOver handOver(request, collectionID, result, files.size(), gathered.skipped,
                         std::move(gathered.leftOut));

    // The files the walk settled need no worker.
    std::vector<std::size_t> unsettled;
    for (std::size_t position = 0; position < files.size(); ++position) {
        if (!files[position].unchanged) unsettled.push_back(position);
    }
    std::optional<VexaOrderedWork<FileOutcome>> pool;
    if (workers > 1 && unsettled.size() > 1) {
        // A window wide enough that a long file holds up the merge, not the other workers: the
        // files of a large tree differ in length by thousands of times, and a worker that waits
        // for a long one is a core idle. The files whose chunks wait for the merge are bounded by
        // their size too, so that a folder of large files holds no more than a few of them.
        constexpr std::size_t kWaitingBytes = 64 << 20;
        pool.emplace(
            unsettled.size(), workers, workers * 32,
            [&](std::size_t position) { return work(files[unsettled[position]], stop); },
            [](const FileOutcome& outcome) {
                return outcome.kind == FileOutcome::Kind::chunked
                           ? static_cast<std::size_t>(std::max<std::int64_t>(outcome.size, 0))
                           : std::size_t{0};
            },
            kWaitingBytes);
    }

    for (std::size_t position = 0; position < files.size() && !stopped; ++position) {
        if (stop.stop_requested()) {
            stopped = true;
            break;
        }
        Candidate& file = files[position];
        const bool settled = file.unchanged.has_value();
        FileOutcome outcome = settled ? std::move(*file.unchanged)
                              : pool  ? pool->next()
                                      : work(file, stop);
        // A worker may have read the file well before this point; a link that leads elsewhere
        // by now is settled where it leads now, as a serial run would.
        if (pool && !settled && outcome.kind != FileOutcome::Kind::stopped &&
            !listedByItsCanonicalPath(file) && canonicalPath(file.location) != outcome.canonical) {
            outcome = work(file, stop);
        }
        if (outcome.kind == FileOutcome::Kind::stopped) {
            stopped = true;
            break;
        }
        handOver.take(position, file, std::move(outcome));
    }
    pool.reset();

    if (stopped && request.existingCollection)
        handOver.keepUnreached(earlier, files, gathered.rootPaths);
    handOver.finish(std::move(gathered.rootPaths), stopped);
    return result;
}
