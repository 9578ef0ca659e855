#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"

namespace {

namespace fs = std::filesystem;

TEST(VexaSmallRegularFile, ReadsOnlyRegularFilesWithinTheCapAndNeverBlocks) {
    const vexa_test::TemporaryDirectory root;
    const auto& folder = root.path();
    struct Case {
        const char* tag;
        std::function<fs::path()> make;
        std::size_t maxBytes;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"a regular file",
         [&] {
             vexa_test::writeFile(folder / "small", "MemTotal: 1 kB\n");
             return folder / "small";
         },
         64, "MemTotal: 1 kB\n"},
        {"an empty file",
         [&] {
             vexa_test::writeFile(folder / "empty", "");
             return folder / "empty";
         },
         64, ""},
        {"a file of exactly the cap",
         [&] {
             vexa_test::writeFile(folder / "exact", std::string(40'000, 'x'));
             return folder / "exact";
         },
         40'000, std::string(40'000, 'x')},
        {"a file one byte over the cap",
         [&] {
             vexa_test::writeFile(folder / "over", std::string(40'001, 'x'));
             return folder / "over";
         },
         40'000, std::nullopt},
        {"a link to a regular file",
         [&] {
             vexa_test::writeFile(folder / "target", "linked");
             fs::create_symlink(folder / "target", folder / "link");
             return folder / "link";
         },
         64, "linked"},
        {"a FIFO without a writer",
         [&] {
             const auto path = folder / "fifo";
             EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         64, std::nullopt},
        {"a missing file", [&] { return folder / "missing"; }, 64, std::nullopt},
        {"a folder",
         [&] {
             fs::create_directory(folder / "folder");
             return folder / "folder";
         },
         64, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vexa_files::readSmallRegularFile(c.make(), c.maxBytes), c.want) << c.tag;
    }
    // Stricter rules for files others may place: no link, and only this user's files.
    EXPECT_EQ(vexa_files::readSmallRegularFile(folder / "link", 64, {.followLinks = false}),
              std::nullopt);
    EXPECT_EQ(vexa_files::readSmallRegularFile(folder / "small", 64,
                                               {.followLinks = false, .ownedByCurrentUser = true}),
              "MemTotal: 1 kB\n");
}

}  // namespace
