/*
 * Pins down the order in which VexaBinaryLocator::locate searches its folders and which names and
 * files it turns down. The tests put small shell stubs in temporary folders and often ask for sh,
 * which the system also supplies, so the path that comes back shows which folder won. PATH and the
 * working folder belong to the whole process, so two guards change them and put them back when
 * their scope ends.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace {

namespace fs = std::filesystem;

// An unset PATH is kept apart from an empty one: previous_ stays empty when there was none, and
// the destructor then removes the variable.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& value) {
        // The value is copied because setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("PATH")) previous_ = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath() {
        if (previous_) {
            setenv("PATH", previous_->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
    }

private:
    std::optional<std::string> previous_;
};

// Declare it after the temporary folder it enters: locals are destroyed in reverse, so the process
// leaves the folder before that object goes.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedCurrentDirectory() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

// The mode is set explicitly after writing, so the process's umask has no say in whether the stub
// can be executed.
fs::path makeTool(const fs::path& path, fs::perms permissions = fs::perms(0755)) {
    vexa_test::writeFile(path, "#!/bin/sh\nexit 0\n");
    fs::permissions(path, permissions);
    return path;
}

bool isSystemFolder(const fs::path& folder) {
    return folder == "/opt/homebrew/bin" || folder == "/usr/local/bin" || folder == "/usr/bin" ||
           folder == "/bin";
}

}  // namespace

TEST(VexaBinaryLocator, ResourceBinFolderWinsOverResourceFolderAndSystemFolders) {
    vexa_test::TemporaryDirectory resources;
    const auto inBin = makeTool(resources.path() / "bin" / "sh");
    makeTool(resources.path() / "sh");
    EXPECT_EQ(VexaBinaryLocator::locate("sh", resources.path()), inBin);

    // This name is absent from bin, so the lookup has to fall through to the resource folder
    // itself.
    const auto atRoot = makeTool(resources.path() / "vexa-probe-root-only");
    EXPECT_EQ(VexaBinaryLocator::locate("vexa-probe-root-only", resources.path()), atRoot);
}

TEST(VexaBinaryLocator, ExtraFoldersAreSearchedInOrderBeforeTheUsualToolFolders) {
    vexa_test::TemporaryDirectory first;
    vexa_test::TemporaryDirectory second;
    // With the first folder still empty the second one answers; adding the same name to the first
    // then flips the result, which proves order and not just membership.
    makeTool(second.path() / "sh");
    EXPECT_EQ(VexaBinaryLocator::locate("sh", std::nullopt, {first.path(), second.path()}),
              second.path() / "sh");
    makeTool(first.path() / "sh");
    EXPECT_EQ(VexaBinaryLocator::locate("sh", std::nullopt, {first.path(), second.path()}),
              first.path() / "sh");
}

TEST(VexaBinaryLocator, NonExecutableFileAndFolderOfTheNameArePassedOver) {
    vexa_test::TemporaryDirectory resources;
    makeTool(resources.path() / "bin" / "sh", fs::perms(0644));
    // Folders normally carry execute bits too, so a check of permissions alone would accept this
    // one.
    fs::create_directories(resources.path() / "sh");

    const auto found = VexaBinaryLocator::locate("sh", resources.path());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->filename(), "sh");
    EXPECT_TRUE(isSystemFolder(found->parent_path())) << *found;
}

TEST(VexaBinaryLocator, UserToolFolderComesBeforeSystemFoldersAndSearchPathAfterThem) {
    vexa_test::TemporaryDirectory onPath;
    // The probe must not exist here yet, or the first lookup below would find it instead of the
    // one on PATH.
    const auto userBin = vexa_paths::homeDirectory() / ".local" / "bin";
    makeTool(onPath.path() / "vexa-probe-tool");
    makeTool(onPath.path() / "sh");
    const ScopedPath path(onPath.path().string());

    EXPECT_EQ(VexaBinaryLocator::locate("vexa-probe-tool", std::nullopt),
              onPath.path() / "vexa-probe-tool");
    const auto sh = VexaBinaryLocator::locate("sh", std::nullopt);
    ASSERT_TRUE(sh.has_value());
    EXPECT_TRUE(isSystemFolder(sh->parent_path())) << *sh;

    makeTool(userBin / "vexa-probe-tool");
    EXPECT_EQ(VexaBinaryLocator::locate("vexa-probe-tool", std::nullopt),
              userBin / "vexa-probe-tool");
    fs::remove(userBin / "vexa-probe-tool");
}

TEST(VexaBinaryLocator, EmptyAndRelativeSearchPathPiecesAddNoCandidate) {
    vexa_test::TemporaryDirectory current;
    // Both probes can be reached from the working folder, through "." and through "rel", so an
    // empty result below means the piece was skipped, not that the file was missing.
    makeTool(current.path() / "vexa-probe-tool");
    makeTool(current.path() / "rel" / "vexa-probe-tool");
    const ScopedCurrentDirectory inside(current.path());

    for (const char* value : {"", ":", "::", ".", "rel", "./rel", "rel::.:", ":rel:"}) {
        const ScopedPath path(value);
        EXPECT_EQ(VexaBinaryLocator::locate("vexa-probe-tool", std::nullopt), std::nullopt)
            << "PATH=" << value;
    }
    // Empty pieces surround one full path, which must still be searched.
    const ScopedPath path("::" + (current.path() / "rel").string() + ":");
    EXPECT_EQ(VexaBinaryLocator::locate("vexa-probe-tool", std::nullopt),
              current.path() / "rel" / "vexa-probe-tool");
}

TEST(VexaBinaryLocator, OnlyBareFileNamesAreLookedUp) {
    vexa_test::TemporaryDirectory resources;
    // This file exists so that "sub/tool" under bin and "bin/sub/tool" under the resource folder
    // would hit if names were simply joined. An absolute name such as "/bin/sh" would even replace
    // the folder it is joined to.
    makeTool(resources.path() / "bin" / "sub" / "tool");
    for (const char* name : {"", ".", "..", "sub/tool", "bin/sub/tool", "/bin/sh", "../sh"}) {
        EXPECT_EQ(VexaBinaryLocator::locate(name, resources.path()), std::nullopt)
            << "name=" << name;
    }
    EXPECT_EQ(VexaBinaryLocator::locate("vexa-no-such-tool-anywhere", resources.path()),
              std::nullopt);
}
