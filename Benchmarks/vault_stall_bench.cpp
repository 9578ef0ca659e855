// Measures how long the studio keeps its main thread from the event loop with a large knowledge
// base: a heartbeat timer ticks every 5 ms on the main thread and the largest gap between two
// ticks is the longest stall. The data folder is written first through the persistence store
// (90,000 chunks by default, in three collections of 1,000 documents); then the studio view
// model is made on it and, with the heartbeat running:
//   (a) the vault loads as when the tab opens: the studio reads its data, the vault tab is shown
//       and reads its collection rows, the shown collection's documents and the chunk count;
//   (b) a document filter is typed one key at a time, each key filtering the shown collection's
//       documents and making their rows, as the document list does;
//   (c) playground queries run over all collections until their hits are in;
//   (d) a document's chunks open in the inspector and its chunk filter is typed;
//   (e) a collection is deleted, until the vault and its search index show it gone and saved.
// Each is printed against the 100 ms budget; the reference is the same heartbeat over an idle
// loop, measured in the same run.
//
// With --views the same data is opened in the real studio window (offscreen), with its first
// document holding 3,000 chunks, and the stalls are those of the views as well:
//   (a) the RAG tab opens on a collection of 1,000 documents, until its rows are shown;
//   (b) a document filter is typed into its field key by key, then cleared;
//   (c) a playground query runs from the tab, until its hit cards are shown;
//   (d) the chunk inspector opens on the 3,000-chunk document, until its cards are shown.
//
//   vault_stall_bench [--views] [--chunks N] [--budget-ms N] [--keep-data]

#include <fmt/format.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "StallHeartbeat.hpp"
#include "Support/LumoStudioTestAccess.hpp"
#include "Support/LumoStudioVaultTestAccess.hpp"
#include "Support/VexaOffscreenDesktop.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"
#include "VexaLumoApp/App/VexaLumoAppDelegate.hpp"
#include "VexaLumoApp/Controllers/LumoStudioWindowController.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"
#include "VexaLumoApp/Views/LumoRAGVaultView/LumoRAGVaultRules.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = stall_bench::Clock;

constexpr int kCollections = 3;
constexpr int kWordsPerChunk = 130;
constexpr int kLargeDocumentChunks = 3'000;
constexpr std::chrono::milliseconds kTick{5};

// Words made of syllables, the first ones far more frequent, as in real text.
class Words {
public:
    explicit Words(std::size_t count) {
        static constexpr std::string_view kSyllables[] = {
            "ka", "lo",  "mi",  "ren", "ta", "vos", "ul",  "bri", "den", "sa",  "po",  "gel",
            "fi", "nor", "que", "ath", "zo", "li",  "mar", "te",  "cu",  "ben", "dra", "wi"};
        constexpr std::size_t kSyllableCount = std::size(kSyllables);
        for (std::size_t n = 0; words_.size() < count; ++n) {
            std::string word;
            for (std::size_t rest = n + kSyllableCount; rest > 0; rest /= kSyllableCount) {
                word += kSyllables[rest % kSyllableCount];
            }
            words_.push_back(std::move(word));
        }
    }
    const std::string& operator[](std::size_t at) const { return words_[at]; }
    // Skewed towards the front: the cube of a uniform draw.
    const std::string& draw(std::mt19937_64& random) const {
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        return words_[static_cast<std::size_t>(u * u * u * static_cast<double>(words_.size()))];
    }

private:
    std::vector<std::string> words_;
};

std::string hexDigest(std::mt19937_64& random) {
    std::string digest;
    while (digest.size() < 64) digest += fmt::format("{:016x}", random());
    return digest;
}

// Writes `chunkCount` chunks in kCollections collections of documents of 30 chunks each (the
// first one `firstDocumentChunks` when that is set) through the store, as an indexing run's save
// would leave them.
void writeKnowledgeBase(const fs::path& dataFolder, int chunkCount, const Words& words,
                        int firstDocumentChunks) {
    constexpr int kChunksPerDocument = 30;
    std::mt19937_64 random(42);
    LumoRAGIndex index;
    const int documentCount = std::max(1, chunkCount / kChunksPerDocument);
    const auto now =
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    for (int c = 0; c < kCollections; ++c) {
        LumoRAGCollection collection;
        collection.id = vexa_json::makeUUID();
        collection.name = fmt::format("corpus-{}", c + 1);
        collection.rootPaths = {fmt::format("/bench/corpus-{}", c + 1)};
        collection.createdAt = collection.updatedAt = now;
        index.collections.push_back(std::move(collection));
    }
    int written = 0;
    for (int d = 0; d < documentCount && written < chunkCount; ++d) {
        LumoRAGCollection& collection =
            index.collections[static_cast<std::size_t>(d % kCollections)];
        LumoRAGDocument document;
        document.id = vexa_json::makeUUID();
        document.fileName = fmt::format("file-{:04}.md", d);
        document.path = fmt::format("{}/part-{:02}/{}", collection.rootPaths.front(), d % 37,
                                    document.fileName);
        document.sha256 = hexDigest(random);
        document.indexedAt = now;
        const int planned = d == 0 && firstDocumentChunks > 0 ? firstDocumentChunks
                            : d + 1 == documentCount          ? chunkCount - written
                                                              : kChunksPerDocument;
        const int chunks = std::min(planned, chunkCount - written);
        for (int k = 0; k < chunks; ++k, ++written) {
            LumoRAGChunk chunk;
            chunk.id = vexa_json::makeUUID();
            chunk.collectionID = collection.id;
            chunk.documentID = document.id;
            chunk.filePath = document.path;
            chunk.fileName = document.fileName;
            chunk.lineOrPage = fmt::format("L{}-{}", k * 20 + 1, k * 20 + 20);
            for (int w = 0; w < kWordsPerChunk; ++w) {
                chunk.content += words.draw(random);
                chunk.content += w % 14 == 13 ? ".\n" : " ";
            }
            const std::vector<std::string> tokens = lumo_text::tokenize(chunk.content);
            chunk.tokenCount = static_cast<std::int64_t>(tokens.size());
            chunk.termFrequencies = lumo_text::termFrequencies(tokens);
            document.byteSize += static_cast<std::int64_t>(chunk.content.size());
            index.chunks.push_back(std::move(chunk));
        }
        document.chunkCount = chunks;
        collection.documents.push_back(std::move(document));
    }
    LumoPersistenceStore store(dataFolder);
    LumoSettings settings;
    settings.language = VexaLanguage::en;
    // Nothing listens there: the model refresh fails at once and leaves the machine alone.
    for (const LumoProviderKind kind :
         {LumoProviderKind::ollama, LumoProviderKind::lmStudio, LumoProviderKind::mlxServer,
          LumoProviderKind::openAICompatible, LumoProviderKind::trelvinCredits}) {
        settings.setEndpoint("http://127.0.0.1:9", kind);
    }
    store.settings().saveSettings(settings);
    const LumoDataFolderLock lock(dataFolder);
    store.rag().saveRAGIndex(index, lock);
}

using stall_bench::Heartbeat;
using stall_bench::serveUntil;

void serveFor(double seconds) {
    const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(seconds));
    serveUntil([&] { return Clock::now() >= until; }, seconds + 1);
}

// Runs `steps` one after another from the event loop, `spacing` apart, as typed keys come.
void typeSteps(const std::vector<std::function<void()>>& steps, std::chrono::milliseconds spacing) {
    std::size_t next = 0;
    QTimer keys;
    keys.setInterval(spacing);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (next < steps.size()) steps[next++]();
    });
    keys.start();
    serveUntil([&] { return next >= steps.size(); }, 120);
    keys.stop();
}

// What the document list shows for a filter: the shown collection's matching documents as rows.
std::size_t showDocumentRows(const LumoStudioVault& vault, std::string_view filter) {
    const LumoRAGCollection* shown =
        lumo_rag_vault::shownCollection(vault.ragCollections(), vault.selectedCollectionID());
    if (shown == nullptr) return 0;
    QList<LumoRAGDocumentItem> rows;
    for (const std::size_t at : lumo_rag_vault::filteredDocuments(*shown, filter)) {
        rows.push_back(LumoRAGDocumentItem(shown->documents[at]));
    }
    return static_cast<std::size_t>(rows.size());
}

// The process's resident size, or its peak (VmHWM), in MiB.
double statusMiB(std::string_view field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::string_view(line).starts_with(field)) kib = std::atof(line + field.size());
    }
    std::fclose(status);
    return kib / 1024;
}

// The peak since the last call, which starts the next one from the resident size.
double stepPeakMiB() {
    const double peak = statusMiB("VmHWM:");
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    return peak;
}

struct Line {
    Line(std::string what, double worstMs, std::string note)
        : what(std::move(what)),
          worstMs(worstMs),
          note(std::move(note)),
          peakMiB(stepPeakMiB()),
          residentMiB(statusMiB("VmRSS:")) {}

    std::string what;
    double worstMs;
    std::string note;
    // Made once the step is done: its peak, and the resident size it left.
    double peakMiB;
    double residentMiB;
};

// The view model alone, stepped as its views would.
std::vector<Line> measureViewModel(const fs::path& dataFolder, int chunkCount, const Words& words,
                                   Heartbeat& heartbeat) {
    std::vector<Line> lines;
    // (a) Load and open the tab.
    heartbeat.start();
    QElapsedTimer loading;
    loading.start();
    auto studio = std::make_unique<LumoStudioViewModel>(
        LumoStudioViewModel::Environment{.dataFolder = dataFolder});
    LumoStudioVault& vault = *studio->vault();
    studio->setSelectedTab(LumoStudioTab::ragVault);
    const bool loaded = serveUntil(
        [&] {
            return LumoStudioTestAccess::isDataLoaded(*studio) && vault.chunkCount() == chunkCount;
        },
        600);
    const double loadSeconds = static_cast<double>(loading.elapsed()) / 1000.0;
    int shownRows = vault.collectionRows()->count();
    for (int row = 0; row < shownRows; ++row) (void)vault.collectionRows()->get(row);
    const std::size_t documentRows = showDocumentRows(vault, "");
    (void)vault.playgroundResultItems();
    serveFor(1.5);
    lines.push_back({"(a) load and open the vault tab", heartbeat.stop(),
                     loaded ? fmt::format("{} collections, {} document rows, in {:.1f} s",
                                          shownRows, documentRows, loadSeconds)
                            : "the chunks never all came in"});

    // (b) A document filter typed key by key.
    const std::string filter = "part-07/file-07";
    std::vector<std::function<void()>> keys;
    std::size_t lastRows = 0;
    for (std::size_t length = 1; length <= filter.size(); ++length) {
        keys.emplace_back(
            [&, length] { lastRows = showDocumentRows(vault, filter.substr(0, length)); });
    }
    heartbeat.start();
    typeSteps(keys, std::chrono::milliseconds(40));
    serveFor(0.3);
    lines.push_back({"(b) document filter, key by key", heartbeat.stop(),
                     fmt::format("{} keys, {} rows left", filter.size(), lastRows)});

    // (c) Playground queries over every collection.
    const std::vector<std::string> queries = {
        words[0],
        words[1] + " " + words[2] + " " + words[3],
        words[40] + " " + words[900],
        words[7000],
        words[4] + " " + words[120] + " " + words[2500] + " " + words[11000] + " " + words[6],
    };
    vault.setSelectedCollectionID(std::nullopt);
    heartbeat.start();
    int answered = 0;
    std::size_t hits = 0;
    for (const std::string& query : queries) {
        bool in = false;
        const QMetaObject::Connection connection = QObject::connect(
            &vault, &LumoStudioVault::playgroundResultsChanged, [&] { in = true; });
        vault.setPlaygroundQuery(QString::fromStdString(query));
        vault.runRAGPlaygroundSearch();
        if (serveUntil([&] { return in; }, 120)) ++answered;
        QObject::disconnect(connection);
        hits += vault.playgroundResults().size();
        serveFor(0.1);
    }
    lines.push_back({"(c) playground queries", heartbeat.stop(),
                     fmt::format("{} of {} answered, {} hits", answered, queries.size(), hits)});

    // (d) The inspector: one document's chunks, then its chunk filter typed key by key.
    const LumoRAGCollection* shown =
        lumo_rag_vault::shownCollection(vault.ragCollections(), vault.selectedCollectionID());
    const std::string documentID = shown->documents[shown->documents.size() / 2].id;
    std::vector<lumo_rag_vault::LumoLoweredChunk> lowered;
    keys.clear();
    keys.emplace_back([&] {
        const QList<LumoRAGChunkItem> items =
            vault.chunksForDocument(QString::fromStdString(documentID));
        lowered =
            lumo_rag_vault::loweredChunks(lumo_vault_test::documentChunkRecords(vault, documentID));
        lastRows = static_cast<std::size_t>(items.size());
    });
    const std::string chunkFilter = words[3] + " " + words[0];
    for (std::size_t length = 1; length <= chunkFilter.size(); ++length) {
        keys.emplace_back([&, length] {
            lastRows =
                lumo_rag_vault::filteredChunks(lowered, chunkFilter.substr(0, length)).size();
        });
    }
    heartbeat.start();
    typeSteps(keys, std::chrono::milliseconds(40));
    serveFor(0.3);
    lines.push_back({"(d) chunk inspector and its filter", heartbeat.stop(),
                     fmt::format("{} chunks listed, {} left", lowered.size(), lastRows)});

    // (e) A collection deleted, until the vault, its index and the files agree.
    const std::string removed = vault.ragCollections().back().id;
    const int remaining =
        chunkCount - static_cast<int>(vault.ragCollections().back().totalChunks());
    bool saved = false;
    QObject::connect(&vault, &LumoStudioVault::indexSaved, [&] { saved = true; });
    heartbeat.start();
    QElapsedTimer deleting;
    deleting.start();
    vault.deleteRAGCollection(QString::fromStdString(removed));
    const bool gone = serveUntil(
        [&] {
            // The index as last built: searchIndex() would wait for a build under way.
            return saved && vault.chunksAreCurrent() && vault.chunkCount() == remaining &&
                   vault.sharedSearchIndex()->size() == static_cast<std::size_t>(remaining);
        },
        600);
    const double deleteSeconds = static_cast<double>(deleting.elapsed()) / 1000.0;
    serveFor(0.5);
    lines.push_back(
        {"(e) delete a collection", heartbeat.stop(),
         gone ? fmt::format("{} chunks left, saved, in {:.1f} s", remaining, deleteSeconds)
              : "the deletion never settled"});

    heartbeat.start();
    studio.reset();
    lines.push_back({"(f) the studio closes", heartbeat.stop(), "(information)"});

    return lines;
}

QQuickItem* findItem(QQuickItem* under, const QString& name) {
    if (under == nullptr) return nullptr;
    if (under->objectName() == name) return under;
    for (QQuickItem* child : under->childItems()) {
        if (QQuickItem* found = findItem(child, name)) return found;
    }
    return nullptr;
}

// The real studio window over the data folder, stepped as a user would through the RAG tab.
std::vector<Line> measureViews(const fs::path& dataFolder, int chunkCount, const Words& words,
                               Heartbeat& heartbeat) {
    std::vector<Line> lines;
    heartbeat.start();
    VexaLumoAppDelegate delegate(LumoStudioViewModel::Environment{.dataFolder = dataFolder},
                                 VexaUserDefaults::standard());
    LumoStudioViewModel& studio = delegate.viewModel();
    LumoStudioVault& vault = *studio.vault();
    delegate.applicationDidFinishLaunching();
    const bool launched = serveUntil(
        [&] {
            return LumoStudioTestAccess::isDataLoaded(studio) && vault.chunkCount() == chunkCount &&
                   vault.chunksAreCurrent() && delegate.studioWindowController()->window();
        },
        600);
    serveFor(1.5);
    lines.push_back({"(-) launch, chat tab", heartbeat.stop(), "(information)"});
    if (!launched) {
        lines.back().note = "the chunks never all came in";
        return lines;
    }
    QQuickWindow& window = *delegate.studioWindowController()->window();
    const auto find = [&](const QString& name, QQuickItem* under = nullptr) {
        return findItem(under != nullptr ? under : window.contentItem(), name);
    };
    const auto text = [&](const QString& name) {
        QQuickItem* item = find(name);
        return item != nullptr ? item->property("text").toString() : QString();
    };

    // (a) The tab opens.
    heartbeat.start();
    studio.setSelectedTab(LumoStudioTab::ragVault);
    const bool opened = serveUntil([&] { return find("documentRow-0") != nullptr; }, 120);
    serveFor(1);
    QObject* workspace = nullptr;
    if (QQuickItem* view = find("LumoRAGVaultView"))
        workspace = view->property("workspace").value<QObject*>();
    lines.push_back({"(a) open the RAG tab", heartbeat.stop(),
                     opened && workspace != nullptr
                         ? fmt::format("{} documents", text("documentCount").toStdString())
                         : "the tab never showed its rows"});
    if (lines.back().note.starts_with("the tab")) return lines;

    // (b) A document filter typed into its field, then cleared.
    QQuickItem* filterField = find("documentFilter");
    const QString filter = "part-07/file-07";
    std::vector<std::function<void()>> keys;
    for (qsizetype length = 1; length <= filter.size(); ++length) {
        keys.emplace_back([&, length] { filterField->setProperty("text", filter.left(length)); });
    }
    QString narrowest;
    keys.emplace_back([&] {
        narrowest = text("documentCount");
        filterField->setProperty("text", QString());
    });
    heartbeat.start();
    typeSteps(keys, std::chrono::milliseconds(40));
    serveFor(0.5);
    lines.push_back({"(b) document filter typed, cleared", heartbeat.stop(),
                     fmt::format("{} keys, {} at the end, {} cleared", filter.size(),
                                 narrowest.toStdString(), text("documentCount").toStdString())});

    // (c) A playground query from the tab, over every collection, until its cards show.
    vault.setSelectedCollectionID(std::nullopt);
    serveFor(1);
    heartbeat.start();
    vault.setPlaygroundQuery(QString::fromStdString(words[1] + " " + words[40] + " " + words[900]));
    QMetaObject::invokeMethod(workspace, "search");
    const bool answered = serveUntil([&] { return find("hitCard-0") != nullptr; }, 120);
    serveFor(0.5);
    lines.push_back({"(c) playground query", heartbeat.stop(),
                     answered ? fmt::format("{} hits", vault.playgroundResults().size())
                              : "no hit card showed"});

    // (d) The inspector on the largest document, until its cards show.
    const LumoRAGDocument* largest = nullptr;
    std::string largestCollection;
    for (const LumoRAGCollection& collection : vault.ragCollections()) {
        for (const LumoRAGDocument& document : collection.documents) {
            if (largest == nullptr || document.chunkCount > largest->chunkCount) {
                largest = &document;
                largestCollection = collection.id;
            }
        }
    }
    vault.setSelectedCollectionID(largestCollection);
    const QString documentID = QString::fromStdString(largest->id);
    const int largestChunks = static_cast<int>(largest->chunkCount);
    serveFor(1);
    heartbeat.start();
    QMetaObject::invokeMethod(workspace, "inspect", Q_ARG(QString, documentID));
    const bool inspected = serveUntil([&] { return find("chunkCard-0") != nullptr; }, 120);
    serveFor(0.5);
    lines.push_back({"(d) inspector on the largest document", heartbeat.stop(),
                     inspected ? fmt::format("{} chunks", largestChunks) : "no chunk card showed"});
    QMetaObject::invokeMethod(workspace, "closeInspector");
    serveFor(0.3);
    return lines;
}

int run(int chunkCount, double budgetMs, bool keepData, bool views) {
    const fs::path root =
        fs::temp_directory_path() / fmt::format("vault_stall_bench-{}", std::random_device{}());
    const fs::path dataFolder = root / "VexaLumo";
    fs::create_directories(dataFolder);
    // The store's keyring and defaults stay inside the bench folder too.
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);

    const Words words(12'000);
    QElapsedTimer writing;
    writing.start();
    writeKnowledgeBase(dataFolder, chunkCount, words, views ? kLargeDocumentChunks : 0);
    const double chunksFileMiB =
        static_cast<double>(fs::file_size(dataFolder / "rag-chunks.json")) / 1048576.0;
    fmt::print("vault_stall_bench: {} chunks written in {:.1f} s, rag-chunks.json {:.1f} MiB\n",
               chunkCount, static_cast<double>(writing.elapsed()) / 1000.0, chunksFileMiB);
    // What writing the data took is given back: the peaks are the steps' own.
    ::malloc_trim(0);
    stepPeakMiB();

    Heartbeat heartbeat;

    heartbeat.start();
    serveFor(2);
    const double idleMs = heartbeat.stop();

    const std::vector<Line> lines =
        views ? measureViews(dataFolder, chunkCount, words, heartbeat)
              : measureViewModel(dataFolder, chunkCount, words, heartbeat);

    fmt::print(
        "vault_stall_bench: {} chunks, heartbeat every {} ms; idle loop's largest gap "
        "{:.1f} ms\n",
        chunkCount, kTick.count(), idleMs);
    fmt::print("{:<38} {:>12}  vs {:>14}  {:>7}  {:>8}  {:>9}  {:>9}  {}\n", "step",
               "longest stall", "budget", "ratio", "goal", "peak", "resident", "");
    bool allMet = true;
    for (const Line& line : lines) {
        const bool information = line.note == "(information)";
        const bool met = line.worstMs <= budgetMs;
        if (!information) allMet = allMet && met;
        fmt::print(
            "{:<38} {:>9.1f} ms  vs {:>11.0f} ms  {:>6.2f}x  {:>8}  {:>5.0f} MiB  {:>5.0f} MiB"
            "  {}\n",
            line.what, line.worstMs, budgetMs, line.worstMs / budgetMs,
            information ? "(info)" : (met ? "met" : "NOT met"), line.peakMiB, line.residentMiB,
            line.note);
    }
    // Every step's peak against what the first left settled plus a quarter of the chunks file.
    const double settled = lines.front().residentMiB;
    double worstPeak = 0;
    for (std::size_t at = 1; at < lines.size(); ++at) {
        if (lines[at].note != "(information)") worstPeak = std::max(worstPeak, lines[at].peakMiB);
    }
    fmt::print(
        "peak of the steps after the first: {:.0f} MiB, against {:.0f} MiB settled + a "
        "quarter of the {:.0f} MiB chunks file = {:.0f} MiB: {}\n",
        worstPeak, settled, chunksFileMiB, settled + chunksFileMiB / 4,
        worstPeak <= settled + chunksFileMiB / 4 ? "met" : "NOT met");
    fmt::print("{:<38} {:>9.1f} ms  (the reference: the same heartbeat over an idle loop)\n",
               "idle loop", idleMs);

    if (keepData) {
        fmt::print("vault_stall_bench: data kept in {}\n", dataFolder.native());
    } else {
        fs::remove_all(root);
    }
    return allMet ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int chunkCount = 90'000;
    double budgetMs = 100;
    bool keepData = false;
    bool views = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--keep-data") {
            keepData = true;
        } else if (flag == "--chunks" && i + 1 < argc) {
            chunkCount = std::max(1, std::atoi(argv[++i]));
        } else if (flag == "--budget-ms" && i + 1 < argc) {
            budgetMs = std::max(1.0, std::atof(argv[++i]));
        } else if (flag == "--views") {
            views = true;
        } else {
            std::fprintf(stderr,
                         "usage: vault_stall_bench [--views] [--chunks N] [--budget-ms N] "
                         "[--keep-data]\n");
            return 2;
        }
    }
    const fs::path screen =
        fs::temp_directory_path() / fmt::format("vault_stall_bench-screen-{}", ::getpid());
    vexa_test::useOffscreenDesktop(screen);
    // The studio's main menu is made of widgets.
    QApplication app(argc, argv);
    const vexa_qt::MainQueueExecutor mainQueue;
    const int status = run(chunkCount, budgetMs, keepData, views);
    std::error_code ignored;
    fs::remove_all(screen, ignored);
    return status;
}
