/*
 * Checks VexaByteFormatter and VexaChecksum against fixed tables, published SHA-256 digests and
 * the system's own tools. The table tests pair an input with its exact text, so a change in
 * rounding or unit choice shows up as a failing row. For checksums, patternBytes supplies
 * repeatable data, runTool starts sha256sum on a file, and expectedFingerprint builds by hand the
 * byte sequence that a partial fingerprint should hash. The locale test changes process-wide state
 * and puts the locale back at its end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaByteFormatter.hpp"
#include "VexaKit/Utilities/VexaChecksum.hpp"

// POSIX leaves it to the program to declare this; runTool passes it on so that the child gets the
// same environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using vexa_test::TemporaryDirectory;
using vexa_test::writeFile;

struct ByteCase {
    std::int64_t bytes;
    const char* want;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// type. Without it a failing row would be shown as raw bytes.
void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.bytes; }

class VexaFormatBytes : public testing::TestWithParam<ByteCase> {};

TEST_P(VexaFormatBytes, ChoosesTheDecimalUnitBeforeRounding) {
    EXPECT_EQ(VexaByteFormatter::format(GetParam().bytes), GetParam().want) << GetParam().bytes;
}

// The unit follows from the unrounded count: 999'999 is below 1'000'000, so it stays in KB and
// 999.999 rounds to "1000.0 KB" instead of moving up to "1.0 MB". KB and MB carry one decimal, GB
// and TB two. Negative counts read as zero, and the largest count, about 9.22e18, stays in TB
// because no larger unit is used.
INSTANTIATE_TEST_SUITE_P(
    Table, VexaFormatBytes,
    testing::Values(ByteCase{0, "0 B"}, ByteCase{-5, "0 B"}, ByteCase{999, "999 B"},
                    ByteCase{1'000, "1.0 KB"}, ByteCase{1'536, "1.5 KB"},
                    ByteCase{999'999, "1000.0 KB"}, ByteCase{1'000'000, "1.0 MB"},
                    ByteCase{999'999'999, "1000.0 MB"}, ByteCase{1'500'000'000, "1.50 GB"},
                    ByteCase{999'999'999'999, "1000.00 GB"}, ByteCase{2'000'000'000'000, "2.00 TB"},
                    ByteCase{std::numeric_limits<std::int64_t>::min(), "0 B"},
                    ByteCase{std::numeric_limits<std::int64_t>::max(), "9223372.04 TB"}));

struct RateCase {
    double rate;
    const char* want;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.rate; }

class VexaFormatRate : public testing::TestWithParam<RateCase> {};

TEST_P(VexaFormatRate, RoundsAndScalesPerSecond) {
    EXPECT_EQ(VexaByteFormatter::formatRate(GetParam().rate), GetParam().want) << GetParam().rate;
}

// Rates below 1'000 are rounded to whole bytes after the unit is chosen, so 999.6 gives "1000 B/s"
// and not "1.0 KB/s". Negative, NaN and infinite rates all read as zero.
INSTANTIATE_TEST_SUITE_P(
    Table, VexaFormatRate,
    testing::Values(RateCase{0, "0 B/s"}, RateCase{0.5, "1 B/s"}, RateCase{999.4, "999 B/s"},
                    RateCase{999.6, "1000 B/s"}, RateCase{1'000, "1.0 KB/s"},
                    RateCase{999'999, "1000.0 KB/s"}, RateCase{1'000'000, "1.0 MB/s"},
                    RateCase{1'250'000'000, "1.25 GB/s"}, RateCase{-3, "0 B/s"},
                    RateCase{std::nan(""), "0 B/s"},
                    RateCase{std::numeric_limits<double>::infinity(), "0 B/s"}));

struct DurationCase {
    double seconds;
    const char* want;
};

void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.seconds; }

class VexaFormatDuration : public testing::TestWithParam<DurationCase> {};

TEST_P(VexaFormatDuration, ShowsMinutesThenHours) {
    EXPECT_EQ(VexaByteFormatter::formatDuration(GetParam().seconds), GetParam().want)
        << GetParam().seconds;
}

// Here rounding to whole seconds comes first, and the layout is chosen after it: 3'599.5 becomes
// 3'600 and so switches to hours, while 3'599.4 stays "59:59". Infinity, unlike in the rate table,
// is capped at the largest 64-bit count: 9223372036854775807 s is 2562047788015215 hours with
// 1'807 s left, hence 30:07.
INSTANTIATE_TEST_SUITE_P(Table, VexaFormatDuration,
                         testing::Values(DurationCase{0, "00:00"}, DurationCase{59.5, "01:00"},
                                         DurationCase{75, "01:15"}, DurationCase{3'599.4, "59:59"},
                                         DurationCase{3'599.5, "1:00:00"},
                                         DurationCase{3'725, "1:02:05"},
                                         DurationCase{36'000, "10:00:00"},
                                         DurationCase{-3, "00:00"}, DurationCase{-0.4, "00:00"},
                                         DurationCase{std::nan(""), "00:00"},
                                         DurationCase{std::numeric_limits<double>::infinity(),
                                                      "2562047788015215:30:07"}));

TEST(VexaFormatSavings, PercentIsUnclampedAndZeroWithoutOriginal) {
    // The saving is the removed share of the original: (200 - 50) / 200 is 75 percent, and a
    // result that grew gives a negative value.
    EXPECT_DOUBLE_EQ(VexaByteFormatter::savingsPercent(200, 50), 75);
    EXPECT_DOUBLE_EQ(VexaByteFormatter::savingsPercent(100, 150), -50);
    EXPECT_DOUBLE_EQ(VexaByteFormatter::savingsPercent(0, 10), 0);
    EXPECT_DOUBLE_EQ(VexaByteFormatter::savingsPercent(-10, 5), 0);
    // The difference of these extremes does not fit in 64 signed bits, so the subtraction has to
    // happen in floating point: twice the original is saved, which is 200 percent.
    EXPECT_DOUBLE_EQ(VexaByteFormatter::savingsPercent(std::numeric_limits<std::int64_t>::max(),
                                                       std::numeric_limits<std::int64_t>::min()),
                     200);
}

TEST(VexaFormatCSV, FieldsAreQuotedAndFormulasDefused) {
    // A leading -, =, +, @, tab or carriage return gets an apostrophe, placed inside the quotes,
    // so that a spreadsheet reads text and no formula. Inner quotes are doubled; commas and line
    // feeds stay as they are, since the enclosing quotes protect them. The row with ="x" needs
    // both treatments at once.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"-2+3", "\"'-2+3\""},
        {"=SUM(A1)", "\"'=SUM(A1)\""},
        {"+1", "\"'+1\""},
        {"@cmd", "\"'@cmd\""},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"=\"x\"", "\"'=\"\"x\"\"\""},
        {"a,b\nc", "\"a,b\nc\""},
    };
    for (const auto& [input, want] : cases) {
        EXPECT_EQ(VexaByteFormatter::csvSafeField(input), want) << input;
    }
}

// Runs a tool from PATH (no shell) and returns its standard output; throws unless it exits 0.
std::string runTool(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    // Close-on-exec keeps the child from inheriting the two pipe ends themselves. The copy made on
    // descriptor 1 below does not carry the flag, so it survives the exec.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    // posix_spawnp wants a null-terminated array of non-const pointers. They point into the
    // caller's strings, which outlive the call.
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    // The result is an error number, not -1 with errno. It is checked only after the pipe has been
    // closed, so that the throw leaks no descriptor.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    // Once the spawn is done, the parent also has to close its write end; while that stayed open,
    // the read loop would never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    // The output is drained before waiting for the child: a child that wrote more than the pipe
    // holds would otherwise block while the parent waited for it to exit.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    if (spawned != 0) throw std::runtime_error(arguments[0] + " could not start");
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit code, so WIFEXITED is tested first and that case
    // throws too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments[0] + " failed");
    }
    return output;
}

// The digest that the system's sha256sum prints for the file.
std::string sha256sumOf(const fs::path& file) {
    const std::string output = runTool({"sha256sum", file.string()});
    // A digest is 32 bytes, printed as 64 hex digits at the start of the line, before the file
    // name.
    if (output.size() < 64) throw std::runtime_error("sha256sum printed no digest");
    return output.substr(0, 64);
}

// A xorshift generator with a fixed seed, so each run gets the same bytes and failures can be
// repeated. The seed must not be zero, because the shifts and XORs would then yield zeros forever.
std::string patternBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::uint32_t state = 2463534242u;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

TEST(VexaFormatBytes, DecimalPointIgnoresTheProcessLocale) {
    TemporaryDirectory dir;
    try {
        // Builds the locale inside the temporary directory, so the test does not depend on which
        // locales the machine has installed. Where localedef or its sources are absent, the test
        // is skipped.
        runTool({"localedef", "-i", "de_DE", "-f", "UTF-8", (dir.path() / "de_DE.UTF-8").string()});
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "cannot build a German locale: " << error.what();
    }
    // glibc looks in LOCPATH for compiled locales, so this has to come before the setlocale call
    // that selects the new one.
    setenv("LOCPATH", dir.path().c_str(), 1);
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    // Proves that the comma is really in force; without this the expectations below could pass
    // under an unchanged locale.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(VexaByteFormatter::format(1'536), "1.5 KB");
    EXPECT_EQ(VexaByteFormatter::formatRate(1'250'000'000), "1.25 GB/s");
    EXPECT_EQ(VexaByteFormatter::format(999'999), "1000.0 KB");
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(VexaChecksumSha256, KnownDigestsOfSmallFiles) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "empty", "");
    writeFile(dir.path() / "abc", "abc");
    EXPECT_EQ(VexaChecksum::sha256(dir.path() / "empty", 7),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(VexaChecksum::sha256(dir.path() / "abc", 1),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(VexaChecksumSha256, EveryChunkSizeMatchesSha256sum) {
    TemporaryDirectory dir;
    const fs::path file = dir.path() / "data.bin";
    // One mebibyte plus 4'099 bytes, so neither a chunk of 1'048'576 nor one of 7 divides the file
    // evenly: they leave 4'099 bytes and 1 byte for the last read.
    writeFile(file, patternBytes(1'048'576 + 4'099));
    const std::string expected = sha256sumOf(file);
    // The last chunk size is far beyond the file and any memory, so it must not be allocated as
    // given.
    for (const std::int64_t chunk : {std::int64_t{1}, std::int64_t{7}, std::int64_t{1'048'576},
                                     std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(VexaChecksum::sha256(file, chunk), expected) << chunk;
    }
}

TEST(VexaChecksumSha256, BadChunkSizesAndUnreadableFilesAreErrors) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "abc", "abc");
    EXPECT_THROW(VexaChecksum::sha256(dir.path() / "abc", 0), std::invalid_argument);
    EXPECT_THROW(VexaChecksum::sha256(dir.path() / "abc", -1), std::invalid_argument);
    EXPECT_THROW(VexaChecksum::sha256(dir.path() / "missing", 1024), VexaFileError);
    // A directory exists but cannot be read as a file, and reports the same error type as a
    // missing path.
    EXPECT_THROW(VexaChecksum::sha256(dir.path(), 1024), VexaFileError);
}

// SHA-256 of the size as 8 little-endian bytes followed by `content`, via sha256sum.
std::string expectedFingerprint(const fs::path& scratch, std::uint64_t size,
                                const std::string& content) {
    std::string bytes;
    // Shifting fixes the byte order whatever the host uses: 10'000 is 0x2710, so the bytes begin
    // 0x10, 0x27 and then six zeros.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    writeFile(scratch, bytes + content);
    return sha256sumOf(scratch);
}

TEST(VexaChecksumFingerprint, HashesSizeHeadAndTail) {
    TemporaryDirectory dir;
    const std::string data = patternBytes(10'000);
    writeFile(dir.path() / "data", data);
    const fs::path scratch = dir.path() / "scratch";

    // Larger than the sample: head and tail.
    EXPECT_EQ(VexaChecksum::partialFingerprint(dir.path() / "data", 1'000),
              expectedFingerprint(scratch, 10'000, data.substr(0, 1'000) + data.substr(9'000)));
    // Shorter than twice the sample: the overlap is hashed twice.
    EXPECT_EQ(VexaChecksum::partialFingerprint(dir.path() / "data", 6'000),
              expectedFingerprint(scratch, 10'000, data.substr(0, 6'000) + data.substr(4'000)));
    // No longer than the sample: the size and the whole file.
    EXPECT_EQ(VexaChecksum::partialFingerprint(dir.path() / "data", 10'000),
              expectedFingerprint(scratch, 10'000, data));
    // A sample of zero bytes is allowed and leaves just the eight size bytes to hash.
    EXPECT_EQ(VexaChecksum::partialFingerprint(dir.path() / "data", 0),
              expectedFingerprint(scratch, 10'000, ""));
}

TEST(VexaChecksumFingerprint, MiddleChangesGoUnseenWhileEdgesAndSizeCount) {
    TemporaryDirectory dir;
    std::string data = patternBytes(10'000);
    writeFile(dir.path() / "a", data);
    const std::string original = VexaChecksum::partialFingerprint(dir.path() / "a", 1'000);

    // Offset 5'000 lies outside both the head (0 to 999) and the tail (9'000 to 9'999), so
    // flipping a bit there keeps the fingerprint.
    data[5'000] = static_cast<char>(data[5'000] ^ 0x01);
    writeFile(dir.path() / "a", data);
    EXPECT_EQ(VexaChecksum::partialFingerprint(dir.path() / "a", 1'000), original);

    // The last byte belongs to the tail, so one flipped bit must show.
    data[9'999] = static_cast<char>(data[9'999] ^ 0x01);
    writeFile(dir.path() / "a", data);
    EXPECT_NE(VexaChecksum::partialFingerprint(dir.path() / "a", 1'000), original);

    // One more byte changes the hashed size to 10'001 and also moves the tail window along by one.
    writeFile(dir.path() / "b", data + "x");
    EXPECT_NE(VexaChecksum::partialFingerprint(dir.path() / "b", 1'000),
              VexaChecksum::partialFingerprint(dir.path() / "a", 1'000));
}

TEST(VexaChecksumFingerprint, MissingFileAndNegativeSampleAreErrors) {
    TemporaryDirectory dir;
    writeFile(dir.path() / "a", "abc");
    EXPECT_THROW(VexaChecksum::partialFingerprint(dir.path() / "missing", 10), VexaFileError);
    EXPECT_THROW(VexaChecksum::partialFingerprint(dir.path() / "a", -1), std::invalid_argument);
}

}  // namespace
