/*
 * Runs the file helpers against real files in temporary folders and checks both the result and
 * what is left in the folder. A save writes a temporary file beside its target and moves it into
 * place on commit, so the tests look at the target before and after the commit and list the names
 * in the folder to find leftovers. Reads are judged by what sits at the path: a missing file, a
 * wrong kind of file and a wrong shape each have their own outcome. The sweep of leftovers is
 * tried against child processes, to tell a dead writer's file from a live one's.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "Support/VexaWriterInAChild.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaMappedFile.hpp"

namespace {

namespace fs = std::filesystem;

TEST(VexaSmallRegularFile, ReadsOnlyRegularFilesWithinTheCapAndNeverBlocks) {
    const vexa_test::TemporaryDirectory root;
    const auto& folder = root.path();
    // The files are made by a function, so each one appears just before its own read; the checks
    // after the loop reuse link and small, which rows have made by then.
    struct Case {
        const char* tag;
        std::function<fs::path()> make;
        std::size_t maxBytes;
        std::optional<std::string> want;
    };
    // The cap is inclusive and a larger file is refused as a whole: 40,000 bytes come back at a
    // cap of 40,000, while 40,001 give nothing, not a shortened text.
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
             // Opening a FIFO for reading waits for a writer unless the open is non-blocking, and
             // none ever comes here, so a plain open would hang the test.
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

// What a whole-file read and a save's replace check make of what sits at a data file's place.
// A file written piece by piece replaces the old one only on commit; a writer given up on (or
// one whose owner threw) leaves the old file and no temporary file behind.
TEST(VexaWholeFile, APiecewiseWriteReplacesTheFileOnlyOnCommit) {
    const vexa_test::TemporaryDirectory root;
    const auto path = root.path() / "data.json";
    vexa_test::writeFile(path, "old");
    const auto onlyDataFile = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root.path())) {
            names.insert(entry.path().filename().native());
        }
        return names == std::set<std::string>{"data.json"};
    };
    {
        // The block ends with no commit, so the destructor has to clean up. Until then the new
        // bytes live elsewhere: the path still reads as old.
        vexa_files::VexaAtomicFileWriter writer(path);
        writer.append("new ");
        writer.append("text");
        EXPECT_EQ(writer.size(), 8U);
        EXPECT_EQ(vexa_test::readFile(path), "old");
    }
    EXPECT_EQ(vexa_test::readFile(path), "old");
    EXPECT_TRUE(onlyDataFile());
    // Here unwinding destroys the writer. The exception comes from the test itself, in place of
    // whatever produces the bytes.
    EXPECT_THROW(
        {
            vexa_files::VexaAtomicFileWriter writer(path);
            writer.append("half");
            throw VexaFileError("the producer failed");
        },
        VexaFileError);
    EXPECT_EQ(vexa_test::readFile(path), "old");
    EXPECT_TRUE(onlyDataFile());

    vexa_files::VexaAtomicFileWriter writer(path);
    writer.append("new ");
    writer.append("text");
    // Bytes already written can be replaced before the commit, nothing past them.
    writer.overwrite(4, "T");
    // Three bytes from position 6 would end at 9, past the 8 written. The refused call must leave
    // size and content alone, which the committed text "new Text" confirms.
    EXPECT_THROW(writer.overwrite(6, "xyz"), std::logic_error);
    EXPECT_EQ(writer.size(), 8U);
    writer.commit();
    // A committed writer is spent: using it is a mistake of the caller and gives std::logic_error,
    // unlike the VexaFileError of a failed file operation.
    EXPECT_THROW(writer.append("more"), std::logic_error);
    EXPECT_EQ(vexa_test::readFile(path), "new Text");
    EXPECT_TRUE(onlyDataFile());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));

    // A file that need not wait for the disk is replaced all the same.
    vexa_files::VexaAtomicFileWriter unsynced(path);
    unsynced.append("cache");
    // The durability choice does not show here: what would survive a power cut cannot be read
    // back, only that content, names and mode come out alike.
    unsynced.commit(vexa_files::VexaAtomicFileWriter::Durability::unsynced);
    EXPECT_EQ(vexa_test::readFile(path), "cache");
    EXPECT_TRUE(onlyDataFile());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));

    // Synced ahead of its commit, it still replaces the file only then, with what was appended
    // after the sync as well.
    vexa_files::VexaAtomicFileWriter early(path);
    early.append("synced");
    early.sync();
    EXPECT_EQ(vexa_test::readFile(path), "cache");
    early.append(" and more");
    early.commit();
    EXPECT_THROW(early.sync(), std::logic_error);
    EXPECT_EQ(vexa_test::readFile(path), "synced and more");
    EXPECT_TRUE(onlyDataFile());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));
}

// An unnamed file of the folder, written before the replace was due, becomes the file on commit
// with what it held and what was appended after; dropped uncommitted, it leaves nothing behind.
TEST(VexaAtomicFile, TakesOverAnUnnamedFileOfTheFolder) {
    const vexa_test::TemporaryDirectory root;
    const auto path = root.path() / "data.json";
    vexa_test::writeFile(path, "old");
    // O_TMPFILE makes a file that has no name but belongs to the file system of the folder, as it
    // must to be given a name there later. pwrite leaves the descriptor's position at 0, so a
    // writer that trusted that position would take the file for empty and append over its start.
    const auto unnamed = [&](std::string_view text) {
        VexaFileDescriptor fd(::open(root.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        EXPECT_TRUE(fd.isValid());
        EXPECT_EQ(::pwrite(fd.get(), text.data(), text.size(), 0),
                  static_cast<ssize_t>(text.size()));
        return fd;
    };
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(root.path())) {
            found.insert(entry.path().filename().native());
        }
        return found;
    };
    {
        const VexaFileDescriptor dropped = unnamed("dropped");
        vexa_files::VexaAtomicFileWriter writer(path, dropped.get());
        EXPECT_EQ(writer.size(), 7U);
    }
    EXPECT_EQ(vexa_test::readFile(path), "old");
    EXPECT_EQ(names(), std::set<std::string>{"data.json"});

    const VexaFileDescriptor kept = unnamed("[1,2");
    vexa_files::VexaAtomicFileWriter writer(path, kept.get());
    // Has to land after the four bytes already there, giving [1,2] and a line break.
    writer.append("]\n");
    EXPECT_EQ(vexa_test::readFile(path), "old");
    writer.commit();
    EXPECT_EQ(vexa_test::readFile(path), "[1,2]\n");
    EXPECT_EQ(names(), std::set<std::string>{"data.json"});
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));

    // One that is no file of the folder is refused, and the file stays.
    EXPECT_THROW(vexa_files::VexaAtomicFileWriter(path, -1), VexaFileError);
    EXPECT_EQ(vexa_test::readFile(path), "[1,2]\n");
}

// The start of another open file is copied in between appended bytes, by the kernel or, from
// another file system, through memory; a source shorter than asked fails the write.
TEST(VexaAtomicFile, AppendsTheStartOfAnotherFile) {
    const vexa_test::TemporaryDirectory root;
    std::string source;
    // Each byte is five letters on from the last, wrapping after z, as 31 is 5 more than 26; the
    // pattern repeats after 26 bytes. A copy shifted by a few bytes therefore differs from the
    // source.
    for (std::size_t i = 0; i < 3'000'000; ++i) source += static_cast<char>('a' + (i * 31) % 26);
    std::vector<fs::path> sources{root.path() / "source"};
    // A file system of its own where the machine has one.
    if (fs::is_directory("/dev/shm"))
        sources.push_back(fs::path("/dev/shm") / root.path().filename());
    for (const auto& sourcePath : sources) {
        SCOPED_TRACE(sourcePath.native());
        vexa_test::writeFile(sourcePath, source);
        const VexaFileDescriptor fd(::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.isValid());
        const auto path = root.path() / "data.json";
        vexa_files::VexaAtomicFileWriter writer(path);
        writer.append("head ");
        writer.appendFrom(fd.get(), 2'500'001);
        writer.append(" tail");
        EXPECT_EQ(writer.size(), 2'500'011U);
        writer.commit();
        EXPECT_EQ(vexa_test::readFile(path), "head " + source.substr(0, 2'500'001) + " tail");

        // Asks for 3,000,001 bytes, one more than there are. The writer is not committed, so the
        // path keeps what the last commit gave it.
        vexa_files::VexaAtomicFileWriter tooLong(path);
        EXPECT_THROW(tooLong.appendFrom(fd.get(), source.size() + 1), VexaFileError);
        EXPECT_EQ(vexa_test::readFile(path), "head " + source.substr(0, 2'500'001) + " tail");

        // The same bytes copied piece by piece, each from where the last one ended.
        vexa_files::VexaAtomicFileWriter pieces(path);
        pieces.append("head ");
        // The lengths add up to the same 2,500,001: 1 + 1,048,575 + 1,451,425. The one-byte first
        // piece makes the second start at an odd offset, and the second ends at exactly 1 MiB.
        for (const auto& [offset, length] :
             {std::pair<std::size_t, std::size_t>{0, 1}, {1, 1'048'575}, {1'048'576, 1'451'425}}) {
            pieces.appendFrom(fd.get(), length, offset);
        }
        pieces.append(" tail");
        EXPECT_EQ(pieces.size(), 2'500'011U);
        pieces.commit();
        EXPECT_EQ(vexa_test::readFile(path), "head " + source.substr(0, 2'500'001) + " tail");

        vexa_files::VexaAtomicFileWriter pastTheEnd(path);
        // Only one byte is left from offset 2,999,999, so asking for two fails just as asking for
        // too much from the start does.
        EXPECT_THROW(pastTheEnd.appendFrom(fd.get(), 2, source.size() - 1), VexaFileError);
        EXPECT_EQ(vexa_test::readFile(path), "head " + source.substr(0, 2'500'001) + " tail");
        fs::remove(sourcePath);
    }
}

// A mapped file holds the file's bytes however it is mapped, hands them to a reader piece by
// piece in order first, and still reads the same after giving pages back or mapping them in.
TEST(VexaWholeFile, AMappedFileReadsLikeTheFileAndKeepsItsBytesAfterGivingPagesBack) {
    const vexa_test::TemporaryDirectory root;
    std::string bytes;
    for (std::size_t i = 0; i < 700'000; ++i) bytes += static_cast<char>('a' + (i * 7919) % 26);
    vexa_test::writeFile(root.path() / "data.json", bytes);
    vexa_test::writeFile(root.path() / "empty.json", "");
    for (const bool populate : {false, true}) {
        SCOPED_TRACE(populate);
        std::string pieces;
        int calls = 0;
        const auto file = vexa_files::mapWholeFile(
            root.path() / "data.json", {.populate = populate, .eachPiece = [&](std::string_view p) {
                                            pieces.append(p);
                                            ++calls;
                                        }});
        ASSERT_TRUE(file);
        EXPECT_EQ(pieces, bytes);
        EXPECT_GT(calls, 1);
        EXPECT_EQ(file->bytes(), bytes);
        // Neither number is a multiple of the page size, and the next call reaches past the end,
        // so fitting the range to pages is not left to the caller. Dropped pages must come back
        // from the file with the same bytes on the next access.
        file->dropPages(100, bytes.size() - 100);
        EXPECT_EQ(file->bytes(), bytes);
        file->dropPages(0, bytes.size() + 4096);
        EXPECT_EQ(file->bytes(), bytes);
        // Mapped in again ahead of a pass, past the end too.
        file->loadPages(4000, bytes.size() + 4096);
        EXPECT_EQ(file->bytes(), bytes);
    }
    int emptyCalls = 0;
    // A mapping of zero bytes is an error to mmap, so an empty file needs its own path: it gives a
    // usable object with no bytes and no pieces, while a missing file gives none.
    const auto empty = vexa_files::mapWholeFile(
        root.path() / "empty.json", {.eachPiece = [&](std::string_view) { ++emptyCalls; }});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bytes().empty());
    empty->dropPages(0, 10);
    empty->loadPages(0, 10);
    EXPECT_EQ(emptyCalls, 0);
    EXPECT_FALSE(vexa_files::mapWholeFile(root.path() / "missing.json"));
}

TEST(VexaWholeFile, OnlyRegularFilesAreReadOrReplacedAndNothingBlocks) {
    const vexa_test::TemporaryDirectory root;
    const auto& folder = root.path();
    vexa_test::writeFile(folder / "data.json", "[]");
    fs::create_directory(folder / "folder.json");
    ASSERT_EQ(::mkfifo((folder / "fifo.json").c_str(), 0600), 0);
    fs::create_symlink(folder / "nowhere", folder / "dangling.json");
    fs::create_symlink("/dev/null", folder / "device.json");
    struct Case {
        const char* name;
        std::optional<std::string> contents;  // absent: the read throws
        bool replaceable;
    };
    // A dangling link counts as a missing file: it reads as nothing, and a save may make its
    // target. The link to /dev/null has to throw, because a plain read of it would succeed with no
    // bytes and pass for an empty file.
    const Case cases[] = {
        {"data.json", "[]", true},
        {"missing.json", std::nullopt, true},
        {"folder.json", std::nullopt, false},
        {"fifo.json", std::nullopt, false},
        {"dangling.json", std::nullopt, true},
        {"device.json", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / c.name;
        // Follows links, so it is false for the dangling link as well as for the missing file;
        // those two return nothing, where the other rows without contents throw.
        const bool exists = fs::exists(path);
        // Before the descriptor was opened without blocking, the FIFO hung here; the write end
        // opened after a generous deadline frees a stuck reader so the failure is reported.
        auto read = std::async(std::launch::async, [&] { return vexa_files::readWholeFile(path); });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // With O_NONBLOCK this open fails at once if nobody is reading, so the rescue cannot
            // hang itself; closing again gives the freed reader the end of the file.
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << "the read did not return";
        }
        if (c.contents || !exists) {
            EXPECT_EQ(read.get(), c.contents);
        } else {
            EXPECT_THROW(read.get(), VexaFileError);
        }
        if (c.replaceable) {
            EXPECT_NO_THROW(vexa_files::requireReplaceable(path));
        } else {
            EXPECT_THROW(vexa_files::requireReplaceable(path), VexaFileError);
        }
    }
    if (::geteuid() != 0) {  // root reads any mode; the store tests drop privileges for this
        vexa_test::writeFile(folder / "locked.json", "[1]");
        fs::permissions(folder / "locked.json", fs::perms::none);
        // Renaming over a file needs rights to the folder, not to the file, so the system itself
        // would let a save replace this one; the refusal has to come from the check.
        EXPECT_THROW(vexa_files::readWholeFile(folder / "locked.json"), VexaFileError);
        EXPECT_THROW(vexa_files::requireReplaceable(folder / "locked.json"), VexaFileError);
    }
}

TEST(VexaWholeFile, StaleTemporaryFilesOfTheWriterAreSweptAndNothingElse) {
    const vexa_test::TemporaryDirectory root;
    const auto& folder = root.path();
    const auto target = folder / "rag-chunks.json";
    const std::string uuid = vexa_json::makeUUID();
    // The exact form of a writer's temporary name: a dot, the target's name, a dot, a UUID and
    // .tmp. The old files that stay each break it somewhere.
    const auto writerName = [&](std::string_view name) {
        return "." + std::string(name) + "." + uuid + ".tmp";
    };
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    struct Case {
        std::string name;
        bool oldEnough;
        bool removed;
    };
    // Lower case alone is enough to keep a file, so the sweep matches the spelling that makeUUID
    // gives.
    std::string lowerUUID = uuid;
    for (char& c : lowerUUID) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The second row is the one file that only its age protects; the end of the test looks it up
    // as cases[1], so the order of the rows matters.
    const Case cases[] = {
        {writerName("rag-chunks.json"), true, true},
        {".rag-chunks.json." + vexa_json::makeUUID() + ".tmp", false, false},
        {writerName("rag-collections.json"), true, false},
        {".rag-chunks.json." + lowerUUID + ".tmp", true, false},
        {".rag-chunks.json.not-a-uuid.tmp", true, false},
        {"rag-chunks.json." + uuid + ".tmp", true, false},
        {writerName("rag-chunks.json") + ".keep", true, false},
        {"rag-chunks.json", true, false},
    };
    for (const auto& c : cases) {
        vexa_test::writeFile(folder / c.name, "x");
        if (c.oldEnough) fs::last_write_time(folder / c.name, old);
    }
    // A folder and a link with the writer's exact name are not the writer's files either.
    const auto otherUUID = vexa_json::makeUUID();
    // This folder and the link below are fresh, so their kind is what saves them only once the
    // minimum age is zero: the count of 1 there leaves room for cases[1] alone.
    fs::create_directory(folder / (".rag-chunks.json." + otherUUID + ".tmp"));
    const auto thirdUUID = vexa_json::makeUUID();
    fs::create_symlink(folder / "rag-chunks.json",
                       folder / (".rag-chunks.json." + thirdUUID + ".tmp"));

    EXPECT_EQ(vexa_files::removeStaleTemporaryFiles(target, std::chrono::minutes(15)), 1u);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(folder / (".rag-chunks.json." + otherUUID + ".tmp")));
    EXPECT_TRUE(fs::is_symlink(folder / (".rag-chunks.json." + thirdUUID + ".tmp")));
    // With no minimum age, a fresh one goes too.
    EXPECT_EQ(vexa_files::removeStaleTemporaryFiles(target, std::chrono::seconds(0)), 1u);
    EXPECT_FALSE(fs::exists(folder / cases[1].name));
}

// Whatever its age, a writer's temporary file is swept only once its writer is gone: one that
// another process is still writing stays, and that save still replaces its file.
TEST(VexaWholeFile, ATemporaryFileItsWriterStillWritesIsNeverSwept) {
    const vexa_test::TemporaryDirectory root;
    const auto target = root.path() / "conversations.json";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    struct Case {
        const char* tag;
        bool killed;
        bool oldEnough;
        std::chrono::seconds minimumAge;
        bool removed;
    };
    // Removal needs a dead writer and enough age together. The third and the last row differ only
    // in whether the writer lives, so age by itself proves nothing.
    const Case cases[] = {
        {"a killed writer's", true, false, std::chrono::seconds(0), true},
        {"a killed writer's, not old enough", true, false, std::chrono::minutes(15), false},
        {"a killed writer's, old", true, true, std::chrono::minutes(15), true},
        {"a live writer's", false, false, std::chrono::seconds(0), false},
        {"a live writer's, old", false, true, std::chrono::minutes(15), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        vexa_test::WriterInAChild writer(target, "[\"written\"]\n");
        const fs::path temporary = writer.temporaryFile();
        ASSERT_FALSE(temporary.empty());
        if (c.oldEnough) fs::last_write_time(temporary, old);
        if (c.killed) writer.kill();
        EXPECT_EQ(vexa_files::removeStaleTemporaryFiles(target, c.minimumAge), c.removed ? 1u : 0u);
        EXPECT_EQ(fs::exists(temporary), !c.removed);
        // The sweep must not have harmed the live save: the child now finishes and its text is at
        // the target, which is then removed so that the next row starts without it.
        if (!c.killed) {
            EXPECT_TRUE(writer.finish());
            EXPECT_EQ(vexa_test::readFile(target), "[\"written\"]\n");
            fs::remove(target);
        }
        std::error_code ignored;
        // In the second row the file outlasts its dead writer. Left there, it would be swept in
        // the fourth row, where the minimum age is zero, and the count would be 1 instead of 0.
        fs::remove(temporary, ignored);
    }
}

// The names in `folder`, links and leftovers included.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().native());
    }
    return names;
}

TEST(VexaWholeFile, ASymbolicLinkIsWrittenThroughAndStaysALink) {
    struct Case {
        const char* tag;
        // Makes the link `data.json` in the data folder; returns the file it ends at.
        std::function<fs::path(const fs::path& data, const fs::path& elsewhere)> link;
    };
    const Case cases[] = {
        {"absolute",
         [](const fs::path& data, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere / "real.json", data / "data.json");
             return elsewhere / "real.json";
         }},
        {"relative",
         [](const fs::path& data, const fs::path&) {
             // Relative text counts from the folder that holds the link, not from the working
             // directory, so it leads out of data and into elsewhere.
             fs::create_symlink("../elsewhere/real.json", data / "data.json");
             return data.parent_path() / "elsewhere/real.json";
         }},
        {"a chain of two",
         [](const fs::path& data, const fs::path& elsewhere) {
             fs::create_symlink("real.json", elsewhere / "middle.json");
             fs::create_symlink(elsewhere / "middle.json", data / "data.json");
             return elsewhere / "real.json";
         }},
        {"to a file not made yet",
         [](const fs::path& data, const fs::path& elsewhere) {
             fs::create_symlink(elsewhere / "new.json", data / "data.json");
             return elsewhere / "new.json";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const vexa_test::TemporaryDirectory root;
        const fs::path data = root.path() / "data";
        const fs::path elsewhere = root.path() / "elsewhere";
        fs::create_directories(data);
        fs::create_directories(elsewhere);
        vexa_test::writeFile(elsewhere / "real.json", "old");
        const fs::path target = c.link(data, elsewhere);
        const fs::path link = data / "data.json";
        // The raw text of the link, not where it leads; comparing it later also catches a link
        // that was made anew with another text.
        const fs::path linkText = fs::read_symlink(link);
        const std::set<std::string> dataNames = namesIn(data);
        const std::set<std::string> elsewhereNames = [&] {
            auto names = namesIn(elsewhere);
            names.insert(target.filename().native());
            return names;
        }();

        // A rename onto the link's own path would put a file in the link's place, so the save has
        // to follow the link first and work in the target's folder.
        vexa_files::atomicWriteFile(link, "new");
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), linkText);
        EXPECT_EQ(vexa_test::readFile(target), "new");
        EXPECT_EQ(vexa_files::readWholeFile(link), "new");
        // The temporary file went beside the target and became it.
        EXPECT_EQ(namesIn(data), dataNames);
        EXPECT_EQ(namesIn(elsewhere), elsewhereNames);

        // A dead writer's leftover lies beside the target, and is swept from there.
        const fs::path leftover = target.parent_path() / ("." + target.filename().native() + "." +
                                                          vexa_json::makeUUID() + ".tmp");
        vexa_test::writeFile(leftover, "partial");
        // Called with the link's path, the sweep has to search by the target's folder and name:
        // for real.json the leftover starts with .real.json, not with .data.json.
        EXPECT_EQ(vexa_files::removeStaleTemporaryFiles(link, std::chrono::seconds(0)), 1u);
        EXPECT_FALSE(fs::exists(leftover));

        // An unreadable target is moved aside where it is; the next save goes to its place.
        const auto movedTo = vexa_files::preserveUnreadableFile(link);
        ASSERT_TRUE(movedTo);
        // Compared as folders, not as text, since the relative link may lead to another spelling
        // of the same path.
        EXPECT_TRUE(fs::equivalent(movedTo->parent_path(), target.parent_path())) << *movedTo;
        EXPECT_EQ(vexa_test::readFile(*movedTo), "new");
        EXPECT_TRUE(fs::is_symlink(link));
        vexa_files::atomicWriteFile(link, "again");
        EXPECT_EQ(vexa_test::readFile(target), "again");
        EXPECT_EQ(fs::read_symlink(link), linkText);
    }
}

TEST(VexaWholeFile, ALoopOfLinksFailsTheSaveAndIsLeftAsItIs) {
    const vexa_test::TemporaryDirectory root;
    fs::create_symlink("b.json", root.path() / "a.json");
    fs::create_symlink("a.json", root.path() / "b.json");
    // The links lead to each other, so there is no target to write. The names afterwards show that
    // no temporary file stayed.
    EXPECT_THROW(vexa_files::atomicWriteFile(root.path() / "a.json", "x"), VexaFileError);
    EXPECT_EQ(fs::read_symlink(root.path() / "a.json"), "b.json");
    EXPECT_EQ(namesIn(root.path()), (std::set<std::string>{"a.json", "b.json"}));
}

TEST(VexaWholeFile, AFileOfTheWrongShapeIsRefusedFromItsStartEndAndSize) {
    const vexa_test::TemporaryDirectory root;
    // The table refers to these two shapes by reference, so they have to outlive it. Only the
    // second is given a size limit, of 1 MiB.
    const vexa_files::VexaFileShape list = vexa_files::jsonFileShape("[");
    const vexa_files::VexaFileShape smallObject = vexa_files::jsonFileShape("{", 1 << 20);
    using Kind = vexa_files::VexaFileShapeError::Kind;
    struct Case {
        const char* tag;
        std::string contents;
        std::size_t zeroBytes;  // appended as a hole: the file is that much larger
        const vexa_files::VexaFileShape& shape;
        std::optional<Kind> refused;
        std::string end = {};  // after the hole
    };
    // Size is judged before the start: 2 GiB of zeros are too large, not wrongly begun. The limit
    // is inclusive: 1 + 1,048,574 + 1 bytes make exactly 1 MiB and pass, while 1,048,577 fail.
    // That accepted object holds zeros between its braces, so the middle is not looked at. Blanks
    // around the text and a leading byte-order mark are skipped, so "[1] null" ends in a letter
    // and is refused. The unsigned 2u keeps the shift by 30 within range.
    const Case cases[] = {
        {"a list", "[1]", 0, list, std::nullopt},
        {"a list after a byte-order mark and blanks", "\xEF\xBB\xBF \r\n\t[1]", 0, list,
         std::nullopt},
        {"a list before blanks", "[1]\n \t\r\n", 0, list, std::nullopt},
        {"blanks only, for the decoder to judge", "   \n", 0, list, std::nullopt},
        {"empty", "", 0, list, std::nullopt},
        {"an object where a list belongs", "{}", 0, list, Kind::wrongStart},
        {"zeros", "", 64 << 20, list, Kind::wrongStart},
        {"text", "null", 0, list, Kind::wrongStart},
        {"a list grown by zeros", "[1]\n", 64 << 20, list, Kind::wrongEnd},
        {"a list before text", "[1] null", 0, list, Kind::wrongEnd},
        {"a list that closes as an object", "[1}", 0, list, Kind::wrongEnd},
        {"a small object", "{\"a\": 1}", 0, smallObject, std::nullopt},
        {"an object at its size limit", "{", (1 << 20) - 2, smallObject, std::nullopt, "}"},
        {"an object beyond its size limit", "{", 1 << 20, smallObject, Kind::tooLarge},
        {"zeros beyond the size limit", "", 2u << 30, smallObject, Kind::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const fs::path path = root.path() / "data.json";
        vexa_test::writeFile(path, c.contents);
        // Grows the file without writing: the added part reads as zeros and need not take up disk
        // space, which keeps rows of 64 MiB and 2 GiB cheap.
        fs::resize_file(path, c.contents.size() + c.zeroBytes);
        if (!c.end.empty()) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, c.end.data(), c.end.size()), std::ssize(c.end));
            ::close(fd);
        }
        const std::size_t size = fs::file_size(path);
        int pieces = 0;
        const vexa_files::VexaMapOptions options{
            .populate = false, .eachPiece = [&](std::string_view) { ++pieces; }, .shape = c.shape};
        if (!c.refused) {
            if (size <= (2 << 20)) {
                EXPECT_EQ(vexa_files::readWholeFile(path, c.shape)->size(), size);
            }
            EXPECT_EQ(vexa_files::mapWholeFile(path, options)->bytes().size(), size);
            continue;
        }
        for (const auto& read :
             std::vector<std::function<void()>>{[&] { vexa_files::readWholeFile(path, c.shape); },
                                                [&] { vexa_files::mapWholeFile(path, options); }}) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const vexa_files::VexaFileShapeError& error) {
                EXPECT_EQ(error.kind(), *c.refused);
                // The 1 MiB in the message is the limit of smallObject; a shape with another limit
                // would need another text here.
                const std::string want =
                    "Cannot read " + path.native() +
                    (*c.refused == Kind::tooLarge   ? ": larger than 1 MiB, the most it may hold"
                     : *c.refused == Kind::wrongEnd ? ": it does not end as its format does"
                                                    : ": it does not begin as its format does");
                EXPECT_EQ(error.what(), want);
            }
        }
        // Refused before a single piece of it was read.
        EXPECT_EQ(pieces, 0);
    }
}

}  // namespace
