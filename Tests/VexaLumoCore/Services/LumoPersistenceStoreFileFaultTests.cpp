// Data files that cannot be read, and the knowledge base read back after an interrupted save.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Support/LumoRAGReplaceCollection.hpp"
#include "Support/LumoRAGStoreTestAccess.hpp"
#include "Support/LumoRAGTestCorpus.hpp"
#include "Support/VexaTestSupport.hpp"
#include "Support/VexaWriterInAChild.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStoreObserver.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

namespace fs = std::filesystem;

// Runs `load`, and when it has not returned after a generous deadline, opens the FIFO at `fifo`
// for writing so a reader stuck in open() comes free and the test can fail instead of hanging.
template <class F>
auto loadWithoutHanging(F load, const fs::path& fifo) {
    auto result = std::async(std::launch::async, load);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the load blocked on " << fifo;
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    return result.get();
}

// What sits in a data file's place that the store can neither read nor replace.
struct Obstacle {
    const char* kind;
    std::function<void(const fs::path&)> make;
};

const Obstacle kObstacles[] = {
    {"a folder",
     [](const fs::path& path) {
         fs::create_directories(path);
         vexa_test::writeFile(path / "inside.txt", "kept");
     }},
    {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
};

// A data file, how a load of it shows the fallback, and a save that replaces it.
struct DataFile {
    const char* name;
    std::function<bool(LumoPersistenceStore&)> loadsFallback;
    std::function<void(LumoPersistenceStore&)> save;
};

// Every data file of the store.
const std::vector<DataFile>& everyDataFile() {
    static const std::vector<DataFile> files = {
        {"settings.json",
         [](auto& store) { return store.settings().loadSettings() == LumoSettings(); },
         [](auto& store) { store.settings().saveSettings(LumoSettings()); }},
        {"conversations.json",
         [](auto& store) { return store.conversations().loadConversations().empty(); },
         [](auto& store) { store.conversations().saveConversations({}); }},
        {"rag-collections.json",
         [](auto& store) { return store.rag().loadRAGCollections().empty(); },
         [](auto& store) { LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), {}); }},
        {"rag-chunks.json",
         [](auto& store) {
             return store.rag().loadRAGChunks().empty() && store.rag().countRAGChunks() == 0 &&
                    store.rag().loadRAGSearchIndex().size() == 0;
         },
         // An index save over it is refused (ASaveRefusedForEitherFileWritesNeither); a plain
         // save of the file moves it aside as any other.
         [](auto& store) { LumoRAGStoreTestAccess::saveRAGChunks(store.rag(), {}); }},
        {"mcp-servers.json", [](auto& store) { return store.tools().loadMCPServers().empty(); },
         [](auto& store) { store.tools().saveMCPServers({}); }},
        {"arena-history.json", [](auto& store) { return store.arena().loadArenaHistory().empty(); },
         [](auto& store) { store.arena().saveArenaHistory({}); }},
    };
    return files;
}

TEST(LumoPersistenceStoreFileFaults, WhatCannotBeReadGivesTheFallbackWithoutBlockingAndStays) {
    for (const auto& obstacle : kObstacles) {
        for (const auto& file : everyDataFile()) {
            SCOPED_TRACE(std::string(obstacle.kind) + " as " + file.name);
            const vexa_test::TemporaryDirectory root;
            const fs::path path = root.path() / file.name;
            obstacle.make(path);
            LumoPersistenceStore store(root.path());
            EXPECT_TRUE(loadWithoutHanging([&] { return file.loadsFallback(store); }, path));
            const auto problems = store.loadProblems();
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].fileName, file.name);
            EXPECT_EQ(problems[0].detail.rfind("Cannot read " + path.native() + ": ", 0), 0u)
                << problems[0].detail;

            EXPECT_THROW(file.save(store), VexaFileError);
            const fs::file_status status = fs::symlink_status(path);
            EXPECT_EQ(status.type(),
                      fs::is_directory(path) ? fs::file_type::directory : fs::file_type::fifo);
            if (fs::is_directory(path)) {
                EXPECT_EQ(vexa_test::readFile(path / "inside.txt"), "kept");
            }
        }
    }
}

// A folder that an unprivileged user owns, for what only a non-root user can show.
class UnprivilegedFolder {
public:
    UnprivilegedFolder() {
        std::string pattern = (fs::temp_directory_path() / "vexa-unprivileged-XXXXXX").native();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr) return;
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
            if (::chown(path_.c_str(), uid_, gid_) != 0) return;
        }
        ready_ = true;
    }
    ~UnprivilegedFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    bool ready() const { return ready_; }
    const fs::path& path() const { return path_; }

    // A file that belongs to the user who runs `body`, which cannot read it.
    void writeLockedFile(const fs::path& path, std::string_view contents) const {
        vexa_test::writeFile(path, contents);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), uid_, gid_), 0);
        }
        fs::permissions(path, fs::perms::none);
    }

    // The body's exit status, run in a child as that user (root reads any file, so a test
    // running as root drops to "nobody" for it).
    int run(const std::function<int()>& body) const {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setresgid(gid_, gid_, gid_) != 0 ||
                 ::setresuid(uid_, uid_, uid_) != 0)) {
                ::_exit(90);
            }
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    fs::path path_;
    uid_t uid_ = ::geteuid();
    gid_t gid_ = ::getegid();
    bool ready_ = false;
};

TEST(LumoPersistenceStoreFileFaults, AFileItsUserCannotReadIsNeverSavedOver) {
    const UnprivilegedFolder folder;
    ASSERT_TRUE(folder.ready());
    for (const char* name : {"rag-chunks.json", "rag-collections.json", "settings.json"}) {
        SCOPED_TRACE(name);
        const fs::path path = folder.path() / name;
        folder.writeLockedFile(path, "[\"the user's data\"]");
        const int status = folder.run([&] {
            LumoPersistenceStore store(folder.path());
            (void)store.settings().loadSettings();
            (void)store.rag().loadRAGIndex();
            if (store.loadProblems().size() != 1) return 2;
            try {
                store.settings().saveSettings(LumoSettings());
                LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), {});
                LumoRAGStoreTestAccess::saveRAGChunks(store.rag(), {});
            } catch (const VexaFileError&) {
                return 0;
            }
            return 3;
        });
        EXPECT_EQ(status, 0);
        fs::permissions(path, fs::perms::owner_read);
        EXPECT_EQ(vexa_test::readFile(path), "[\"the user's data\"]");
        fs::remove(path);
    }
}

// A save killed mid-write leaves a temporary file as large as the file: the next start or save of
// the same file sweeps it, and keeps the temporary file of a save another process is still
// writing, and those of the other files, which their own starts and saves sweep.
TEST(LumoPersistenceStoreFileFaults, TheNextStartOrSaveOfAFileSweepsWhatItsKilledSavesLeft) {
    struct Next {
        const char* tag;
        std::function<void(LumoPersistenceStore&)> run;
    };
    const Next nexts[] = {
        {"start", [](auto& store) { (void)store.conversations().loadConversations(); }},
        {"save", [](auto& store) { store.conversations().saveConversations({}); }},
    };
    const std::string written = "[]\n";
    for (const auto& next : nexts) {
        SCOPED_TRACE(next.tag);
        const vexa_test::TemporaryDirectory root;
        const fs::path file = root.path() / "conversations.json";
        vexa_test::WriterInAChild killed(file, std::string(1 << 20, ' ') + written);
        vexa_test::WriterInAChild live(file, written);
        vexa_test::WriterInAChild otherFile(root.path() / "settings.json", "{}\n");
        for (const auto* writer : {&killed, &live, &otherFile}) {
            ASSERT_FALSE(writer->temporaryFile().empty());
        }
        killed.kill();
        otherFile.kill();

        LumoPersistenceStore store(root.path());
        next.run(store);
        EXPECT_FALSE(fs::exists(killed.temporaryFile()));
        EXPECT_TRUE(fs::exists(live.temporaryFile()));
        EXPECT_TRUE(fs::exists(otherFile.temporaryFile()));
        EXPECT_TRUE(live.finish());
        EXPECT_EQ(vexa_test::readFile(file), written);
        EXPECT_TRUE(store.loadProblems().empty());
    }
}

// ---------------------------------------------------------------- the knowledge base

// Stored ids are UUID text; "D1" becomes 000000D1-0000-4000-8000-000000000000.
std::string docID(std::string_view tag) {
    return "000000" + std::string(tag) + "-0000-4000-8000-000000000000";
}

LumoRAGChunk chunkOf(std::string_view collectionID, std::string_view documentID, int number) {
    LumoRAGChunk chunk;
    chunk.id = vexa_json::makeUUID();
    chunk.collectionID = collectionID;
    chunk.documentID = documentID;
    chunk.content = "piece " + std::to_string(number);
    return chunk;
}

LumoRAGDocument documentOf(std::string_view id, std::int64_t chunkCount) {
    LumoRAGDocument document;
    document.id = id;
    document.path = "/notes/" + std::string(id) + ".md";
    document.fileName = std::string(id) + ".md";
    document.chunkCount = chunkCount;
    return document;
}

TEST(LumoPersistenceStoreRAGIndex, ALoadKeepsOfEachCollectionOnlyDocumentsWithAllTheirChunks) {
    const std::string a = "AAAAAAAA-0000-4000-8000-000000000000";
    const std::string b = "BBBBBBBB-0000-4000-8000-000000000000";
    const std::string gone = "CCCCCCCC-0000-4000-8000-000000000000";
    const auto a1 = chunkOf(a, docID("D1"), 1), a2 = chunkOf(a, docID("D1"), 2),
               a3 = chunkOf(a, docID("D2"), 3);
    const auto b1 = chunkOf(b, docID("D3"), 4), stray = chunkOf(gone, docID("D9"), 5);
    const auto unlisted = chunkOf(a, docID("D7"), 6), partial = chunkOf(b, docID("D4"), 7);
    struct Case {
        const char* tag;
        std::vector<LumoRAGDocument> aDocuments, bDocuments;
        std::vector<LumoRAGChunk> chunks;
        std::vector<LumoRAGDocument> wantA, wantB;
        std::vector<LumoRAGChunk> wantChunks;
    };
    const auto d1 = documentOf(docID("D1"), 2), d2 = documentOf(docID("D2"), 1),
               d3 = documentOf(docID("D3"), 1);
    const auto d4 = documentOf(docID("D4"), 2), d5 = documentOf(docID("D5"), 1),
               empty = documentOf(docID("D3"), 0);
    const Case cases[] = {
        {"consistent", {d1, d2}, {d3}, {a1, a2, a3, b1}, {d1, d2}, {d3}, {a1, a2, a3, b1}},
        {"a document without chunks",
         {d1, d2, d5},
         {d3},
         {a1, a2, a3, b1},
         {d1, d2},
         {d3},
         {a1, a2, a3, b1}},
        {"fewer chunks than counted",
         {d1},
         {d3, d4},
         {a1, a2, b1, partial},
         {d1},
         {d3},
         {a1, a2, b1}},
        {"more chunks than counted",
         {documentOf(docID("D1"), 1), d2},
         {},
         {a1, a3, a2},
         {d2},
         {},
         {a3}},
        {"chunks of an unlisted collection or document",
         {d1},
         {d3},
         {stray, a1, unlisted, a2, b1},
         {d1},
         {d3},
         {a1, a2, b1}},
        {"a document counting no chunks", {d1}, {empty}, {a1, a2, b1}, {d1}, {}, {a1, a2}},
        {"a repeated document id", {d2, d2}, {}, {a3}, {d2}, {}, {a3}},
        {"no chunks at all", {d1, d2}, {d3}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const vexa_test::TemporaryDirectory root;
        LumoPersistenceStore store(root.path());
        LumoRAGCollection first{a, "A", {"/a"}, c.aDocuments, {}, {}};
        LumoRAGCollection second{b, "B", {"/b"}, c.bDocuments, {}, {}};
        LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), {first, second});
        LumoRAGStoreTestAccess::saveRAGChunks(store.rag(), c.chunks);
        first.documents = c.wantA;
        second.documents = c.wantB;
        EXPECT_EQ(store.rag().loadRAGIndex(), (LumoRAGIndex{{first, second}, c.wantChunks}));
        // Retrieval's own load keeps the very same chunks, in the same order.
        const LumoRAGSearchIndex index = store.rag().loadRAGSearchIndex();
        std::vector<std::string> kept, wanted;
        for (std::size_t i = 0; i < index.size(); ++i)
            kept.push_back(index.text(index.chunk(i).id));
        for (const auto& chunk : c.wantChunks) wanted.push_back(chunk.id);
        EXPECT_EQ(kept, wanted);
        // Status counts what search can return, not every record in the file.
        EXPECT_EQ(store.rag().countRAGChunks(), c.wantChunks.size());
    }
}

TEST(LumoPersistenceStoreRAGIndex, ASaveRefusedForEitherFileWritesNeither) {
    for (const char* blocked : {"rag-chunks.json", "rag-collections.json"}) {
        SCOPED_TRACE(blocked);
        const vexa_test::TemporaryDirectory root;
        LumoPersistenceStore store(root.path());
        fs::create_directories(root.path() / blocked);
        const LumoRAGCollection collection{
            "AAAAAAAA-0000-4000-8000-000000000000", "A", {}, {}, {}, {}};
        const LumoDataFolderLock lock(root.path());
        EXPECT_THROW(store.rag().saveRAGIndex({{collection}, {}}, lock), VexaFileError);
        for (const char* name : {"rag-chunks.json", "rag-collections.json"}) {
            EXPECT_EQ(fs::is_directory(root.path() / name), std::string_view(name) == blocked);
            EXPECT_EQ(fs::exists(root.path() / name), std::string_view(name) == blocked);
        }
    }
}

// A FIFO where a file the index save writes belongs: the save neither blocks on it nor saves
// over what it cannot read, and only a cache or record in its place is replaced.
// Another program writes the chunks file in place while a save copies its records: the save
// puts nothing in place, the files stay as that program left them, and the next save goes on
// from what they then hold.
TEST(LumoPersistenceStoreRAGIndex, ASaveWhoseStoredFileIsWrittenMeanwhileSavesNothing) {
    const vexa_test::TemporaryDirectory root;
    LumoPersistenceStore store(root.path());
    const std::vector<LumoRAGChunk> corpus = lumo_rag_test::randomCorpus();
    const LumoRAGIndex saved{lumo_rag_test::collectionsOf(
                                 corpus, {lumo_rag_test::kA, lumo_rag_test::kB, lumo_rag_test::kC}),
                             corpus};
    store.rag().saveRAGIndex(saved, LumoDataFolderLock(root.path()));
    const fs::path chunksFile = root.path() / "rag-chunks.json";
    const fs::path collectionsFile = root.path() / "rag-collections.json";
    const std::string collections = vexa_test::readFile(collectionsFile);

    // As the save begins to read the stored records, the same bytes are written over them.
    struct RewritesTheFile : LumoRAGStoreObserver {
        fs::path file;
        bool done = false;
        void wholeChunksRead() override {
            if (std::exchange(done, true)) return;
            vexa_test::writeFile(file, vexa_test::readFile(file));
        }
    };
    auto observer = std::make_shared<RewritesTheFile>();
    observer->file = chunksFile;
    store.rag().setObserver(observer);
    // A re-index that keeps one stored chunk by its id and changes the rest: every stored
    // record is read.
    LumoRAGCollection collection = saved.collections.front();
    std::vector<LumoRAGChunk> chunks;
    for (const LumoRAGChunk& chunk : saved.chunks) {
        if (chunk.collectionID == collection.id) chunks.push_back(chunk);
    }
    ASSERT_GE(chunks.size(), 2u);
    chunks.back().content += " changed";
    const std::unordered_set<std::string> kept{chunks.front().id};
    try {
        lumo_rag_test::replaceRAGCollection(store.rag(), collection, chunks, kept,
                                            LumoDataFolderLock(root.path()));
        ADD_FAILURE() << "the save went on over a file written meanwhile";
    } catch (const VexaFileError& error) {
        EXPECT_NE(std::string(error.what()).find("another program changed it"), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(observer->done);
    EXPECT_EQ(vexa_test::readFile(collectionsFile), collections);
    EXPECT_EQ(LumoPersistenceStore(root.path()).rag().loadRAGIndex(), saved);

    store.rag().setObserver(nullptr);
    lumo_rag_test::replaceRAGCollection(store.rag(), collection, chunks, kept,
                                        LumoDataFolderLock(root.path()));
    const LumoRAGIndex after = LumoPersistenceStore(root.path()).rag().loadRAGIndex();
    EXPECT_EQ(after.collections, saved.collections);
    EXPECT_EQ(std::count_if(
                  after.chunks.begin(), after.chunks.end(),
                  [](const LumoRAGChunk& chunk) { return chunk.content.ends_with(" changed"); }),
              1);
}

TEST(LumoPersistenceStoreRAGIndex, AnIndexSaveWithAFIFOInAFilesPlaceEndsWithoutBlocking) {
    struct Case {
        const char* file;
        bool saved;  // the FIFO replaced, or the save refused with the FIFO left
    };
    const Case cases[] = {
        {"rag-chunks.json", false},
        {"rag-collections.json", false},
        {".rag-index", true},
        {".rag-stamp", true},
    };
    const std::string a = "AAAAAAAA-0000-4000-8000-000000000000";
    const LumoRAGIndex index{{{a, "A", {"/a"}, {documentOf(docID("D1"), 1)}, {}, {}}},
                             {chunkOf(a, docID("D1"), 1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const vexa_test::TemporaryDirectory root;
        const fs::path fifo = root.path() / c.file;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        LumoPersistenceStore store(root.path());
        const bool saved = loadWithoutHanging(
            [&] {
                try {
                    const LumoDataFolderLock lock(root.path());
                    store.rag().saveRAGIndex(index, lock);
                    return true;
                } catch (const VexaFileError&) {
                    return false;
                }
            },
            fifo);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(fs::symlink_status(fifo).type() == fs::file_type::fifo, !c.saved);

        LumoPersistenceStore reopened(root.path());
        if (c.saved) {
            EXPECT_EQ(reopened.rag().loadRAGIndex(), index);
            EXPECT_EQ(reopened.rag().loadRAGSearchIndex().size(), 1u);
            EXPECT_TRUE(reopened.loadProblems().empty());
        } else {
            const std::string other = std::string_view(c.file) == "rag-chunks.json"
                                          ? "rag-collections.json"
                                          : "rag-chunks.json";
            EXPECT_FALSE(fs::exists(root.path() / other));
        }
    }
}

TEST(LumoPersistenceStoreRAGIndex, AnIndexSaveSweepsTemporaryFilesDeadWritersLeft) {
    const vexa_test::TemporaryDirectory root;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto leftover = [&](std::string_view file) {
        return root.path() / ("." + std::string(file) + "." + vexa_json::makeUUID() + ".tmp");
    };
    const fs::path chunks = leftover("rag-chunks.json");
    const fs::path freshChunks = leftover("rag-chunks.json");
    const fs::path freshRecord = leftover(".rag-stamp");
    const fs::path oldSettings = leftover("settings.json");
    const fs::path freshSettings = leftover("settings.json");
    const fs::path foreign = root.path() / ".notes.md.tmp";
    for (const auto& path :
         {chunks, freshChunks, freshRecord, oldSettings, freshSettings, foreign}) {
        vexa_test::writeFile(path, "partial");
    }
    fs::last_write_time(chunks, old);
    fs::last_write_time(oldSettings, old);

    LumoPersistenceStore store(root.path());
    LumoRAGStoreTestAccess::saveRAGChunks(store.rag(),
                                          {});  // a save outside the lock leaves them all
    EXPECT_TRUE(fs::exists(chunks));
    const LumoDataFolderLock lock(root.path());
    store.rag().saveRAGIndex({}, lock);
    // Under the lock every index leftover is a dead writer's; a settings save may be running.
    EXPECT_FALSE(fs::exists(chunks));
    EXPECT_FALSE(fs::exists(freshChunks));
    EXPECT_FALSE(fs::exists(freshRecord));
    EXPECT_FALSE(fs::exists(oldSettings));
    EXPECT_TRUE(fs::exists(freshSettings));
    EXPECT_TRUE(fs::exists(foreign));
}

// ---------------------------------------------------------------- links and shapes

// Each data file may be a link into another folder (a synced folder, dotfiles): saves go to the
// file it names, in that file's folder, and the link stays.
TEST(LumoPersistenceStoreFileFaults, DataFilesStandingInByLinksAreSavedThroughThem) {
    const vexa_test::TemporaryDirectory root;
    const fs::path data = root.path() / "data";
    const fs::path synced = root.path() / "synced";
    fs::create_directories(data);
    fs::create_directories(synced);
    const char* const linked[] = {"settings.json", "conversations.json", "rag-collections.json",
                                  "rag-chunks.json", ".rag-index"};
    for (const char* name : linked) fs::create_symlink(synced / name, data / name);
    // Some targets hold data already, the others are made by the first save.
    vexa_test::writeFile(synced / "settings.json", "{}");
    vexa_test::writeFile(synced / "rag-chunks.json", "[]");

    const std::string a = "AAAAAAAA-0000-4000-8000-000000000000";
    LumoPersistenceStore store(data);
    LumoSettings settings;
    settings.selectedModel = "through-a-link";
    store.settings().saveSettings(settings);
    LumoConversation conversation;
    conversation.id = vexa_json::makeUUID();
    store.conversations().saveConversations({conversation});
    LumoRAGIndex index{{{a, "A", {"/a"}, {documentOf(docID("D1"), 1)}, {}, {}}},
                       {chunkOf(a, docID("D1"), 1)}};
    for (int save = 0; save < 2; ++save) {
        index.chunks[0].content = "piece of save " + std::to_string(save);
        const LumoDataFolderLock lock(data);
        store.rag().saveRAGIndex(index, lock);
    }

    for (const char* name : linked) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::read_symlink(data / name), synced / name);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(synced / name)));
    }
    LumoPersistenceStore reopened(data);
    EXPECT_EQ(reopened.settings().loadSettings().selectedModel, "through-a-link");
    EXPECT_EQ(reopened.conversations().loadConversations(), std::vector{conversation});
    EXPECT_EQ(reopened.rag().loadRAGIndex(), index);
    EXPECT_TRUE(vexa_test::readFile(synced / ".rag-index").starts_with("VXRAGC04"));
    // The index saved through the links is read through them, its cache included.
    const LumoRAGSearchIndex search = reopened.rag().loadRAGSearchIndex();
    ASSERT_EQ(search.size(), 1u);
    EXPECT_EQ(search.text(search.chunk(0).id), index.chunks[0].id);
    EXPECT_TRUE(reopened.loadProblems().empty());
    for (const fs::path& folder : {data, synced}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_FALSE(entry.path().filename().native().ends_with(".tmp")) << entry.path();
        }
    }

    // An undecodable target is moved aside beside itself; the link then names the new file.
    vexa_test::writeFile(synced / "conversations.json", "[{\"id\": 1}]");
    EXPECT_TRUE(reopened.conversations().loadConversations().empty());
    reopened.conversations().saveConversations({conversation});
    EXPECT_EQ(fs::read_symlink(data / "conversations.json"), synced / "conversations.json");
    EXPECT_EQ(reopened.conversations().loadConversations(), std::vector{conversation});
    ASSERT_TRUE(reopened.loadProblems().empty());
    int movedAside = 0;
    for (const auto& entry : fs::directory_iterator(synced)) {
        movedAside +=
            entry.path().filename().native().starts_with("conversations.json.unreadable-");
    }
    EXPECT_EQ(movedAside, 1);
}

// A file whose first bytes cannot begin its JSON, such as one a crash filled with zeros, is
// refused without being read whole and kept aside like any undecodable file; so is a settings
// file beyond its size limit.
TEST(LumoPersistenceStoreFileFaults, AFileThatCannotBeItsFormatIsRefusedFromItsStart) {
    struct Damage {
        const char* tag;
        std::string start;
        std::uintmax_t size;  // the rest is zeros
    };
    const Damage damages[] = {
        {"zeros", "", 3 << 20},  // within the settings' size limit
        {"the other kind of JSON value", "\n  \"text\"", 1 << 10},
    };
    for (const auto& damage : damages) {
        for (const auto& file : everyDataFile()) {
            SCOPED_TRACE(std::string(damage.tag) + " in " + file.name);
            const vexa_test::TemporaryDirectory root;
            const fs::path path = root.path() / file.name;
            vexa_test::writeFile(path, damage.start);
            fs::resize_file(path, damage.size);
            LumoPersistenceStore store(root.path());
            EXPECT_TRUE(file.loadsFallback(store));
            const auto problems = store.loadProblems();
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].detail, "Cannot decode " + path.native() + ": not valid JSON");

            file.save(store);
            ASSERT_EQ(store.loadProblems().size(), 1u);
            const auto movedTo = store.loadProblems()[0].movedTo;
            ASSERT_TRUE(movedTo);
            EXPECT_EQ(fs::file_size(*movedTo), damage.size);
            EXPECT_TRUE(file.loadsFallback(store));
            EXPECT_TRUE(store.loadProblems().empty());
        }
    }
}

// JSON of the other kind, an object where a list belongs or a list where the settings' object
// does, is told as such: it is JSON, only not what the file holds.
TEST(LumoPersistenceStoreFileFaults, AFileHoldingTheOtherKindOfJSONValueSaysWhatItIs) {
    const std::map<std::string, std::string> expected = {
        {"settings.json", "list, not as a JSON object of settings"},
        {"conversations.json", "object, not as a list of conversations"},
        {"rag-collections.json", "object, not as a list of collections"},
        {"rag-chunks.json", "object, not as a list of chunks"},
        {"mcp-servers.json", "object, not as a list of tool servers"},
        {"arena-history.json", "object, not as a list of Arena comparisons"},
    };
    for (const auto& file : everyDataFile()) {
        SCOPED_TRACE(file.name);
        const vexa_test::TemporaryDirectory root;
        const fs::path path = root.path() / file.name;
        const bool settings = std::string_view(file.name) == "settings.json";
        vexa_test::writeFile(path, settings ? "\xEF\xBB\xBF\n[{\"language\": \"en\"}]"
                                            : " {\"collections\": [{\"id\": \"A\"}]}\n");
        LumoPersistenceStore store(root.path());
        EXPECT_TRUE(file.loadsFallback(store));
        const auto problems = store.loadProblems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].detail, "Cannot decode " + path.native() + ": it begins as a JSON " +
                                          expected.at(file.name));
    }
}

// nlohmann's reader fails such a number with an error of its own kind; it is still a text that is
// not JSON the store can read, not a record it failed to decode.
TEST(LumoPersistenceStoreFileFaults, ANumberBeyondADoublesRangeMakesAFileNotValidJSON) {
    for (const auto& file : everyDataFile()) {
        SCOPED_TRACE(file.name);
        const vexa_test::TemporaryDirectory root;
        const fs::path path = root.path() / file.name;
        vexa_test::writeFile(path, std::string_view(file.name) == "settings.json"
                                       ? "{\"temperature\": 3e222222}"
                                       : "[{\"tokenCount\": 3e222222}]");
        LumoPersistenceStore store(root.path());
        EXPECT_TRUE(file.loadsFallback(store));
        const auto problems = store.loadProblems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].detail, "Cannot decode " + path.native() + ": not valid JSON");
    }
}

// Each list has a limit far beyond real use, so that a huge file (a sparse one of gigabytes, a
// runaway writer's) is refused from its size alone, not read into memory, and is kept aside as
// the settings are.
TEST(LumoPersistenceStoreFileFaults, AListBeyondItsSizeLimitIsRefusedUnreadAndKeptAside) {
    const std::map<std::string, std::pair<std::size_t, std::string>> limits = {
        {"conversations.json", {LumoDataFolder::maxConversationsBytes, "256 MiB"}},
        {"rag-collections.json", {LumoDataFolder::maxRAGCollectionsBytes, "256 MiB"}},
        {"rag-chunks.json", {LumoDataFolder::maxRAGChunksBytes, "2048 MiB"}},
        {"mcp-servers.json", {LumoDataFolder::maxMCPServersBytes, "64 MiB"}},
        {"arena-history.json", {LumoDataFolder::maxArenaHistoryBytes, "64 MiB"}},
    };
    for (const auto& file : everyDataFile()) {
        const auto limit = limits.find(file.name);
        if (limit == limits.end()) continue;  // the settings have a test of their own
        SCOPED_TRACE(file.name);
        const vexa_test::TemporaryDirectory root;
        const fs::path path = root.path() / file.name;
        vexa_test::writeFile(path, "[");
        fs::resize_file(path, limit->second.first + 1);
        LumoPersistenceStore store(root.path());
        EXPECT_TRUE(file.loadsFallback(store));
        ASSERT_EQ(store.loadProblems().size(), 1u);
        EXPECT_EQ(store.loadProblems()[0].detail, "Cannot read " + path.native() +
                                                      ": larger than " + limit->second.second +
                                                      ", the most it may hold");

        file.save(store);
        const auto movedTo = store.loadProblems().at(0).movedTo;
        ASSERT_TRUE(movedTo);
        EXPECT_EQ(fs::file_size(*movedTo), limit->second.first + 1);
        EXPECT_TRUE(file.loadsFallback(store));
        EXPECT_TRUE(store.loadProblems().empty());
    }

    // A list that would not be read back is not saved.
    const vexa_test::TemporaryDirectory root;
    LumoPersistenceStore store(root.path());
    LumoMCPServerConfig server;
    server.id = vexa_json::makeUUID();
    server.arguments = {std::string(LumoDataFolder::maxMCPServersBytes, 'x')};
    EXPECT_THROW(store.tools().saveMCPServers({server}), VexaFileError);
    EXPECT_FALSE(fs::exists(root.path() / "mcp-servers.json"));
}

// Bytes this process has read through read(2) and its kin so far; pages of a mapping are not
// counted, only files read through (or hashed as they are read).
std::uint64_t bytesReadSoFar() {
    const std::string io = vexa_test::readFile("/proc/self/io");
    const std::size_t at = io.find("rchar: ");
    return at == std::string::npos ? 0 : std::stoull(io.substr(at + 7));
}

// The chunks file or its cache grown by a hole to 2 GiB, as a runaway writer or a crash may leave
// it: every load refuses it from its size and its first and last bytes, without reading or
// hashing it whole. Refused, the chunks file gives no chunks and is named; the cache is passed
// over and the chunks file read instead.
TEST(LumoPersistenceStoreFileFaults, ARetrievalFileGrownByAHoleIsRefusedWithoutBeingReadWhole) {
    constexpr std::uintmax_t kSize = std::uintmax_t{2} << 30;
    struct Damage {
        const char* tag;
        const char* file;
        std::function<void(const fs::path&)> make;
    };
    const Damage damages[] = {
        {"the chunks file at its size limit", "rag-chunks.json",
         [](const fs::path& path) { fs::resize_file(path, kSize); }},
        {"the cache", ".rag-index", [](const fs::path& path) { fs::resize_file(path, kSize); }},
        // Its header describes the chunks file and the whole body it claims.
        {"a cache beyond the chunks file's size limit, its header claiming the body", ".rag-index",
         [](const fs::path& path) {
             const std::uint64_t bodySize = kSize + 1 - 56;
             const int fd = ::open(path.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, &bodySize, sizeof bodySize, 32), 8);
             ::close(fd);
             fs::resize_file(path, kSize + 1);
         }},
    };
    struct Load {
        const char* tag;
        std::function<std::size_t(LumoPersistenceStore&)> chunkCount;
    };
    const Load loads[] = {
        {"status", [](auto& store) { return store.rag().countRAG().chunkCount; }},
        {"chunk count", [](auto& store) { return store.rag().countRAGChunks(); }},
        {"search", [](auto& store) { return store.rag().loadRAGSearchIndex().size(); }},
        {"query", [](auto& store) { return store.rag().loadRAGQueryIndex({"piece"}).size(); }},
        {"records", [](auto& store) { return store.rag().loadRAGChunks().size(); }},
        {"re-index",
         [](auto& store) {
             return store.rag().loadRAGStoredIndex(store.rag().loadRAGCollections()).chunks.size();
         }},
    };
    const std::string a = "AAAAAAAA-0000-4000-8000-000000000000";
    const LumoRAGIndex index{{{a, "A", {"/a"}, {documentOf(docID("D1"), 1)}, {}, {}}},
                             {chunkOf(a, docID("D1"), 1)}};
    for (const auto& damage : damages) {
        for (const auto& load : loads) {
            SCOPED_TRACE(std::string(damage.tag) + ", " + load.tag);
            const vexa_test::TemporaryDirectory root;
            {
                LumoPersistenceStore saving(root.path());
                const LumoDataFolderLock lock(root.path());
                saving.rag().saveRAGIndex(index, lock);
            }
            const fs::path path = root.path() / damage.file;
            damage.make(path);
            const bool chunksRefused = std::string_view(damage.file) == "rag-chunks.json";

            LumoPersistenceStore store(root.path());
            const std::uint64_t before = bytesReadSoFar();
            EXPECT_EQ(load.chunkCount(store), chunksRefused ? 0u : 1u);
            EXPECT_LT(bytesReadSoFar() - before, std::uint64_t{64} << 20);
            const auto problems = store.loadProblems();
            if (chunksRefused) {
                ASSERT_EQ(problems.size(), 1u);
                EXPECT_EQ(problems[0].detail,
                          "Cannot decode " + path.native() + ": not valid JSON");
                EXPECT_EQ(fs::file_size(path), kSize);
            } else {
                EXPECT_TRUE(problems.empty());
            }
        }
    }
}

TEST(LumoPersistenceStoreFileFaults, SettingsBeyondTheirSizeLimitAreNeitherReadNorWritten) {
    const vexa_test::TemporaryDirectory root;
    const fs::path path = root.path() / "settings.json";
    LumoPersistenceStore store(root.path());
    LumoSettings settings;
    settings.selectedModel = "kept";
    store.settings().saveSettings(settings);
    const std::string saved = vexa_test::readFile(path);

    // Settings that would make a file too large to read back fail their save.
    LumoSettings huge = settings;
    huge.systemPrompt.assign(LumoDataFolder::maxSettingsBytes, 'x');
    EXPECT_THROW(store.settings().saveSettings(huge), VexaFileError);
    EXPECT_EQ(vexa_test::readFile(path), saved);

    // A settings file beyond the limit (well-formed or not) is not read.
    vexa_test::writeFile(
        path, "{\"systemPrompt\": \"" + std::string(LumoDataFolder::maxSettingsBytes, 'x') + "\"}");
    EXPECT_EQ(store.settings().loadSettings(), LumoSettings());
    ASSERT_EQ(store.loadProblems().size(), 1u);
    EXPECT_EQ(store.loadProblems()[0].detail,
              "Cannot read " + path.native() + ": larger than 4 MiB, the most it may hold");
    store.settings().saveSettings(settings);
    ASSERT_TRUE(store.loadProblems()[0].movedTo);
    EXPECT_GT(fs::file_size(*store.loadProblems()[0].movedTo), LumoDataFolder::maxSettingsBytes);
    EXPECT_EQ(store.settings().loadSettings(), settings);
}

}  // namespace
