// Measures the offline retrieval engine on a real folder: indexing throughput, re-index of an
// unchanged folder, query latency over the whole index and peak memory, with SQLite FTS5 bm25()
// over the same chunks and queries as the reference.
//
//   rag_bench <folder> [--chunk-chars N] [--overlap N] [--top-k N] [--rounds N]

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/OfflineRAGEngine.hpp"

namespace {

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
    std::filesystem::path folder;
    int chunkChars = 900;
    int chunkOverlap = 160;
    int topK = 8;
    int rounds = 5;
};

Options parseOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto number = [&](int& into) {
            if (i + 1 >= args.size()) throw std::invalid_argument("missing value");
            into = std::stoi(std::string(args[++i]));
        };
        if (args[i] == "--chunk-chars") {
            number(options.chunkChars);
        } else if (args[i] == "--overlap") {
            number(options.chunkOverlap);
        } else if (args[i] == "--top-k") {
            number(options.topK);
        } else if (args[i] == "--rounds") {
            number(options.rounds);
        } else if (options.folder.empty()) {
            options.folder = args[i];
        } else {
            throw std::invalid_argument("unexpected argument " + std::string(args[i]));
        }
    }
    if (options.folder.empty()) throw std::invalid_argument("no folder given");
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

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

void check(int code, sqlite3* db, std::string_view what) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        throw std::runtime_error(fmt::format("{}: {}", what, sqlite3_errmsg(db)));
    }
}

Statement prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr), db,
          "prepare");
    return Statement(statement);
}

// The query's own tokens, each quoted as an FTS5 string and joined with OR, which is the
// engine's any-term matching.
std::string matchExpression(std::string_view query) {
    std::string expression;
    for (const auto& token : OfflineRAGEngine::tokenize(query)) {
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

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception& error) {
        fmt::print(stderr,
                   "rag_bench: {}\nusage: rag_bench <folder> [--chunk-chars N] "
                   "[--overlap N] [--top-k N] [--rounds N]\n",
                   error.what());
        return 2;
    }
    const OfflineRAGEngine engine;

    // Indexing from scratch.
    auto start = Clock::now();
    double cpuStart = cpuSeconds();
    const LumoRAGIndexResult first = engine.indexURLs({.urls = {options.folder},
                                                       .collectionName = "bench",
                                                       .chunkChars = options.chunkChars,
                                                       .chunkOverlap = options.chunkOverlap});
    const double indexSeconds = secondsSince(start);
    const double indexCPUSeconds = cpuSeconds() - cpuStart;
    const double megabytes = static_cast<double>(first.collection.totalBytes()) / 1'000'000.0;
    const auto listedFiles =
        first.indexedFileCount + first.skippedUnchangedCount + first.skippedSecurityOrSizeCount;
    fmt::print("folder            {}\n", options.folder.string());
    fmt::print("chunk chars/over  {} / {}\n", options.chunkChars, options.chunkOverlap);
    fmt::print("files indexed     {} (skipped {})\n", first.indexedFileCount,
               first.skippedSecurityOrSizeCount);
    fmt::print("chunks            {}\n", first.chunks.size());
    fmt::print("index time        {:.3f} s wall, {:.3f} s CPU\n", indexSeconds, indexCPUSeconds);
    fmt::print("index files/s     {:.1f} indexed, {:.1f} considered\n",
               static_cast<double>(first.indexedFileCount) / indexSeconds,
               static_cast<double>(listedFiles) / indexSeconds);
    fmt::print("index MB/s        {:.2f} wall, {:.2f} CPU ({:.2f} MB)\n", megabytes / indexSeconds,
               megabytes / indexCPUSeconds, megabytes);
    fmt::print("peak memory       {:.1f} MiB (after indexing)\n",
               static_cast<double>(peakMemoryKiB()) / 1024.0);

    // Re-index of the unchanged folder: checksums and copies of the earlier chunks.
    {
        start = Clock::now();
        const LumoRAGIndexResult second = engine.indexURLs({.urls = {options.folder},
                                                            .collectionName = "bench",
                                                            .existingCollection = first.collection,
                                                            .existingChunks = first.chunks,
                                                            .chunkChars = options.chunkChars,
                                                            .chunkOverlap = options.chunkOverlap});
        const double reindexSeconds = secondsSince(start);
        fmt::print("re-index          {:.3f} s, {} unchanged, {:.1f} files/s\n", reindexSeconds,
                   second.skippedUnchangedCount,
                   static_cast<double>(second.skippedUnchangedCount) / reindexSeconds);
    }

    // Queries over the whole index.
    std::size_t engineHits = 0;
    const Latencies engineLatency = timeQueries(options.rounds, [&](std::string_view query) {
        engineHits += engine.search(query, first.chunks, std::nullopt, options.topK).size();
    });
    fmt::print("engine query      p50 {:.3f} ms, p99 {:.3f} ms ({} queries x {} rounds)\n",
               engineLatency.p50Ms, engineLatency.p99Ms, std::size(kQueries), options.rounds);
    fmt::print("peak memory       {:.1f} MiB (after re-index and queries)\n",
               static_cast<double>(peakMemoryKiB()) / 1024.0);

    // The same chunks and queries in SQLite FTS5.
    sqlite3* raw = nullptr;
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
        fmt::print(stderr, "rag_bench: cannot open SQLite\n");
        return 1;
    }
    const std::unique_ptr<sqlite3, SqliteCloser> db(raw);
    try {
        check(sqlite3_exec(db.get(),
                           "CREATE VIRTUAL TABLE chunks USING fts5(content, "
                           "tokenize = 'unicode61 remove_diacritics 0')",
                           nullptr, nullptr, nullptr),
              db.get(), "create FTS5 table");
        start = Clock::now();
        check(sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr), db.get(), "begin");
        {
            const Statement insert = prepare(db.get(), "INSERT INTO chunks(content) VALUES (?1)");
            for (const auto& chunk : first.chunks) {
                sqlite3_bind_text(insert.get(), 1, chunk.content.data(),
                                  static_cast<int>(chunk.content.size()), SQLITE_STATIC);
                check(sqlite3_step(insert.get()), db.get(), "insert");
                sqlite3_reset(insert.get());
            }
        }
        check(sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr), db.get(), "commit");
        fmt::print("FTS5 load         {:.3f} s\n", secondsSince(start));

        const Statement select =
            prepare(db.get(),
                    "SELECT rowid, bm25(chunks) FROM chunks WHERE chunks MATCH ?1 "
                    "ORDER BY bm25(chunks) LIMIT ?2");
        std::size_t ftsHits = 0;
        const Latencies ftsLatency = timeQueries(options.rounds, [&](std::string_view query) {
            const std::string expression = matchExpression(query);
            sqlite3_bind_text(select.get(), 1, expression.data(),
                              static_cast<int>(expression.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(select.get(), 2, options.topK);
            int code = SQLITE_ROW;
            while ((code = sqlite3_step(select.get())) == SQLITE_ROW) ++ftsHits;
            check(code, db.get(), "query");
            sqlite3_reset(select.get());
        });
        fmt::print("FTS5 query        p50 {:.3f} ms, p99 {:.3f} ms\n", ftsLatency.p50Ms,
                   ftsLatency.p99Ms);
        fmt::print("ratio engine/FTS5 p50 {:.2f}x, p99 {:.2f}x\n",
                   engineLatency.p50Ms / std::max(ftsLatency.p50Ms, 1e-6),
                   engineLatency.p99Ms / std::max(ftsLatency.p99Ms, 1e-6));
        fmt::print("hits              engine {}, FTS5 {}\n", engineHits, ftsHits);
    } catch (const std::exception& error) {
        fmt::print(stderr, "rag_bench: SQLite FTS5: {}\n", error.what());
        return 1;
    }
    fmt::print("peak memory       {:.1f} MiB (end)\n",
               static_cast<double>(peakMemoryKiB()) / 1024.0);
    return 0;
}
