#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Support/VexaFilePermissions.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

mode_t permissionsOf(const fs::path& path) {
    struct stat attributes {};
    EXPECT_EQ(::lstat(path.c_str(), &attributes), 0) << path;
    return attributes.st_mode & 07777;
}

TEST(LumoDataFolderLock, CreatesAPrivateFolderAndLockFile) {
    const vexa_test::TemporaryDirectory root;
    const fs::path folder = root.path() / "Trelvin/VexaLumo";
    {
        const LumoDataFolderLock lock(folder);
        EXPECT_EQ(permissionsOf(folder), 0700u);
        EXPECT_EQ(permissionsOf(folder / LumoDataFolderLock::kFileName), 0600u);
    }
    // The file stays for the next holder; only the lock goes.
    EXPECT_TRUE(fs::exists(folder / LumoDataFolderLock::kFileName));
}

TEST(LumoDataFolderLock, ASecondHolderWaitsUntilTheFirstLetsGo) {
    const vexa_test::TemporaryDirectory root;
    std::optional<LumoDataFolderLock> first(std::in_place, root.path());
    try {
        const LumoDataFolderLock second(root.path(), 100ms);
        ADD_FAILURE() << "a held lock was taken twice";
    } catch (const VexaFileError& error) {
        EXPECT_NE(std::string(error.what())
                      .find("kept the data folder locked for more than 0.1 "
                            "seconds"),
                  std::string::npos)
            << error.what();
    }
    first.reset();
    EXPECT_NO_THROW(LumoDataFolderLock(root.path(), 100ms));
}

// What takes the lock file's place blocks every index save until it is gone, so the error says
// what to remove, in the interface's language.
TEST(LumoDataFolderLock, WhatCannotBeOpenedAsTheLockFileIsNamedWithHowToRecover) {
    struct Obstacle {
        const char* kind;
        void (*make)(const fs::path& lockFile);
        const char* reason;
    };
    const Obstacle obstacles[] = {
        // A link is refused even when it leads to a file that would do.
        {"a symbolic link",
         [](const fs::path& lockFile) {
             vexa_test::writeFile(lockFile.parent_path() / "elsewhere", "");
             fs::create_symlink(lockFile.parent_path() / "elsewhere", lockFile);
         },
         "Too many levels of symbolic links"},
        {"a folder", [](const fs::path& lockFile) { fs::create_directories(lockFile / "inside"); },
         "Is a directory"},
        {"a file its user may not open",
         [](const fs::path& lockFile) {
             vexa_test::writeFile(lockFile, "");
             fs::permissions(lockFile, fs::perms::none);
         },
         "Permission denied"},
        // Opened without blocking, and refused although a lock could be taken on it.
        {"a FIFO", [](const fs::path& lockFile) { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); },
         "not a regular file"},
    };
    for (const auto& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.kind);
        const vexa_test::TemporaryDirectory root;
        const fs::path lockFile = root.path() / LumoDataFolderLock::kFileName;
        obstacle.make(lockFile);
        const vexa_test::FilePermissionsEnforced enforced;
        if (const int fd = ::open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK); fd >= 0) {
            struct stat attributes {};
            const bool regular = ::fstat(fd, &attributes) == 0 && S_ISREG(attributes.st_mode);
            ::close(fd);
            if (regular) continue;  // permissions are not enforced here
        }
        try {
            const LumoDataFolderLock lock(root.path(), 100ms);
            ADD_FAILURE() << "the lock was taken";
        } catch (const LumoDataFolderLockFileError& error) {
            const std::string path = lockFile.native();
            EXPECT_EQ(std::string(error.what()),
                      "Cannot open the lock file " + path + ": " + obstacle.reason +
                          ". It holds no data: remove what is at " + path +
                          " (or let your user read and write it), and VexaLumo makes it anew.");
            EXPECT_EQ(error.localizedDescription(VexaLanguage::tr),
                      "Kilit dosyası " + path + " açılamıyor: " + obstacle.reason +
                          ". Bu dosya veri tutmaz: " + path +
                          " yolundakini silin (ya da kullanıcınızın okuyup yazmasına izin verin), "
                          "VexaLumo onu yeniden oluşturur.");
        }
        // Once it is gone, the lock is taken again.
        fs::remove_all(lockFile);
        EXPECT_NO_THROW(LumoDataFolderLock(root.path(), 100ms));
    }
}

// What taking the lock on `folder` throws when the folder's file system is read-only: tried in
// a child that mounts the folder read-only in a mount namespace of its own (a user namespace
// too when it is not root). Its kind ("notWritable", "other" or "taken") and the English and
// Turkish texts, or why it could not be tried.
struct ReadOnlyLockOutcome {
    std::string kind;
    std::string english;
    std::string turkish;
    std::string skipped;
};

ReadOnlyLockOutcome lockOnAReadOnlyFolder(const fs::path& folder) {
    int channel[2];
    if (::pipe(channel) != 0) return {.skipped = "no pipe"};
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const auto say = [&](const std::string& text) {
            std::size_t written = 0;
            while (written < text.size()) {
                const ssize_t count =
                    ::write(channel[1], text.data() + written, text.size() - written);
                if (count <= 0) break;
                written += static_cast<std::size_t>(count);
            }
            ::_exit(0);
        };
        const auto writeFile = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) ==
                                                static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return written;
        };
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
                !writeFile("/proc/self/setgroups", "deny") ||
                !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
                say(std::string("skip\nno mount namespace: ") + std::strerror(errno));
            }
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
                0) {
            say(std::string("skip\nno read-only mount: ") + std::strerror(errno));
        }
        try {
            const LumoDataFolderLock lock(folder, 100ms);
            say("taken\n");
        } catch (const LumoDataFolderNotWritableError& error) {
            say(std::string("notWritable\n") + error.what() + '\0' +
                error.localizedDescription(VexaLanguage::tr));
        } catch (const std::exception& error) {
            say(std::string("other\n") + error.what());
        }
    }
    ::close(channel[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::size_t kindEnd = said.find('\n');
    if (kindEnd == std::string::npos) return {.skipped = "the child said nothing"};
    ReadOnlyLockOutcome outcome{.kind = said.substr(0, kindEnd)};
    const std::string texts = said.substr(kindEnd + 1);
    if (outcome.kind == "skip") return {.skipped = texts};
    const std::size_t split = texts.find('\0');
    outcome.english = texts.substr(0, split);
    if (split != std::string::npos) outcome.turkish = texts.substr(split + 1);
    return outcome;
}

// Nothing in a read-only folder is in the way, so the error says that the folder cannot be
// written instead of sending the user to remove the lock file; with or without one there.
TEST(LumoDataFolderLock, AReadOnlyFileSystemIsToldAsAFolderThatCannotBeWritten) {
    for (const bool lockFileThere : {true, false}) {
        SCOPED_TRACE(lockFileThere ? "lock file there" : "no lock file");
        const vexa_test::TemporaryDirectory root;
        const fs::path folder = root.path() / "VexaLumo";
        if (lockFileThere) {
            const LumoDataFolderLock earlier(folder);
        } else {
            fs::create_directories(folder);
        }
        const ReadOnlyLockOutcome outcome = lockOnAReadOnlyFolder(folder);
        if (!outcome.skipped.empty()) GTEST_SKIP() << outcome.skipped;
        EXPECT_EQ(outcome.kind, "notWritable") << outcome.english;
        EXPECT_EQ(outcome.english, "The data folder " + folder.native() +
                                       " cannot be written: Read-only file system. Nothing can "
                                       "be indexed or saved there until its file system can be "
                                       "written again.");
        EXPECT_EQ(outcome.turkish, "Veri klasörü " + folder.native() +
                                       " yazılamıyor: Read-only file system. Dosya sistemi "
                                       "yeniden yazılabilir olana dek oraya hiçbir şey "
                                       "indekslenemez ya da kaydedilemez.");
    }
}

// A temporary file as a writer of `file` leaves it in `folder`, last changed long ago when `old`.
fs::path leaveTemporaryFile(const fs::path& folder, std::string_view file, bool old) {
    const fs::path path = folder / ("." + std::string(file) + "." + vexa_json::makeUUID() + ".tmp");
    vexa_test::writeFile(path, "partial");
    if (old) {
        fs::last_write_time(path, fs::file_time_type::clock::now() -
                                      2 * LumoDataFolderLock::kUnlockedTemporaryFileAge);
    }
    return path;
}

// A kill mid-save leaves a temporary file as large as the file it was to replace: whoever takes
// the lock next clears it away, whether or not its own save then completes.
TEST(LumoDataFolderLock, TakingItSweepsWhatWritersKilledMidSaveLeft) {
    const vexa_test::TemporaryDirectory root;
    struct Leftover {
        const char* file;
        bool old;
        bool swept;
    };
    // Only lock holders write the knowledge base and its cache, so none of theirs is in use now;
    // the others are saved without the lock and may be written this moment, unless old.
    const Leftover leftovers[] = {
        {"rag-chunks.json", false, true},
        {"rag-collections.json", false, true},
        {".rag-index", false, true},
        {".rag-collections.pending", false, true},
        {"settings.json", false, false},
        {"settings.json", true, true},
        {"conversations.json", false, false},
        {"conversations.json", true, true},
        {"mcp-servers.json", true, true},
        {"arena-history.json", true, true},
        {"notes.md", true, false},
    };
    std::vector<fs::path> paths;
    for (const auto& leftover : leftovers) {
        paths.push_back(leaveTemporaryFile(root.path(), leftover.file, leftover.old));
    }
    const LumoDataFolderLock lock(root.path());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(fs::exists(paths[i]), !leftovers[i].swept)
            << leftovers[i].file << (leftovers[i].old ? ", old" : ", fresh");
    }
}

// A data file may be a link to a file elsewhere: its writers' temporary files lie beside the
// link's end, and are swept there by the same rules as those in the data folder.
TEST(LumoDataFolderLock, ItSweepsBesideTheFilesTheDataFilesLinkTo) {
    const vexa_test::TemporaryDirectory root;
    const fs::path data = root.path() / "data";
    const fs::path elsewhere = root.path() / "elsewhere";
    fs::create_directories(data);
    fs::create_directories(elsewhere);
    for (const char* name : {"rag-chunks.json", "settings.json"}) {
        fs::create_symlink(elsewhere / name, data / name);
    }
    struct Leftover {
        fs::path folder;
        const char* file;
        bool old;
        bool swept;
    };
    const Leftover leftovers[] = {
        {elsewhere, "rag-chunks.json", false, true},
        {elsewhere, "settings.json", false, false},
        {elsewhere, "settings.json", true, true},
        {data, "rag-collections.json", false, true},
        {data, "conversations.json", false, false},
        {data, "conversations.json", true, true},
        // The data folder's own collections file is no link: this one belongs to no data file.
        {elsewhere, "rag-collections.json", false, false},
    };
    std::vector<fs::path> paths;
    for (const auto& leftover : leftovers) {
        paths.push_back(leaveTemporaryFile(leftover.folder, leftover.file, leftover.old));
    }
    const LumoDataFolderLock lock(data);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(fs::exists(paths[i]), !leftovers[i].swept) << paths[i];
    }
}

}  // namespace
