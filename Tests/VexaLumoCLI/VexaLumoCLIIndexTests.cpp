#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Support/LumoPDFTestSupport.hpp"
#include "Support/LumoRAGStoreTestAccess.hpp"
#include "Support/VexaSessionBusTestSupport.hpp"
#include "Support/VexaTestPaths.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/System/VexaSuiteCLIBridge.hpp"
#include "VexaLumoCLI/VexaLumoCLI.hpp"
#include "VexaLumoCLITestSupport.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace fs = std::filesystem;

namespace {

using cli_test::CLISandbox;

const std::map<std::string, std::string> kCorpus = {
    {"cats.md", "Cats are small furry animals.\nThey purr when happy.\n"},
    {"sub/dogs.txt", "Dogs bark loudly at strangers.\n"},
};

// A corpus folder beside the sandbox's home.
struct IndexFixture {
    CLISandbox sandbox;
    fs::path corpus = sandbox.workFolder() / "corpus";

    IndexFixture() { cli_test::writeCorpus(corpus, kCorpus); }

    std::vector<std::string> chunkIDs() const {
        std::vector<std::string> ids;
        for (const auto& chunk : sandbox.store().rag().loadRAGChunks()) ids.push_back(chunk.id);
        return ids;
    }
};

std::string canonicalText(const fs::path& path) { return fs::canonical(path).string(); }

TEST(VexaLumoCLIIndex, ANewFolderIsStoredAndReportedAsOneLineOfSortedJSON) {
    IndexFixture fixture;
    const auto run = fixture.sandbox.run({"index", fixture.corpus.string(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.stderr;
    EXPECT_EQ(run.stderr, "");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        run.stdout, match,
        std::regex(R"re(\{"chunkCount":2,"collectionID":"([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-)re"
                   R"re([0-9A-F]{4}-[0-9A-F]{12})","collectionName":"corpus","indexedFiles":2,)re"
                   R"re("ok":true,"summary":"Indexed \\"corpus\\": 2 file\(s\) \(2 chunks, 0 )re"
                   R"re(unchanged\)\.","unchangedFiles":0\}\n)re")))
        << run.stdout;

    auto store = fixture.sandbox.store();
    const auto collections = store.rag().loadRAGCollections();
    ASSERT_EQ(collections.size(), 1u);
    EXPECT_EQ(collections[0].id, match[1].str());
    EXPECT_EQ(collections[0].name, "corpus");
    EXPECT_EQ(collections[0].rootPaths, std::vector<std::string>{canonicalText(fixture.corpus)});
    const auto chunks = store.rag().loadRAGChunks();
    ASSERT_EQ(chunks.size(), 2u);
    for (const auto& chunk : chunks) EXPECT_EQ(chunk.collectionID, collections[0].id);
}

TEST(VexaLumoCLIIndex, ReindexingThroughALinkKeepsTheCollectionAndReplacesOnlyChangedChunks) {
    IndexFixture fixture;
    ASSERT_EQ(fixture.sandbox.run({"index", fixture.corpus.string()}).exitCode, 0);
    const auto before = fixture.sandbox.store().rag().loadRAGCollections().at(0);
    const auto chunksBefore = fixture.sandbox.store().rag().loadRAGChunks();

    fs::create_directory_symlink(fixture.corpus, fixture.sandbox.workFolder() / "link");
    vexa_test::writeFile(fixture.corpus / "cats.md", "Cats sleep most of the day.\n");
    const auto run = fixture.sandbox.run({"index", "link"});
    EXPECT_EQ(run.exitCode, 0) << run.stderr;
    EXPECT_EQ(run.stdout, "Indexed \"corpus\": 1 file(s) (2 chunks, 1 unchanged).\n");
    EXPECT_EQ(run.stderr, "");

    const auto collections = fixture.sandbox.store().rag().loadRAGCollections();
    ASSERT_EQ(collections.size(), 1u);
    EXPECT_EQ(collections[0].id, before.id);
    EXPECT_EQ(collections[0].name, "corpus");
    const auto chunks = fixture.sandbox.store().rag().loadRAGChunks();
    ASSERT_EQ(chunks.size(), 2u);
    for (const auto& chunk : chunks) EXPECT_EQ(chunk.collectionID, before.id);
    const auto dogs = std::find_if(chunksBefore.begin(), chunksBefore.end(),
                                   [](const auto& c) { return c.fileName == "dogs.txt"; });
    ASSERT_NE(dogs, chunksBefore.end());
    EXPECT_NE(std::find(chunks.begin(), chunks.end(), *dogs), chunks.end())
        << "the unchanged file keeps its chunk";
    EXPECT_TRUE(std::none_of(chunks.begin(), chunks.end(), [](const auto& c) {
        return c.content.find("purr") != std::string::npos;
    }));
}

TEST(VexaLumoCLIIndex, NewCollectionsGoFirstAndARenameKeepsTheIdAndPlace) {
    IndexFixture fixture;
    const fs::path other = fixture.sandbox.workFolder() / "other";
    cli_test::writeCorpus(other, {{"notes.txt", "Parrots can mimic speech.\n"}});
    ASSERT_EQ(fixture.sandbox.run({"index", fixture.corpus.string()}).exitCode, 0);
    ASSERT_EQ(fixture.sandbox.run({"index", other.string()}).exitCode, 0);

    auto collections = fixture.sandbox.store().rag().loadRAGCollections();
    ASSERT_EQ(collections.size(), 2u);
    EXPECT_EQ(collections[0].name, "other");
    EXPECT_EQ(collections[1].name, "corpus");
    const std::string corpusID = collections[1].id;
    const std::string otherID = collections[0].id;
    auto chunks = fixture.sandbox.store().rag().loadRAGChunks();
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[2].collectionID, otherID) << "new chunks are appended";

    const auto rename =
        fixture.sandbox.run({"index", "--json", fixture.corpus.string(), "--name", "Pets"});
    EXPECT_EQ(rename.exitCode, 0) << rename.stderr;
    EXPECT_EQ(Json::parse(rename.stdout)["summary"],
              "Indexed \"Pets\": 0 file(s) (2 chunks, 2 unchanged).");
    EXPECT_EQ(Json::parse(rename.stdout)["collectionID"], corpusID);
    collections = fixture.sandbox.store().rag().loadRAGCollections();
    ASSERT_EQ(collections.size(), 2u);
    EXPECT_EQ(collections[0].id, otherID);
    EXPECT_EQ(collections[1].id, corpusID);
    EXPECT_EQ(collections[1].name, "Pets");
    chunks = fixture.sandbox.store().rag().loadRAGChunks();
    ASSERT_EQ(chunks.size(), 3u);
    // No chunk changed: they stay where they are, and so does the chunks file.
    EXPECT_EQ(chunks[2].collectionID, otherID) << "unchanged re-indexed chunks keep their place";

    const auto unnamed = fixture.sandbox.run({"index", fixture.corpus.string(), "--name", ""});
    EXPECT_EQ(unnamed.stdout, "Indexed \"\": 0 file(s) (2 chunks, 2 unchanged).\n");
    EXPECT_EQ(fixture.sandbox.store().rag().loadRAGCollections().at(1).name, "");

    vexa_test::writeFile(fixture.corpus / "cats.md", "Cats are small furry animals.\n");
    ASSERT_EQ(fixture.sandbox.run({"index", fixture.corpus.string()}).exitCode, 0);
    chunks = fixture.sandbox.store().rag().loadRAGChunks();
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].collectionID, otherID) << "the re-indexed chunks move to the end";
}

TEST(VexaLumoCLIIndex, PathsAreExpandedMadeAbsoluteAndStandardizedBeforeUse) {
    IndexFixture fixture;
    const auto& sandbox = fixture.sandbox;
    cli_test::writeCorpus(sandbox.home() / "notes", {{"todo.md", "Buy milk and bread.\n"}});
    fs::create_symlink(sandbox.workFolder() / "nowhere", sandbox.workFolder() / "broken");
    const std::string work = canonicalText(sandbox.workFolder());
    const std::string home = sandbox.home().string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string stdout;
        std::string stderr;
    };
    const Case cases[] = {
        {{"index", "~/notes"}, 0, "Indexed \"notes\": 1 file(s) (1 chunks, 0 unchanged).\n", ""},
        {{"index", "./corpus/sub/../"},
         0,
         "Indexed \"corpus\": 2 file(s) (2 chunks, 0 unchanged).\n",
         ""},
        {{"index", "corpus/cats.md"},
         0,
         "Indexed \"cats.md\": 1 file(s) (1 chunks, 0 unchanged).\n",
         ""},
        {{"index", "--name", "docs", "./corpus"},
         1,
         "",
         "Error: Path does not exist: " + work + "/docs\n"},
        {{"index", "broken"}, 1, "", "Error: Path does not exist: " + work + "/broken\n"},
        {{"index", "~/missing/./x/..", "--json"},
         1,
         R"({"error":"Path does not exist: )" + home +
             R"(/missing","ok":false,"summary":"Path does not exist: )" + home + "/missing\"}\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto run = sandbox.run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // JSON escapes "/" as "\/".
        std::string want = c.stdout;
        if (want.starts_with('{')) want = std::regex_replace(want, std::regex("/"), "\\/");
        EXPECT_EQ(run.stdout, want);
        EXPECT_EQ(run.stderr, c.stderr);
    }
    const auto collections = sandbox.store().rag().loadRAGCollections();
    ASSERT_EQ(collections.size(), 3u);
    EXPECT_EQ(collections[2].rootPaths,
              std::vector<std::string>{canonicalText(sandbox.home() / "notes")});
}

TEST(VexaLumoCLIIndex, AFailedSaveIsARuntimeErrorInBothModes) {
    IndexFixture fixture;
    // A folder where a data file belongs: the atomic rename onto it fails.
    fs::create_directories(fixture.sandbox.dataFolder() / "rag-chunks.json");

    const auto text = fixture.sandbox.run({"index", fixture.corpus.string()});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.stdout, "");
    EXPECT_TRUE(text.stderr.starts_with("Error: Failed to save RAG index: ")) << text.stderr;
    EXPECT_TRUE(text.stderr.ends_with("\n"));

    const auto json = fixture.sandbox.run({"index", fixture.corpus.string(), "--json"});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.stderr, "");
    const Json error = Json::parse(json.stdout);
    EXPECT_EQ(error["ok"], false);
    EXPECT_TRUE(error["error"].get<std::string>().starts_with("Failed to save RAG index: "));
    EXPECT_EQ(error["summary"], error["error"]);
    // Both files are checked before either is written: no collection is listed without chunks.
    EXPECT_EQ(fixture.sandbox.store().rag().loadRAGCollections().size(), 0u);
}

// Everything a child wrote to `fd` until it closed it.
std::string readToEnd(int fd) {
    std::string text;
    char buffer[4096];
    while (true) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 10'000) <= 0) break;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

bool holdsOpen(pid_t pid, const fs::path& file) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code ignored;
        if (fs::read_symlink(entry.path(), ignored) == file) return true;
    }
    return false;
}

// Starts `vexalumo` with `arguments` while the test holds the data-folder lock, and returns once
// the client has loaded and indexed and waits for the lock to save.
std::shared_ptr<VexaChildProcess> launchWaitingForTheLock(
    const CLISandbox& sandbox, const std::vector<std::string>& arguments) {
    VexaLaunchOptions options;
    options.workingDirectory = sandbox.workFolder();
    options.environment = sandbox.environment();
    auto child =
        VexaChildProcess::launch(vexa_test::builtProgram("vexalumo").string(), arguments, options);
    const fs::path lockFile = sandbox.dataFolder() / LumoDataFolderLock::kFileName;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!holdsOpen(child->pid(), lockFile)) {
        if (child->hasExited()) {
            ADD_FAILURE() << readToEnd(child->standardError().get());
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the client never waited for the lock";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return child;
}

TEST(VexaLumoCLIIndex, WaitsForTheDataFolderLockAndKeepsWhatAnotherWriterSavedMeanwhile) {
    IndexFixture fixture;
    auto store = fixture.sandbox.store();
    std::optional<LumoDataFolderLock> lock(std::in_place, fixture.sandbox.dataFolder());
    const auto child = launchWaitingForTheLock(fixture.sandbox, {"index", fixture.corpus.string()});
    // The app saves a collection of its own while the client waits.
    const LumoRAGCollection appCollection{
        "ABCDEFAB-1111-4111-8111-111111111111", "From the app", {"/elsewhere"}, {}, {}, {}};
    LumoRAGChunk appChunk;
    appChunk.id = "ABCDEFAB-2222-4222-8222-222222222222";
    appChunk.collectionID = appCollection.id;
    appChunk.documentID = "ABCDEFAB-3333-4333-8333-333333333333";
    appChunk.content = "kept";
    LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), {appCollection});
    LumoRAGStoreTestAccess::saveRAGChunks(store.rag(), {appChunk});
    lock.reset();

    const std::string output = readToEnd(child->standardOutput().get());
    EXPECT_EQ(child->waitForExit(), 0);
    EXPECT_EQ(output, "Indexed \"corpus\": 2 file(s) (2 chunks, 0 unchanged).\n");
    const auto collections = store.rag().loadRAGCollections();
    ASSERT_EQ(collections.size(), 2u);
    EXPECT_EQ(collections[0].name, "corpus");
    EXPECT_EQ(collections[1], appCollection);
    const auto chunks = store.rag().loadRAGChunks();
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0], appChunk);
}

// The app saves a collection of its own while the client re-indexes: the chunks file the client
// read is gone, and its unchanged file still keeps its stored chunk in the saved collection.
TEST(VexaLumoCLIIndex, AReindexKeepsTheUnchangedChunksWhenAnotherWriterSavedMeanwhile) {
    IndexFixture fixture;
    ASSERT_EQ(fixture.sandbox.run({"index", fixture.corpus.string()}).exitCode, 0);
    auto store = fixture.sandbox.store();
    const auto chunksBefore = store.rag().loadRAGChunks();
    const auto dogs = std::ranges::find(chunksBefore, "dogs.txt", &LumoRAGChunk::fileName);
    ASSERT_NE(dogs, chunksBefore.end());
    vexa_test::writeFile(fixture.corpus / "cats.md", "Cats sleep most of the day.\n");

    std::optional<LumoDataFolderLock> lock(std::in_place, fixture.sandbox.dataFolder());
    const auto child = launchWaitingForTheLock(fixture.sandbox, {"index", fixture.corpus.string()});
    LumoRAGIndex index = store.rag().loadRAGIndex();
    LumoRAGChunk appChunk;
    appChunk.id = "ABCDEFAB-2222-4222-8222-222222222222";
    appChunk.collectionID = "ABCDEFAB-1111-4111-8111-111111111111";
    appChunk.documentID = "ABCDEFAB-3333-4333-8333-333333333333";
    appChunk.content = "kept";
    const LumoRAGCollection appCollection{
        appChunk.collectionID,
        "From the app",
        {"/elsewhere"},
        {{appChunk.documentID, "/elsewhere/a.txt", "a.txt", "00", 1, 4, {}}},
        {},
        {}};
    index.collections.push_back(appCollection);
    index.chunks.insert(index.chunks.begin(), appChunk);
    store.rag().saveRAGIndex(index, *lock);
    lock.reset();

    const std::string output = readToEnd(child->standardOutput().get());
    EXPECT_EQ(child->waitForExit(), 0);
    EXPECT_EQ(output, "Indexed \"corpus\": 1 file(s) (2 chunks, 1 unchanged).\n");
    const LumoRAGIndex saved = store.rag().loadRAGIndex();
    ASSERT_EQ(saved.collections.size(), 2u);
    EXPECT_EQ(saved.collections[0].documents.size(), 2u);
    EXPECT_EQ(saved.collections[1], appCollection);
    ASSERT_EQ(saved.chunks.size(), 3u);
    EXPECT_EQ(saved.chunks[0], appChunk);
    EXPECT_NE(std::ranges::find(saved.chunks, *dogs), saved.chunks.end())
        << "the unchanged file keeps its chunk";
}

// The client adds a folder after an earlier one, and begins copying the stored records before it
// waits for the lock; the app saves meanwhile: a collection of its own (a larger file), or the
// earlier chunk with one word changed (a file of the same size). The records the client began
// copying are no longer the file's, and what the app saved is kept beside the new chunks.
TEST(VexaLumoCLIIndex, AFolderAddedWhileAnotherWriterSavesKeepsWhatThatWriterSaved) {
    for (const bool sameSize : {false, true}) {
        SCOPED_TRACE(sameSize ? "a word changed" : "a collection added");
        IndexFixture fixture;
        const fs::path earlier = fixture.sandbox.workFolder() / "earlier";
        cli_test::writeCorpus(earlier, {{"birds.md", "Birds sing at dawn.\n"}});
        ASSERT_EQ(fixture.sandbox.run({"index", earlier.string()}).exitCode, 0);
        auto store = fixture.sandbox.store();

        std::optional<LumoDataFolderLock> lock(std::in_place, fixture.sandbox.dataFolder());
        const auto child =
            launchWaitingForTheLock(fixture.sandbox, {"index", fixture.corpus.string()});
        LumoRAGIndex index = store.rag().loadRAGIndex();
        ASSERT_EQ(index.chunks.size(), 1u);
        if (sameSize) {
            index.chunks[0].content = "Birds sing at dusk.";
        } else {
            LumoRAGChunk appChunk;
            appChunk.id = "ABCDEFAB-2222-4222-8222-222222222222";
            appChunk.collectionID = "ABCDEFAB-1111-4111-8111-111111111111";
            appChunk.documentID = "ABCDEFAB-3333-4333-8333-333333333333";
            appChunk.content = "kept";
            index.collections.push_back(
                {appChunk.collectionID,
                 "From the app",
                 {"/elsewhere"},
                 {{appChunk.documentID, "/elsewhere/a.txt", "a.txt", "00", 1, 4, {}}},
                 {},
                 {}});
            index.chunks.push_back(appChunk);
        }
        const auto sizeBefore = fs::file_size(fixture.sandbox.dataFolder() / "rag-chunks.json");
        store.rag().saveRAGIndex(index, *lock);
        EXPECT_EQ(fs::file_size(fixture.sandbox.dataFolder() / "rag-chunks.json") == sizeBefore,
                  sameSize);
        lock.reset();

        const std::string output = readToEnd(child->standardOutput().get());
        EXPECT_EQ(child->waitForExit(), 0);
        EXPECT_EQ(output, "Indexed \"corpus\": 2 file(s) (2 chunks, 0 unchanged).\n");
        const LumoRAGIndex saved = store.rag().loadRAGIndex();
        ASSERT_EQ(saved.collections.size(), index.collections.size() + 1);
        EXPECT_EQ(saved.collections[0].name, "corpus");
        ASSERT_EQ(saved.chunks.size(), index.chunks.size() + 2);
        EXPECT_TRUE(std::equal(index.chunks.begin(), index.chunks.end(), saved.chunks.begin()));
        // So does the cache saved with them, which a search reads.
        EXPECT_EQ(store.rag().loadRAGSearchIndex().size(), saved.chunks.size());
    }
}

// The app deletes the collection while the client re-indexes it: the client's save must not
// bring it back.
TEST(VexaLumoCLIIndex, AReindexWhoseCollectionWasDeletedMeanwhileSavesNothing) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "JSON" : "text");
        IndexFixture fixture;
        ASSERT_EQ(fixture.sandbox.run({"index", fixture.corpus.string()}).exitCode, 0);
        auto store = fixture.sandbox.store();
        std::optional<LumoDataFolderLock> lock(std::in_place, fixture.sandbox.dataFolder());
        std::vector<std::string> arguments{"index", fixture.corpus.string()};
        if (json) arguments.push_back("--json");
        const auto child = launchWaitingForTheLock(fixture.sandbox, arguments);
        // As the app deletes a collection: under the lock, the files read again and saved.
        LumoRAGIndex index = store.rag().loadRAGIndex();
        ASSERT_EQ(index.collections.size(), 1u);
        index.collections.clear();
        index.chunks.clear();
        store.rag().saveRAGIndex(index, *lock);
        lock.reset();

        const std::string output = readToEnd(child->standardOutput().get());
        const std::string errors = readToEnd(child->standardError().get());
        EXPECT_EQ(child->waitForExit(), 1);
        const std::string message =
            "Failed to save RAG index: The collection \"corpus\" was deleted while it was being "
            "indexed, so nothing was saved.";
        if (json) {
            EXPECT_EQ(errors, "");
            const Json error = Json::parse(output);
            EXPECT_EQ(error["ok"], false);
            EXPECT_EQ(error["error"], message);
            EXPECT_EQ(error["summary"], message);
        } else {
            EXPECT_EQ(output, "");
            EXPECT_EQ(errors, "Error: " + message + "\n");
        }
        EXPECT_TRUE(store.rag().loadRAGCollections().empty());
        EXPECT_TRUE(store.rag().loadRAGChunks().empty());
    }
}

// Bytes read through read(2) and its kin by `vexalumo index <folder>` run in a child of this
// process; pages of a mapping are not counted, only files read through.
std::optional<std::uint64_t> bytesReadByIndexing(const CLISandbox& sandbox,
                                                 const std::string& folder) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return std::nullopt;
    const auto bytesRead = [] {
        const std::string io = vexa_test::readFile("/proc/self/io");
        return std::stoull(io.substr(io.find("rchar: ") + 7));
    };
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        for (const auto& [name, value] : sandbox.environment()) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 1) < 0 || ::chdir(sandbox.workFolder().c_str()) != 0) {
            ::_exit(90);
        }
        const std::uint64_t before = bytesRead();
        VexaLumoCLI::runIndex({folder}, false);
        const std::uint64_t read = bytesRead() - before;
        const bool sent = ::write(pipeEnds[1], &read, sizeof read) == sizeof read;
        ::_exit(sent ? 0 : 91);
    }
    ::close(pipeEnds[1]);
    std::uint64_t read = 0;
    const bool received = ::read(pipeEnds[0], &read, sizeof read) == sizeof read;
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return read;
}

// A re-index of a folder that has not changed reads every file to hash it, but of the chunks
// file only what tells its chunks apart, and leaves it as it is: whether its chunks come last in
// the file or a folder indexed later comes after them.
TEST(VexaLumoCLIIndex, AReindexOfAnUnchangedFolderReadsLittleOfTheChunksFileAndLeavesIt) {
    for (const bool anotherAfter : {false, true}) {
        SCOPED_TRACE(anotherAfter ? "another folder indexed after it" : "the only folder");
        IndexFixture fixture;
        std::uint64_t sourceBytes = 0;
        for (int f = 0; f < 30; ++f) {
            std::string text;
            for (int w = 0; text.size() < 30'000; ++w) {
                text += "word" + std::to_string((f * 7'919 + w * 104'729) % 50'000) +
                        (w % 12 == 11 ? ".\n" : " ");
            }
            sourceBytes += text.size();
            vexa_test::writeFile(fixture.corpus / ("notes" + std::to_string(f) + ".txt"), text);
        }
        ASSERT_EQ(fixture.sandbox.run({"index", fixture.corpus.string()}).exitCode, 0);
        const std::size_t corpusChunks = fixture.sandbox.store().rag().loadRAGChunks().size();
        if (anotherAfter) {
            const fs::path later = fixture.sandbox.workFolder() / "later";
            vexa_test::writeFile(later / "later.txt", "Indexed after the corpus.\n");
            ASSERT_EQ(fixture.sandbox.run({"index", later.string()}).exitCode, 0);
        }
        const fs::path chunksFile = fixture.sandbox.dataFolder() / "rag-chunks.json";
        const std::string chunksBefore = vexa_test::readFile(chunksFile);
        struct stat before {};
        ASSERT_EQ(::stat(chunksFile.c_str(), &before), 0);
        ASSERT_GT(chunksBefore.size(), 4 * sourceBytes);

        const std::optional<std::uint64_t> read =
            bytesReadByIndexing(fixture.sandbox, fixture.corpus.string());
        ASSERT_TRUE(read.has_value());
        EXPECT_LT(*read, sourceBytes + chunksBefore.size() / 8);
        struct stat after {};
        ASSERT_EQ(::stat(chunksFile.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(vexa_test::readFile(chunksFile), chunksBefore);
        const auto run = fixture.sandbox.run({"index", fixture.corpus.string()});
        EXPECT_EQ(run.stdout, "Indexed \"corpus\": 0 file(s) (" + std::to_string(corpusChunks) +
                                  " chunks, 32 unchanged).\n");
    }
}

// Runs that began before any collection held the folder, and save once one does: the first
// saves a new collection and every later one updates it, whoever the other writer was.
TEST(VexaLumoCLIIndex, RunsForOneFolderAtOnceKeepOneCollectionForIt) {
    {
        SCOPED_TRACE("two clients");
        IndexFixture fixture;
        std::optional<LumoDataFolderLock> lock(std::in_place, fixture.sandbox.dataFolder());
        const std::vector<std::string> arguments{"index", fixture.corpus.string(), "--json"};
        const auto first = launchWaitingForTheLock(fixture.sandbox, arguments);
        const auto second = launchWaitingForTheLock(fixture.sandbox, arguments);
        lock.reset();

        std::vector<Json> outputs;
        for (const auto& child : {first, second}) {
            outputs.push_back(Json::parse(readToEnd(child->standardOutput().get())));
            EXPECT_EQ(child->waitForExit(), 0) << readToEnd(child->standardError().get());
        }
        const auto collections = fixture.sandbox.store().rag().loadRAGCollections();
        ASSERT_EQ(collections.size(), 1u);
        EXPECT_EQ(outputs[0]["collectionID"], collections[0].id);
        EXPECT_EQ(outputs[1]["collectionID"], collections[0].id);
        // One of them indexed both files, the other found them unchanged.
        EXPECT_EQ(outputs[0]["indexedFiles"].get<int>() + outputs[1]["indexedFiles"].get<int>(), 2);
        const auto chunks = fixture.sandbox.store().rag().loadRAGChunks();
        ASSERT_EQ(chunks.size(), 2u);
        for (const auto& chunk : chunks) EXPECT_EQ(chunk.collectionID, collections[0].id);
    }
    {
        SCOPED_TRACE("the app saves first");
        IndexFixture fixture;
        auto store = fixture.sandbox.store();
        std::optional<LumoDataFolderLock> lock(std::in_place, fixture.sandbox.dataFolder());
        const auto child =
            launchWaitingForTheLock(fixture.sandbox, {"index", fixture.corpus.string(), "--json"});
        // As the app saves a new collection of the same folder under the name it chose.
        const LumoRAGIndexResult appRun = OfflineRAGEngine().indexURLs(
            {.urls = {fixture.corpus}, .collectionName = "From the app"});
        LumoRAGIndex index = store.rag().loadRAGIndex();
        index.replaceCollection(appRun.collection, appRun.chunks);
        store.rag().saveRAGIndex(index, *lock);
        lock.reset();

        const Json output = Json::parse(readToEnd(child->standardOutput().get()));
        EXPECT_EQ(child->waitForExit(), 0);
        EXPECT_EQ(output["collectionID"], appRun.collection.id);
        EXPECT_EQ(output["summary"],
                  "Indexed \"From the app\": 0 file(s) (2 chunks, 2 unchanged).");
        const auto collections = store.rag().loadRAGCollections();
        ASSERT_EQ(collections.size(), 1u);
        EXPECT_EQ(collections[0].id, appRun.collection.id);
        EXPECT_EQ(collections[0].createdAt, appRun.collection.createdAt);
        EXPECT_EQ(store.rag().loadRAGChunks().size(), 2u);
    }
}

TEST(VexaLumoCLIIndex, ASuccessfulIndexPostsTheDataChangedNoticeOnTheSessionBus) {
    VEXA_REQUIRE_SESSION_BUS();
    IndexFixture fixture;
    vexa_test::Inbox<std::optional<std::string>> notices;
    const vexa_test::NotificationObservation observation(
        VexaSuiteCLIBridge::dataChangedNotificationName(VexaSuiteApp::vexaLumo), notices);
    const auto run = fixture.sandbox.run({"index", fixture.corpus.string(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.stderr;
    EXPECT_TRUE(notices.waitFor(1));
}

// The warnings of the client's log, oldest first.
std::vector<std::string> loggedWarnings(const CLISandbox& sandbox) {
    std::vector<std::string> warnings;
    std::istringstream log(vexa_test::readFile(sandbox.dataFolder() / "logs" / "vexalumo.log"));
    for (std::string line; std::getline(log, line);) {
        const Json entry = Json::parse(line);
        if (entry.at("level") == "warn") warnings.push_back(entry.at("message"));
    }
    return warnings;
}

// The messages the client logged in the given category, oldest first.
std::vector<std::string> loggedMessages(const CLISandbox& sandbox, std::string_view category) {
    std::vector<std::string> messages;
    std::istringstream log(vexa_test::readFile(sandbox.dataFolder() / "logs" / "vexalumo.log"));
    for (std::string line; std::getline(log, line);) {
        const Json entry = Json::parse(line);
        if (entry.at("category") == category) messages.push_back(entry.at("message"));
    }
    return messages;
}

// Files left out for a reason their owner can mend are told in the JSON record and the log,
// with names that are not UTF-8 escaped, while the summary stays word for word.
TEST(VexaLumoCLIIndex, LeftOutFilesAreToldInTheJSONRecordAndTheLogButNotTheSummary) {
    IndexFixture fixture;
    std::string overLimit(OfflineRAGEngine::maxFileSizeBytes + 1, ' ');
    overLimit.replace(0, 5, "alpha");
    vexa_test::writeFile(fixture.corpus / "over.txt", overLimit);
    vexa_test::writeFile(fixture.corpus / "caf\xe9.md", "latin words\n");
    vexa_test::writeFile(fixture.corpus / "damaged.pdf", "%PDF-1.4\ngarbage");
    const std::string corpus = canonicalText(fixture.corpus);

    const auto run = fixture.sandbox.run({"index", fixture.corpus.string(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.stderr;
    const Json record = Json::parse(run.stdout);
    EXPECT_EQ(record["summary"], "Indexed \"corpus\": 2 file(s) (2 chunks, 0 unchanged).");
    const Json& leftOut = record["leftOut"];
    EXPECT_EQ(leftOut["count"], 3);
    EXPECT_EQ(leftOut["byReason"],
              Json::parse(R"({"overSizeLimit": 1, "nameNotUTF8": 1, "unreadable": 0,
                              "pdfNotRead": 1, "notText": 0, "linkLeavesFolder": 0})"));
    std::map<std::string, std::string> files;
    for (const Json& file : leftOut["files"]) files[file["path"]] = file["reason"];
    EXPECT_EQ(files, (std::map<std::string, std::string>{{corpus + "/over.txt", "overSizeLimit"},
                                                         {corpus + "/caf\\xe9.md", "nameNotUTF8"},
                                                         {corpus + "/damaged.pdf", "pdfNotRead"}}));

    const std::vector<std::string> logged = loggedMessages(fixture.sandbox, "rag");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(
        logged[0].starts_with("Left out of 'corpus': 3 (over the size limit: 1, name not "
                              "valid UTF-8: 1, PDF not read: 1): "))
        << logged[0];
    EXPECT_NE(logged[0].find(corpus + "/caf\\xe9.md (name not valid UTF-8)"), std::string::npos)
        << logged[0];

    // Text mode prints the summary alone; nothing left out adds nothing to the record.
    const auto text = fixture.sandbox.run({"index", fixture.corpus.string()});
    EXPECT_EQ(text.stdout, "Indexed \"corpus\": 0 file(s) (2 chunks, 2 unchanged).\n");
    for (const char* name : {"over.txt", "caf\xe9.md", "damaged.pdf"}) {
        fs::remove(fixture.corpus / name);
    }
    const auto clean = fixture.sandbox.run({"index", fixture.corpus.string(), "--json"});
    EXPECT_FALSE(Json::parse(clean.stdout).contains("leftOut")) << clean.stdout;
    EXPECT_EQ(loggedMessages(fixture.sandbox, "rag").size(), 2u);
}

TEST(VexaLumoCLIIndex, WithoutThePDFModulePDFsAreSkippedAndTheReasonIsLoggedOnce) {
    IndexFixture fixture;
    for (const char* name : {"one.pdf", "two.pdf"}) {
        vexa_test::writeFile(fixture.corpus / name,
                             lumo_pdf_test::makePDF({"Owls hunt at night."}));
    }
    // A copy of the program in a folder with no lib/vexalumo beside it.
    const fs::path program = fixture.sandbox.workFolder() / "bin" / "vexalumo";
    fs::create_directories(program.parent_path());
    fs::copy_file(vexa_test::builtProgram("vexalumo").string(), program);
    VexaProcessOptions options;
    options.workingDirectory = fixture.sandbox.workFolder();
    options.environment = fixture.sandbox.environment();
    options.timeout = std::chrono::seconds(120);

    const VexaProcessResult run = VexaProcessRunner::run(
        program.string(), {"index", fixture.corpus.string(), "--json"}, options);

    ASSERT_EQ(run.exitCode, 0) << run.stderr;
    EXPECT_NE(run.stdout.find(R"("indexedFiles":2,)"), std::string::npos) << run.stdout;
    for (const auto& chunk : fixture.sandbox.store().rag().loadRAGChunks()) {
        EXPECT_FALSE(chunk.fileName.ends_with(".pdf")) << chunk.fileName;
    }
    const std::string module =
        (fs::canonical(fixture.sandbox.workFolder()) / "lib/vexalumo/vexalumo-pdf.so").string();
    const std::vector<std::string> warnings = loggedWarnings(fixture.sandbox);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("PDF files are skipped: the PDF text module " + module +
                                        " could not be loaded: "))
        << warnings[0];
}

// A PDF's text is read by a program of its own under bounds, so a PDF bomb (here a page of more
// than a megabyte of text) is skipped with a note in the log instead of holding up the run,
// while the other PDFs keep their page citations.
TEST(VexaLumoCLIIndex, APDFWhoseReadingReachesABoundIsSkippedWithANoteInTheLog) {
    IndexFixture fixture;
    vexa_test::writeFile(fixture.corpus / "guide.pdf",
                         lumo_pdf_test::makePDF({"Owls hunt at night.", "", "Bats fly at dusk."}));
    std::string lines;
    for (int line = 0; line < 100; ++line) {
        for (int word = 0; word < 1000; ++word) lines += "many words ";
        lines += '\n';
    }
    const fs::path bomb = fixture.corpus / "bomb.pdf";
    vexa_test::writeFile(bomb, lumo_pdf_test::makePDF({lines}, false, 100'000));

    const auto run = fixture.sandbox.run({"index", fixture.corpus.string(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.stderr;
    EXPECT_EQ(Json::parse(run.stdout)["indexedFiles"], 3) << run.stdout;
    std::vector<std::string> pages;
    for (const auto& chunk : fixture.sandbox.store().rag().loadRAGChunks()) {
        EXPECT_NE(chunk.fileName, "bomb.pdf");
        if (chunk.fileName == "guide.pdf") pages.push_back(chunk.lineOrPage);
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"p.1", "p.3"}));
    // The page's text passes its bound well within the processor time a reading may take, but a
    // build under the sanitizers on a busy machine may reach the time first: either bound skips.
    const std::string skipped = "PDF file skipped: " + canonicalText(bomb) + ": ";
    const std::vector<std::string> warnings = loggedWarnings(fixture.sandbox);
    EXPECT_TRUE(warnings ==
                    std::vector<std::string>{skipped + "a page holds more than 1 MiB of text"} ||
                warnings ==
                    std::vector<std::string>{
                        skipped + "reading it took more than 6 seconds of processor time"})
        << testing::PrintToString(warnings);
}

// A PDF bomb of a few kilobytes gets the processor time a real PDF of its size needs, not the
// most any file gets, and the log says which file reached which bound.
TEST(VexaLumoCLIIndex, APDFBombGetsTheProcessorTimeOfItsSizeAndTheLogSaysSo) {
    IndexFixture fixture;
    vexa_test::writeFile(fixture.corpus / "guide.pdf", lumo_pdf_test::makePDF({"Owls hunt."}));
    const fs::path bomb = fixture.corpus / "bomb.pdf";
    vexa_test::writeFile(bomb, lumo_pdf_test::makeFormBombPDF());

    const auto run = fixture.sandbox.run({"index", fixture.corpus.string(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.stderr;
    EXPECT_EQ(Json::parse(run.stdout)["indexedFiles"], 3) << run.stdout;
    EXPECT_EQ(loggedWarnings(fixture.sandbox),
              std::vector<std::string>{"PDF file skipped: " + canonicalText(bomb) +
                                       ": reading it took more than 4 seconds of processor time"});
}

}  // namespace
