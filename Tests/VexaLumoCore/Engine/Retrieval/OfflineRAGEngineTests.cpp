#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Support/LumoPDFTestSupport.hpp"
#include "Support/LumoRAGRecordSearch.hpp"
#include "Support/LumoRAGStoreTestAccess.hpp"
#include "Support/VexaFilePermissions.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

namespace fs = std::filesystem;
using vexa_test::TemporaryDirectory;
using vexa_test::writeFile;

namespace {

// ---------------------------------------------------------------- indexing

struct IndexRun {
    LumoRAGIndexResult result;
    std::vector<LumoRAGIndexProgress> progress;
};

struct Earlier {
    std::optional<LumoRAGCollection> collection;
    std::vector<LumoRAGChunk> chunks;
};

IndexRun indexPaths(const std::vector<fs::path>& inputs, const Earlier& earlier = {},
                    std::function<void(const LumoRAGIndexProgress&)> onEach = {},
                    std::stop_token stop = {}, std::string_view name = "Notes") {
    IndexRun run;
    run.result = OfflineRAGEngine().indexURLs({.urls = inputs,
                                               .collectionName = std::string(name),
                                               .existingCollection = earlier.collection,
                                               .existingChunks = earlier.chunks,
                                               .chunkChars = 900,
                                               .chunkOverlap = 100,
                                               .onProgress =
                                                   [&](const LumoRAGIndexProgress& progress) {
                                                       run.progress.push_back(progress);
                                                       if (onEach) onEach(progress);
                                                   },
                                               .stop = stop});
    return run;
}

std::string canonicalText(const fs::path& path) { return fs::weakly_canonical(path).native(); }

std::vector<std::string> documentPaths(const LumoRAGIndexResult& result) {
    std::vector<std::string> paths;
    for (const auto& document : result.collection.documents) paths.push_back(document.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

const LumoRAGDocument* documentNamed(const LumoRAGIndexResult& result, std::string_view name) {
    for (const auto& document : result.collection.documents) {
        if (document.fileName == name) return &document;
    }
    return nullptr;
}

std::vector<LumoRAGChunk> chunksOf(const LumoRAGIndexResult& result,
                                   const LumoRAGDocument& document) {
    std::vector<LumoRAGChunk> chunks;
    for (const auto& chunk : result.chunks) {
        if (chunk.documentID == document.id) chunks.push_back(chunk);
    }
    return chunks;
}

// The invariants every result keeps, whatever was indexed.
void expectConsistent(const LumoRAGIndexResult& result) {
    std::set<std::string> paths;
    for (const auto& document : result.collection.documents) {
        EXPECT_TRUE(paths.insert(document.path).second) << "repeated " << document.path;
        const auto chunks = chunksOf(result, document);
        EXPECT_FALSE(chunks.empty()) << document.path;
        EXPECT_EQ(static_cast<std::size_t>(document.chunkCount), chunks.size());
        for (const auto& chunk : chunks) {
            EXPECT_EQ(chunk.collectionID, result.collection.id);
            EXPECT_EQ(chunk.filePath, document.path);
        }
    }
    for (const auto& chunk : result.chunks) {
        const bool known =
            std::any_of(result.collection.documents.begin(), result.collection.documents.end(),
                        [&](const auto& document) { return document.id == chunk.documentID; });
        EXPECT_TRUE(known) << chunk.filePath;
    }
    // Whatever was indexed can always be stored as JSON.
    EXPECT_NO_THROW((void)Json(result.collection).dump());
    EXPECT_NO_THROW((void)Json(result.chunks).dump());
}

TEST(OfflineRAGIndexing, NoInputsGiveAnEmptyCollectionAndNoProgress) {
    const IndexRun run = indexPaths({});
    EXPECT_TRUE(run.result.collection.rootPaths.empty());
    EXPECT_TRUE(run.result.collection.documents.empty());
    EXPECT_TRUE(run.result.chunks.empty());
    EXPECT_EQ(run.result.indexedFileCount, 0);
    EXPECT_EQ(run.result.skippedUnchangedCount, 0);
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 0);
    EXPECT_FALSE(run.result.cancelled);
    EXPECT_TRUE(run.progress.empty());
    EXPECT_EQ(run.result.collection.name, "Notes");
    EXPECT_EQ(run.result.collection.createdAt, run.result.collection.updatedAt);
    EXPECT_TRUE(vexa_json::canonicalUUID(run.result.collection.id).has_value());
}

TEST(OfflineRAGIndexing, FolderSkipsUnsupportedFilesAndIgnoresToolFolders) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "notes.md", "# Notes\nLocal first retrieval.\n");
    writeFile(dir.path() / "image.png", "\x89PNG\r\n");
    writeFile(dir.path() / ".git" / "config.md", "never read\n");
    writeFile(dir.path() / "node_modules" / "lib.js", "never read\n");
    writeFile(dir.path() / "sub" / "venv", "a file named like a skipped folder\n");

    const IndexRun run = indexPaths({dir.path()});
    expectConsistent(run.result);
    EXPECT_EQ(run.result.collection.rootPaths,
              (std::vector<std::string>{canonicalText(dir.path())}));
    EXPECT_EQ(documentPaths(run.result),
              (std::vector<std::string>{canonicalText(dir.path() / "notes.md")}));
    EXPECT_EQ(run.result.indexedFileCount, 1);
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 1);  // the image only
    ASSERT_EQ(run.progress.size(), 1u);
    EXPECT_EQ(run.progress[0], (LumoRAGIndexProgress{1, 1, 1, 0, "notes.md", 1}));

    const LumoRAGDocument& document = run.result.collection.documents[0];
    EXPECT_EQ(document.fileName, "notes.md");
    EXPECT_EQ(document.byteSize, 31);
    EXPECT_EQ(document.sha256.size(), 64u);
    EXPECT_EQ(run.result.chunks[0].lineOrPage, "L1-L3");
    EXPECT_EQ(run.result.chunks[0].content, "# Notes\nLocal first retrieval.");
}

TEST(OfflineRAGIndexing, SizeLimitIsInclusiveAndEmptyFilesAreSkipped) {
    TemporaryDirectory dir;
    const std::size_t limit = 15'728'640;
    std::string largest = "alpha";
    largest.resize(limit, ' ');
    writeFile(dir.path() / "largest.txt", largest);
    writeFile(dir.path() / "over.txt", largest + " ");
    writeFile(dir.path() / "empty.txt", "");

    const IndexRun run = indexPaths({dir.path()});
    expectConsistent(run.result);
    EXPECT_EQ(documentPaths(run.result),
              (std::vector<std::string>{canonicalText(dir.path() / "largest.txt")}));
    EXPECT_EQ(run.result.collection.documents[0].byteSize, 15'728'640);
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 2);
}

TEST(OfflineRAGIndexing, NulProbeCoversExactlyTheFirst4096BytesOfTextFiles) {
    TemporaryDirectory dir;
    std::string at4095(5000, 'x');
    at4095[4095] = '\0';
    std::string at4096(5000, 'x');
    at4096[4096] = '\0';
    at4096.replace(0, 6, "words ");
    writeFile(dir.path() / "at4095.txt", at4095);
    writeFile(dir.path() / "at4096.txt", at4096);
    // A PDF is not probed: binary PDFs carry NUL bytes near their start.
    writeFile(dir.path() / "guide.pdf",
              lumo_pdf_test::makePDF({"Page one words.", "", "Page three words."}, true));

    const IndexRun run = indexPaths({dir.path()});
    expectConsistent(run.result);
    EXPECT_EQ(documentPaths(run.result),
              (std::vector<std::string>{canonicalText(dir.path() / "at4096.txt"),
                                        canonicalText(dir.path() / "guide.pdf")}));
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 1);

    const auto pdfChunks = chunksOf(run.result, *documentNamed(run.result, "guide.pdf"));
    ASSERT_EQ(pdfChunks.size(), 2u);
    EXPECT_EQ(pdfChunks[0].lineOrPage, "p.1");
    EXPECT_EQ(pdfChunks[1].lineOrPage, "p.3");
    EXPECT_EQ(pdfChunks[1].fileName, "guide.pdf");
}

TEST(OfflineRAGIndexing, ExtensionTestIgnoresLetterCase) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "NOTES.MD", "upper case extension\n");
    writeFile(dir.path() / "Data.Json", "{\"key\": \"value\"}\n");
    const IndexRun run = indexPaths({dir.path()});
    EXPECT_EQ(run.result.indexedFileCount, 2);
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 0);
}

// The walk tells a name's extension without making its path: it must take exactly the names
// whose path has a supported extension, and count the others as skipped.
TEST(OfflineRAGIndexing, ExtensionOfAListedNameIsThePathsExtension) {
    TemporaryDirectory dir;
    const std::vector<std::string> names{"a.md",  ".md",        "..md",     "notes.",      "README",
                                         "x.MD",  "y.tar.json", "z.md.png", ".hidden.txt", "...",
                                         "a..py", "b.pyc",      "c.Yml",    "d.m d"};
    std::set<std::string> expected;
    for (const auto& name : names) {
        writeFile(dir.path() / name, "plain words\n");
        std::string extension = fs::path(name).extension().native();
        if (!extension.empty()) extension.erase(0, 1);
        std::ranges::transform(extension, extension.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (OfflineRAGEngine::supportedExtensions().contains(extension)) {
            expected.insert(canonicalText(dir.path() / name));
        }
    }
    ASSERT_EQ(expected.size(), 7u);  // a.md, ..md, x.MD, y.tar.json, .hidden.txt, a..py, c.Yml
    const IndexRun run = indexPaths({dir.path()});
    const std::vector<std::string> paths = documentPaths(run.result);
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), expected);
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount,
              static_cast<std::int64_t>(names.size() - expected.size()));
}

TEST(OfflineRAGIndexing, LinkNamedPdfIsReadAsTheFileItPointsAt) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "notes.md", "linked notes words\n");
    fs::create_symlink(dir.path() / "notes.md", dir.path() / "x.pdf");
    std::string binary = "words ";
    binary.push_back('\0');
    writeFile(dir.path() / "binary.md", binary);
    fs::create_symlink(dir.path() / "binary.md", dir.path() / "y.pdf");

    const IndexRun run = indexPaths({dir.path() / "x.pdf", dir.path() / "y.pdf"});
    expectConsistent(run.result);
    ASSERT_EQ(run.result.collection.documents.size(), 1u);
    const LumoRAGDocument& document = run.result.collection.documents[0];
    EXPECT_EQ(document.fileName, "x.pdf");
    EXPECT_EQ(document.path, canonicalText(dir.path() / "notes.md"));
    ASSERT_EQ(run.result.chunks.size(), 1u);
    EXPECT_EQ(run.result.chunks[0].fileName, "notes.md");
    EXPECT_EQ(run.result.chunks[0].lineOrPage, "L1-L2");
    // y.pdf leads to a text file with a NUL byte: it gets the probe and is skipped.
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 1);
}

TEST(OfflineRAGIndexing, LinksAreFollowedOnlyInsideTheRoot) {
    TemporaryDirectory dir;
    const fs::path root = dir.path() / "root";
    writeFile(root / "inside.md", "inside words\n");
    writeFile(dir.path() / "outside" / "secret.md", "secret words\n");
    writeFile(dir.path() / "rootling" / "sibling.md", "sibling words\n");
    fs::create_symlink(dir.path() / "outside" / "secret.md", root / "escape.md");
    fs::create_symlink(dir.path() / "rootling", root / "sibling-folder");
    fs::create_symlink(root / "inside.md", root / "again.md");
    fs::create_directories(root / "sub");
    fs::create_symlink(root, root / "sub" / "back");
    fs::create_symlink(root / "missing.md", root / "broken.md");

    const IndexRun run = indexPaths({root});
    expectConsistent(run.result);
    EXPECT_EQ(documentPaths(run.result),
              (std::vector<std::string>{canonicalText(root / "inside.md")}));
    // The escaping file link and the folder link to a sibling that merely shares the root's
    // name prefix count; the loop back to the root and the broken link do not.
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 2);
}

TEST(OfflineRAGIndexing, HiddenFoldersAreIgnoredButHiddenFilesAreConsidered) {
    TemporaryDirectory dir;
    writeFile(dir.path() / ".config" / "settings.md", "hidden folder words\n");
    writeFile(dir.path() / ".prefs.json", "{\"theme\": \"dark\"}\n");
    const IndexRun run = indexPaths({dir.path()});
    EXPECT_EQ(documentPaths(run.result),
              (std::vector<std::string>{canonicalText(dir.path() / ".prefs.json")}));
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 0);
}

TEST(OfflineRAGIndexing, RepeatedInputsAreIndexedOnceAndRootsListedOnce) {
    TemporaryDirectory dir;
    const fs::path file = dir.path() / "notes.md";
    writeFile(file, "repeated words\n");
    const fs::path missing = dir.path() / "missing";
    const IndexRun run =
        indexPaths({file, dir.path(), dir.path() / "." / "notes.md", missing, file});
    expectConsistent(run.result);
    EXPECT_EQ(run.result.collection.rootPaths,
              (std::vector<std::string>{canonicalText(file), canonicalText(dir.path()),
                                        canonicalText(missing)}));
    EXPECT_EQ(run.result.collection.documents.size(), 1u);
    EXPECT_EQ(run.progress.size(), 1u);
    EXPECT_EQ(run.progress[0].totalFiles, 1);
}

TEST(OfflineRAGIndexing, ReindexKeepsIdsOfUnchangedDocumentsAndCountsThem) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "a.md", "first file words\n");
    writeFile(dir.path() / "b.md", "second file words\n");
    writeFile(dir.path() / "c.md", "third file words\n");
    const IndexRun first = indexPaths({dir.path()});
    ASSERT_EQ(first.result.indexedFileCount, 3);

    writeFile(dir.path() / "b.md", "second file wordz\n");  // one changed byte
    fs::remove(dir.path() / "c.md");
    // Chunks of another collection are passed in too and must not leak into the result.
    std::vector<LumoRAGChunk> stored = first.result.chunks;
    LumoRAGChunk foreign = stored[0];
    foreign.collectionID = vexa_json::makeUUID();
    stored.push_back(foreign);

    const IndexRun second =
        indexPaths({dir.path()}, {first.result.collection, stored}, {}, {}, "Renamed");
    expectConsistent(second.result);
    EXPECT_EQ(second.result.collection.id, first.result.collection.id);
    EXPECT_EQ(second.result.collection.createdAt, first.result.collection.createdAt);
    EXPECT_EQ(second.result.collection.name, "Renamed");
    EXPECT_EQ(second.result.skippedUnchangedCount, 1);
    EXPECT_EQ(second.result.indexedFileCount, 1);
    EXPECT_EQ(second.result.chunks.size(), 2u);

    const LumoRAGDocument* oldA = documentNamed(first.result, "a.md");
    const LumoRAGDocument* newA = documentNamed(second.result, "a.md");
    ASSERT_TRUE(oldA && newA);
    EXPECT_EQ(*newA, *oldA);
    EXPECT_EQ(chunksOf(second.result, *newA), chunksOf(first.result, *oldA));
    EXPECT_NE(documentNamed(second.result, "b.md")->id, documentNamed(first.result, "b.md")->id);
    EXPECT_EQ(documentNamed(second.result, "c.md"), nullptr);

    // Progress counts run with the files; unchanged a.md and re-indexed b.md, in some order.
    ASSERT_EQ(second.progress.size(), 2u);
    EXPECT_EQ(second.progress[1].indexedFiles, 1);
    EXPECT_EQ(second.progress[1].skippedUnchanged, 1);
    EXPECT_EQ(second.progress[1].totalChunks, 2);
}

TEST(OfflineRAGIndexing, EarlierDocumentWithoutItsChunksIsIndexedAfresh) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "a.md", "first file words\n");
    const IndexRun first = indexPaths({dir.path()});
    const IndexRun second = indexPaths({dir.path()}, {first.result.collection, {}});
    EXPECT_EQ(second.result.indexedFileCount, 1);
    EXPECT_EQ(second.result.skippedUnchangedCount, 0);
    EXPECT_NE(second.result.collection.documents[0].id, first.result.collection.documents[0].id);
}

// A re-index reads the files the earlier run holds as it checks them, and settles the unchanged
// ones there: every file must still end as a first look at it would, on any number of threads.
TEST(OfflineRAGIndexing, ReindexChecksEarlierFilesAsFreshOnes) {
    TemporaryDirectory dir;
    const fs::path root = dir.path() / "root";
    const fs::path outside = dir.path() / "outside.md";
    writeFile(outside, "outside words\n");
    struct Case {
        std::string_view name;
        std::optional<std::string> now;  // absent: left as it was
        bool linkedOutside;              // replaced by a link to a file outside the root
        bool indexedAgain;
        bool kept;
    };
    const Case cases[] = {
        {"same.md", std::nullopt, false, false, true},
        {"edited.md", "edited wordz\n", false, true, true},
        {"binary.md", std::string("nul ") + '\0' + " within the probe\n", false, false, false},
        {"emptied.md", "", false, false, false},
        {"linked.md", std::nullopt, true, false, false},
    };
    for (const Case& test : cases) writeFile(root / test.name, std::string(test.name) + " words\n");
    const IndexRun first = indexPaths({root});
    ASSERT_EQ(first.result.indexedFileCount, 5);
    for (const Case& test : cases) {
        if (test.now) writeFile(root / test.name, *test.now);
        if (test.linkedOutside) {
            fs::remove(root / test.name);
            fs::create_symlink(outside, root / test.name);
        }
    }
    writeFile(root / "added.md", "added words\n");

    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        std::int64_t totalFiles = 0;
        const LumoRAGIndexResult result = OfflineRAGEngine().indexURLs(
            {.urls = {root},
             .collectionName = "Notes",
             .existingCollection = first.result.collection,
             .existingChunks = first.result.chunks,
             .onProgress =
                 [&](const LumoRAGIndexProgress& progress) { totalFiles = progress.totalFiles; },
             .workerCount = workers});
        expectConsistent(result);
        EXPECT_EQ(result.skippedUnchangedCount, 1);
        EXPECT_EQ(result.indexedFileCount, 2);
        EXPECT_EQ(result.skippedSecurityOrSizeCount, 3);
        // Files refused by their check are not among those the run goes through.
        EXPECT_EQ(totalFiles, 3);
        ASSERT_NE(documentNamed(result, "added.md"), nullptr);
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            const LumoRAGDocument* before = documentNamed(first.result, test.name);
            const LumoRAGDocument* after = documentNamed(result, test.name);
            ASSERT_EQ(after != nullptr, test.kept);
            if (!after) continue;
            EXPECT_EQ(after->id != before->id, test.indexedAgain);
            EXPECT_EQ(chunksOf(result, *after).size(), 1u);
            if (!test.indexedAgain) {
                EXPECT_EQ(chunksOf(result, *after), chunksOf(first.result, *before));
            }
        }
    }
}

TEST(OfflineRAGIndexing, FilesWithoutChunksCountAsSkippedAndStillReportProgress) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "blank.md", "   \n\t\n  \n");
    writeFile(dir.path() / "scan.pdf", lumo_pdf_test::makePDF({"", ""}));
    writeFile(dir.path() / "marks.txt", "a - b ? !\n");
    const IndexRun run = indexPaths({dir.path()});
    EXPECT_TRUE(run.result.collection.documents.empty());
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 3);
    ASSERT_EQ(run.progress.size(), 3u);
    for (std::size_t i = 0; i < run.progress.size(); ++i) {
        EXPECT_EQ(run.progress[i].processedFiles, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(run.progress[i].totalFiles, 3);
        EXPECT_EQ(run.progress[i].indexedFiles, 0);
        EXPECT_EQ(run.progress[i].totalChunks, 0);
    }
}

TEST(OfflineRAGIndexing, TextThatIsNotUTF8IsReadAsLatin1) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "menu.txt", "caf\xe9 menu\n");
    const IndexRun run = indexPaths({dir.path()});
    ASSERT_EQ(run.result.chunks.size(), 1u);
    EXPECT_EQ(run.result.chunks[0].content, "caf\u00e9 menu");
    EXPECT_EQ(run.result.chunks[0].termFrequencies.count("caf\u00e9"), 1u);
}

TEST(OfflineRAGIndexing, UnreadableFilesFailTheProbeOrTheChecksum) {
    const vexa_test::FilePermissionsEnforced enforced;
    TemporaryDirectory dir;
    const fs::path a = dir.path() / "a.md";
    const fs::path locked = dir.path() / "b.pdf";
    const fs::path lockedText = dir.path() / "d.md";
    const fs::path c = dir.path() / "c.md";
    writeFile(a, "first words\n");
    writeFile(locked, lumo_pdf_test::makePDF({"Locked words."}));
    writeFile(lockedText, "locked words\n");
    writeFile(c, "third words\n");
    fs::permissions(locked, fs::perms::none);
    fs::permissions(lockedText, fs::perms::none);
    if (const int fd = ::open(locked.c_str(), O_RDONLY); fd >= 0) {
        ::close(fd);
        GTEST_SKIP() << "permissions are not enforced here";
    }

    // The text file fails its probe when listed; the PDF passes, then fails its checksum and
    // is counted without a progress call.
    const IndexRun run = indexPaths({a, locked, lockedText, c});
    EXPECT_EQ(run.result.indexedFileCount, 2);
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 2);
    ASSERT_EQ(run.progress.size(), 2u);
    EXPECT_EQ(run.progress[0].processedFiles, 1);
    EXPECT_EQ(run.progress[1].processedFiles, 3);
    EXPECT_EQ(run.progress[1].totalFiles, 3);
}

// A FIFO renamed into a file's place between its measuring and its opening must neither be
// read nor block the run: nothing would ever write to it. The file and a FIFO outside the root
// trade places without pause while the folder is indexed again and again, so that some runs
// measure the file and then open the FIFO.
TEST(OfflineRAGIndexing, AFIFOSwappedInForAFileIsSkippedWithoutWaiting) {
    TemporaryDirectory dir;
    const fs::path file = dir.path() / "root" / "notes.md";
    const fs::path spare = dir.path() / "outside.md";
    writeFile(file, "regular words\n");
    ASSERT_EQ(::mkfifo(spare.c_str(), 0600), 0);
    std::atomic<bool> done = false;
    std::jthread swapper([&] {
        while (!done) ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE);
    });
    const auto release = [&] {
        // A reader stuck in open() comes free once a writer opens the FIFO, wherever it is now.
        for (const fs::path& path : {file, spare}) {
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
    };
    for (int round = 0; round < 300; ++round) {
        auto run = std::async(std::launch::async, [&] {
            return OfflineRAGEngine().indexURLs(
                {.urls = {file.parent_path()}, .collectionName = "Notes", .workerCount = 1});
        });
        if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "indexing blocked on the FIFO in round " << round;
            while (run.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
                release();
            }
            break;
        }
        for (const auto& chunk : run.get().chunks) EXPECT_EQ(chunk.content, "regular words");
    }
    done = true;
}

// Whether a child of this process runs the PDF text program (its name as the kernel keeps it:
// cut to 15 characters).
bool readsAPDFInAChild() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && line.substr(open + 1, close - open - 1) == "vexalumo-pdf-te") {
            return true;
        }
    }
    return false;
}

// A PDF bomb is read by a child that the run's stop ends at once, so a stopped run (the app
// quitting) does not wait for the bounds of its reading.
TEST(OfflineRAGIndexing, AStopEndsThePDFBeingRead) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "bomb.pdf", lumo_pdf_test::makeFormBombPDF());
    std::stop_source stop;
    auto run = std::async(std::launch::async, [&] {
        return OfflineRAGEngine().indexURLs({.urls = {dir.path()},
                                             .collectionName = "Notes",
                                             .stop = stop.get_token(),
                                             .workerCount = 1});
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!readsAPDFInAChild() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop.request_stop();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const LumoRAGIndexResult result = run.get();
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.collection.documents.empty());
}

TEST(OfflineRAGIndexing, FoldersThatCannotBeListedCountAsSkipped) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "open.md", "open words\n");
    writeFile(dir.path() / "closed" / "inner.md", "inner words\n");
    writeFile(dir.path() / "closed" / "deeper" / "more.md", "more words\n");
    const fs::path closed = dir.path() / "closed";
    {
        const vexa_test::FilePermissionsEnforced enforced;
        fs::permissions(closed, fs::perms::none);
        if (DIR* listing = ::opendir(closed.c_str()); listing != nullptr) {
            ::closedir(listing);
            fs::permissions(closed, fs::perms::owner_all);
            GTEST_SKIP() << "permissions are not enforced here";
        }
        const IndexRun run = indexPaths({dir.path()});
        EXPECT_EQ(documentPaths(run.result),
                  (std::vector<std::string>{canonicalText(dir.path() / "open.md")}));
        EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 1);
    }
    fs::permissions(closed, fs::perms::owner_all);
}

TEST(OfflineRAGIndexing, PathsThatAreNotUTF8AreSkippedAndCounted) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "good.md", "good words\n");
    writeFile(dir.path() / "bad\xff.md", "bad name words\n");
    writeFile(dir.path() / "odd\xfe" / "inner.md", "inner words\n");
    const IndexRun run = indexPaths({dir.path(), dir.path() / "input\xfd.md"});
    expectConsistent(run.result);
    EXPECT_EQ(documentPaths(run.result),
              (std::vector<std::string>{canonicalText(dir.path() / "good.md")}));
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 3);
    // Every input stays a root, as JSON text, so a re-run finds the same collection.
    EXPECT_EQ(run.result.collection.rootPaths,
              (std::vector<std::string>{canonicalText(dir.path()),
                                        canonicalText(dir.path()) + "/input\xEF\xBF\xBD.md"}));
}

// Whether a file that its owner may not read stays closed to this process.
bool permissionsApply(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    writeFile(probe, "probe");
    fs::permissions(probe, fs::perms::none);
    const int fd = ::open(probe.c_str(), O_RDONLY);
    if (fd >= 0) ::close(fd);
    fs::remove(probe);
    return fd < 0;
}

// Gives back what a test locked, so that its folder can be removed whatever the test did.
struct Unlocking {
    std::vector<fs::path> locked;
    ~Unlocking() {
        for (const fs::path& path : locked) fs::permissions(path, fs::perms::owner_all);
    }
};

std::map<std::string, LumoRAGLeftOutReason> leftOutByPath(const LumoRAGIndexResult& result) {
    std::map<std::string, LumoRAGLeftOutReason> byPath;
    for (const LumoRAGLeftOutFile& file : result.leftOut.listed) {
        EXPECT_TRUE(byPath.emplace(file.path, file.reason).second) << "repeated " << file.path;
    }
    return byPath;
}

// Files that were wanted but could not be indexed are told of with their reasons, found in the
// walk or when read, whatever the number of workers; files of a kind never indexed and empty
// ones are only counted. A special file or a link that leads nowhere under a name of a kind
// indexed is told of as unreadable, and a PDF none of whose pages opens as not read.
TEST(OfflineRAGIndexing, LeftOutFilesAreToldWithTheirReasons) {
    using enum LumoRAGLeftOutReason;
    const vexa_test::FilePermissionsEnforced enforced;
    TemporaryDirectory temporary;
    const fs::path dir = fs::canonical(temporary.path());
    const bool locks = permissionsApply(dir);
    std::string overLimit(OfflineRAGEngine::maxFileSizeBytes + 1, ' ');
    overLimit.replace(0, 5, "alpha");

    struct Case {
        std::string name;
        std::string content;
        std::optional<LumoRAGLeftOutReason> reason;
        // Made unreadable (the file itself or a folder it is in), and told of by that path.
        std::string locked;
    };
    const Case cases[] = {
        {"notes.md", "kept words\n", std::nullopt, ""},
        {"image.png", "\x89PNG\r\n", std::nullopt, ""},
        {"empty.txt", "", std::nullopt, ""},
        {"binary.txt", std::string("bin\0ary", 7), notText, ""},
        {"blank.md", "  \n\t\n", std::nullopt, ""},
        {"over.txt", overLimit, overSizeLimit, ""},
        {"caf\xe9.md", "latin words\n", nameNotUTF8, ""},
        {"odd\xfe/inner.md", "inner words\n", nameNotUTF8, ""},
        {"damaged.pdf", "%PDF-1.4\ngarbage", pdfNotRead, ""},
        {"looping.pdf", lumo_pdf_test::makeLoopingPageTreePDF(), pdfNotRead, ""},
        {"locked.md", "locked words\n", unreadable, "locked.md"},
        // A PDF is not opened in the walk: its reading finds it locked.
        {"locked.pdf", lumo_pdf_test::makePDF({"Locked words."}), unreadable, "locked.pdf"},
        {"closed/inner.md", "inner words\n", unreadable, "closed"},
    };
    std::map<std::string, LumoRAGLeftOutReason> expected;
    std::map<LumoRAGLeftOutReason, std::int64_t> counts;
    std::int64_t skipped = 0;
    Unlocking unlocking;
    for (const Case& c : cases) {
        if (!c.locked.empty() && !locks) continue;  // as root without the capability to drop
        writeFile(dir / c.name, c.content);
        if (!c.locked.empty()) {
            fs::permissions(dir / c.locked, fs::perms::none);
            unlocking.locked.push_back(dir / c.locked);
        }
        if (c.name != "notes.md") ++skipped;
        if (!c.reason) continue;
        const std::string shown = vexa_unicode::escapedBrokenUTF8(
            (dir / (c.locked.empty() ? c.name : c.locked)).native());
        expected.emplace(shown, *c.reason);
        ++counts[*c.reason];
    }
    if (!locks) std::cout << "permissions are not enforced here: no locked files\n";
    // Links that lead out of the folder, to what the walk would take there: told of by the
    // link's path. One to a kind never indexed is only counted. One that leads nowhere (gone,
    // or to itself) is not counted, and told of as unreadable when its name is of a kind
    // indexed; what a nameless one meant cannot be told.
    TemporaryDirectory elsewhere;
    const fs::path outside = fs::canonical(elsewhere.path());
    writeFile(outside / "secret.md", "outside words\n");
    writeFile(outside / "folder" / "deep.md", "deep words\n");
    writeFile(outside / "photo.png", "\x89PNG\r\n");
    const struct {
        const char* name;
        fs::path target;
        std::optional<LumoRAGLeftOutReason> reason;
    } links[] = {
        {"outside.md", outside / "secret.md", linkLeavesFolder},
        {"outside-folder", outside / "folder", linkLeavesFolder},
        {"photo-link.png", outside / "photo.png", std::nullopt},
        {"broken.md", outside / "gone.md", unreadable},
        {"broken-inside.md", dir / "gone.md", unreadable},
        {"self.md", dir / "self.md", unreadable},
        {"broken-folder", outside / "gone-folder", std::nullopt},
    };
    for (const auto& link : links) {
        fs::create_symlink(link.target, dir / link.name);
        std::error_code leadsNowhere;
        if (fs::exists(link.target, leadsNowhere)) ++skipped;
        if (!link.reason) continue;
        expected.emplace((dir / link.name).native(), *link.reason);
        ++counts[*link.reason];
    }
    // A FIFO is never opened: nothing would ever write to it.
    ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0600), 0);
    ++skipped;
    expected.emplace((dir / "pipe.md").native(), unreadable);
    ++counts[unreadable];

    const IndexRun run = indexPaths({dir});
    expectConsistent(run.result);
    EXPECT_EQ(documentPaths(run.result), std::vector<std::string>{(dir / "notes.md").native()});
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, skipped);
    EXPECT_EQ(leftOutByPath(run.result), expected);
    for (const LumoRAGLeftOutReason reason : allCases<LumoRAGLeftOutReason>()) {
        EXPECT_EQ(run.result.leftOut.count(reason), counts[reason]) << toRaw(reason);
    }
    EXPECT_EQ(run.result.leftOut.total(), static_cast<std::int64_t>(expected.size()));
    EXPECT_NO_THROW((void)Json(run.result.leftOut).dump());

    const LumoRAGIndexResult serial =
        OfflineRAGEngine().indexURLs({.urls = {dir}, .collectionName = "Notes", .workerCount = 1});
    EXPECT_EQ(serial.leftOut, run.result.leftOut);

    // Given directly rather than found in a folder, each is told of by the path given.
    std::vector<fs::path> inputs{dir / "over.txt", dir / "caf\xe9.md", dir / "pipe.md"};
    if (locks) inputs.push_back(dir / "locked.md");
    std::map<std::string, LumoRAGLeftOutReason> directExpected;
    for (const fs::path& input : inputs) {
        directExpected.emplace(vexa_unicode::escapedBrokenUTF8(input.native()),
                               expected.at(vexa_unicode::escapedBrokenUTF8(input.native())));
    }
    EXPECT_EQ(leftOutByPath(indexPaths(inputs).result), directExpected);
}

// A tree of many such files lists only the first few of them, and counts them all.
TEST(OfflineRAGIndexing, LeftOutFilesAreListedUpToTheirBound) {
    TemporaryDirectory dir;
    const int many = static_cast<int>(LumoRAGLeftOutFiles::kListedLimit) + 5;
    for (int n = 0; n < many; ++n) {
        writeFile(dir.path() / fmt::format("name{}\xff.md", n), "words\n");
    }
    const IndexRun run = indexPaths({dir.path()});
    EXPECT_EQ(run.result.leftOut.count(LumoRAGLeftOutReason::nameNotUTF8), many);
    EXPECT_EQ(run.result.leftOut.total(), many);
    ASSERT_EQ(run.result.leftOut.listed.size(), LumoRAGLeftOutFiles::kListedLimit);
    for (const LumoRAGLeftOutFile& file : run.result.leftOut.listed) {
        EXPECT_TRUE(file.path.ends_with("\\xff.md")) << file.path;
        EXPECT_EQ(file.reason, LumoRAGLeftOutReason::nameNotUTF8);
    }
}

TEST(OfflineRAGIndexing, SpecialFilesAreSkippedWithoutBlocking) {
    TemporaryDirectory dir;
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.md").c_str(), 0600), 0);
    writeFile(dir.path() / "notes.md", "plain words\n");
    const IndexRun run = indexPaths({dir.path(), dir.path() / "pipe.md"});
    EXPECT_EQ(run.result.indexedFileCount, 1);
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 2);
}

TEST(OfflineRAGIndexing, DocumentsSortByNameIgnoringCase) {
    TemporaryDirectory dir;
    for (const char* name : {"b.md", "C.md", "A.md", "a2.md"}) {
        writeFile(dir.path() / name, std::string(name) + " words\n");
    }
    const IndexRun run = indexPaths({dir.path()});
    std::vector<std::string> names;
    for (const auto& document : run.result.collection.documents) names.push_back(document.fileName);
    EXPECT_EQ(names, (std::vector<std::string>{"A.md", "a2.md", "b.md", "C.md"}));
}

// A re-run that reuses every document sorts them as a first run would, whatever order the
// earlier collection holds them in: files of the same name stay in the walk's order.
TEST(OfflineRAGIndexing, ReRunSortsDocumentsWhateverOrderTheEarlierOneHolds) {
    TemporaryDirectory dir;
    for (const char* name : {"b.md", "C.md", "x/same.md", "y/same.md", "A.md", "z/a2.md"}) {
        writeFile(dir.path() / name, std::string(name) + " words\n");
    }
    const IndexRun first = indexPaths({dir.path()});
    const auto pathsInOrder = [](const LumoRAGIndexResult& result) {
        std::vector<std::string> paths;
        for (const auto& document : result.collection.documents) paths.push_back(document.path);
        return paths;
    };
    const std::vector<std::string> sorted = pathsInOrder(first.result);
    ASSERT_EQ(sorted.size(), 6u);
    const auto sameNamed = [&](std::vector<LumoRAGDocument>& documents) {
        std::vector<std::vector<LumoRAGDocument>::iterator> found;
        for (auto it = documents.begin(); it != documents.end(); ++it) {
            if (it->fileName == "same.md") found.push_back(it);
        }
        return found;
    };
    const struct {
        const char* label;
        std::function<void(std::vector<LumoRAGDocument>&)> reorder;
    } cases[] = {
        {"as the earlier run left them", [](auto&) {}},
        {"reversed", [](auto& documents) { std::reverse(documents.begin(), documents.end()); }},
        {"the two of the same name swapped",
         [&](auto& documents) {
             const auto found = sameNamed(documents);
             ASSERT_EQ(found.size(), 2u);
             std::iter_swap(found[0], found[1]);
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.label);
        Earlier earlier{first.result.collection, first.result.chunks};
        each.reorder(earlier.collection->documents);
        const IndexRun second = indexPaths({dir.path()}, earlier);
        expectConsistent(second.result);
        EXPECT_EQ(second.result.skippedUnchangedCount, 6);
        EXPECT_EQ(pathsInOrder(second.result), sorted);
    }
}

TEST(OfflineRAGIndexing, LinkSwappedDuringTheRunIsSkippedWhenItLeavesTheRoot) {
    TemporaryDirectory dir;
    const fs::path root = dir.path() / "root";
    writeFile(root / "first.md", "first words\n");
    writeFile(root / "data" / "target.dat", "target words\n");
    writeFile(dir.path() / "outside" / "secret.md", "secret words\n");
    const fs::path link = root / "link.md";
    fs::create_symlink(root / "data" / "target.dat", link);

    bool swapped = false;
    const IndexRun run =
        indexPaths({root / "first.md", root}, {}, [&](const LumoRAGIndexProgress&) {
            if (swapped) return;
            swapped = true;
            fs::remove(link);
            fs::create_symlink(dir.path() / "outside" / "secret.md", link);
        });
    expectConsistent(run.result);
    EXPECT_EQ(documentPaths(run.result),
              (std::vector<std::string>{canonicalText(root / "first.md")}));
    // target.dat itself when listed, and the link once it leads outside.
    EXPECT_EQ(run.result.skippedSecurityOrSizeCount, 2);
    EXPECT_EQ(run.progress.size(), 2u);
}

// A folder of the root that becomes a link out of it after the walk listed a file in it: the file
// is never read through the link, whatever the number of workers.
TEST(OfflineRAGIndexing, FolderSwappedForALinkOutOfTheRootIsNotReadThrough) {
    for (const int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        TemporaryDirectory dir;
        const fs::path root = dir.path() / "root";
        writeFile(root / "a.md", "first words\n");
        writeFile(root / "sub" / "doc.md", "inside words\n");
        writeFile(dir.path() / "outside" / "doc.md", "secret words\n");

        bool swapped = false;
        const LumoRAGIndexResult result = OfflineRAGEngine().indexURLs(
            {.urls = {root / "a.md", root},
             .collectionName = "Notes",
             .chunkChars = 900,
             .chunkOverlap = 100,
             .onProgress =
                 [&](const LumoRAGIndexProgress&) {
                     if (swapped) return;
                     swapped = true;
                     fs::rename(root / "sub", dir.path() / "moved");
                     fs::create_symlink(dir.path() / "outside", root / "sub");
                 },
             .workerCount = workers});
        ASSERT_TRUE(swapped);
        expectConsistent(result);
        for (const auto& chunk : result.chunks) {
            EXPECT_EQ(chunk.content.find("secret"), std::string::npos) << chunk.filePath;
        }
        // One worker reaches the file only after the swap; two may have read it before.
        if (workers == 1) {
            EXPECT_EQ(documentPaths(result),
                      (std::vector<std::string>{canonicalText(root / "a.md")}));
        }
    }
}

// Two files indexed once, and a re-run of them stopped once it took the first.
struct TwoIndexedFiles {
    TemporaryDirectory dir;
    const fs::path a = dir.path() / "a.md";
    const fs::path b = dir.path() / "b.md";
    IndexRun first;

    TwoIndexedFiles() {
        writeFile(a, "first words\n");
        writeFile(b, "second words\n");
        first = indexPaths({a, b});
    }

    Earlier earlier() const { return {first.result.collection, first.result.chunks}; }

    IndexRun rerunStoppedAfterTheFirst() const {
        std::stop_source stopAfterFirst;
        return indexPaths(
            {a, b}, earlier(), [&](const LumoRAGIndexProgress&) { stopAfterFirst.request_stop(); },
            stopAfterFirst.get_token());
    }
};

TEST(OfflineRAGIndexing, CancelledRunKeepsEarlierDocumentsItDidNotReach) {
    const TwoIndexedFiles files;
    const IndexRun& first = files.first;
    ASSERT_EQ(first.result.collection.documents.size(), 2u);

    const IndexRun second = files.rerunStoppedAfterTheFirst();
    expectConsistent(second.result);
    EXPECT_TRUE(second.result.cancelled);
    EXPECT_EQ(second.progress.size(), 1u);
    EXPECT_EQ(second.result.skippedUnchangedCount, 1);
    EXPECT_EQ(second.result.collection.documents, first.result.collection.documents);
    EXPECT_EQ(second.result.chunks.size(), first.result.chunks.size());

    std::stop_source stopped;
    stopped.request_stop();
    const IndexRun none =
        indexPaths({files.dir.path() / "other"}, files.earlier(), {}, stopped.get_token());
    EXPECT_TRUE(none.result.cancelled);
    EXPECT_TRUE(none.progress.empty());
    EXPECT_EQ(none.result.collection.documents, first.result.collection.documents);
    EXPECT_EQ(none.result.collection.rootPaths, first.result.collection.rootPaths);
}

TEST(OfflineRAGIndexing, CancelledRunDropsTheEarlierDocumentOfAFileItReachedEmptied) {
    const TwoIndexedFiles files;
    ASSERT_EQ(files.first.result.collection.documents.size(), 2u);
    writeFile(files.a, "  \n");

    const IndexRun second = files.rerunStoppedAfterTheFirst();
    expectConsistent(second.result);
    EXPECT_TRUE(second.result.cancelled);
    EXPECT_EQ(second.progress.size(), 1u);
    EXPECT_EQ(documentPaths(second.result), (std::vector<std::string>{canonicalText(files.b)}));
}

// Three files indexed once, each chunk then known by its number (from 10), and the second file
// changed since.
struct KnownByNumber {
    TemporaryDirectory dir;
    const std::vector<fs::path> files{dir.path() / "a.md", dir.path() / "b.md",
                                      dir.path() / "c.md"};
    IndexRun first;
    std::unordered_map<std::string, std::vector<std::size_t>> numbers;

    KnownByNumber() {
        writeFile(files[0], "first words\n");
        writeFile(files[1], "second words\n");
        writeFile(files[2], "third words\n");
        first = indexPaths(files);
        for (std::size_t c = 0; c < first.result.chunks.size(); ++c) {
            numbers[first.result.chunks[c].documentID].push_back(10 + c);
        }
        writeFile(files[1], "second wordz\n");
    }
};

// A re-run may know the earlier chunks by their numbers alone: a reused document hands on one
// chunk per number, carrying only its ids, whether the run reached it or stopped before it.
TEST(OfflineRAGIndexing, ChunksKnownByNumberAreHandedOnAsTheirIDs) {
    const KnownByNumber known;
    const auto& files = known.files;
    const IndexRun& first = known.first;
    const auto& numbers = known.numbers;
    ASSERT_EQ(first.result.chunks.size(), 3u);

    struct Case {
        bool stopsAfterFirst;
        std::int64_t unchanged;
        std::int64_t indexed;
    };
    for (const Case& test : {Case{false, 2, 1}, Case{true, 1, 0}}) {
        SCOPED_TRACE(test.stopsAfterFirst);
        std::stop_source stop;
        const LumoRAGIndexResult result = OfflineRAGEngine().indexURLs(
            {.urls = files,
             .collectionName = "Notes",
             .existingCollection = first.result.collection,
             .existingChunkNumbers = numbers,
             .numberedChunkID = [](std::size_t n) { return "#" + std::to_string(n); },
             .onProgress =
                 [&](const LumoRAGIndexProgress&) {
                     if (test.stopsAfterFirst) stop.request_stop();
                 },
             .stop = stop.get_token()});
        EXPECT_EQ(result.skippedUnchangedCount, test.unchanged);
        EXPECT_EQ(result.indexedFileCount, test.indexed);
        ASSERT_EQ(result.collection.documents.size(), 3u);
        for (const auto& document : result.collection.documents) {
            const std::vector<LumoRAGChunk> chunks = chunksOf(result, document);
            ASSERT_EQ(chunks.size(), 1u) << document.fileName;
            const auto earlier = numbers.find(document.id);
            if (earlier == numbers.end()) {
                EXPECT_EQ(document.fileName, "b.md");
                EXPECT_NE(chunks[0].content.find("wordz"), std::string::npos);
                continue;
            }
            const LumoRAGChunk standIn{"#" + std::to_string(earlier->second.at(0)),
                                       first.result.collection.id, document.id};
            EXPECT_EQ(chunks[0], standIn) << document.fileName;
        }
    }
}

TEST(OfflineRAGIndexing, ChunksKnownByNumberGoToTheirHandlerInTheirPlace) {
    const KnownByNumber known;
    const auto& files = known.files;
    const IndexRun& first = known.first;
    const auto& numbers = known.numbers;
    const auto idOf = [](std::size_t n) { return "#" + std::to_string(n); };

    // What each chunk handed on was, in order: its ids, or those of its number.
    const auto handedOn = [&](bool byNumber) {
        std::vector<std::string> order;
        LumoRAGIndexRequest request{
            .urls = files,
            .collectionName = "Notes",
            .existingCollection = first.result.collection,
            .existingChunkNumbers = numbers,
            .numberedChunkID = idOf,
            .onChunk = [&](LumoRAGChunk&& chunk, std::any&&) {
                // A new chunk's ids are fresh each run.
                order.push_back(numbers.contains(chunk.documentID)
                                    ? chunk.id + " " + chunk.collectionID + " " + chunk.documentID
                                    : "new");
            }};
        if (byNumber) {
            request.onNumberedChunks = [&](const std::string& collectionID,
                                           const std::string& documentID,
                                           std::span<const std::size_t> held) {
                for (const std::size_t n : held) {
                    order.push_back(idOf(n) + " " + collectionID + " " + documentID + " *");
                }
            };
        }
        const LumoRAGIndexResult result = OfflineRAGEngine().indexURLs(request);
        EXPECT_EQ(result.skippedUnchangedCount, 2);
        EXPECT_TRUE(result.chunks.empty());
        return order;
    };
    const std::vector<std::string> oneByOne = handedOn(false);
    std::vector<std::string> byNumber = handedOn(true);
    ASSERT_EQ(byNumber.size(), 3u);
    for (const std::size_t at : {0u, 2u}) {
        ASSERT_TRUE(byNumber[at].ends_with(" *")) << byNumber[at];
        byNumber[at].resize(byNumber[at].size() - 2);
    }
    EXPECT_EQ(byNumber, oneByOne);
}

// The chunks file of a result with every id replaced by the order it first appears in, since
// ids are random: what is left must not depend on how many threads indexed.
std::string savedChunksWithoutIDs(const LumoRAGIndexResult& result) {
    const TemporaryDirectory folder;
    LumoPersistenceStore store(folder.path());
    LumoRAGStoreTestAccess::saveRAGChunks(store.rag(), result.chunks);
    const std::string saved = vexa_test::readFile(folder.path() / "rag-chunks.json");
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::map<std::string, std::size_t> order;
    std::string out;
    auto last = saved.cbegin();
    for (std::sregex_iterator it(saved.begin(), saved.end(), uuid), end; it != end; ++it) {
        out.append(last, (*it)[0].first);
        out += "#" + std::to_string(order.try_emplace(it->str(), order.size()).first->second);
        last = (*it)[0].second;
    }
    out.append(last, saved.cend());
    return out;
}

TEST(OfflineRAGIndexing, ParallelAndSerialIndexingStoreTheSameChunksInTheSameOrder) {
    TemporaryDirectory dir;
    std::mt19937 random(23);
    for (int i = 0; i < 60; ++i) {
        std::string text;
        const int lines = 1 + static_cast<int>(random() % 80);
        for (int line = 0; line < lines; ++line) {
            text += "line " + std::to_string(line) + " of file " + std::to_string(i) + " words" +
                    std::to_string(random() % 500) + " çay İstanbul\n";
        }
        writeFile(dir.path() / ("part" + std::to_string(i % 4)) / ("f" + std::to_string(i) + ".md"),
                  text);
    }
    writeFile(dir.path() / "blank.txt", "  \n\n");
    writeFile(dir.path() / "binary.txt", std::string("x\0y", 3));
    writeFile(dir.path() / "guide.pdf", lumo_pdf_test::makePDF({"Pages of guide words."}));

    // With a chunk sink the result holds no chunks: the sink gets them, in the result's order.
    // A preparing run hands each file's new chunks to the workers first; here they take the
    // texts out, and the sink gets them back with the file's first chunk and puts them back.
    enum class Sink { none, plain, preparing };
    const auto run = [&](int workers, const Earlier& earlier, Sink sink = Sink::none) {
        IndexRun indexRun;
        std::vector<LumoRAGChunk> sunk;
        std::size_t prepared = 0;
        std::unordered_set<std::string> earlierIDs;
        for (const auto& chunk : earlier.chunks) earlierIDs.insert(chunk.id);
        using Taken = std::vector<std::pair<std::string, std::string>>;  // id and text
        Taken taken;
        std::size_t nextTaken = 0;
        indexRun.result = OfflineRAGEngine().indexURLs(
            {.urls = {dir.path()},
             .collectionName = "Notes",
             .existingCollection = earlier.collection,
             .existingChunks = earlier.chunks,
             .chunkChars = 300,
             .chunkOverlap = 60,
             .onProgress = [&](const LumoRAGIndexProgress& p) { indexRun.progress.push_back(p); },
             .onChunk = sink == Sink::none
                            ? nullptr
                            : std::function<void(LumoRAGChunk&&, std::any &&)>(
                                  [&](LumoRAGChunk&& chunk, std::any&& made) {
                                      if (auto* file = std::any_cast<Taken>(&made)) {
                                          EXPECT_EQ(nextTaken, taken.size());
                                          taken = std::move(*file);
                                          nextTaken = 0;
                                      } else {
                                          EXPECT_FALSE(made.has_value());
                                      }
                                      if (sink == Sink::preparing &&
                                          !earlierIDs.contains(chunk.id)) {
                                          ++prepared;
                                          EXPECT_TRUE(chunk.content.empty());
                                          if (nextTaken < taken.size()) {
                                              EXPECT_EQ(taken[nextTaken].first, chunk.id);
                                              chunk.content = std::move(taken[nextTaken++].second);
                                          }
                                      }
                                      sunk.push_back(std::move(chunk));
                                  }),
             .prepareChunks = sink == Sink::preparing
                                  ? std::function<std::any(std::span<LumoRAGChunk>)>(
                                        [](std::span<LumoRAGChunk> chunks) -> std::any {
                                            Taken texts;
                                            for (auto& chunk : chunks) {
                                                texts.emplace_back(chunk.id,
                                                                   std::move(chunk.content));
                                                chunk.content.clear();
                                            }
                                            return texts;
                                        })
                                  : nullptr,
             .workerCount = workers});
        EXPECT_EQ(nextTaken, taken.size());
        if (sink != Sink::none) {
            EXPECT_TRUE(indexRun.result.chunks.empty());
            indexRun.result.chunks = std::move(sunk);
        }
        if (sink == Sink::preparing) {
            EXPECT_GT(prepared, 0U);
        }
        return indexRun;
    };
    const auto expectSame = [&](const IndexRun& serial, const IndexRun& parallel) {
        expectConsistent(parallel.result);
        EXPECT_EQ(savedChunksWithoutIDs(parallel.result), savedChunksWithoutIDs(serial.result));
        EXPECT_EQ(parallel.progress, serial.progress);
        EXPECT_EQ(parallel.result.indexedFileCount, serial.result.indexedFileCount);
        EXPECT_EQ(parallel.result.skippedUnchangedCount, serial.result.skippedUnchangedCount);
        EXPECT_EQ(parallel.result.skippedSecurityOrSizeCount,
                  serial.result.skippedSecurityOrSizeCount);
        ASSERT_EQ(parallel.result.collection.documents.size(),
                  serial.result.collection.documents.size());
        for (std::size_t i = 0; i < serial.result.collection.documents.size(); ++i) {
            EXPECT_EQ(parallel.result.collection.documents[i].path,
                      serial.result.collection.documents[i].path);
        }
    };

    const IndexRun serial = run(1, {});
    ASSERT_GT(serial.result.indexedFileCount, 60);
    for (const int workers : {2, 4, 7}) {
        SCOPED_TRACE(workers);
        expectSame(serial, run(workers, {}));
    }
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        expectSame(serial, run(workers, {}, Sink::plain));
        expectSame(serial, run(workers, {}, Sink::preparing));
    }
    // A re-run that reuses most files and reads a few changed ones afresh.
    writeFile(dir.path() / "part1" / "f5.md", "changed words\n");
    writeFile(dir.path() / "part2" / "f6.md", "  \n");
    const Earlier earlier{serial.result.collection, serial.result.chunks};
    const IndexRun serialAgain = run(1, earlier);
    EXPECT_EQ(serialAgain.result.skippedUnchangedCount, serial.result.indexedFileCount - 2);
    expectSame(serialAgain, run(4, earlier));
    expectSame(serialAgain, run(4, earlier, Sink::plain));
    expectSame(serialAgain, run(4, earlier, Sink::preparing));
}

// ---------------------------------------------------------------- search

constexpr std::string_view kCollectionA = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
constexpr std::string_view kCollectionB = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";

LumoRAGChunk makeChunk(std::string path, std::string location,
                       std::map<std::string, std::int64_t> terms, std::int64_t tokenCount = 0,
                       std::string content = "content",
                       std::string_view collection = kCollectionA) {
    if (tokenCount == 0) {
        for (const auto& [term, count] : terms) tokenCount += count;
    }
    std::string fileName = fs::path(path).filename().native();
    return LumoRAGChunk{vexa_json::makeUUID(), std::string(collection), "DOC",
                        std::move(path),       std::move(fileName),     std::move(location),
                        std::move(content),    std::move(terms),        tokenCount};
}

std::vector<LumoCitation> search(std::string_view query, const std::vector<LumoRAGChunk>& chunks,
                                 int topK = 10,
                                 std::optional<std::set<std::string>> collections = std::nullopt) {
    return lumoRAGRecordSearch(query, chunks, collections, topK);
}

std::vector<std::string> excerpts(const std::vector<LumoCitation>& citations) {
    std::vector<std::string> out;
    for (const auto& citation : citations) out.push_back(citation.excerpt);
    return out;
}

TEST(OfflineRAGSearch, DegenerateInputsGiveNoCitations) {
    const std::vector<LumoRAGChunk> chunks{makeChunk("/d/n.txt", "L1-L2", {{"alpha", 1}})};
    EXPECT_TRUE(search("alpha", chunks, 0).empty());
    EXPECT_TRUE(search("alpha", chunks, -3).empty());
    EXPECT_TRUE(search("a ? !", chunks).empty());
    EXPECT_TRUE(search("alpha", {}).empty());
    EXPECT_TRUE(search("beta", chunks).empty());
    EXPECT_TRUE(
        search("alpha", chunks, 5, std::set<std::string>{std::string(kCollectionB)}).empty());
}

TEST(OfflineRAGSearch, CollectionFilterAbsentOrEmptySearchesEverything) {
    const std::vector<LumoRAGChunk> chunks{
        makeChunk("/a.txt", "L1-L1", {{"alpha", 1}}, 0, "in A", kCollectionA),
        makeChunk("/b.txt", "L1-L1", {{"alpha", 1}}, 0, "in B", kCollectionB)};
    EXPECT_EQ(search("alpha", chunks).size(), 2u);
    EXPECT_EQ(search("alpha", chunks, 10, std::set<std::string>{}).size(), 2u);
    std::string lower(kCollectionB);
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    EXPECT_EQ(excerpts(search("alpha", chunks, 10, std::set<std::string>{lower})),
              (std::vector<std::string>{"in B"}));
}

TEST(OfflineRAGSearch, SingleDigitQueryFindsTheDigitToken) {
    const std::vector<LumoRAGChunk> chunks{makeChunk("/n.txt", "L1-L1", {{"7", 2}, {"x9", 1}})};
    EXPECT_EQ(search("7", chunks).size(), 1u);
}

TEST(OfflineRAGSearch, SingleMatchScoresBM25ShareAndCosineWithFileNameBonus) {
    const double idf = std::log(0.5 / 1.5 + 1.0);
    const double cosine = idf / std::sqrt(idf * idf + 1.0);
    struct Case {
        std::string path;
        double bonus;
    };
    for (const Case& c : {Case{"/docs/notes.txt", 0.0}, Case{"/docs/Alpha-notes.txt", 0.04}}) {
        const auto citations =
            search("alpha", {makeChunk(c.path, "L1-L9", {{"alpha", 1}, {"beta", 1}})});
        ASSERT_EQ(citations.size(), 1u);
        EXPECT_NEAR(citations[0].score, 0.65 + 0.35 * cosine + c.bonus, 1e-12) << c.path;
    }
}

TEST(OfflineRAGSearch, ExactMatchHasCosineOneAndScoreCappedAtOne) {
    const auto plain =
        search("alpha beta", {makeChunk("/d/n.txt", "L1-L1", {{"alpha", 1}, {"beta", 1}})});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_NEAR(plain[0].score, 1.0, 1e-12);
    const auto bonus =
        search("alpha beta", {makeChunk("/d/alpha.md", "L1-L1", {{"alpha", 1}, {"beta", 1}})});
    EXPECT_EQ(bonus[0].score, 1.0);
}

TEST(OfflineRAGSearch, ScoresBlendNormalisedBM25AndCosineOverAllTerms) {
    const std::vector<LumoRAGChunk> chunks{
        makeChunk("/c1.txt", "L1-L1", {{"alpha", 2}, {"beta", 1}}, 3, "one"),
        makeChunk("/c2.txt", "L1-L1", {{"alpha", 1}, {"gamma", 3}}, 4, "two"),
        makeChunk("/c3.txt", "L1-L1", {{"delta", 1}}, 1, "three")};
    const double averageLength = 8.0 / 3.0;
    const double idf = std::log((3 - 2 + 0.5) / (2 + 0.5) + 1);
    const double bm25One = idf * 2 * 2.5 / (2 + 1.5 * (0.25 + 0.75 * 3 / averageLength));
    const double bm25Two = idf * 1 * 2.5 / (1 + 1.5 * (0.25 + 0.75 * 4 / averageLength));
    const double best = std::max(bm25One, bm25Two);
    const double weightTwo = std::log(2.0) + 1;
    const double cosineOne = weightTwo * idf * idf / (idf * std::hypot(weightTwo * idf, 1.0));
    const double cosineTwo = idf * idf / (idf * std::hypot(idf, std::log(3.0) + 1));
    const double scoreOne = bm25One / best * 0.65 + cosineOne * 0.35;
    const double scoreTwo = bm25Two / best * 0.65 + cosineTwo * 0.35;

    const auto citations = search("Alpha", chunks);
    ASSERT_EQ(citations.size(), 2u);
    EXPECT_EQ(excerpts(citations), (std::vector<std::string>{"one", "two"}));
    EXPECT_NEAR(citations[0].score, scoreOne, 1e-12);
    EXPECT_NEAR(citations[1].score, scoreTwo, 1e-12);
}

TEST(OfflineRAGSearch, RepeatedQueryTermWeighsItsLogCountInTheCosine) {
    const auto citations =
        search("cache cache store", {makeChunk("/x.txt", "L1-L1", {{"cache", 1}, {"store", 1}})});
    const double weight = std::log(2.0) + 1;
    const double cosine = (weight + 1) / (std::hypot(weight, 1.0) * std::sqrt(2.0));
    ASSERT_EQ(citations.size(), 1u);
    EXPECT_NEAR(citations[0].score, 0.65 + 0.35 * cosine, 1e-12);
}

TEST(OfflineRAGSearch, TiesOrderByPathThenLocationThenInput) {
    const std::map<std::string, std::int64_t> terms{{"alpha", 1}, {"beta", 2}};
    const std::vector<LumoRAGChunk> chunks{makeChunk("/b.txt", "L1-L2", terms, 0, "X"),
                                           makeChunk("/a.txt", "L2-L9", terms, 0, "Y"),
                                           makeChunk("/a.txt", "L10-L20", terms, 0, "Z"),
                                           makeChunk("/a.txt", "L10-L20", terms, 0, "W"),
                                           makeChunk("/z.txt", "L1-L1", {{"alpha", 3}}, 0, "best")};
    EXPECT_EQ(excerpts(search("alpha", chunks)),
              (std::vector<std::string>{"best", "Z", "W", "Y", "X"}));
}

TEST(OfflineRAGSearch, ScoresWithinTheToleranceCountAsTied) {
    // Lengths a hair apart make scores that differ by less than 1e-9.
    const std::vector<LumoRAGChunk> chunks{
        makeChunk("/b.txt", "L1-L1", {{"alpha", 1}}, 1'000'000'000, "shorter"),
        makeChunk("/a.txt", "L1-L1", {{"alpha", 1}}, 1'000'000'002, "longer")};
    const auto citations = search("alpha", chunks);
    ASSERT_EQ(citations.size(), 2u);
    EXPECT_EQ(excerpts(citations), (std::vector<std::string>{"longer", "shorter"}));
    const double gap = citations[1].score - citations[0].score;
    EXPECT_GT(gap, 0.0);
    EXPECT_LT(gap, 1e-9);
}

TEST(OfflineRAGSearch, TermOnlyInTheFileNameFindsNothing) {
    EXPECT_TRUE(search("alpha", {makeChunk("/d/alpha.txt", "L1-L1", {{"beta", 1}})}).empty());
}

TEST(OfflineRAGSearch, FileNameTokensIncludeTheExtension) {
    const auto citations = search("md beta", {makeChunk("/d/notes.md", "L1-L1", {{"beta", 1}}),
                                              makeChunk("/d/notes.txt", "L1-L1", {{"beta", 1}})});
    ASSERT_EQ(citations.size(), 2u);
    EXPECT_EQ(citations[0].documentTitle, "notes.md");
    EXPECT_NEAR(citations[0].score - citations[1].score, 0.04, 1e-12);
}

TEST(OfflineRAGSearch, CitationsCarryTheChunkAndFreshIds) {
    const std::vector<LumoRAGChunk> chunks{
        makeChunk("/docs/guide.pdf", "p.3", {{"alpha", 1}}, 0, "  \n Alpha text \n")};
    const auto first = search("alpha", chunks);
    const auto second = search("alpha", chunks);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].documentTitle, "guide.pdf");
    EXPECT_EQ(first[0].filePath, "/docs/guide.pdf");
    EXPECT_EQ(first[0].lineOrPage, "p.3");
    EXPECT_EQ(first[0].excerpt, "Alpha text");
    EXPECT_NE(first[0].id, second[0].id);
}

TEST(OfflineRAGSearch, ExcerptsAreCutTo339CharactersAndAnEllipsis) {
    std::string accented;
    for (int i = 0; i < 341; ++i) accented += "e\u0301";
    struct Case {
        std::string content;
        std::string want;
    };
    const Case cases[] = {
        {std::string(340, 'x'), std::string(340, 'x')},
        {std::string(341, 'x'), std::string(339, 'x') + "\u2026"},
        {"  " + std::string(341, 'x') + "  ", std::string(339, 'x') + "\u2026"},
        {accented, accented.substr(0, 339 * 3) + "\u2026"},
    };
    for (const auto& c : cases) {
        const auto citations =
            search("alpha", {makeChunk("/n.txt", "L1-L1", {{"alpha", 1}}, 0, c.content)});
        ASSERT_EQ(citations.size(), 1u);
        EXPECT_EQ(citations[0].excerpt, c.want);
        EXPECT_LE(vexa_unicode::graphemeCount(citations[0].excerpt), 340u);
    }
}

TEST(OfflineRAGSearch, TopKIsThePrefixOfTheFullRanking) {
    std::mt19937 random(7);
    const std::vector<std::string> words{"alpha", "beta",  "gamma", "delta", "omega", "sigma",
                                         "kappa", "theta", "zeta",  "iota",  "rho",   "tau"};
    std::vector<LumoRAGChunk> chunks;
    for (int i = 0; i < 400; ++i) {
        std::map<std::string, std::int64_t> terms;
        for (int t = 0; t < 4; ++t) {
            terms[words[random() % words.size()]] += 1 + static_cast<int>(random() % 3);
        }
        // Many exact duplicates make ties at every rank.
        if (i % 3 == 0) terms = {{"alpha", 1}, {"beta", 1}};
        chunks.push_back(makeChunk(fmt::format("/docs/f{}.txt", random() % 9),
                                   fmt::format("L{}-L{}", i, i + 3), terms));
    }
    for (const std::string query : {"alpha", "beta gamma", "sigma tau tau rho", "alpha beta"}) {
        const auto all = search(query, chunks, 1000);
        for (int k : {1, 3, 10, 50}) {
            const auto top = search(query, chunks, k);
            ASSERT_EQ(top.size(), std::min<std::size_t>(k, all.size()));
            for (std::size_t i = 0; i < top.size(); ++i) {
                EXPECT_EQ(top[i].filePath, all[i].filePath) << query << " k=" << k;
                EXPECT_EQ(top[i].lineOrPage, all[i].lineOrPage) << query << " k=" << k;
                EXPECT_EQ(top[i].score, all[i].score);
            }
        }
        for (std::size_t i = 1; i < all.size(); ++i) {
            EXPECT_LE(all[i].score, all[i - 1].score + 1e-9);
        }
    }
}

// ---------------------------------------------------------------- grounded context

constexpr std::string_view kHeader =
    "Use the following local offline knowledge snippets to answer accurately. Cite supporting "
    "facts inline using [1], [2], etc. Do not invent citations that are not listed below:";

TEST(OfflineRAGGroundedContext, EmptyCitationsGiveEmptyText) {
    EXPECT_EQ(OfflineRAGEngine::buildGroundedContext({}), "");
}

TEST(OfflineRAGGroundedContext, TextMatchesItsGoldenForm) {
    EXPECT_EQ(vexa_unicode::graphemeCount(kHeader), 173u);
    const std::vector<LumoCitation> citations{
        {"ID1", "notes.md", "/docs/notes.md", "L1-L12", "First excerpt.", 0.9},
        {"ID2", "guide.pdf", "/docs/guide.pdf", "p.3", "line one\nline two", 0.5}};
    const std::string want = std::string(kHeader) +
                             "\n\n"
                             "[1] notes.md (L1-L12) \u2014 /docs/notes.md\n"
                             "First excerpt.\n"
                             "\n"
                             "[2] guide.pdf (p.3) \u2014 /docs/guide.pdf\n"
                             "line one\nline two\n";
    EXPECT_EQ(OfflineRAGEngine::buildGroundedContext(citations), want);
    EXPECT_EQ(OfflineRAGEngine::buildGroundedContext({citations[0]}),
              std::string(kHeader) +
                  "\n\n[1] notes.md (L1-L12) \u2014 /docs/notes.md\n"
                  "First excerpt.\n");
}

}  // namespace
