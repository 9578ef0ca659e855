// Measures retrieval against SQLite FTS5 as the reference and prints, for each speed goal, the
// figure, the reference, their ratio, the goal and whether it is met. In process: indexing
// throughput against an FTS5 build of the same files, and query latency over a loaded index
// against FTS5 over the same chunks and queries. As commands: `vexalumo index`, `status` and
// `search` run in a private data folder, the search against the sqlite3 shell answering the same
// FTS5 query over the same chunks, with each command's peak memory against rag-chunks.json.
//
//   rag_bench [folder] [--cli PATH] [--sqlite3 PATH] [--chunk-chars N] [--overlap N]
//             [--top-k N] [--rounds N]
//
// The folder defaults to Python's email package (about 30 files); the command-line client to the
// one this build made.

#include <fcntl.h>
#include <fmt/format.h>
#include <malloc.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A fixed mix: common and rare words, one- to five-term questions, a number, non-ASCII text.
constexpr std::string_view kQueries[] = {
    "license",
    "copyright notice",
    "GNU General Public License version 2",
    "permission is hereby granted free of charge",
    "how to install the package",
    "configuration file location",
    "debian maintainer changelog",
    "unicode normalization",
    "memory allocation error",
    "network socket timeout",
    "python module import path",
    "thread safety",
    "regular expression syntax",
    "compile with cmake",
    "2023",
    "UTF-8 encoding",
    "security vulnerability fix",
    "documentation html manual",
    "İstanbul café naïve",
    "zlib compression",
};

struct Options {
    fs::path folder = RAG_BENCH_DEFAULT_CORPUS;
    fs::path cli = RAG_BENCH_DEFAULT_CLI;
    std::string sqlite3 = "sqlite3";
    int chunkChars = 900;
    int chunkOverlap = 160;
    int topK = 8;
    int rounds = 5;
};

Options parseOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    bool folderGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::invalid_argument("missing value");
            return std::string(args[++i]);
        };
        if (args[i] == "--chunk-chars") {
            options.chunkChars = std::stoi(value());
        } else if (args[i] == "--overlap") {
            options.chunkOverlap = std::stoi(value());
        } else if (args[i] == "--top-k") {
            options.topK = std::stoi(value());
        } else if (args[i] == "--rounds") {
            options.rounds = std::max(1, std::stoi(value()));
        } else if (args[i] == "--cli") {
            options.cli = value();
        } else if (args[i] == "--sqlite3") {
            options.sqlite3 = value();
        } else if (!folderGiven && !args[i].starts_with("--")) {
            options.folder = args[i];
            folderGiven = true;
        } else {
            throw std::invalid_argument("unexpected argument " + std::string(args[i]));
        }
    }
    return options;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

double mebibytes(double bytes) { return bytes / (1024.0 * 1024.0); }

long peakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Latencies {
    double p50Ms;
    double p99Ms;
};

template <typename RunQuery>
Latencies timeQueries(int rounds, RunQuery&& run) {
    std::vector<double> samples;
    for (int round = 0; round < rounds; ++round) {
        for (const auto query : kQueries) {
            const auto start = Clock::now();
            run(query);
            samples.push_back(secondsSince(start) * 1000.0);
        }
    }
    return {percentile(samples, 0.50), percentile(samples, 0.99)};
}

// One goal line: "ratio <= goal" when lower is better, ">= goal" when higher is.
void printGoal(std::string_view what, std::string_view figure, std::string_view reference,
               double ratio, std::string_view goalText, std::optional<bool> met) {
    fmt::print("{:<30} {:>22}  vs {:>22}  {:>8.2f}x  goal {:<8} {}\n", what, figure, reference,
               ratio, goalText, met ? (*met ? "met" : "NOT met") : "(info)");
}

// A child's wall time and peak resident memory (wait4's own rusage, so only that child counts).
struct ChildRun {
    double seconds = 0;
    long peakKiB = 0;
};

// Runs one command to its end; nullopt when it could not start or did not exit with 0.
std::optional<ChildRun> spawnAndWait(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const auto& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned =
        posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    const double seconds = secondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return ChildRun{seconds, usage.ru_maxrss};
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool readAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Starts the commands from a small process forked before the benchmark grows. Linux counts the
// memory of the process a child is started from, up to the child's exec, in the child's peak;
// started from the benchmark itself, every command would report the benchmark's own peak.
class Launcher {
public:
    Launcher() {
        int requests[2];
        int replies[2];
        if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot make the launcher's pipes");
        }
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("cannot start the launcher");
        if (pid_ == 0) {
            ::close(requests[1]);
            ::close(replies[0]);
            serve(requests[0], replies[1]);
            ::_exit(0);
        }
        ::close(requests[0]);
        ::close(replies[1]);
        requests_ = requests[1];
        replies_ = replies[0];
    }
    ~Launcher() {
        ::close(requests_);
        ::close(replies_);
        ::waitpid(pid_, nullptr, 0);
    }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    ChildRun run(const std::vector<std::string>& argv) {
        std::string request;
        for (const auto& arg : argv) request.append(arg).push_back('\0');
        const std::uint64_t size = request.size();
        Reply reply{};
        if (!writeAll(requests_, &size, sizeof size) ||
            !writeAll(requests_, request.data(), request.size()) ||
            !readAll(replies_, &reply, sizeof reply)) {
            throw std::runtime_error("the launcher stopped");
        }
        if (!reply.ok) {
            throw std::runtime_error(
                fmt::format("{} {} failed", argv[0], argv.size() > 1 ? argv[1] : ""));
        }
        return {reply.seconds, reply.peakKiB};
    }

private:
    struct Reply {
        bool ok;
        double seconds;
        long peakKiB;
    };

    static void serve(int requests, int replies) {
        std::uint64_t size = 0;
        while (readAll(requests, &size, sizeof size)) {
            std::string request(size, '\0');
            if (!readAll(requests, request.data(), size)) return;
            std::vector<std::string> argv;
            for (std::size_t at = 0; at < request.size();) {
                const std::size_t end = request.find('\0', at);
                argv.push_back(request.substr(at, end - at));
                at = end + 1;
            }
            const std::optional<ChildRun> run = spawnAndWait(argv);
            const Reply reply{run.has_value(), run ? run->seconds : 0, run ? run->peakKiB : 0};
            if (!writeAll(replies, &reply, sizeof reply)) return;
        }
    }

    pid_t pid_ = -1;
    int requests_ = -1;
    int replies_ = -1;
};

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

void check(int code, sqlite3* db, std::string_view what) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        throw std::runtime_error(fmt::format("{}: {}", what, sqlite3_errmsg(db)));
    }
}

void exec(sqlite3* db, const char* sql) {
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

Statement prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr), db,
          "prepare");
    return Statement(statement);
}

// Inserts each text as one row of a new FTS5 table in one transaction.
template <typename Texts>
void fillTable(sqlite3* db, std::string_view table, Texts&& texts) {
    exec(db, fmt::format("CREATE VIRTUAL TABLE {} USING fts5(content, tokenize = 'unicode61 "
                         "remove_diacritics 0')",
                         table)
                 .c_str());
    exec(db, "BEGIN");
    const Statement insert = prepare(db, fmt::format("INSERT INTO {}(content) VALUES (?1)", table));
    texts([&](std::string_view text) {
        sqlite3_bind_text(insert.get(), 1, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        check(sqlite3_step(insert.get()), db, "insert");
        sqlite3_reset(insert.get());
    });
    exec(db, "COMMIT");
}

// The query's own tokens, each quoted as an FTS5 string and joined with OR, which is the
// engine's any-term matching.
std::string matchExpression(std::string_view query) {
    std::string expression;
    for (const auto& token : lumo_text::tokenize(query)) {
        if (!expression.empty()) expression += " OR ";
        expression += '"';
        for (const char c : token) {
            if (c == '"') expression += '"';
            expression += c;
        }
        expression += '"';
    }
    return expression;
}

constexpr std::string_view kSelect =
    "SELECT rowid, bm25(chunks), substr(content, 1, 240) FROM chunks WHERE chunks MATCH ";

// The same statement as one SQL text for the sqlite3 shell.
std::string shellQuery(std::string_view query, int topK) {
    std::string literal = "'";
    for (const char c : matchExpression(query)) {
        if (c == '\'') literal += '\'';
        literal += c;
    }
    literal += '\'';
    return fmt::format("{}{} ORDER BY bm25(chunks) LIMIT {};", kSelect, literal, topK);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A private temporary folder, removed at the end.
struct WorkFolder {
    fs::path path;
    WorkFolder() {
        std::string pattern = (fs::temp_directory_path() / "rag_bench.XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a work folder");
        path = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
};

std::string megabytesText(double bytes, double seconds) {
    return fmt::format("{:.2f} MB/s", bytes / 1e6 / seconds);
}

std::string millisecondsText(double seconds) { return fmt::format("{:.1f} ms", seconds * 1000.0); }

std::string mebibytesText(double kib) { return fmt::format("{:.1f} MiB", kib / 1024.0); }

void run(const Options& options) {
    const WorkFolder work;
    // The command-line client keeps its data under $XDG_DATA_HOME.
    const fs::path dataHome = work.path / "data";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    Launcher launcher;
    const auto runChild = [&](const std::vector<std::string>& argv) { return launcher.run(argv); };
    const fs::path chunksFile = dataHome / "Trelvin" / "VexaLumo" / "rag-chunks.json";
    const OfflineRAGEngine engine;

    // Indexing in process; builds take the median of a few rounds. The first round's result is
    // the one queried, and the FTS5 reference is filled from it.
    std::vector<double> indexRounds;
    const auto indexFolder = [&] {
        const auto start = Clock::now();
        LumoRAGIndexResult result = engine.indexURLs({.urls = {options.folder},
                                                      .collectionName = "bench",
                                                      .chunkChars = options.chunkChars,
                                                      .chunkOverlap = options.chunkOverlap});
        indexRounds.push_back(secondsSince(start));
        return result;
    };
    LumoRAGIndexResult first = indexFolder();
    const auto bytes = static_cast<double>(first.collection.totalBytes());

    // Queries over the run's records, indexed in memory; the index holds their texts, so the
    // records go, as a holder of the index alone would have them.
    const LumoRAGSearchIndex loaded = LumoRAGSearchIndex::fromChunks(first.chunks);
    const std::size_t chunkCount = first.chunks.size();
    std::vector<LumoRAGChunk>().swap(first.chunks);
    // The peak counts from here: the records' heap given back, and the peak (as the kernel keeps
    // it) started again from what is resident now.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    std::size_t engineHits = 0;
    const Latencies engineLatency = timeQueries(options.rounds, [&](std::string_view query) {
        engineHits += engine.search(query, loaded, std::nullopt, options.topK).size();
    });
    // The engine's own peak: one index, held with its query index, and its queries. The rounds
    // that only time the build and the FTS5 reference come after it: the reference's memory is
    // its own, and a dropped round's freed heap is the allocator's to reuse, not the index's.
    const long inProcessPeakKiB = peakMemoryKiB();
    for (int round = 1; round < options.rounds; ++round) indexFolder();
    const double indexSeconds = median(indexRounds);

    // The same files into FTS5: read, inserted, committed on disk; then its queries.
    const auto openDatabase = [&](const std::string& name) {
        sqlite3* raw = nullptr;
        if (sqlite3_open((work.path / name).c_str(), &raw) != SQLITE_OK) {
            sqlite3_close(raw);
            throw std::runtime_error("cannot open SQLite");
        }
        return Database(raw);
    };
    std::vector<double> ftsBuildRounds;
    for (int round = 0; round < options.rounds; ++round) {
        const Database build = openDatabase(fmt::format("fts-build{}.db", round));
        const auto start = Clock::now();
        fillTable(build.get(), "files", [&](auto&& insert) {
            for (const auto& document : first.collection.documents) insert(readFile(document.path));
        });
        ftsBuildRounds.push_back(secondsSince(start));
    }
    const double ftsBuildSeconds = median(ftsBuildRounds);
    const Database db = openDatabase("fts.db");
    fillTable(db.get(), "chunks", [&](auto&& insert) {
        for (std::size_t c = 0; c < loaded.size(); ++c) {
            insert(loaded.text(c, LumoRAGSearchIndex::TextField::content));
        }
    });
    const Statement select =
        prepare(db.get(), std::string(kSelect) + "?1 ORDER BY bm25(chunks) LIMIT ?2");
    std::size_t ftsHits = 0;
    const Latencies ftsLatency = timeQueries(options.rounds, [&](std::string_view query) {
        const std::string expression = matchExpression(query);
        sqlite3_bind_text(select.get(), 1, expression.data(), static_cast<int>(expression.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int(select.get(), 2, options.topK);
        int code = SQLITE_ROW;
        while ((code = sqlite3_step(select.get())) == SQLITE_ROW) ++ftsHits;
        check(code, db.get(), "query");
        sqlite3_reset(select.get());
    });

    // The command-line client on the same folder.
    const std::string cli = options.cli.string();
    // A first index each round, into a data folder emptied before it; the last one stays.
    std::vector<double> cliIndexRounds;
    long commandPeakKiB = 0;
    for (int round = 0; round < options.rounds; ++round) {
        fs::remove_all(dataHome);
        const ChildRun index = runChild({cli, "index", options.folder.string()});
        cliIndexRounds.push_back(index.seconds);
        commandPeakKiB = std::max(commandPeakKiB, index.peakKiB);
    }
    // Unchanged re-indexes of the folder, each round's seconds and their largest peak.
    const auto reindexRounds = [&] {
        std::pair<std::vector<double>, long> rounds{{}, 0};
        for (int round = 0; round < options.rounds; ++round) {
            const ChildRun reindex = runChild({cli, "index", options.folder.string()});
            rounds.first.push_back(reindex.seconds);
            rounds.second = std::max(rounds.second, reindex.peakKiB);
        }
        commandPeakKiB = std::max(commandPeakKiB, rounds.second);
        return rounds;
    };
    const auto [cliReindexRounds, newestReindexPeakKiB] = reindexRounds();
    const double cliIndexSeconds = median(cliIndexRounds);
    const double cliReindexSeconds = median(cliReindexRounds);
    const auto chunksFileBytes = static_cast<double>(fs::file_size(chunksFile));

    std::vector<double> statusSeconds;
    for (int round = 0; round < options.rounds; ++round) {
        const ChildRun status = runChild({cli, "status"});
        statusSeconds.push_back(status.seconds);
        commandPeakKiB = std::max(commandPeakKiB, status.peakKiB);
    }

    std::vector<double> searchSeconds, shellSeconds;
    long searchPeakKiB = 0;
    for (const auto query : kQueries) {
        const ChildRun search =
            runChild({cli, "search", std::string(query), "--limit", std::to_string(options.topK)});
        searchSeconds.push_back(search.seconds);
        searchPeakKiB = std::max(searchPeakKiB, search.peakKiB);
        shellSeconds.push_back(runChild({options.sqlite3, (work.path / "fts.db").string(),
                                         shellQuery(query, options.topK)})
                                   .seconds);
    }
    commandPeakKiB = std::max(commandPeakKiB, searchPeakKiB);

    // The app's retrieval: the same queries over the view of the data folder it holds (the
    // cache and the chunks file mapped), the search step alone, in process.
    LumoPersistenceStore appStore(chunksFile.parent_path());
    const LumoRAGQueryIndex appView = appStore.rag().loadRAGQueryView();
    std::size_t appHits = 0;
    const Latencies appLatency = timeQueries(options.rounds, [&](std::string_view query) {
        appHits += engine.search(query, appView, std::nullopt, options.topK).size();
    });

    // One small new file, a new folder each round, against copying the chunks file, which a
    // save rewrites whole; and against that copy made durable, as a save makes its file.
    std::vector<double> addSeconds, copySeconds, durableCopySeconds;
    for (int round = 0; round < options.rounds; ++round) {
        const fs::path smallFile = work.path / fmt::format("small{}", round) / "note.txt";
        fs::create_directories(smallFile.parent_path());
        std::ofstream(smallFile) << "a small note " << round << "\n";
        const std::string copyFile = (work.path / "copy.json").string();
        copySeconds.push_back(runChild({"cp", chunksFile.string(), copyFile}).seconds);
        durableCopySeconds.push_back(runChild({"cp", chunksFile.string(), copyFile}).seconds +
                                     runChild({"sync", copyFile}).seconds);
        const ChildRun addOne = runChild({cli, "index", smallFile.string()});
        addSeconds.push_back(addOne.seconds);
        commandPeakKiB = std::max(commandPeakKiB, addOne.peakKiB);
    }
    // The folder is now the oldest collection, its chunks before every added one's: its
    // unchanged re-index against the same one made while it was the newest, above.
    const auto [oldestReindexRounds, oldestReindexPeakKiB] = reindexRounds();

    fmt::print("folder {}: {} files, {} chunks, {:.2f} MB; rag-chunks.json {:.1f} MiB\n",
               options.folder.string(), first.indexedFileCount, chunkCount, bytes / 1e6,
               mebibytes(chunksFileBytes));
    fmt::print(
        "{} queries, each searched once as a command; builds, queries in process, status "
        "and adding x {} rounds (medians); hits engine {}, the app's view {}, FTS5 {}\n\n",
        std::size(kQueries), options.rounds, engineHits, appHits, ftsHits);

    const double searchMedian = median(searchSeconds), shellMedian = median(shellSeconds);
    printGoal("search end to end (median)", millisecondsText(searchMedian),
              "sqlite3 " + millisecondsText(shellMedian), searchMedian / shellMedian, "<= 2x",
              searchMedian <= 2 * shellMedian);
    const double chunksKiB = chunksFileBytes / 1024.0;
    printGoal("search peak memory", mebibytesText(static_cast<double>(searchPeakKiB)),
              "chunks file " + mebibytesText(chunksKiB),
              static_cast<double>(searchPeakKiB) / chunksKiB, "<= 0.5x",
              static_cast<double>(searchPeakKiB) <= 0.5 * chunksKiB);
    printGoal("the app's retrieval p50 (in process)", fmt::format("{:.3f} ms", appLatency.p50Ms),
              "search " + millisecondsText(searchMedian), appLatency.p50Ms / 1000 / searchMedian,
              "<= 2x", appLatency.p50Ms / 1000 <= 2 * searchMedian);
    printGoal("the app's retrieval p99 (in process)", fmt::format("{:.3f} ms", appLatency.p99Ms),
              "search " + millisecondsText(searchMedian), appLatency.p99Ms / 1000 / searchMedian,
              "-", std::nullopt);
    printGoal("engine query p50", fmt::format("{:.3f} ms", engineLatency.p50Ms),
              fmt::format("FTS5 {:.3f} ms", ftsLatency.p50Ms),
              engineLatency.p50Ms / std::max(ftsLatency.p50Ms, 1e-6), "<= 3x",
              engineLatency.p50Ms <= 3 * ftsLatency.p50Ms);
    printGoal("engine query p99", fmt::format("{:.3f} ms", engineLatency.p99Ms),
              fmt::format("FTS5 {:.3f} ms", ftsLatency.p99Ms),
              engineLatency.p99Ms / std::max(ftsLatency.p99Ms, 1e-6), "-", std::nullopt);
    const double ftsRate = bytes / ftsBuildSeconds;
    printGoal("vexalumo index throughput", megabytesText(bytes, cliIndexSeconds),
              "FTS5 " + megabytesText(bytes, ftsBuildSeconds), bytes / cliIndexSeconds / ftsRate,
              ">= 1x", bytes / cliIndexSeconds >= ftsRate);
    printGoal("engine index throughput", megabytesText(bytes, indexSeconds),
              "FTS5 " + megabytesText(bytes, ftsBuildSeconds), bytes / indexSeconds / ftsRate,
              ">= 1.5x", bytes / indexSeconds >= 1.5 * ftsRate);
    printGoal("re-index unchanged", millisecondsText(cliReindexSeconds),
              "first " + millisecondsText(cliIndexSeconds), cliReindexSeconds / cliIndexSeconds,
              "<= 0.1x", cliReindexSeconds <= 0.1 * cliIndexSeconds);
    // The first run of each beside the median: a save that rewrote the files would show only in
    // the first, as the collection's chunks would come last after it.
    for (const auto& [what, oldest, newest] :
         {std::tuple{"re-index oldest, first run", oldestReindexRounds.front(),
                     cliReindexRounds.front()},
          std::tuple{"re-index oldest (median)", median(oldestReindexRounds), cliReindexSeconds}}) {
        printGoal(what, millisecondsText(oldest), "newest " + millisecondsText(newest),
                  oldest / newest, "<= 1.5x", oldest <= 1.5 * newest);
    }
    printGoal("re-index oldest, peak", mebibytesText(static_cast<double>(oldestReindexPeakKiB)),
              "newest " + mebibytesText(static_cast<double>(newestReindexPeakKiB)),
              static_cast<double>(oldestReindexPeakKiB) /
                  static_cast<double>(std::max(newestReindexPeakKiB, 1L)),
              "<= 1.5x", oldestReindexPeakKiB <= 1.5 * static_cast<double>(newestReindexPeakKiB));
    const double statusMedian = median(statusSeconds);
    printGoal("status (median)", millisecondsText(statusMedian), "goal 50.0 ms",
              statusMedian / 0.05, "<= 1x", statusMedian <= 0.05);
    const double addMedian = median(addSeconds), copyMedian = median(copySeconds),
                 durableCopyMedian = median(durableCopySeconds);
    printGoal("add one small file (median)", millisecondsText(addMedian),
              "cp " + millisecondsText(copyMedian), addMedian / copyMedian, "-", std::nullopt);
    printGoal("add one small file (median)", millisecondsText(addMedian),
              "cp+sync " + millisecondsText(durableCopyMedian), addMedian / durableCopyMedian,
              "<= 1.2x", addMedian <= 1.2 * durableCopyMedian);
    printGoal("peak memory of any command", mebibytesText(static_cast<double>(commandPeakKiB)),
              "chunks file " + mebibytesText(chunksKiB),
              static_cast<double>(commandPeakKiB) / chunksKiB, "<= 0.5x",
              static_cast<double>(commandPeakKiB) <= 0.5 * chunksKiB);
    printGoal("in-process peak memory", mebibytesText(static_cast<double>(inProcessPeakKiB)),
              "chunks file " + mebibytesText(chunksKiB),
              static_cast<double>(inProcessPeakKiB) / chunksKiB, "<= 1.2x",
              static_cast<double>(inProcessPeakKiB) <= 1.2 * chunksKiB);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception& error) {
        fmt::print(stderr,
                   "rag_bench: {}\nusage: rag_bench [folder] [--cli PATH] [--sqlite3 PATH] "
                   "[--chunk-chars N] [--overlap N] [--top-k N] [--rounds N]\n",
                   error.what());
        return 2;
    }
    try {
        run(options);
    } catch (const std::exception& error) {
        fmt::print(stderr, "rag_bench: {}\n", error.what());
        return 1;
    }
    return 0;
}
