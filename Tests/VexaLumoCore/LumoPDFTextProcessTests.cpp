/*
 * Checks the reading of PDF text through a separate program against the in-process module, which
 * serves as the reference. Each reading returns a kind, a reason and the pages, and the tests tell
 * apart pages read, a file that can't be opened, a file skipped and a reading stopped by its
 * caller. Bounds on text size and time lead to a skip, as does a program that can't be started.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "LumoPDFTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaLumoCore/Engine/LumoPDFTextProcess.hpp"

namespace {

using namespace std::chrono_literals;
using Kind = LumoPDFTextReading::Kind;

TEST(LumoPDFTextProcess, APDFReadsAsTheModuleReadsItInProcess) {
    const LumoPDFTextModule* module = LumoPDFTextModule::shared();
    ASSERT_NE(module, nullptr);
    // The empty middle page matters because page indexes are compared below: both routes have to
    // treat a blank page alike, or later pages would shift.
    const std::string pdf = lumo_pdf_test::makePDF({"Alpha words.", "", "Gamma.\nDelta."});
    const LumoPDFTextReading read =
        lumo_pdf_text_process::readPages(lumo_pdf_text_process::besideModule(), pdf);
    // Asserted rather than expected, since comparing pages means nothing unless the reading
    // succeeded; the reason is printed to explain a failure.
    ASSERT_EQ(read.kind, Kind::pages) << read.reason;
    const auto inProcess = module->pageTexts(pdf);
    ASSERT_TRUE(inProcess.has_value());
    ASSERT_EQ(read.pages.size(), inProcess->size());
    for (std::size_t i = 0; i < read.pages.size(); ++i) {
        EXPECT_EQ(read.pages[i].pageIndex, (*inProcess)[i].pageIndex);
        EXPECT_EQ(read.pages[i].text, (*inProcess)[i].text);
    }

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
        // Adds whole 44-byte lines until the size is reached, so the result can run over:
        // linesOf(800) gives 19 lines, 836 bytes.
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
    // Each case tightens the bound it is about. In the whole-text case two pages of 836 bytes each
    // stay under 1000 but together come to 1672, so the total is what trips.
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
        // A skipped file yields no pages, not even those read before the bound was reached.
        EXPECT_TRUE(read.pages.empty());
    }
}

TEST(LumoPDFTextProcess, AStopOrAMissingProgramReadsNothing) {
    const std::string pdf = lumo_pdf_test::makePDF({"Alpha words."});
    std::stop_source stopped;
    // Stop is requested before the call, so the reading meets a token that is already stopped.
    stopped.request_stop();
    EXPECT_EQ(lumo_pdf_text_process::readPages(lumo_pdf_text_process::besideModule(), pdf, {},
                                               stopped.get_token())
                  .kind,
              Kind::stopped);

    const vexa_test::TemporaryDirectory folder;
    const auto missing = folder.path() / "vexalumo-pdf-text";
    const LumoPDFTextReading read = lumo_pdf_text_process::readPages(missing, pdf);
    EXPECT_EQ(read.kind, Kind::skipped);
    // Only the start of the reason is compared, because what follows the colon is the cause of the
    // failed start.
    EXPECT_TRUE(read.reason.starts_with("the PDF text program " + missing.string() +
                                        " could not be started: "))
        << read.reason;
}

}  // namespace
