// Page texts of a PDF read by the PDF text program (vexalumo-pdf-text) in a child process,
// under bounds of text, processor time, memory and time: what a PDF bomb costs ends there, where
// poppler in this process could not be stopped. The child is confined: it ends with its parent,
// gains no privileges and has no network. The PDF chunker reads every PDF through it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Engine/Retrieval/LumoPDFTextModule.hpp"

// Each far beyond what a real PDF of at most OfflineRAGEngine::maxFileSizeBytes needs: a dense
// page holds some kilobytes of text, and a long book is read in a few seconds.
struct LumoPDFTextBounds {
    std::size_t maxPageTextBytes = std::size_t{1} << 20;
    // All pages together.
    std::size_t maxTextBytes = std::size_t{64} << 20;
    // The most any file gets; forFileSize gives a file what one of its size needs.
    std::chrono::seconds processorTime{20};
    std::size_t memoryBytes = std::size_t{2} << 30;
    // The child's whole life, with a busy machine's share of processor time.
    std::chrono::milliseconds time{60'000};

    // Processor time for a file of `fileBytes`: kProcessorTimeFloor, and kProcessorTimePerMiB
    // more for each whole MiB, at most the 20 seconds above; a real PDF is read in a fraction of
    // that, while a bomb of a few kilobytes (forms that draw each other a billion times) would
    // spend all it is given. The time of its life follows: kTimeFloor and three times the
    // processor time, at most the 60 seconds above. The other bounds stay.
    static LumoPDFTextBounds forFileSize(std::size_t fileBytes);
    static constexpr std::chrono::seconds kProcessorTimeFloor{4};
    static constexpr std::chrono::seconds kProcessorTimePerMiB{2};
    static constexpr std::chrono::seconds kTimeFloor{15};
};

struct LumoPDFTextReading {
    enum class Kind {
        pages,
        // The document could not be opened, is locked or has no page that opens.
        unopened,
        // A bound was reached, or the program failed: `reason` says which.
        skipped,
        // The stop token asked for it.
        stopped,
    };
    Kind kind = Kind::unopened;
    // Every page in page order, for `pages`.
    std::vector<LumoPDFPageText> pages;
    // For `skipped`, as it ends a log line: "a page holds more than 1 MiB of text".
    std::string reason;
};

namespace lumo_pdf_text_process {

// The program beside the PDF text module: <the module's folder>/vexalumo-pdf-text.
std::filesystem::path besideModule();

// Runs `program` on `pdf` within `bounds`, confined (VexaLaunchOptions::confined); never throws
// for what the program or the PDF does.
LumoPDFTextReading readPages(const std::filesystem::path& program, std::string_view pdf,
                             const LumoPDFTextBounds& bounds = {}, std::stop_token stop = {});

}  // namespace lumo_pdf_text_process
