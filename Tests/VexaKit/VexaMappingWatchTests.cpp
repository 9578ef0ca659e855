// A mapped file that another program truncates or writes in place under its reader: the reader
// lives, reads zeros past the new end and is told; a file replaced by renaming is not changed for
// the mapping that holds the old one; a fault in memory the watch does not hold, and a SIGBUS
// that no read of a watched mapping raised, still go where they went before the watch. With no
// watch left, a file is read into memory instead, and that is told.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaAddressSanitizer.hpp"
#include "VexaKit/Utilities/VexaMappedFile.hpp"

namespace {

namespace fs = std::filesystem;

// Under a sanitizer its own SIGBUS handler was there before the watch: it reports what reaches
// it and exits with its own code.
constexpr bool kSanitizerHandlesBusErrors = kVexaAddressSanitizer || kVexaThreadSanitizer;
constexpr int kSanitizerExitCode = kVexaAddressSanitizer ? 1 : 66;

// Bytes that tell their own place, across many pages.
std::string placedBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i / 4096) % 26);
    return bytes;
}

// Touches every byte through the mapping, as a scan does.
std::size_t sumOf(std::string_view bytes) {
    std::size_t sum = 0;
    for (const char c : bytes) sum += static_cast<unsigned char>(c);
    return sum;
}

TEST(VexaMappingWatch, AFileCutShortUnderItsMappingReadsAsZerosAndIsToldChanged) {
    const vexa_test::TemporaryDirectory root;
    const fs::path path = root.path() / "data.json";
    const std::string bytes = placedBytes(64 * 4096 + 100);
    struct Case {
        const char* tag;
        std::size_t keptBytes;
    };
    const Case cases[] = {
        {"to nothing", 0}, {"to half", bytes.size() / 2}, {"by a page", 63 * 4096}};
    for (const Case& item : cases) {
        for (const bool populate : {false, true}) {
            SCOPED_TRACE(std::string(item.tag) + (populate ? ", populated" : ""));
            vexa_test::writeFile(path, bytes);
            const auto file = vexa_files::mapWholeFile(path, {.populate = populate});
            ASSERT_TRUE(file);
            EXPECT_TRUE(file->isUnchanged());
            fs::resize_file(path, item.keptBytes);
            // Two threads read it through at once: both live and both see the same bytes.
            std::size_t sums[2] = {};
            std::thread other([&] { sums[1] = sumOf(file->bytes()); });
            sums[0] = sumOf(file->bytes());
            other.join();
            EXPECT_EQ(sums[0], sums[1]);
            EXPECT_FALSE(file->isUnchanged());
            // What lies in the pages still held by the file is the file's; the rest is zeros.
            const std::string_view read = file->bytes();
            const std::size_t keptPages = (item.keptBytes + 4095) / 4096 * 4096;
            EXPECT_EQ(read.substr(0, item.keptBytes), bytes.substr(0, item.keptBytes));
            EXPECT_EQ(read.find_first_not_of('\0', keptPages), std::string_view::npos);
        }
    }
}

TEST(VexaMappingWatch, WithEveryWatchTakenAFileIsReadIntoMemoryAndThatIsTold) {
    const vexa_test::TemporaryDirectory root;
    const fs::path path = root.path() / "data.json";
    const std::string bytes = placedBytes(16 * 4096 + 100);
    std::mutex lock;
    std::vector<std::string> notices;
    vexa_files::setUnmappedReadNotice([&](std::string_view message) {
        const std::lock_guard guard(lock);
        notices.emplace_back(message);
    });
    struct NoticeReset {
        ~NoticeReset() { vexa_files::setUnmappedReadNotice(nullptr); }
    } const noticeReset;
    // Every slot of the handler's table taken, over memory no file backs.
    const char anywhere[1] = {};
    std::vector<vexa_files::VexaMappingWatch> taken;
    for (int i = 0; i < 100'000; ++i) {
        vexa_files::VexaMappingWatch watch(anywhere, 1);
        if (!watch.watches()) break;
        taken.push_back(std::move(watch));
    }
    ASSERT_FALSE(taken.empty());
    ASSERT_LT(taken.size(), 100'000U);

    struct Case {
        const char* tag;
        std::size_t keptBytes;
    };
    const Case cases[] = {{"cut to nothing", 0}, {"cut to half", bytes.size() / 2}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.tag);
        notices.clear();
        vexa_test::writeFile(path, bytes);
        const auto file = vexa_files::mapWholeFile(path, {.populate = false});
        ASSERT_TRUE(file);
        EXPECT_EQ(notices.size(), 1U);
        if (!notices.empty()) {
            EXPECT_NE(notices[0].find(path.string()), std::string::npos) << notices[0];
        }
        fs::resize_file(path, item.keptBytes);
        // Read whole after the cut, pages given back first: the bytes are still the file's.
        file->dropPages(0, bytes.size());
        file->loadPages(0, bytes.size());
        EXPECT_EQ(file->bytes(), bytes);
        EXPECT_FALSE(file->isUnchanged());
        std::array<char, 4> copied{};
        EXPECT_THROW(file->copyOut(bytes.size() - 4, copied), VexaFileError);
    }

    // A watch given back is taken by the next mapping, which tells nothing.
    notices.clear();
    taken.pop_back();
    vexa_test::writeFile(path, bytes);
    const auto mapped = vexa_files::mapWholeFile(path, {});
    ASSERT_TRUE(mapped);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(mapped->bytes(), bytes);
}

TEST(VexaMappingWatch, OnlyAWriteInPlaceChangesTheMappedFile) {
    const vexa_test::TemporaryDirectory root;
    const fs::path path = root.path() / "data.json";
    const std::string bytes = placedBytes(3 * 4096);
    struct Case {
        const char* tag;
        std::function<void()> change;
        bool changed;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"another file renamed over it",
         [&] {
             vexa_test::writeFile(root.path() / "next", bytes + "more");
             fs::rename(root.path() / "next", path);
         },
         false},
        {"removed", [&] { fs::remove(path); }, false},
        {"the same size written in place",
         [&] {
             std::string other = bytes;
             other[10] = '!';
             vexa_test::writeFile(path, other);
         },
         true},
        {"grown in place", [&] { vexa_test::writeFile(path, bytes + "x"); }, true},
        {"its time put back after a write in place",
         [&] {
             const auto time = fs::last_write_time(path);
             vexa_test::writeFile(path, bytes);
             fs::last_write_time(path, time);
         },
         true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.tag);
        vexa_test::writeFile(path, bytes);
        // Dated back, so that a write now cannot fall within the clock tick of the last one.
        fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
        const auto file = vexa_files::mapWholeFile(path, {});
        ASSERT_TRUE(file);
        item.change();
        EXPECT_EQ(file->isUnchanged(), !item.changed);
        EXPECT_EQ(sumOf(file->bytes()) > 0, true);
    }
}

TEST(VexaMappingWatch, AFaultOutsideEveryWatchedMappingStillEndsTheProcess) {
    const vexa_test::TemporaryDirectory root;
    const fs::path watched = root.path() / "watched";
    const fs::path plain = root.path() / "plain";
    vexa_test::writeFile(watched, placedBytes(8192));
    vexa_test::writeFile(plain, placedBytes(8192));
    // The watch is in place for another mapping when the plain one faults.
    const auto file = vexa_files::mapWholeFile(watched, {});
    ASSERT_TRUE(file);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(plain.c_str(), O_RDONLY);
        void* data = ::mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0);
        if (fd < 0 || data == MAP_FAILED || ::ftruncate(::open(plain.c_str(), O_WRONLY), 0) != 0)
            ::_exit(12);
        const volatile char* bytes = static_cast<const char*>(data);
        const char first = bytes[4096];
        ::_exit(first == 0 ? 10 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (kSanitizerHandlesBusErrors && WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), kSanitizerExitCode);
        return;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGBUS);
}

TEST(VexaMappingWatch, OnlyAFaultOfAReadInsideAWatchedRangeIsACutShortMapping) {
    const std::vector<vexa_files::VexaWatchedRange> ranges = {{0x10000, 0x13000},
                                                              {0x20000, 0x20001}};
    struct Case {
        const char* tag;
        int code;
        std::uintptr_t address;
        bool cutShort;
    };
    const Case cases[] = {
        {"a read past the file's end", BUS_ADRERR, 0x10000, true},
        {"the same in the last byte of a range", BUS_ADRERR, 0x12fff, true},
        {"the same in the second range", BUS_ADRERR, 0x20000, true},
        {"another fault the kernel raised for the read", BUS_OBJERR, 0x11000, true},
        {"just past a range", BUS_ADRERR, 0x13000, false},
        {"just before a range", BUS_ADRERR, 0xffff, false},
        {"between the ranges", BUS_ADRERR, 0x1f000, false},
        {"kill(2)", SI_USER, 0x10000, false},
        {"sigqueue(3)", SI_QUEUE, 0x10000, false},
        {"tgkill(2)", SI_TKILL, 0x10000, false},
        {"a machine check the read met", BUS_MCEERR_AR, 0x10000, false},
        {"a machine check's early notice", BUS_MCEERR_AO, 0x10000, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.tag);
        EXPECT_EQ(vexa_files::isCutShortMapping(item.code, item.address, ranges), item.cutShort);
        EXPECT_FALSE(vexa_files::isCutShortMapping(item.code, item.address, {}));
    }
}

// The code of the SIGBUS that reached the handler the process had before the watch.
int previousHandlerExpects = 0;
void previousHandler(int, siginfo_t* info, void*) {
    ::_exit(info->si_code == previousHandlerExpects ? 42 : 43);
}

TEST(VexaMappingWatch, ASignalNoReadOfAWatchedMappingRaisedGoesWhereItWentBefore) {
    // Each child starts afresh, so that the handler the watch finds is the one it installs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const vexa_test::TemporaryDirectory root;
    // The child's own temporary root then goes with this one.
    const vexa_test::ScopedEnvironment temporary("TMPDIR", root.path().string());
    const fs::path path = root.path() / "data.json";
    vexa_test::writeFile(path, placedBytes(3 * 4096));
    struct Case {
        const char* tag;
        // Sent by kill(2) as it is, or as a thread sends itself a signal of this code whose
        // address is inside the watched mapping (for kill and sigqueue, a sender whose pid and
        // uid spell that address).
        bool byKill;
        int code;
    };
    const Case cases[] = {
        {"kill(2)", true, SI_USER},
        {"kill(2) from a sender that spells an address in the mapping", false, SI_USER},
        {"sigqueue(3), the same", false, SI_QUEUE},
        {"a machine check the read met", false, BUS_MCEERR_AR},
        {"a machine check's early notice", false, BUS_MCEERR_AO},
    };
    for (const Case& item : cases) {
        for (const bool handlerBefore : {true, false}) {
            SCOPED_TRACE(std::string(item.tag) + (handlerBefore ? ", a handler before" : ""));
            const auto sendWhileWatched = [&] {
                if (handlerBefore) {
                    previousHandlerExpects = item.code;
                    struct sigaction action {};
                    action.sa_sigaction = previousHandler;
                    action.sa_flags = SA_SIGINFO;
                    sigemptyset(&action.sa_mask);
                    ::sigaction(SIGBUS, &action, nullptr);
                }
                const auto file = vexa_files::mapWholeFile(path, {});
                if (!file) ::_exit(12);
                if (item.byKill) {
                    ::kill(::getpid(), SIGBUS);
                } else {
                    siginfo_t info{};
                    info.si_signo = SIGBUS;
                    info.si_code = item.code;
                    info.si_addr = const_cast<char*>(file->bytes().data() + 4096 + 10);
                    ::syscall(SYS_rt_tgsigqueueinfo, ::getpid(), ::gettid(), SIGBUS, &info);
                }
                // Taken as a cut-short mapping, the signal returns here, the mapping zeroed.
                ::_exit(file->isUnchanged() ? 10 : 11);
            };
            if (handlerBefore) {
                EXPECT_EXIT(sendWhileWatched(), testing::ExitedWithCode(42), "");
            } else if (kSanitizerHandlesBusErrors) {
                EXPECT_EXIT(sendWhileWatched(), testing::ExitedWithCode(kSanitizerExitCode), "");
            } else {
                EXPECT_EXIT(sendWhileWatched(), testing::KilledBySignal(SIGBUS), "");
            }
        }
    }
}

}  // namespace
