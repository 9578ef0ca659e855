/*
 * Exercises reading a PDF in a separate child process, which returns a reading with a kind, a
 * reason and pages. The real program is compared with the module run in process, then pushed past
 * small limits, stopped early or replaced by a missing path. The child's confinement and lifetime
 * are checked with a fake program that takes its orders from the bytes passed as the PDF. Both
 * child tests need python3, and the last one also forks and watches processes through /proc.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "Support/LumoPDFTestSupport.hpp"
#include "Support/VexaProcessWatch.hpp"
#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoPDFTextProcess.hpp"

namespace {

using namespace std::chrono_literals;
using Kind = LumoPDFTextReading::Kind;

// Tests/Fakes/fake_pdf_text_program.py in the program's place, to look at the child it runs as.
struct FakePDFTextProgram {
    // Must stay declared before `program`, whose initializer uses the folder's path.
    vexa_test::TemporaryDirectory folder;
    std::filesystem::path program = folder.path() / "vexalumo-pdf-text";

    // Writes a shell wrapper that hands its arguments on to the Python script. The `exec` matters:
    // Python replaces the shell under the same process id, so the process started as the program
    // is the one that runs the fake.
    FakePDFTextProgram() {
        const auto python = VexaBinaryLocator::locate("python3", std::nullopt);
        if (!python) throw std::runtime_error("python3 is needed for the fake PDF text program");
        vexa_test::writeFile(
            program, "#!/bin/sh\nexec '" + python->string() + "' '" +
                         (vexa_test::fakesDirectory() / "fake_pdf_text_program.py").string() +
                         "' \"$@\"\n");
        // A newly written file has no execute permission, and without it the wrapper could not be
        // started.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
};

// The module's in-process result is the reference, so text and indexes must survive the trip
// between processes unchanged, including the blank page and the line break within a page.
TEST(LumoPDFTextProcess, APDFReadsAsTheModuleReadsItInProcess) {
    const LumoPDFTextModule* module = LumoPDFTextModule::shared();
    ASSERT_NE(module, nullptr);
    const std::string pdf = lumo_pdf_test::makePDF({"Alpha words.", "", "Gamma.\nDelta."});
    const LumoPDFTextReading read =
        lumo_pdf_text_process::readPages(lumo_pdf_text_process::besideModule(), pdf);
    ASSERT_EQ(read.kind, Kind::pages) << read.reason;
    const auto inProcess = module->pageTexts(pdf);
    ASSERT_TRUE(inProcess.has_value());
    ASSERT_EQ(read.pages.size(), inProcess->size());
    for (std::size_t i = 0; i < read.pages.size(); ++i) {
        EXPECT_EQ(read.pages[i].pageIndex, (*inProcess)[i].pageIndex);
        EXPECT_EQ(read.pages[i].text, (*inProcess)[i].text);
    }

    // Bytes that can't be opened as a PDF get their own kind, apart from the `skipped` used when a
    // bound is reached.
    EXPECT_EQ(
        lumo_pdf_text_process::readPages(lumo_pdf_text_process::besideModule(), "%PDF-1.4\ngarbage")
            .kind,
        Kind::unopened);
}

// Each bound ends the reading with the reason a log line gives, small bounds standing in for the
// defaults that only a PDF bomb reaches.
TEST(LumoPDFTextProcess, ABoundReachedSkipsTheFileAndSaysWhich) {
    const std::string bomb = lumo_pdf_test::makeFormBombPDF();
    // Lines that fit the page's width, whose text a reader keeps.
    const auto linesOf = [](std::size_t bytes) {
        // Each line is 44 bytes and only whole lines are added, so linesOf(2000) gives 46 lines,
        // 2024 bytes, and linesOf(800) gives 19 lines, 836 bytes.
        std::string text;
        while (text.size() < bytes) text += "many words many words many words many words\n";
        return text;
    };
    struct Case {
        const char* tag;
        std::string pdf;
        LumoPDFTextBounds bounds;
        std::string reason;
    };
    // Each row tightens only the bounds it names and leaves the others at their defaults. In the
    // second row either page's 836 bytes would fit within 1000; together they do not, so the total
    // is what ends it.
    const Case cases[] = {
        {"a page's text",
         lumo_pdf_test::makePDF({linesOf(2000)}),
         {.maxPageTextBytes = 1000},
         "a page holds more than 1000 bytes of text"},
        {"the whole text",
         lumo_pdf_test::makePDF({linesOf(800), linesOf(800)}),
         {.maxTextBytes = 1000},
         "its text takes more than 1000 bytes"},
        {"processor time",
         bomb,
         {.processorTime = 1s},
         "reading it took more than 1 seconds of processor time"},
        // With processor time to spare, the clock ends it.
        {"time",
         bomb,
         {.processorTime = 3600s, .time = 1500ms},
         "reading it took longer than 1.5 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const LumoPDFTextReading read = lumo_pdf_text_process::readPages(
            lumo_pdf_text_process::besideModule(), c.pdf, c.bounds);
        EXPECT_EQ(read.kind, Kind::skipped);
        EXPECT_EQ(read.reason, c.reason);
        // Nothing partial comes back: in the whole-text row the first page alone was within the
        // limit, yet it is dropped too.
        EXPECT_TRUE(read.pages.empty());
    }
}

// A file gets the processor time a real PDF of its size needs, never less than the floor nor
// more than the most any file gets, and three times that and a floor for its whole life.
TEST(LumoPDFTextProcess, AFilesProcessorTimeFollowsItsSize) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    struct Case {
        std::size_t bytes;
        std::chrono::seconds processorTime;
        std::chrono::milliseconds time;
    };
    // The rows fit 4 seconds plus 2 for each whole MiB, up to 20, and a lifetime of three times
    // that plus 15, up to 60. For 5 MiB that is 4 + 10 = 14 and 42 + 15 = 57; at 8 MiB, 20 would
    // give 75, so 60 applies. One byte short of 2 MiB still counts as one.
    const Case cases[] = {
        {0, 4s, 27s},         {300, 4s, 27s},       {kMiB, 6s, 33s},       {2 * kMiB - 1, 6s, 33s},
        {5 * kMiB, 14s, 57s}, {8 * kMiB, 20s, 60s}, {15 * kMiB, 20s, 60s},
    };
    for (const Case& c : cases) {
        const LumoPDFTextBounds bounds = LumoPDFTextBounds::forFileSize(c.bytes);
        EXPECT_EQ(bounds.processorTime, c.processorTime) << c.bytes;
        EXPECT_EQ(bounds.time, c.time) << c.bytes;
        // Size changes the two times only; the memory and page text bounds keep their defaults.
        EXPECT_EQ(bounds.memoryBytes, LumoPDFTextBounds{}.memoryBytes);
        EXPECT_EQ(bounds.maxPageTextBytes, LumoPDFTextBounds{}.maxPageTextBytes);
    }
}

TEST(LumoPDFTextProcess, AStopOrAMissingProgramReadsNothing) {
    const std::string pdf = lumo_pdf_test::makePDF({"Alpha words."});
    // The stop is requested before the call, so the result doesn't depend on timing.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(lumo_pdf_text_process::readPages(lumo_pdf_text_process::besideModule(), pdf, {},
                                               stopped.get_token())
                  .kind,
              Kind::stopped);

    const vexa_test::TemporaryDirectory folder;
    const auto missing = folder.path() / "vexalumo-pdf-text";
    const LumoPDFTextReading read = lumo_pdf_text_process::readPages(missing, pdf);
    EXPECT_EQ(read.kind, Kind::skipped);
    EXPECT_TRUE(read.reason.starts_with("the PDF text program " + missing.string() +
                                        " could not be started: "))
        << read.reason;
}

// The child reads what a stranger sent: it can gain no privileges and reach no network, here a
// listener on this machine's loopback address.
TEST(LumoPDFTextChild, GainsNoPrivilegesAndReachesNoNetwork) {
    const FakePDFTextProgram fake;
    // The zeroed address leaves the port at 0, so the kernel picks a free one at bind and
    // getsockname reads it back for the probe.
    const VexaFileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listener.isValid());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
    // The socket must really be listening: otherwise a connection would be refused even to an
    // unconfined child, and the check below would prove nothing.
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);

    // The fake receives these bytes where a PDF would go and reports what it found as the text of
    // a single page.
    const LumoPDFTextReading read = lumo_pdf_text_process::readPages(
        fake.program, "probe " + std::to_string(ntohs(address.sin_port)));
    ASSERT_EQ(read.kind, Kind::pages) << read.reason;
    ASSERT_EQ(read.pages.size(), 1u);
    const std::string& report = read.pages[0].text;
    // This is the form of the line in /proc's process status; 1 means the flag is set.
    EXPECT_NE(report.find("NoNewPrivs:\t1"), std::string::npos) << report;
    EXPECT_NE(report.find("tcp refused"), std::string::npos) << report;
    EXPECT_EQ(report.find("tcp connected"), std::string::npos) << report;
}

// Killing the program that reads a PDF (the command line, the app) ends the child with it.
TEST(LumoPDFTextChild, EndsWhenItsParentIsKilled) {
    const FakePDFTextProgram fake;
    // The forked copy plays the program that reads the PDF, so it can be killed without ending the
    // test run.
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        // The call keeps the fork busy while the fake sleeps. Should it return, _exit ends the
        // copy at once, so it never goes on into the rest of the tests or their exit handlers.
        lumo_pdf_text_process::readPages(fake.program, "sleep");
        ::_exit(0);
    }
    // The child, once it runs the fake.
    int child = 0;
    // Polls every 10 ms for at most 3000 rounds, about 30 seconds.
    for (int attempt = 0; attempt < 3000 && child == 0; ++attempt) {
        for (const int found : vexa_test::childrenOf(parent)) {
            std::ifstream commandLine("/proc/" + std::to_string(found) + "/cmdline");
            const std::string text((std::istreambuf_iterator<char>(commandLine)),
                                   std::istreambuf_iterator<char>());
            // Before Python starts, the child's command line is that of the forked program or the
            // shell wrapper, and neither names the script. A match therefore means the fake itself
            // is running.
            if (text.find("fake_pdf_text_program.py") != std::string::npos) child = found;
        }
        if (child == 0) ::usleep(10'000);
    }
    ::kill(parent, SIGKILL);
    ::waitpid(parent, nullptr, 0);
    // Checked only after the parent is killed and reaped, so a failure here leaves no parent
    // behind. It also keeps 0 from reaching the kill below, where it would signal this whole
    // process group.
    ASSERT_NE(child, 0) << "the child never ran";
    // The child belongs to the killed parent, not to this process, so waitpid can't be used on it
    // and its disappearance is watched instead.
    EXPECT_TRUE(vexa_test::goesWithin(child, 10s)) << "the child outlived its parent";
    // Cleans up after a failed expectation, so a surviving fake doesn't linger past the test.
    if (!vexa_test::processIsGone(child)) ::kill(child, SIGKILL);
}

}  // namespace
