/*
 * Exercises an exclusive lock on a data folder. Taking it creates the folder and a lock file, a
 * second taker gives up after its wait, and a symbolic link in the lock file's place is refused.
 * The lock lasts as long as its object, so scopes and resets in the tests decide when it is let
 * go.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaLumoCore/Services/LumoDataFolderLock.hpp"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// lstat reports on the path itself, so a symbolic link would show its own mode, not its target's.
// The mask drops the file type bits but keeps set-id and sticky bits, which therefore also have to
// be clear for 0700 or 0600 to match.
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
    // The optional lets the test end this lock partway through the scope, at the reset below.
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

TEST(LumoDataFolderLock, RefusesALockFileThatIsASymbolicLink) {
    const vexa_test::TemporaryDirectory root;
    const fs::path target = root.path() / "elsewhere";
    vexa_test::writeFile(target, "");
    fs::create_symlink(target, root.path() / LumoDataFolderLock::kFileName);
    EXPECT_THROW(LumoDataFolderLock(root.path(), 100ms), VexaFileError);
}

}  // namespace
