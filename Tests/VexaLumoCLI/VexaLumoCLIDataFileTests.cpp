// The client against damaged data files, odd folder names, a failed save and kills mid-save.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Support/LumoRAGCacheDamage.hpp"
#include "Support/VexaFileDamageCases.hpp"
#include "Support/VexaTestPaths.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/Utilities/VexaAddressSanitizer.hpp"
#include "VexaLumoCLI/VexaLumoCLI.hpp"
#include "VexaLumoCLITestSupport.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGStoreObserver.hpp"

namespace fs = std::filesystem;

namespace {

using cli_test::CLISandbox;

// A damaged data file: what is put in its place and what the warning then says about it.
struct Damage {
    const char* file;
    const char* tag;
    std::function<void(const fs::path&)> make;
    const char* detail;  // after "Warning: Cannot <verb> <path>: "
    const char* verb;
    bool searchReadsIt;
};

TEST(VexaLumoCLIDataFiles, StatusAndSearchSayWhichFileCouldNotBeReadAndLeaveIt) {
    const Damage damages[] = {
        {"rag-chunks.json", "corrupt",
         [](const fs::path& path) { vexa_test::writeFile(path, "[{\"id\": "); }, "not valid JSON",
         "decode", true},
        // JSON, but not a list: told as what it is, not as text that is not JSON.
        {"rag-collections.json", "an object",
         [](const fs::path& path) { vexa_test::writeFile(path, "{\"collections\": []}"); },
         "it begins as a JSON object, not as a list of collections", "decode", true},
        {"rag-collections.json", "a folder",
         [](const fs::path& path) { fs::create_directories(path); }, "not a regular file", "read",
         true},
        {"settings.json", "a FIFO",
         [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "not a regular file", "read", false},
        // Sparse: refused from its size, never read into memory.
        {"rag-collections.json", "a list of 2 GiB",
         [](const fs::path& path) {
             vexa_test::writeFile(path, "[");
             fs::resize_file(path, std::uintmax_t{2} << 30);
         },
         "larger than 256 MiB, the most it may hold", "read", true},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(std::string(damage.tag) + " " + damage.file);
        const CLISandbox sandbox;
        const fs::path path = sandbox.dataFolder() / damage.file;
        fs::create_directories(sandbox.dataFolder());
        damage.make(path);
        const std::string warning =
            fmt::format("Warning: Cannot {} {}: {}. It was left as it is.\n", damage.verb,
                        path.native(), damage.detail);

        const auto status = sandbox.run({"status"});
        EXPECT_EQ(status.exitCode, 0);
        EXPECT_EQ(status.stdout, "VexaLumo: ollama/qwen3:8b · 0 RAG collection(s), 0 chunk(s).\n");
        EXPECT_EQ(status.stderr, warning);
        // A search over a retrieval file that does not load fails, saying so; one that does not
        // read the damaged file finds nothing in an empty knowledge base, which is an answer.
        const std::string searchError = fmt::format(
            "Cannot {} {}: {}. Nothing was searched: repair the file, or move "
            "rag-collections.json and rag-chunks.json together out of {} to start "
            "the knowledge base anew.",
            damage.verb, path.native(), damage.detail, sandbox.dataFolder().native());
        const auto search = sandbox.run({"search", "cats"});
        EXPECT_EQ(search.exitCode, damage.searchReadsIt ? 1 : 0);
        EXPECT_EQ(search.stdout, damage.searchReadsIt ? "" : "No matching RAG chunks found.\n");
        EXPECT_EQ(search.stderr, damage.searchReadsIt ? "Error: " + searchError + "\n" : "");

        // JSON carries the same warnings as a field, and standard error stays quiet for scripts.
        const Json warnings = Json::array({warning.substr(9, warning.size() - 10)});
        const auto json = sandbox.run({"status", "--json"});
        EXPECT_EQ(json.exitCode, 0);
        EXPECT_EQ(json.stderr, "");
        std::set<std::string> keys;
        const Json record = Json::parse(json.stdout);
        for (auto it = record.begin(); it != record.end(); ++it) keys.insert(it.key());
        EXPECT_EQ(keys, (std::set<std::string>{"chunkCount", "collectionCount", "endpoint", "model",
                                               "ok", "provider", "summary", "warnings"}));
        EXPECT_EQ(record["warnings"], warnings);
        const auto jsonSearch = sandbox.run({"search", "cats", "--json"});
        EXPECT_EQ(jsonSearch.exitCode, damage.searchReadsIt ? 1 : 0);
        EXPECT_EQ(jsonSearch.stderr, "");
        const Json wanted =
            damage.searchReadsIt
                ? Json{{"ok", false}, {"error", searchError}, {"summary", searchError}}
                : Json::parse(R"({"citations":[],"count":0,"ok":true,"query":"cats",)"
                              R"("summary":"Found 0 RAG citation(s) for 'cats'."})");
        EXPECT_EQ(Json::parse(jsonSearch.stdout), wanted);

        if (std::string_view(damage.tag) == "corrupt") {
            EXPECT_EQ(vexa_test::readFile(path), "[{\"id\": ");
        } else if (std::string_view(damage.tag) == "an object") {
            EXPECT_EQ(vexa_test::readFile(path), "{\"collections\": []}");
        } else if (fs::is_regular_file(path)) {
            EXPECT_EQ(fs::file_size(path), std::uintmax_t{2} << 30);
        } else {
            EXPECT_FALSE(fs::is_regular_file(path));
        }
    }
}

// A search-index cache damaged on disk where the writer's record still vouches for it: every
// search answers as the chunks file does, with no warning (the cache only saves time), and the
// cache is made again.
TEST(VexaLumoCLIDataFiles, ASearchOverADamagedCacheAnswersFromTheChunksFile) {
    using namespace lumo_rag_cache_damage;
    struct Case {
        const char* tag;
        std::size_t field;
        std::uint64_t value;
        // A search of every collection of a knowledge base whose every chunk is listed reads no
        // collection or document slot, but the rows it scores lie in the blocks it checks against
        // their sums: the damage is told all the same, and the cache made again.
        bool searchReadsIt;
    };
    const Case cases[] = {
        {"a chunk's collection slot past the collections", kCollectionAt, 9, true},
        {"a chunk's document slot past the documents", kDocumentAt, 100'000, true},
        {"a text reference past the chunks file", kContentRefAt, 1ULL << 40, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.tag);
        const CLISandbox sandbox;
        cli_test::writeCorpus(sandbox.workFolder() / "pets", {{"cats.md", "cats purr and cats nap"},
                                                              {"dogs.md", "dogs bark at cats"},
                                                              {"fish.md", "fish swim"}});
        cli_test::writeCorpus(sandbox.workFolder() / "birds", {{"owls.md", "owls watch cats"}});
        ASSERT_EQ(sandbox.run({"index", "pets"}).exitCode, 0);
        ASSERT_EQ(sandbox.run({"index", "birds"}).exitCode, 0);
        const auto before = sandbox.run({"search", "cats"});
        ASSERT_EQ(before.exitCode, 0);
        ASSERT_NE(before.stdout, "No matching RAG chunks found.\n");

        const fs::path cache = sandbox.dataFolder() / ".rag-index";
        const CacheLayout layout = layoutOf(cache);
        for (std::size_t c = 0; c < layout.chunkCount; ++c) {
            if (item.field == kContentRefAt) {
                patchValue<std::uint64_t>(cache, layout.row(c) + item.field, item.value);
            } else {
                patchValue<std::uint32_t>(cache, layout.row(c) + item.field,
                                          static_cast<std::uint32_t>(item.value));
            }
        }
        vouchForCacheAsItIs(sandbox.dataFolder());
        const std::string damaged = vexa_test::readFile(cache);
        for (int run = 0; run < 2; ++run) {
            const auto search = sandbox.run({"search", "cats"});
            EXPECT_EQ(search.exitCode, 0) << search.stderr;
            EXPECT_EQ(search.stdout, before.stdout);
            EXPECT_EQ(search.stderr, "");
        }
        EXPECT_EQ(vexa_test::readFile(cache) != damaged, item.searchReadsIt);
        EXPECT_EQ(sandbox.run({"status"}).exitCode, 0);
    }
}

// A search over a retrieval file that does not load (emptied, cut short, a few bad bytes, 128
// random bytes written into it where it lies) finds nothing it can answer from: it says which
// file, and how to mend it, and fails, leaving the file; sound again, it finds what it did.
TEST(VexaLumoCLIDataFiles, ASearchOverAnUnreadableRetrievalFileFailsAndSaysWhichFile) {
    const CLISandbox sandbox;
    cli_test::writeCorpus(sandbox.workFolder(), {{"pets/cats.md", "cats purr and cats nap"},
                                                 {"pets/dogs.md", "dogs bark at cats"}});
    ASSERT_EQ(sandbox.run({"index", "pets"}).exitCode, 0);
    const auto before = sandbox.run({"search", "cats"});
    ASSERT_EQ(before.exitCode, 0);
    ASSERT_NE(before.stdout, "No matching RAG chunks found.\n");
    const fs::path folder = sandbox.dataFolder();
    const std::string remedy =
        ". Nothing was searched: repair the file, or move "
        "rag-collections.json and rag-chunks.json together out of " +
        folder.native() + " to start the knowledge base anew.";

    std::vector<vexa_test::FileDamage> damages(std::begin(vexa_test::kFileDamages),
                                               std::end(vexa_test::kFileDamages));
    damages.push_back({"128 random bytes written into it", [](std::string_view text) {
                           std::mt19937 random(84);
                           std::string damaged(text);
                           const std::size_t at = damaged.size() / 3;
                           for (std::size_t i = 0; i < 128 && at + i < damaged.size(); ++i) {
                               damaged[at + i] = static_cast<char>(random() & 0xFF);
                           }
                           return damaged;
                       }});
    for (const char* name : {"rag-chunks.json", "rag-collections.json"}) {
        const fs::path path = folder / name;
        const std::string sound = vexa_test::readFile(path);
        for (const auto& damage : damages) {
            SCOPED_TRACE(std::string(name) + " " + damage.name);
            const std::string damaged = damage.damage(sound);
            vexa_test::writeFile(path, damaged);

            const auto text = sandbox.run({"search", "cats"});
            EXPECT_EQ(text.exitCode, 1);
            EXPECT_EQ(text.stdout, "");
            EXPECT_TRUE(text.stderr.starts_with("Error: Cannot decode " + path.native() + ": "))
                << text.stderr;
            EXPECT_TRUE(text.stderr.ends_with(remedy + "\n")) << text.stderr;
            const auto json = sandbox.run({"search", "cats", "--json"});
            EXPECT_EQ(json.exitCode, 1);
            EXPECT_EQ(json.stderr, "");
            const Json error = Json::parse(json.stdout);
            EXPECT_EQ(error["ok"], false);
            EXPECT_EQ(error["error"], text.stderr.substr(7, text.stderr.size() - 8));
            EXPECT_EQ(error["summary"], error["error"]);
            EXPECT_EQ(vexa_test::readFile(path), damaged);
        }
        vexa_test::writeFile(path, sound);
        const auto after = sandbox.run({"search", "cats"});
        EXPECT_EQ(after.exitCode, 0);
        EXPECT_EQ(after.stdout, before.stdout);
        EXPECT_EQ(after.stderr, "");
    }
}

TEST(VexaLumoCLIDataFiles, AnIndexInJSONModeCarriesTheWarningsOfTheFilesItRead) {
    const CLISandbox sandbox;
    cli_test::writeCorpus(sandbox.workFolder(), {{"alpha/cats.md", "Cats purr.\n"}});
    fs::create_directories(sandbox.dataFolder());
    const fs::path settings = sandbox.dataFolder() / "settings.json";
    vexa_test::writeFile(settings, "{\"temperature\": ");

    const auto run = sandbox.run({"index", "alpha", "--json"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.stderr, "");
    const Json record = Json::parse(run.stdout);
    EXPECT_EQ(record["ok"], true);
    EXPECT_EQ(record["warnings"], Json::array({"Cannot decode " + settings.native() +
                                               ": not valid JSON. It was left "
                                               "as it is."}));
}

TEST(VexaLumoCLIDataFiles, AnIndexOverADamagedRetrievalFileSavesNothingAndSaysWhereItIs) {
    const CLISandbox sandbox;
    cli_test::writeCorpus(sandbox.workFolder(), {{"alpha/cats.md", "Cats purr.\n"},
                                                 {"alpha/dogs.md", "Dogs bark.\n"},
                                                 {"beta/owls.md", "Owls hoot.\n"},
                                                 {"gamma/frogs.md", "Frogs croak.\n"}});
    ASSERT_EQ(sandbox.run({"index", "alpha"}).exitCode, 0);
    ASSERT_EQ(sandbox.run({"index", "beta"}).exitCode, 0);
    // Indexed again, beta keeps no chunk: a run that reads the stored chunks and adds none.
    fs::remove(sandbox.workFolder() / "beta/owls.md");
    const fs::path folder = sandbox.dataFolder();
    const std::map<std::string, std::string> saved = {
        {"rag-collections.json", vexa_test::readFile(folder / "rag-collections.json")},
        {"rag-chunks.json", vexa_test::readFile(folder / "rag-chunks.json")}};

    for (const auto& [damagedName, intact] : saved) {
        for (const auto& damage : vexa_test::kFileDamages) {
            SCOPED_TRACE(damagedName + " " + damage.name);
            std::map<std::string, std::string> files = saved;
            files[damagedName] = damage.damage(intact);
            for (const auto& [name, bytes] : files) vexa_test::writeFile(folder / name, bytes);
            const std::string path = (folder / damagedName).native();

            for (const char* indexed : {"gamma", "beta"}) {
                const auto text = sandbox.run({"index", indexed});
                EXPECT_EQ(text.exitCode, 1) << indexed;
                EXPECT_EQ(text.stdout, "");
                EXPECT_TRUE(text.stderr.starts_with("Error: Failed to save RAG index: Cannot "))
                    << text.stderr;
                EXPECT_NE(text.stderr.find(path), std::string::npos) << text.stderr;
                EXPECT_NE(
                    text.stderr.find(". Nothing was saved, so that no collection loses its "
                                     "chunks. Repair the file, or move "
                                     "rag-collections.json and rag-chunks.json together "
                                     "out of " +
                                     folder.native() + " to start the knowledge base anew.\n"),
                    std::string::npos)
                    << text.stderr;
            }

            const auto json = sandbox.run({"index", "gamma", "--json"});
            EXPECT_EQ(json.exitCode, 1);
            const Json error = Json::parse(json.stdout);
            EXPECT_EQ(error["ok"], false);
            EXPECT_NE(error.value("error", "").find(path), std::string::npos) << json.stdout;

            // Both files stay as they were, the damaged one where the message says.
            for (const auto& [name, bytes] : files) {
                EXPECT_EQ(vexa_test::readFile(folder / name), bytes) << name;
            }
            for (const auto& entry : fs::directory_iterator(folder)) {
                EXPECT_EQ(entry.path().filename().native().find(".unreadable-"), std::string::npos)
                    << entry.path();
            }
        }
    }
    // Repaired, the same run keeps both collections and adds its own.
    for (const auto& [name, bytes] : saved) vexa_test::writeFile(folder / name, bytes);
    ASSERT_EQ(sandbox.run({"index", "gamma"}).exitCode, 0);
    const LumoRAGIndex index = sandbox.store().rag().loadRAGIndex();
    ASSERT_EQ(index.collections.size(), 3u);
    EXPECT_EQ(index.chunks.size(), 4u);
}

TEST(VexaLumoCLIDataFiles, AFolderNameThatIsNotUTF8KeepsOneCollectionAcrossRuns) {
    const CLISandbox sandbox;
    const fs::path folder = sandbox.workFolder() / "caf\xE9";
    cli_test::writeCorpus(folder, {{"notes.md", "Plain notes.\n"}});
    for (int run = 0; run < 2; ++run) {
        const auto result = sandbox.run({"index", folder.native()});
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
    }
    const auto collections = sandbox.store().rag().loadRAGCollections();
    ASSERT_EQ(collections.size(), 1u);
    EXPECT_EQ(collections[0].rootPaths,
              std::vector<std::string>{fs::canonical(sandbox.workFolder()).native() +
                                       "/caf\xEF\xBF\xBD"});
}

// The client as a child under the resource limit `resource` of `limit`, its standard error
// written to `errorLog` and its output to `outputLog`. Returns the exit status.
int runWithLimit(const CLISandbox& sandbox, const std::vector<std::string>& arguments, int resource,
                 rlim_t limit, const fs::path& errorLog, const fs::path& outputLog = "/dev/null") {
    std::vector<std::string> environment;
    for (const auto& [name, value] : sandbox.environment())
        environment.push_back(name + "=" + value);
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        environment.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + bus);
    }
    std::vector<std::string> argv{vexa_test::builtProgram("vexalumo").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argp, envp;
    for (auto& each : argv) argp.push_back(each.data());
    for (auto& each : environment) envp.push_back(each.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int log = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int output = ::open(outputLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDWR);
        const rlimit limits{limit, limit};
        if (log < 0 || output < 0 || null < 0 || ::dup2(null, 0) < 0 || ::dup2(output, 1) < 0 ||
            ::dup2(log, 2) < 0 || ::chdir(sandbox.workFolder().c_str()) != 0 ||
            ::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(resource, &limits) != 0) {
            ::_exit(90);
        }
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(91);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The client as a child whose files may grow to `maxFileBytes` at most: a write beyond fails
// with EFBIG (the signal is ignored), as on a full disk. Returns the exit status.
int runWithFileSizeLimit(const CLISandbox& sandbox, const std::vector<std::string>& arguments,
                         rlim_t maxFileBytes, const fs::path& errorLog) {
    return runWithLimit(sandbox, arguments, RLIMIT_FSIZE, maxFileBytes, errorLog);
}

// A crash of the file system may leave a data file full of zeros. Within far less memory than
// such a file's size, each command refuses it from its first bytes, says so, and leaves it.
TEST(VexaLumoCLIDataFiles, AHugeZeroFilledFileIsRefusedWithoutBeingReadWhole) {
    if (kVexaAddressSanitizer || kVexaThreadSanitizer)
        GTEST_SKIP() << "the sanitizer reserves more address space than this";
    constexpr rlim_t kAddressSpace = rlim_t{1} << 30;
    constexpr std::uintmax_t kFileSize = std::uintmax_t{2} << 30;
    struct Case {
        const char* file;
        const char* detail;  // after the path
        bool searchReadsIt;
    };
    const Case cases[] = {
        {"rag-chunks.json", "Cannot decode {}: not valid JSON", true},
        {"rag-collections.json", "Cannot read {}: larger than 256 MiB, the most it may hold", true},
        {"settings.json", "Cannot read {}: larger than 4 MiB, the most it may hold", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const CLISandbox sandbox;
        const fs::path path = sandbox.dataFolder() / c.file;
        fs::create_directories(sandbox.dataFolder());
        vexa_test::writeFile(path, "");
        fs::resize_file(path, kFileSize);  // a hole: it takes no room on disk
        const fs::path output = sandbox.workFolder() / "stdout.txt";
        const fs::path errors = sandbox.workFolder() / "stderr.txt";
        const std::string warning =
            "Warning: " + fmt::format(fmt::runtime(c.detail), path.native()) +
            ". It was left as it is.\n";

        EXPECT_EQ(runWithLimit(sandbox, {"status"}, RLIMIT_AS, kAddressSpace, errors, output), 0);
        EXPECT_EQ(vexa_test::readFile(output),
                  "VexaLumo: ollama/qwen3:8b · 0 RAG collection(s), 0 chunk(s).\n");
        EXPECT_EQ(vexa_test::readFile(errors), warning);
        // The search fails over a retrieval file it cannot read, and says which.
        EXPECT_EQ(
            runWithLimit(sandbox, {"search", "cats"}, RLIMIT_AS, kAddressSpace, errors, output),
            c.searchReadsIt ? 1 : 0);
        EXPECT_EQ(vexa_test::readFile(output),
                  c.searchReadsIt ? "" : "No matching RAG chunks found.\n");
        if (c.searchReadsIt) {
            EXPECT_TRUE(vexa_test::readFile(errors).starts_with(
                "Error: " + warning.substr(9, warning.find(". It was left") - 9) +
                ". Nothing was searched: "))
                << vexa_test::readFile(errors);
        } else {
            EXPECT_EQ(vexa_test::readFile(errors), "");
        }
        EXPECT_EQ(fs::file_size(path), kFileSize);
    }
}

// Text of many distinct words, so the chunk file is far larger than the collection file.
std::string wordyText(int seed, int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
        text += "word" + std::to_string(seed * 7919 + i * 31) + (i % 12 == 11 ? "\n" : " ");
    }
    return text;
}

TEST(VexaLumoCLIDataFiles, AChunkSaveThatFailsLeavesBothFilesAsTheyWere) {
    const CLISandbox sandbox;
    std::map<std::string, std::string> files;
    for (int i = 0; i < 12; ++i) files["kept/file" + std::to_string(i) + ".md"] = wordyText(i, 300);
    cli_test::writeCorpus(sandbox.workFolder(), files);
    cli_test::writeCorpus(sandbox.workFolder() / "more", {{"extra.md", wordyText(99, 300)}});
    ASSERT_EQ(sandbox.run({"index", "kept"}).exitCode, 0);
    const fs::path chunks = sandbox.dataFolder() / "rag-chunks.json";
    const fs::path collections = sandbox.dataFolder() / "rag-collections.json";
    const std::string chunksBefore = vexa_test::readFile(chunks);
    const std::string collectionsBefore = vexa_test::readFile(collections);
    ASSERT_GT(chunksBefore.size(), 4 * collectionsBefore.size());

    // Room for the new collection file, not for the grown chunk file.
    const fs::path log = sandbox.workFolder() / "stderr.txt";
    EXPECT_EQ(runWithFileSizeLimit(sandbox, {"index", "more"}, chunksBefore.size() + 64, log), 1);
    EXPECT_TRUE(vexa_test::readFile(log).starts_with("Error: Failed to save RAG index: "))
        << vexa_test::readFile(log);
    EXPECT_EQ(vexa_test::readFile(collections), collectionsBefore);
    EXPECT_EQ(vexa_test::readFile(chunks), chunksBefore);
}

// Every document of every collection the files list has exactly its chunks.
void expectListedDocumentsHaveTheirChunks(const std::vector<LumoRAGCollection>& collections,
                                          const std::vector<LumoRAGChunk>& chunks) {
    std::map<std::pair<std::string, std::string>, std::int64_t> counts;
    for (const auto& chunk : chunks) ++counts[{chunk.collectionID, chunk.documentID}];
    for (const auto& collection : collections) {
        for (const auto& document : collection.documents) {
            EXPECT_EQ((counts[{collection.id, document.id}]), document.chunkCount)
                << collection.name << ": " << document.fileName;
        }
    }
}

TEST(VexaLumoCLIIndexInterrupted, KilledAtRandomPointsEveryListedCollectionKeepsAllItsChunks) {
    const CLISandbox sandbox;
    std::map<std::string, std::string> files;
    for (int i = 0; i < 24; ++i) files["kept/file" + std::to_string(i) + ".md"] = wordyText(i, 400);
    cli_test::writeCorpus(sandbox.workFolder(), files);
    ASSERT_EQ(sandbox.run({"index", "kept"}).exitCode, 0);
    auto store = sandbox.store();
    const LumoRAGCollection kept = store.rag().loadRAGCollections().at(0);

    VexaLaunchOptions options;
    options.workingDirectory = sandbox.workFolder();
    options.environment = sandbox.environment();
    const auto startIndex = [&](const std::string& folder) {
        cli_test::writeCorpus(sandbox.workFolder() / folder,
                              {{"a.md", wordyText(1, 50)}, {"b.md", wordyText(2, 50)}});
        return VexaChildProcess::launch(vexa_test::builtProgram("vexalumo").string(),
                                        {"index", folder}, options);
    };
    // A whole run sets the range of the kill delays; it is not a measure of anything.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(startIndex("new-0")->waitForExit(), 0);
    const auto wholeRun = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);

    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> delay(0, wholeRun.count());
    for (int trial = 1; trial <= 30; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const auto child = startIndex("new-" + std::to_string(trial));
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        child->kill();
        child->waitForExit();

        const auto collections = store.rag().loadRAGCollections();
        const auto chunks = store.rag().loadRAGChunks();
        ASSERT_TRUE(store.loadProblems().empty()) << store.loadProblems()[0].detail;
        expectListedDocumentsHaveTheirChunks(collections, chunks);
        // Read together, each collection is whole: the untouched one and every new one.
        const LumoRAGIndex index = store.rag().loadRAGIndex();
        ASSERT_EQ(index.collections.size(), collections.size());
        for (const auto& collection : index.collections) {
            if (collection.id == kept.id) {
                EXPECT_EQ(collection, kept);
            } else {
                EXPECT_EQ(collection.documents.size(), 2u) << collection.name;
            }
        }
        if (HasFatalFailure() || HasNonfatalFailure()) break;
    }

    ASSERT_EQ(startIndex("new-last")->waitForExit(), 0);
    for (const auto& entry : fs::directory_iterator(sandbox.dataFolder())) {
        const std::string name = entry.path().filename().native();
        EXPECT_FALSE(name.starts_with('.') && name.ends_with(".tmp")) << name;
    }
}

using IndexSaveStep = LumoRAGStoreObserver::IndexSaveStep;

// Ends the process as a kill would end it (nothing cleaned up) when the save reaches `stop`: by
// the system call itself, which not even a sanitizer's exit checks (its threads are not joined)
// come between.
class StopAtStep final : public LumoRAGStoreObserver {
public:
    explicit StopAtStep(IndexSaveStep stop) : stop_(stop) {}
    void indexSaveStep(IndexSaveStep step) override {
        if (step == stop_) ::syscall(SYS_exit_group, 0);
    }

private:
    const IndexSaveStep stop_;
};

// `vexalumo index <folder>` run in a child of this process, which ends as a kill would end it
// (nothing cleaned up) when its save reaches `stop`. False when it ended otherwise.
bool indexStoppedAt(const CLISandbox& sandbox, const std::string& folder, IndexSaveStep stop) {
    const pid_t child = ::fork();
    if (child == 0) {
        for (const auto& [name, value] : sandbox.environment()) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0 ||
            ::chdir(sandbox.workFolder().c_str()) != 0) {
            ::_exit(90);
        }
        VexaLumoCLI::runIndex({folder}, true, std::make_shared<StopAtStep>(stop));
        ::_exit(91);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// How many citations `vexalumo search` gives for the query.
std::size_t citationsFor(const CLISandbox& sandbox, const std::string& query) {
    const auto search = sandbox.run({"search", query, "--json"});
    EXPECT_EQ(search.exitCode, 0) << search.stderr;
    return Json::parse(search.stdout).at("count").get<std::size_t>();
}

// A FIFO where a file of the knowledge base belongs: an index of a new folder, which copies the
// stored records ahead and holds the replaced cache, ends instead of blocking on it, saves nothing
// over a chunks file it cannot read, and only replaces a cache.
TEST(VexaLumoCLIDataFiles, AnIndexWithAFIFOWhereARetrievalFileBelongsEnds) {
    struct Case {
        const char* file;
        bool saved;  // the FIFO replaced, or the save refused with the FIFO left
    };
    const Case cases[] = {{"rag-chunks.json", false}, {".rag-index", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const CLISandbox sandbox;
        cli_test::writeCorpus(sandbox.workFolder(), {{"alpha/cats.md", "Cats purr.\n"},
                                                     {"beta/owls.md", "Owls hoot.\n"}});
        ASSERT_EQ(sandbox.run({"index", "alpha"}).exitCode, 0);
        const fs::path fifo = sandbox.dataFolder() / c.file;
        const fs::path collections = sandbox.dataFolder() / "rag-collections.json";
        const std::string collectionsBefore = vexa_test::readFile(collections);
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

        // Within the run's generous deadline, which a blocked open would outlast.
        const auto run = sandbox.run({"index", "beta"});
        EXPECT_EQ(run.exitCode, c.saved ? 0 : 1) << run.stderr;
        EXPECT_EQ(fs::symlink_status(fifo).type() == fs::file_type::fifo, !c.saved);
        auto store = sandbox.store();
        const LumoRAGIndex index = store.rag().loadRAGIndex();
        if (c.saved) {
            EXPECT_TRUE(store.loadProblems().empty());
            EXPECT_EQ(index.collections.size(), 2u);
            EXPECT_EQ(index.chunks.size(), 2u);
            EXPECT_EQ(citationsFor(sandbox, "owls"), 1u);
        } else {
            EXPECT_NE(run.stderr.find(fifo.native() + ": not a regular file"), std::string::npos)
                << run.stderr;
            EXPECT_EQ(vexa_test::readFile(collections), collectionsBefore);
            EXPECT_EQ(index.collections.size(), 1u);
        }
    }
}

TEST(VexaLumoCLIIndexInterrupted, StoppedBetweenAnyTwoWritesLoadSearchAndStatusAgree) {
    struct Run {
        const char* tag;
        std::string folder;
        std::map<std::string, std::string> changes;  // made before the run
        std::string oldText, newText;                // found only before, only after the run
        bool first = false;                          // into a data folder that holds no index
    };
    const Run runs[] = {
        {"a new folder", "gamma", {{"gamma/frogs.md", "Frogs croak.\n"}}, "", "frogs"},
        // The changed file's document and chunks get new ids.
        {"a re-index", "alpha", {{"alpha/cats.md", "Cats meow.\n"}}, "purr", "meow"},
        // Its records become the chunks file as they were kept.
        {"a first index", "gamma", {{"gamma/frogs.md", "Frogs croak.\n"}}, "", "frogs", true},
    };
    struct Stop {
        const char* tag;
        IndexSaveStep step;
        bool savedNew;
    };
    const Stop stops[] = {
        {"the new chunks written", IndexSaveStep::chunksWritten, false},
        {"their collections kept", IndexSaveStep::pendingCollectionsWritten, false},
        {"the chunks file replaced", IndexSaveStep::chunksReplaced, true},
        {"the collections file replaced", IndexSaveStep::collectionsReplaced, true},
        {"the kept collections removed", IndexSaveStep::finished, true},
    };
    for (const Run& run : runs) {
        const CLISandbox sandbox;
        cli_test::writeCorpus(sandbox.workFolder(), {{"alpha/cats.md", "Cats purr.\n"},
                                                     {"alpha/dogs.md", "Dogs bark.\n"},
                                                     {"beta/owls.md", "Owls hoot.\n"}});
        if (run.first) {
            fs::create_directories(sandbox.dataFolder());
        } else {
            ASSERT_EQ(sandbox.run({"index", "alpha"}).exitCode, 0);
            ASSERT_EQ(sandbox.run({"index", "beta"}).exitCode, 0);
        }
        const fs::path folder = sandbox.dataFolder();
        const fs::path baseline = sandbox.workFolder() / "baseline";
        fs::copy(folder, baseline, fs::copy_options::recursive);
        const std::size_t collectionsBefore = sandbox.store().rag().loadRAGCollections().size();
        cli_test::writeCorpus(sandbox.workFolder(), run.changes);

        for (const Stop& stop : stops) {
            SCOPED_TRACE(std::string(run.tag) + ", stopped after " + stop.tag);
            fs::remove_all(folder);
            fs::copy(baseline, folder, fs::copy_options::recursive);
            ASSERT_TRUE(indexStoppedAt(sandbox, run.folder, stop.step));

            // The files hold one whole pair: the old one or the new one.
            const auto expectOnePair = [&] {
                auto store = sandbox.store();
                const LumoRAGIndex index = store.rag().loadRAGIndex();
                EXPECT_EQ(store.rag().loadRAGCollections(), index.collections);
                EXPECT_EQ(store.rag().loadRAGChunks().size(), index.chunks.size());
                EXPECT_EQ(index.collections.size(),
                          collectionsBefore + (stop.savedNew && run.oldText.empty() ? 1 : 0));
                if (!run.oldText.empty()) {
                    EXPECT_EQ(citationsFor(sandbox, run.oldText), stop.savedNew ? 0u : 1u);
                }
                EXPECT_EQ(citationsFor(sandbox, run.newText), stop.savedNew ? 1u : 0u);
                // Status counts what search can return.
                const auto status = sandbox.run({"status", "--json"});
                ASSERT_EQ(status.exitCode, 0) << status.stderr;
                const Json counts = Json::parse(status.stdout);
                EXPECT_EQ(counts.at("collectionCount"), index.collections.size());
                EXPECT_EQ(counts.at("chunkCount"), index.chunks.size());
                EXPECT_EQ(store.rag().loadRAGSearchIndex().size(), index.chunks.size());
            };
            expectOnePair();
            // Another save cut short before its own chunks file is in place changes nothing.
            cli_test::writeCorpus(sandbox.workFolder(), {{"delta/newts.md", "Newts swim.\n"}});
            ASSERT_TRUE(indexStoppedAt(sandbox, "delta", IndexSaveStep::pendingCollectionsWritten));
            expectOnePair();

            // The next run finishes the job and leaves nothing of the cut one behind.
            ASSERT_EQ(sandbox.run({"index", run.folder}).exitCode, 0);
            EXPECT_EQ(citationsFor(sandbox, run.newText), 1u);
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().native();
                EXPECT_TRUE(!name.starts_with(".rag-collections") && !name.ends_with(".tmp"))
                    << name;
            }
        }
    }
}

}  // namespace
