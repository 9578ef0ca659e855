/*
 * Exercises the small services the rest of the kit builds on: JSON preferences, atomic file
 * writes, the main queue, notifications and resource lookup. The preference cases change the file
 * behind the object's back and then compare what the object answers with what lies on disk.
 * Damaged or oversized files must be set aside under a new name, not lost. The queue case installs
 * an executor that outlives the call, so it has to remove it again before its locals go away.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"
#include "VexaKit/Utilities/VexaNotificationCenter.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaResourceLocator.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

namespace fs = std::filesystem;

namespace {
// Reads the permission bits of the file a path leads to, following links. If stat fails, the
// zeroed struct gives 0, which matches none of the modes expected here.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The mask drops the file type: 0100600 for a regular file becomes 0600.
    return info.st_mode & 0777;
}
}  // namespace

TEST(VexaUserDefaults, ValuesPersistPerDomainInTheConfigFolder) {
    VexaUserDefaults defaults("com.example.test");
    EXPECT_EQ(defaults.filePath(), vexa_paths::configHome() / "Trelvin" / "com.example.test.json");
    EXPECT_EQ(defaults.string("k"), std::nullopt);
    defaults.set("k", "v");
    defaults.set("n", 5);
    EXPECT_EQ(VexaUserDefaults("com.example.test").string("k"),
              "v");                                 // another instance reads the file
    // A value of another type reads as no text; the number is not turned into "5".
    EXPECT_EQ(defaults.string("n"), std::nullopt);  // not a text
    EXPECT_EQ(defaults.value("n"), Json(5));
    defaults.remove("k");
    EXPECT_EQ(defaults.string("k"), std::nullopt);
    EXPECT_EQ(modeOf(defaults.filePath()), 0600u);
}

TEST(VexaUserDefaults, SeesChangesWrittenByOtherProcessesAndKeepsUnreadableFiles) {
    VexaUserDefaults defaults("com.example.shared");
    defaults.set("k", "one");
    // The file is replaced without going through `defaults`, so the next read must notice the
    // change and not answer from memory.
    vexa_test::writeFile(defaults.filePath(), R"({"k": "two, written elsewhere"})");
    EXPECT_EQ(defaults.string("k"), "two, written elsewhere");

    vexa_test::writeFile(defaults.filePath(), "{ broken");
    EXPECT_EQ(defaults.string("k"), std::nullopt);
    // Writing over content that cannot be parsed starts a new file, but the old bytes are first
    // kept under another name.
    defaults.set("k", "three");
    EXPECT_EQ(defaults.string("k"), "three");
    int preserved = 0;
    for (const auto& entry : fs::directory_iterator(defaults.filePath().parent_path())) {
        // The name is matched by its prefix because the rest of it is not fixed here.
        if (entry.path().filename().string().starts_with("com.example.shared.json.unreadable-")) {
            ++preserved;
            EXPECT_EQ(vexa_test::readFile(entry.path()), "{ broken");
        }
    }
    EXPECT_EQ(preserved, 1);
}

TEST(VexaUserDefaults, AFileStandingInByALinkIsWrittenThroughIt) {
    const vexa_test::TemporaryDirectory root;
    fs::create_directories(root.path() / "dotfiles");
    fs::create_directories(root.path() / "config");
    vexa_test::writeFile(root.path() / "dotfiles/prefs.json", R"({"kept": 1})");
    // A relative link target is resolved from the folder of the link, config, hence the leading
    // "..".
    fs::create_symlink("../dotfiles/prefs.json", root.path() / "config/com.example.linked.json");
    VexaUserDefaults defaults("com.example.linked", root.path() / "config");
    defaults.set("added", 2);
    // Renaming a new file onto the link would turn it into a plain file and leave
    // dotfiles/prefs.json stale; the merged values must be in the target.
    EXPECT_TRUE(fs::is_symlink(defaults.filePath()));
    EXPECT_EQ(Json::parse(vexa_test::readFile(root.path() / "dotfiles/prefs.json")),
              (Json{{"added", 2}, {"kept", 1}}));
}

TEST(VexaUserDefaults, AFileBeyondTheSizeLimitReadsAsNoneUnreadAndIsKeptAside) {
    const vexa_test::TemporaryDirectory root;
    VexaUserDefaults defaults("com.example.large", root.path());
    defaults.set("k", "v");
    EXPECT_EQ(defaults.readProblem(), std::nullopt);
    // A zero-filled file of 2 GiB, as a crash of the file system may leave.
    fs::resize_file(defaults.filePath(), 0);
    // Shrinking to 0 first makes all bytes of the grown file read as zero. The wide type matters:
    // 2 << 30 is 2,147,483,648, one more than a 32-bit int holds.
    fs::resize_file(defaults.filePath(), std::uintmax_t{2} << 30);
    EXPECT_EQ(defaults.string("k"), std::nullopt);
    EXPECT_EQ(defaults.readProblem(), "Cannot read " + defaults.filePath().string() +
                                          ": larger than 1 MiB, the most it may hold");

    // A value that would make the file too large to read back is refused; nothing changes.
    EXPECT_THROW(defaults.set("big", std::string(VexaUserDefaults::kMaxFileBytes, 'x')),
                 VexaFileError);
    // The refused value fills the whole limit before its key and quotes are added. The refusal has
    // to come before the old file is moved aside, or its size here would differ.
    EXPECT_EQ(fs::file_size(defaults.filePath()), std::uintmax_t{2} << 30);

    defaults.set("k", "again");
    EXPECT_EQ(defaults.string("k"), "again");
    EXPECT_EQ(defaults.readProblem(), std::nullopt);
    int preserved = 0;
    for (const auto& entry : fs::directory_iterator(root.path())) {
        if (entry.path().filename().string().starts_with("com.example.large.json.unreadable-")) {
            ++preserved;
            EXPECT_EQ(entry.file_size(), std::uintmax_t{2} << 30);
        }
    }
    EXPECT_EQ(preserved, 1);
}

TEST(VexaAtomicFile, WritesWholeFilesWithPrivateModesAndLeavesNoTemporaries) {
    vexa_test::TemporaryDirectory root;
    // Neither "a" nor "b" exists yet, so the write has to create both folders.
    const auto path = root.path() / "a" / "b" / "data.json";
    vexa_files::atomicWriteFile(path, "first");
    vexa_files::atomicWriteFile(path, "second");
    EXPECT_EQ(vexa_files::readWholeFile(path), "second");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(root.path() / "a"), 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()),
              1);
    EXPECT_EQ(vexa_files::readWholeFile(root.path() / "missing"), std::nullopt);
    // `path` is a regular file by now, so no folder can be created beneath it.
    EXPECT_THROW(vexa_files::atomicWriteFile(path / "x" / "y", "z"), VexaFileError);
}

TEST(VexaMainQueue, RunsInlineWithoutExecutorAndThroughAnInstalledOne) {
    int ran = 0;
    vexa_main_queue::post([&] { ++ran; });
    vexa_main_queue::postAndWait([&] { ++ran; });
    // `ran` is read straight after the calls, so without an executor both tasks must finish before
    // their call returns.
    EXPECT_EQ(ran, 2);

    std::vector<bool> waits;
    vexa_main_queue::installExecutor([&](vexa_main_queue::Task task, bool wait) {
        waits.push_back(wait);
        task();
    });
    // The tasks are posted from a second thread, and join orders its writes to `ran` and `waits`
    // before the checks below.
    std::thread([&] {
        vexa_main_queue::post([&] { ++ran; });
        vexa_main_queue::postAndWait([&] { ++ran; });
    }).join();
    // The executor refers to the local `waits`, so it must be gone before this case returns.
    vexa_main_queue::installExecutor({});
    EXPECT_EQ(ran, 4);
    EXPECT_EQ(waits, (std::vector<bool>{false, true}));
}

TEST(VexaNotificationCenter, DeliversByNameAndObserversMayRemoveThemselves) {
    VexaNotificationCenter center;
    std::vector<std::string> received;
    VexaNotificationCenter::ObserverToken self = 0;
    // The lambda captures `self` by reference because the token is known only once addObserver has
    // returned; it is read later, on delivery.
    self = center.addObserver("a", [&](const std::any& object) {
        received.push_back("a:" + std::any_cast<std::string>(object));
        center.removeObserver(self);
    });
    center.addObserver("b", [&](const std::any&) { received.push_back("b"); });
    center.post("a", std::string("1"));
    // The observer removed itself during the first delivery, so "2" reaches nobody. "c" has no
    // observer at all and is dropped quietly.
    center.post("a", std::string("2"));
    center.post("b");
    center.post("c");
    EXPECT_EQ(received, (std::vector<std::string>{"a:1", "b"}));
}

TEST(VexaResourceLocator, FindsTheSourceResourcesInABuildTree) {
    const auto resources = vexa_resources::resourcesDirectory();
    // An assertion that stops the case, since the next line dereferences the result.
    ASSERT_TRUE(resources);
    EXPECT_EQ(resources->filename(), "Resources");
    EXPECT_EQ(vexa_resources::resourcePath("no-such-file"), std::nullopt);
}
