#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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
