/*
 * Exercises VexaAppLogger against real files, threads, processes and a private D-Bus session bus.
 * Entries are logged into scratch folders or the data home, then read back raw from disk or
 * through recentEntries and exportPlainText. The helpers turn a log file into lines and lines into
 * VexaLogEntry values, so the rotation and concurrency tests can count what survived. Redaction
 * runs as a table of input and expected pairs through the static redactSecrets. For the reveal
 * tests a spawned dbus-daemon, an in-process file manager service and a script called xdg-open
 * replace the desktop, and the environment has to point at them before revealInFinder is called.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

// POSIX leaves this declaration to the program. posix_spawnp gets it below, so dbus-daemon runs
// with the environment of the test process.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using vexa_test::readFile;
using vexa_test::TemporaryDirectory;
using vexa_test::writeFile;

// The closure holds its own copies of both strings, so the logger can call it long after this
// function has returned.
VexaAppLogger::VersionProvider fixedVersion(std::string version = "2.3.1",
                                            std::string build = "57") {
    return [version, build] { return VexaAppVersion{version, build}; };
}

// Splits on line feeds and drops them. A final line feed adds no empty element, but an empty line
// in the middle does: "a\n\nb\n" gives "a", "" and "b". Text after the last line feed is kept
// through the npos branch, so "a\nb" gives "a" and "b".
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A missing file counts as no lines, so a log that was not created fails a size check instead of
// throwing.
std::vector<std::string> lineFile(const fs::path& file) {
    if (!fs::exists(file)) return {};
    return linesOf(readFile(file));
}

// The mask keeps the nine rwx bits and drops the file type, set-id and sticky bits. A failed stat
// is reported without stopping the test.
unsigned permissionsOf(const fs::path& path) {
    struct stat attributes {};
    EXPECT_EQ(::stat(path.c_str(), &attributes), 0) << path;
    return attributes.st_mode & 0777;
}

// Every line of the live file and of the rotated files 1..count, each decoded as an entry.
std::vector<VexaLogEntry> allEntries(const VexaAppLogger& logger, int count) {
    std::vector<fs::path> files{logger.currentLogFileURL()};
    for (int n = 1; n <= count; ++n) {
        // The number is appended to the whole live name, as in "vexalumo.log.1", and a higher
        // number means an older file.
        files.push_back(logger.currentLogFileURL().string() + "." + std::to_string(n));
    }
    std::vector<VexaLogEntry> entries;
    for (const auto& file : files) {
        // count is an upper bound: unused numbers and gaps in the chain are passed over.
        if (!fs::exists(file)) continue;
        const std::string text = readFile(file);
        // A file that ends without a line feed would hold a line cut in two by a rotation or a
        // partial write.
        EXPECT_TRUE(text.empty() || text.back() == '\n') << file;
        for (const auto& line : linesOf(text)) {
            // Json::parse throws on a malformed line and so fails the calling test. recentEntries
            // skips such lines, which is why the loss checks decode the files here themselves.
            entries.push_back(Json::parse(line).get<VexaLogEntry>());
        }
    }
    return entries;
}

TEST(VexaAppLoggerFiles, FirstEntryCreatesPrivateFolderTreeAndOneLine) {
    const auto root = vexa_paths::dataHome() / "Trelvin";
    // This tree lies outside any TemporaryDirectory. Leftovers of another test would hide whether
    // the logger creates the folders itself and with which permissions.
    fs::remove_all(root);
    VexaAppLogger logger("VexaLumo", std::nullopt, VexaAppLogger::kSharedMaxFileBytes, 5,
                         fixedVersion());
    EXPECT_EQ(logger.currentLogFileURL(), root / "VexaLumo" / "logs" / "vexalumo.log");
    EXPECT_FALSE(fs::exists(root)) << "creating a logger touches no file";

    logger.info("started", "lifecycle");

    const std::string text = readFile(logger.currentLogFileURL());
    EXPECT_EQ(linesOf(text).size(), 1u);
    EXPECT_EQ(text.back(), '\n');
    // Each level is checked by itself, because creating nested folders in one call commonly leaves
    // the parents with permissions taken from the umask, such as 0755.
    EXPECT_EQ(permissionsOf(root), 0700u);
    EXPECT_EQ(permissionsOf(root / "VexaLumo"), 0700u);
    EXPECT_EQ(permissionsOf(logger.logDirectoryURL()), 0700u);
    EXPECT_EQ(permissionsOf(logger.currentLogFileURL()), 0600u);
}

TEST(VexaAppLoggerFiles, LineIsCompactSortedJSONWithEscapedSlashesAndStamps) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), VexaAppLogger::kSharedMaxFileBytes, 5,
                         fixedVersion("2.3.1", "57"));
    logger.warn("GET /v1/models failed\nsecond line", "gateway/http");

    const auto lines = lineFile(logger.currentLogFileURL());
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    // The keys stand in alphabetical order, each '/' is written as "\/" and the line feed in the
    // message as "\n", which keeps the entry on one line. The id is an upper-case version 4 UUID:
    // its third group starts with 4 and its fourth with 8, 9, A or B. The timestamp has exactly
    // three fractional digits and ends in Z for UTC.
    const std::regex shape(
        R"(^\{"build":"57","category":"gateway\\/http","id":"[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}","level":"warn","message":"GET \\/v1\\/models failed\\nsecond line","timestamp":"\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z","version":"2\.3\.1"\}$)");
    EXPECT_TRUE(std::regex_match(line, shape)) << line;

    const auto entry = Json::parse(line).get<VexaLogEntry>();
    EXPECT_EQ(entry.message, "GET /v1/models failed\nsecond line");
    EXPECT_EQ(entry.category, "gateway/http");
}

TEST(VexaAppLoggerFiles, MessageIsRedactedButCategoryIsNot) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), VexaAppLogger::kSharedMaxFileBytes, 5,
                         fixedVersion());
    logger.error("Authorization: Bearer abcdefgh12345678 api_key=sk-abcdefghijklmnop",
                 "token=category");
    // Searches the raw file, so redaction that took place only while reading entries back would
    // not pass.
    const std::string text = readFile(logger.currentLogFileURL());
    EXPECT_EQ(text.find("abcdefgh12345678"), std::string::npos);
    EXPECT_EQ(text.find("sk-abcdefghijklmnop"), std::string::npos);
    const auto entries = logger.recentEntries(10, VexaLogLevel::debug);
    ASSERT_EQ(entries.size(), 1u);
    // Two rules act on one message: the bearer rule keeps the word "Bearer" and the assignment
    // rule keeps "api_key=". The sk- key after the sign ends up as [REDACTED], not as
    // [REDACTED_KEY].
    EXPECT_EQ(entries[0].message, "Authorization: Bearer [REDACTED] api_key=[REDACTED]");
    EXPECT_EQ(entries[0].category, "token=category");
}

TEST(VexaAppLoggerFiles, VersionProviderIsAskedForEveryEntry) {
    TemporaryDirectory dir;
    // Declared before the logger, so the reference captured by the provider stays valid for the
    // logger's whole life.
    int calls = 0;
    VexaAppLogger logger("VexaLumo", dir.path(), VexaAppLogger::kSharedMaxFileBytes, 5, [&calls] {
        ++calls;
        return VexaAppVersion{fmt::format("1.0.{}", calls), "100"};
    });
    logger.info("one", "lifecycle");
    logger.info("two", "lifecycle");
    const auto entries = logger.recentEntries(10, VexaLogLevel::debug);
    ASSERT_EQ(entries.size(), 2u);
    // Newest first, so the stamp of the second call leads. Reading asks the provider nothing, or
    // calls would end above 2.
    EXPECT_EQ(entries[0].version, "1.0.2");
    EXPECT_EQ(entries[1].version, "1.0.1");
    EXPECT_EQ(calls, 2);
}

TEST(VexaAppLoggerFiles, WriteFailureGoesToStandardErrorAndNotToTheCaller) {
    TemporaryDirectory dir;
    // A plain file where a parent folder is needed makes the folder creation fail for every user.
    // Taking away write permission would not stop root.
    writeFile(dir.path() / "blocked", "a file where the log folder should be");
    VexaAppLogger logger("Vexa Lumo", dir.path() / "blocked" / "logs",
                         VexaAppLogger::kSharedMaxFileBytes, 5, fixedVersion());
    testing::internal::CaptureStderr();
    logger.info("lost", "storage");
    const std::string output = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at index 0, which makes it a prefix test. The rest of
    // the message depends on the system's error text.
    EXPECT_EQ(output.rfind("[VexaAppLogger:Vexa Lumo] write failed: ", 0), 0u) << output;
    EXPECT_EQ(output.back(), '\n');
    EXPECT_TRUE(logger.recentEntries(10, VexaLogLevel::debug).empty());
}

// A FIFO in the log file's place is refused at once, as any file the log cannot be written to,
// instead of holding the caller until something reads it.
TEST(VexaAppLoggerFiles, AFIFOInTheLogFilesPlaceFailsTheWriteWithoutBlocking) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), VexaAppLogger::kSharedMaxFileBytes, 5,
                         fixedVersion());
    const fs::path fifo = logger.currentLogFileURL();
    // The FIFO is created before the first entry, so the logger meets it when it opens the file
    // for the first time.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    // Logging runs on a thread of its own, so this thread can notice a stuck open and free it.
    auto written = std::async(std::launch::async, [&] { logger.info("lost", "storage"); });
    // A future from std::async waits in its destructor, so leaving the test with a fatal assertion
    // here would hang while the write is stuck.
    if (written.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the write blocked on " << fifo;
        // A reader frees the stuck open, so the test fails instead of hanging.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // The reader stays open until the write has returned and is closed only then.
        written.wait();
        if (reader >= 0) ::close(reader);
    }
    const std::string output = testing::internal::GetCapturedStderr();
    // Without a reader the open itself fails (ENXIO); with one, the file is no regular file.
    const std::string failed =
        "[VexaAppLogger:VexaLumo] write failed: Cannot open " + fifo.native();
    EXPECT_EQ(output.rfind(failed + ": ", 0), 0u) << output;
    // The logger must leave the FIFO as it is and not replace it with a regular file.
    // symlink_status looks at the name itself and follows no link.
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}

TEST(VexaAppLoggerFiles, RemovedFolderComesBackWithTheNextEntry) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path() / "logs", VexaAppLogger::kSharedMaxFileBytes, 5,
                         fixedVersion());
    logger.info("one", "lifecycle");
    // Deletes the folder behind the logger's back. A logger that kept its descriptor from the
    // first entry would write "two" into a deleted file and leave nothing at the path.
    fs::remove_all(dir.path() / "logs");
    logger.info("two", "lifecycle");
    EXPECT_EQ(lineFile(logger.currentLogFileURL()).size(), 1u);
}

TEST(VexaAppLoggerRegistry, SharedGivesOneLoggerPerNameWithTheSharedLimits) {
    int laterCalls = 0;
    // Shared loggers outlive the test, so the names used here appear in no other test of the file;
    // a name already taken would bring its earlier provider along.
    VexaAppLogger& first = VexaAppLogger::shared("Registry App", fixedVersion("9.9.9", "9"));
    // The name is already known, so this provider is not used: the entry below carries 9.9.9 and
    // laterCalls stays 0.
    VexaAppLogger& again = VexaAppLogger::shared("Registry App", [&laterCalls] {
        ++laterCalls;
        return VexaAppVersion{"0.0.0", "0"};
    });
    VexaAppLogger& other = VexaAppLogger::shared("Other App");
    EXPECT_EQ(&first, &again);
    EXPECT_NE(&first, &other);
    // 2 * 1024 * 1024 bytes, that is 2 MiB.
    EXPECT_EQ(first.maxFileBytes(), 2'097'152u);
    EXPECT_EQ(first.maxRotatedFiles(), 5);

    again.info("hello", "lifecycle");
    // Asks for one entry, since the file in the data home may already hold older lines.
    const auto entries = first.recentEntries(1, VexaLogLevel::debug);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].version, "9.9.9");
    EXPECT_EQ(laterCalls, 0);
}

TEST(VexaAppLoggerRegistry, DefaultProviderStampsTheCompiledInVersion) {
    VexaAppLogger& logger = VexaAppLogger::shared("Compiled Version App");
    logger.info("hello", "lifecycle");
    const auto entries = logger.recentEntries(1, VexaLogLevel::debug);
    ASSERT_EQ(entries.size(), 1u);
    // Compares with what the build reports instead of a literal, so a new version number does not
    // break the test.
    const VexaAppVersion compiled = VexaAppVersion::current();
    EXPECT_EQ(entries[0].version, compiled.shortVersion);
    EXPECT_EQ(entries[0].build, compiled.buildNumber);
}

TEST(VexaAppLoggerRegistry, NameWithSpacesGivesHyphenatedFileWhileFolderKeepsTheName) {
    VexaAppLogger logger("My Test App", std::nullopt, VexaAppLogger::kSharedMaxFileBytes, 5,
                         fixedVersion());
    EXPECT_EQ(logger.logDirectoryURL(),
              vexa_paths::dataHome() / "Trelvin" / "My Test App" / "logs");
    // Only the file name is lower-cased and hyphenated; the folder and appName keep the capitals
    // and spaces.
    EXPECT_EQ(logger.currentLogFileURL().filename(), "my-test-app.log");
    EXPECT_EQ(logger.appName(), "My Test App");
}

TEST(VexaAppLoggerRegistry, LimitsBelowTheirFloorsAreRaised) {
    TemporaryDirectory dir;
    // Asks for 100 bytes and no rotated file but gets 4'096 and 1. The rotation tests below use
    // 4'096 because a smaller limit would not take effect.
    VexaAppLogger logger("VexaLumo", dir.path(), 100, 0, fixedVersion());
    EXPECT_EQ(logger.maxFileBytes(), 4'096u);
    EXPECT_EQ(logger.maxRotatedFiles(), 1);
}

// liveBytes is the size of the log file before the next entry. name becomes part of the test name,
// where GoogleTest accepts only letters, digits and underscores.
struct RotationCase {
    const char* name;
    std::size_t liveBytes;
    bool rotates;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failure shows the raw bytes of the parameter.
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.liveBytes << " bytes"; }

class VexaAppLoggerRotationAtLimit : public testing::TestWithParam<RotationCase> {};

TEST_P(VexaAppLoggerRotationAtLimit, RotatesOnlyFromTheLimitOn) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), VexaAppLogger::kSharedMaxFileBytes, 5,
                         fixedVersion());
    const std::string old(GetParam().liveBytes, 'x');
    // The filler is one long run without a line feed and no valid entry, which shows that the size
    // alone decides about rotation.
    writeFile(logger.currentLogFileURL(), old);

    // The size is checked before the entry is appended. At 2'097'152 bytes the old file moves to
    // ".1" and the entry starts a new one.
    logger.info("next", "lifecycle");

    const fs::path first = logger.currentLogFileURL().string() + ".1";
    if (GetParam().rotates) {
        ASSERT_TRUE(fs::exists(first));
        EXPECT_EQ(fs::file_size(first), GetParam().liveBytes);
        EXPECT_EQ(lineFile(logger.currentLogFileURL()).size(), 1u);
    } else {
        EXPECT_FALSE(fs::exists(first));
        // At 2'097'151 bytes the entry still joins the same file, which then ends above the limit.
        // The limit triggers the next rotation; it does not cap the file size.
        EXPECT_GT(fs::file_size(logger.currentLogFileURL()), GetParam().liveBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(SharedLimit, VexaAppLoggerRotationAtLimit,
                         testing::Values(RotationCase{"Exactly2MiB", 2'097'152, true},
                                         RotationCase{"OneByteLess", 2'097'151, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VexaAppLoggerRotation, FullChainDropsTheOldestAndShiftsTheRest) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), 4'096, 5, fixedVersion());
    const std::string live = logger.currentLogFileURL().string();
    for (int n = 1; n <= 5; ++n)
        writeFile(live + "." + std::to_string(n), fmt::format("old {}", n));
    // Exactly the limit, so the next entry rotates the chain.
    writeFile(live, std::string(4'096, 'L'));

    logger.info("next", "lifecycle");

    EXPECT_EQ(readFile(live + ".1"), std::string(4'096, 'L'));
    // Each file has moved up by one: ".2" holds "old 1", ".5" holds "old 4", and "old 5" is gone.
    // The shift has to begin at the highest number, or a rename would overwrite a file that has
    // not moved yet.
    for (int n = 2; n <= 5; ++n) {
        EXPECT_EQ(readFile(live + "." + std::to_string(n)), fmt::format("old {}", n - 1));
    }
    EXPECT_FALSE(fs::exists(live + ".6"));
    EXPECT_EQ(lineFile(live).size(), 1u);
}

TEST(VexaAppLoggerRotation, GapsInTheChainAreSkipped) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), 4'096, 5, fixedVersion());
    const std::string live = logger.currentLogFileURL().string();
    writeFile(live + ".1", "old 1");
    writeFile(live + ".3", "old 3");
    // Above the limit and not just at it; the whole file still moves to ".1" without being cut.
    writeFile(live, std::string(5'000, 'L'));

    logger.info("next", "lifecycle");

    EXPECT_EQ(readFile(live + ".1"), std::string(5'000, 'L'));
    EXPECT_EQ(readFile(live + ".2"), "old 1");
    // The gap travels with the files and is not closed: ".1" and ".3" become ".2" and ".4", so the
    // hole at ".2" is now at ".3".
    EXPECT_FALSE(fs::exists(live + ".3"));
    EXPECT_EQ(readFile(live + ".4"), "old 3");
    EXPECT_FALSE(fs::exists(live + ".5"));
}

TEST(VexaAppLoggerRotation, LongRunKeepsAtMostTheConfiguredNumberOfFiles) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), 4'096, 5, fixedVersion());
    // An entry takes about 175 bytes here, so a file reaches 4'096 bytes after 24 entries and 400
    // entries would fill 17 files. That is far more than the six allowed, so old files have to be
    // dropped.
    for (int i = 0; i < 400; ++i) logger.info(fmt::format("entry {}", i), "lifecycle");

    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(dir.path())) {
        names.insert(item.path().filename().string());
    }
    const std::set<std::string> expected{"vexalumo.log",   "vexalumo.log.1", "vexalumo.log.2",
                                         "vexalumo.log.3", "vexalumo.log.4", "vexalumo.log.5"};
    // The sets must be equal, so a lock file or temporary file left beside the logs fails the test
    // too.
    EXPECT_EQ(names, expected);
    // The newest entry is last in the live file; rotated files hold whole lines only.
    EXPECT_EQ(logger.recentEntries(1, VexaLogLevel::debug).at(0).message, "entry 399");
    for (const auto& entry : allEntries(logger, 5)) EXPECT_EQ(entry.category, "lifecycle");
}

// Thread and entry number make each message unique, so callers can tell a lost line from a doubled
// one. All threads are joined before the return, which means the files are at rest when the caller
// reads them.
void logFromThreads(VexaAppLogger& logger, int threads, int perThread) {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        workers.emplace_back([&logger, t, perThread] {
            for (int i = 0; i < perThread; ++i) {
                logger.info(fmt::format("thread {} entry {} path /a/b", t, i), "suite-bus");
            }
        });
    }
    for (auto& worker : workers) worker.join();
}

// Duplicates collapse in the set. A set as large as the list of entries therefore means that no
// message was written twice.
std::set<std::string> messagesOf(const std::vector<VexaLogEntry>& entries) {
    std::set<std::string> messages;
    for (const auto& entry : entries) messages.insert(entry.message);
    return messages;
}

TEST(VexaAppLoggerConcurrency, EightThreadsWriteEightThousandWholeLines) {
    TemporaryDirectory dir;
    // 8,000 entries of roughly 200 bytes come to about 1.6 MB, so with a limit of 64 MiB nothing
    // rotates and one file holds them all.
    VexaAppLogger logger("VexaLumo", dir.path(), 64 * 1024 * 1024, 5, fixedVersion());
    logFromThreads(logger, 8, 1000);

    const auto lines = lineFile(logger.currentLogFileURL());
    ASSERT_EQ(lines.size(), 8000u);
    std::set<std::string> messages;
    for (const auto& line : lines) {
        // With false as the third argument a broken line gives a discarded value instead of an
        // exception, and the assertion can then print that line.
        const Json json = Json::parse(line, nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << line;
        messages.insert(json.get<VexaLogEntry>().message);
    }
    EXPECT_EQ(messages.size(), 8000u);
}

TEST(VexaAppLoggerConcurrency, RotationUnderConcurrentWritersLosesNoLine) {
    TemporaryDirectory dir;
    // Enough rotated files that nothing is dropped, so every line can be counted.
    VexaAppLogger logger("VexaLumo", dir.path(), 64 * 1024, 200, fixedVersion());
    logFromThreads(logger, 8, 1000);

    // Guards against passing without any rotation. About 1.6 MB in files of 64 KiB makes some two
    // dozen files, so ".10" has to exist.
    ASSERT_TRUE(fs::exists(logger.currentLogFileURL().string() + ".10"));
    const auto entries = allEntries(logger, 200);
    EXPECT_EQ(entries.size(), 8000u);
    EXPECT_EQ(messagesOf(entries).size(), 8000u);
}

TEST(VexaAppLoggerConcurrency, TwoProcessesAppendingAndRotatingLoseNoLine) {
    TemporaryDirectory dir;
    const auto logInProcess = [&dir](const char* who) {
        // Each process builds its logger after the fork, so the two share no mutex in memory and
        // have to order their appends and rotations through the operating system. 2,000 entries at
        // about 24 a file need fewer than 100 files, so with 500 allowed nothing is dropped.
        VexaAppLogger logger("VexaLumo", dir.path(), 4'096, 500, fixedVersion());
        for (int i = 0; i < 1000; ++i) logger.info(fmt::format("{} {}", who, i), "lifecycle");
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to leave through _exit. Returning would run the remaining tests a second time
    // and destroy its copy of dir while the parent is still writing there.
    if (child == 0) {
        logInProcess("child");
        ::_exit(0);
    }
    logInProcess("parent");
    int status = 0;
    // The child must be finished before the files are counted, because a rotation during
    // allEntries could move a file past the scan.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Writes nothing; allEntries needs it for the path of the live file.
    VexaAppLogger reader("VexaLumo", dir.path(), 4'096, 500, fixedVersion());
    const auto entries = allEntries(reader, 500);
    EXPECT_EQ(entries.size(), 2000u);
    EXPECT_EQ(messagesOf(entries).size(), 2000u);
}

TEST(VexaAppLoggerReading, MinimumLevelFiltersNewestFirstAndGarbageIsSkipped) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), VexaAppLogger::kSharedMaxFileBytes, 5,
                         fixedVersion());
    logger.debug("d1", "models");
    logger.warn("w1", "models");
    logger.error("e1", "models");
    // A line cut short, one with an unknown level and one missing a field, between entries.
    const auto valid = lineFile(logger.currentLogFileURL());
    std::string text = readFile(logger.currentLogFileURL());
    // valid[1] is the line of "w1". Forty characters end inside the JSON object, so the piece does
    // not parse.
    text += valid[1].substr(0, 40) + "\n";
    std::string unknownLevel = valid[2];
    // Seven is the length of "error" with its two quotes. The rest of the line stays valid, so the
    // level alone makes it unreadable.
    unknownLevel.replace(unknownLevel.find("\"error\""), 7, "\"fatal\"");
    // The second line feed adds an empty line, which has to be skipped as well.
    text += unknownLevel + "\n\n";
    // Has the level warn but neither timestamp nor version, so it would show up among the warnings
    // if missing fields were filled with defaults.
    text += R"({"build":"1","category":"c","id":"x","level":"warn","message":"m"})"
            "\n";
    writeFile(logger.currentLogFileURL(), text);
    // Logging goes on after the damaged lines, which shows that they stop neither the writer nor
    // the reader.
    logger.info("i1", "models");
    logger.warn("w2", "models");

    const auto warnings = logger.recentEntries(100, VexaLogLevel::warn);
    std::vector<std::string> messages;
    for (const auto& entry : warnings) messages.push_back(entry.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"w2", "e1", "w1"}));

    const auto newestTwo = logger.recentEntries(2, VexaLogLevel::debug);
    ASSERT_EQ(newestTwo.size(), 2u);
    EXPECT_EQ(newestTwo[0].message, "w2");
    EXPECT_EQ(newestTwo[1].message, "i1");
    // d1, w1, e1, i1 and w2. The four inserted lines, one of them empty, count for nothing.
    EXPECT_EQ(logger.recentEntries(100, VexaLogLevel::debug).size(), 5u);
}

TEST(VexaAppLoggerReading, NonPositiveLimitGivesNothing) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), VexaAppLogger::kSharedMaxFileBytes, 5,
                         fixedVersion());
    logger.info("one", "models");
    EXPECT_TRUE(logger.recentEntries(0, VexaLogLevel::debug).empty());
    // A negative limit must be caught before any conversion to an unsigned count, where -3 would
    // turn into a huge number and return everything.
    EXPECT_TRUE(logger.recentEntries(-3, VexaLogLevel::debug).empty());
}

TEST(VexaAppLoggerReading, RotatedFilesAreNotRead) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), 4'096, 5, fixedVersion());
    logger.info("before", "models");
    const std::string live = logger.currentLogFileURL().string();
    // Renaming by hand leaves the entry intact in ".1" without having to fill a file up to the
    // limit, so the empty result comes from the choice of file alone.
    fs::rename(live, live + ".1");
    EXPECT_TRUE(logger.recentEntries(10, VexaLogLevel::debug).empty());
}

TEST(VexaAppLoggerReading, PlainTextExportIsOldestFirstWithoutTrailingLineFeed) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), VexaAppLogger::kSharedMaxFileBytes, 5,
                         fixedVersion("2.3.1", "57"));
    // Nothing has been logged and no file exists yet, which gives an empty string and no error.
    EXPECT_EQ(logger.exportPlainText(10, VexaLogLevel::debug), "");
    logger.info("first", "lifecycle");
    logger.error("second", "storage");

    const auto entries = logger.recentEntries(10, VexaLogLevel::debug);
    ASSERT_EQ(entries.size(), 2u);
    // recentEntries lists the newest first and the export the oldest first, so entries[1] supplies
    // the first timestamp. Both timestamps are read back because the test cannot know them
    // beforehand.
    const std::string expected = fmt::format(
        "[{}] [INFO] [v2.3.1#57] [lifecycle] first\n[{}] [ERROR] [v2.3.1#57] [storage] second",
        entries[1].timestamp, entries[0].timestamp);
    EXPECT_EQ(logger.exportPlainText(10, VexaLogLevel::debug), expected);
}

TEST(VexaAppLoggerReading, ClearRemovesLiveAndRotatedFilesAndLoggingStartsAfresh) {
    TemporaryDirectory dir;
    VexaAppLogger logger("VexaLumo", dir.path(), 4'096, 5, fixedVersion());
    const std::string live = logger.currentLogFileURL().string();
    for (int n = 1; n <= 5; ++n) writeFile(live + "." + std::to_string(n), "old");
    logger.info("entry", "export");

    logger.clear();
    // The folder must be quite empty, so clear may leave no helper file behind either.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(logger.recentEntries(10, VexaLogLevel::debug).empty());
    logger.clear();  // nothing left to delete is fine

    logger.info("again", "export");
    EXPECT_EQ(lineFile(live).size(), 1u);
}

TEST(VexaAppLoggerLevels, OrderLabelsAndCodingFollowTheDeclaration) {
    // A minimum level has meaning only with this order: a minimum of warn must keep error and drop
    // info.
    EXPECT_LT(VexaLogLevel::debug, VexaLogLevel::info);
    EXPECT_LT(VexaLogLevel::info, VexaLogLevel::warn);
    EXPECT_LT(VexaLogLevel::warn, VexaLogLevel::error);
    const std::pair<VexaLogLevel, std::string_view> labels[] = {{VexaLogLevel::debug, "DEBUG"},
                                                                {VexaLogLevel::info, "INFO"},
                                                                {VexaLogLevel::warn, "WARN"},
                                                                {VexaLogLevel::error, "ERROR"}};
    for (const auto& [level, text] : labels) {
        EXPECT_EQ(label(level), text);
        EXPECT_EQ(Json(level), Json(toRaw(level)));
    }
    // JSON carries the raw form, such as "warn", and not the upper-case label. Decoding takes
    // neither another case nor a longer word, and throws instead of falling back to a default
    // level.
    EXPECT_THROW(Json("WARN").get<VexaLogLevel>(), VexaDecodingError);
    EXPECT_THROW(Json("warning").get<VexaLogLevel>(), VexaDecodingError);
}

// Where both texts are equal, the row shows input that must come through unchanged.
struct RedactionCase {
    const char* input;
    const char* expected;
};

// Writes a tab as "\t", so that a failure report shows it apart from a space.
void PrintTo(const RedactionCase& c, std::ostream* os) {
    for (const char* at = c.input; *at != '\0'; ++at) {
        if (*at == '\t') {
            *os << "\\t";
        } else {
            *os << *at;
        }
    }
}

class VexaAppLoggerRedaction : public testing::TestWithParam<RedactionCase> {};

TEST_P(VexaAppLoggerRedaction, RemovesSecretsAndKeepsTheRest) {
    EXPECT_EQ(VexaAppLogger::redactSecrets(GetParam().input), GetParam().expected);
}

// The rows mark where each rule stops. Seven characters after "Bearer" stay and eight go;
// "sk-short123" is too short for a key. An unquoted value ends at white space, a comma, a
// semicolon or a quote but not at '&', so "access_token=abc&x=1" loses its tail too. "tokens",
// "completion_tokens" and "token_type" are no secret names, while "pin_token" is one. A quoted
// value runs past spaces and escaped quotes to its closing quote, and if that is missing the
// result gets one.
INSTANTIATE_TEST_SUITE_P(
    Rules, VexaAppLoggerRedaction,
    testing::Values(
        // Bearer tokens: the word and the white space stay; eight characters are needed.
        RedactionCase{"Authorization: Bearer abc.def_ghi-jk", "Authorization: Bearer [REDACTED]"},
        RedactionCase{"bEaReR \t abcdefgh rest", "bEaReR \t [REDACTED] rest"},
        RedactionCase{"Bearer abcdefg", "Bearer abcdefg"},
        RedactionCase{"Bearer dGhpcyBpcyBh+c2VjcmV0/dG9rZW4=", "Bearer [REDACTED]"},
        RedactionCase{"Bearer ab+/cdefghij==", "Bearer [REDACTED]"},
        // Vendor keys, whole key replaced, case-sensitive, bounded by word boundaries.
        RedactionCase{"key sk-abcdefghij0123 used", "key [REDACTED_KEY] used"},
        RedactionCase{"sk-proj-AbC_dEf-123456", "[REDACTED_KEY]"},
        RedactionCase{"sk-short123", "sk-short123"},
        RedactionCase{"SK-abcdefghij0123", "SK-abcdefghij0123"},
        RedactionCase{"task-abcdefghij0123", "task-abcdefghij0123"},
        RedactionCase{"google AIzaSyA1234567890abcdefXYZ ok", "google [REDACTED_KEY] ok"},
        RedactionCase{"AIza123456789012345", "AIza123456789012345"},
        // Assignments: the name, the sign and the spaces stay.
        RedactionCase{"password=hunter2 next", "password=[REDACTED] next"},
        RedactionCase{"API-KEY : abc123; x", "API-KEY : [REDACTED]; x"},
        RedactionCase{"apikey=1,apiKey=2", "apikey=[REDACTED],apiKey=[REDACTED]"},
        RedactionCase{"access_token=abc&x=1", "access_token=[REDACTED]"},
        RedactionCase{"client_secret: s3cr3t'", "client_secret: [REDACTED]'"},
        RedactionCase{"tokens: 120", "tokens: 120"},
        RedactionCase{"api_key=sk-abcdefghij0123", "api_key=[REDACTED]"},
        // Quoted and JSON forms.
        RedactionCase{R"({"password": "x"})", R"({"password": "[REDACTED]"})"},
        RedactionCase{R"({"api_key":"sk-abcdefghij0123","model":"m"})",
                      R"({"api_key":"[REDACTED]","model":"m"})"},
        RedactionCase{R"({"refresh_token" : "a b\"c", "n": 1})",
                      R"({"refresh_token" : "[REDACTED]", "n": 1})"},
        RedactionCase{R"({"pin_token": 12345, "n": 1})", R"({"pin_token": [REDACTED], "n": 1})"},
        RedactionCase{R"({'secret': 'two words'})", R"({'secret': '[REDACTED]'})"},
        RedactionCase{R"(password = "two words" ok)", R"(password = "[REDACTED]" ok)"},
        RedactionCase{R"(body {\"token\":\"abc def\"} end)",
                      R"(body {\"token\":\"[REDACTED]\"} end)"},
        RedactionCase{R"({"completion_tokens": 50, "token_type": "bearer"})",
                      R"({"completion_tokens": 50, "token_type": "bearer"})"},
        RedactionCase{R"(cut "password": "abc)", R"(cut "password": "[REDACTED]")"},
        // Plain text is untouched, including non-ASCII.
        RedactionCase{"Yeni Sohbet — çok güzel / 日本語", "Yeni Sohbet — çok güzel / 日本語"}));

// A session bus of the test's own: dbus-daemon without service activation, so no real file
// manager can be started by a call.
class PrivateSessionBus {
public:
    // Starts the daemon and blocks until it has printed its address, by which time clients can
    // connect. Failures do not throw: address_ stays empty and the tests skip themselves.
    explicit PrivateSessionBus(const fs::path& folder) {
        writeFile(
            folder / "bus.conf",
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        int ends[2];
        // Close-on-exec keeps both pipe ends out of the daemon. The copy that dup2 puts on
        // descriptor 1 does not carry the flag, so the daemon's standard output stays connected to
        // the pipe.
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        VexaFileDescriptor readEnd(ends[0]), writeEnd(ends[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string config = "--config-file=" + (folder / "bus.conf").string();
        // --nofork keeps the daemon a direct child, so pid_ is the process the destructor has to
        // stop. --print-address=1 sends the address to descriptor 1, the pipe.
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(config.c_str()),
                        const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"),
                        nullptr};
        const int spawned = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end has to be closed before the read. While it is open, a daemon that
        // exits without printing causes no end of file and the loop below would wait forever.
        writeEnd.reset();
        if (spawned != 0) {
            // POSIX leaves the pid unspecified after a failed spawn, so it is put back to the
            // value the destructor ignores.
            pid_ = -1;
            return;
        }
        // Reads one byte at a time up to the first line feed. End of file or a read error also
        // ends the loop and leaves what has arrived so far.
        char c = 0;
        while (::read(readEnd.get(), &c, 1) == 1 && c != '\n') address_ += c;
    }
    ~PrivateSessionBus() {
        // Besides skipping a daemon that was not started, this keeps -1 away from kill, which
        // would signal every process the user may signal. The waitpid after the signal reaps the
        // child, so no zombie remains.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would signal and reap the same process a second time.
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the daemon could not start.
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// Owns org.freedesktop.FileManager1 on a bus and records the ShowItems calls it receives.
class FakeFileManager {
public:
    // Starts the service thread and waits until it owns the name or has failed. ready() is
    // therefore settled on return, and a test cannot send its call before the name is owned.
    explicit FakeFileManager(std::string address)
        : context_(g_main_context_new()), thread_([this, address] { serve(address); }) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return state_ != State::starting; });
    }
    ~FakeFileManager() {
        // The flag is set before the wakeup, so the loop sees it when its blocking iteration
        // returns. GLib remembers a wakeup sent while nothing is blocked, so it is not lost. The
        // join has to precede the unref because the thread still uses the context.
        stopping_ = true;
        g_main_context_wakeup(context_);
        thread_.join();
        g_main_context_unref(context_);
    }
    FakeFileManager(const FakeFileManager&) = delete;
    FakeFileManager& operator=(const FakeFileManager&) = delete;

    // Takes no lock: the constructor has waited for the final state, and serve sets it only once.
    bool ready() const { return state_ == State::serving; }

    // The URIs and startup id of the first call, or absent after ten seconds without one.
    std::optional<std::pair<std::vector<std::string>, std::string>> waitForCall() {
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping, so a call that arrived earlier is returned at
        // once.
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return call_.has_value(); });
        return call_;
    }

private:
    enum class State { starting, serving, failed };

    // Runs on the service thread while serve iterates the context. self is the pointer handed over
    // when the object was registered.
    static void handleMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* method, GVariant* parameters,
                                 GDBusMethodInvocation* invocation, gpointer self) {
        auto* manager = static_cast<FakeFileManager*>(self);
        if (std::string_view(method) == "ShowItems") {
            gchar** uris = nullptr;
            const gchar* startupID = nullptr;
            // "^as" allocates an array of copies that g_strfreev has to release, while "&s" lends
            // a pointer into parameters. The lent string is copied by the emplace below.
            g_variant_get(parameters, "(^as&s)", &uris, &startupID);
            std::vector<std::string> list;
            for (gchar** at = uris; at != nullptr && *at != nullptr; ++at) list.emplace_back(*at);
            g_strfreev(uris);
            const std::lock_guard lock(manager->mutex_);
            manager->call_.emplace(std::move(list), startupID);
            manager->changed_.notify_all();
        }
        // A null value sends an empty reply. Without any answer, a caller that waits for the reply
        // would sit there until its timeout.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    // The state changes under the mutex, so the change cannot fall between the constructor's check
    // and its sleep and go unnoticed.
    void finishStart(State state) {
        const std::lock_guard lock(mutex_);
        state_ = state;
        changed_.notify_all();
    }

    // The whole life of the service on its own thread: connect, register the object, claim the
    // name, report, dispatch calls, clean up. A failure on the way leads to State::failed, so the
    // constructor is released in that case too.
    void serve(const std::string& address) {
        // Has to come before the registration, since GDBus delivers method calls in the context
        // that is the thread's default at that moment. The loop below iterates this same context.
        g_main_context_push_thread_default(context_);
        // Opens a connection of its own to the given address instead of the shared one from
        // g_bus_get. The message bus flag makes GIO send the Hello message, which a bus requires
        // before other calls.
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'>"
            "<method name='ShowItems'><arg type='as' direction='in'/>"
            "<arg type='s' direction='in'/></method></interface></node>",
            nullptr);
        // The zeroed members leave the property handlers null; the interface declares no
        // properties. The table and node both live until the loop has ended.
        GDBusInterfaceVTable vtable{};
        vtable.method_call = &FakeFileManager::handleMethodCall;
        bool serving = false;
        // The object is registered before the name is requested, so ShowItems can be answered as
        // soon as the name can be found.
        if (connection != nullptr && node != nullptr &&
            g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
                                              node->interfaces[0], &vtable, this, nullptr,
                                              nullptr) != 0) {
            // The call takes over the floating tuple from g_variant_new, so only the reply has to
            // be released. It gives up after five seconds.
            GVariant* reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5'000, nullptr, nullptr);
            if (reply != nullptr) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                serving = result == 1;  // primary owner
                g_variant_unref(reply);
            }
        }
        // Reported before the loop because the constructor is waiting for it. After a failure the
        // loop is skipped and the clean-up follows at once.
        finishStart(serving ? State::serving : State::failed);
        while (serving && !stopping_) g_main_context_iteration(context_, TRUE);
        // Either pointer may be null after a failed start. The bus gives up the name when the
        // connection closes.
        if (node != nullptr) g_dbus_node_info_unref(node);
        if (connection != nullptr) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        // GLib wants this pop on the thread that did the push.
        g_main_context_pop_thread_default(context_);
    }

    // The order of the members matters: thread_ comes last, so the context, mutex, condition
    // variable and flags exist before serve uses them.
    GMainContext* context_;
    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::starting;
    // Atomic because the destructor sets it without the mutex while the service thread reads it.
    std::atomic<bool> stopping_{false};
    std::optional<std::pair<std::vector<std::string>, std::string>> call_;
    std::thread thread_;
};

// A fake xdg-open on PATH that writes its arguments, one a line, to `record`.
fs::path installFakeXdgOpen(const fs::path& folder, const fs::path& record) {
    const fs::path bin = folder / "bin";
    // The script writes to a ".tmp" name and then renames it, so record appears with all its lines
    // at once; waitForLines looks only for its existence and might otherwise read half of them.
    // The path stands in single quotes in the script and so must not contain one.
    writeFile(bin / "xdg-open", fmt::format("#!/bin/sh\nprintf '%s\\n' \"$@\" > '{0}.tmp'\n"
                                            "mv '{0}.tmp' '{0}'\n",
                                            record.string()));
    fs::permissions(bin / "xdg-open", fs::perms(0700));
    return bin;
}

// Polls because the opener runs in another process. 500 rounds of 20 ms make about ten seconds;
// after that a missing file gives an empty list and the comparison fails instead of hanging.
std::vector<std::string> waitForLines(const fs::path& record) {
    for (int i = 0; i < 500 && !fs::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lineFile(record);
}

TEST(VexaAppLoggerReveal, LiveFileIsShownByTheFileManagerOverTheSessionBus) {
    TemporaryDirectory dir;
    const PrivateSessionBus bus(dir.path());
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    const vexa_test::ScopedEnvironment busAddress("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // Declared after the bus, so it is destroyed first and can close its connection while the
    // daemon is still running.
    FakeFileManager fileManager(bus.address());
    ASSERT_TRUE(fileManager.ready());

    VexaAppLogger logger("VexaLumo", dir.path() / "my logs,1", 4'096, 5, fixedVersion());
    logger.info("entry", "lifecycle");
    logger.revealInFinder();

    const auto call = fileManager.waitForCall();
    ASSERT_TRUE(call.has_value());
    // The space becomes %20 and the comma %2C. RFC 3986 allows a plain comma in a path, so an
    // encoder that leaves it alone fails here.
    EXPECT_EQ(call->first, std::vector<std::string>{"file://" + dir.path().string() +
                                                    "/my%20logs%2C1/vexalumo.log"});
    EXPECT_EQ(call->second, "");
}

TEST(VexaAppLoggerReveal, FolderIsOpenedWhenNoFileManagerAnswers) {
    TemporaryDirectory dir;
    // This bus runs, but nobody on it owns the file manager name and it cannot start a service, so
    // ShowItems fails and the logger has to fall back to xdg-open.
    const PrivateSessionBus bus(dir.path());
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    const vexa_test::ScopedEnvironment busAddress("DBUS_SESSION_BUS_ADDRESS", bus.address());
    const fs::path record = dir.path() / "opened.txt";
    // The folder of the fake comes first, so it is found before an installed xdg-open. The system
    // folders stay on PATH because the script needs mv.
    const vexa_test::ScopedEnvironment path(
        "PATH", installFakeXdgOpen(dir.path(), record).string() + ":/usr/bin:/bin");

    VexaAppLogger logger("VexaLumo", dir.path() / "logs", 4'096, 5, fixedVersion());
    logger.info("entry", "lifecycle");
    logger.revealInFinder();
    // The one argument is the folder, although the live file exists.
    EXPECT_EQ(waitForLines(record), std::vector<std::string>{logger.logDirectoryURL().string()});
}

TEST(VexaAppLoggerReveal, FolderIsCreatedAndOpenedWhenThereIsNoLiveFileOrBus) {
    TemporaryDirectory dir;
    // Both variables have to be unset: without DBUS_SESSION_BUS_ADDRESS, GIO looks for a bus
    // socket in XDG_RUNTIME_DIR and could reach the real desktop.
    const vexa_test::ScopedEnvironment busAddress("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const vexa_test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
    const fs::path record = dir.path() / "opened.txt";
    const vexa_test::ScopedEnvironment path(
        "PATH", installFakeXdgOpen(dir.path(), record).string() + ":/usr/bin:/bin");

    VexaAppLogger logger("VexaLumo", dir.path() / "new" / "logs", 4'096, 5, fixedVersion());
    // Nothing has been logged, so neither "new" nor "logs" exists and revealInFinder has to create
    // both before it opens the folder.
    logger.revealInFinder();
    EXPECT_TRUE(fs::is_directory(logger.logDirectoryURL()));
    EXPECT_EQ(permissionsOf(logger.logDirectoryURL()), 0700u);
    EXPECT_EQ(waitForLines(record), std::vector<std::string>{logger.logDirectoryURL().string()});
}

}  // namespace
