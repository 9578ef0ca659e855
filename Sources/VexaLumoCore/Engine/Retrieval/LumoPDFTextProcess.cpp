#include "VexaLumoCore/Engine/Retrieval/LumoPDFTextProcess.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <exception>
#include <optional>

#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"

namespace {

// The program's exit statuses (LumoPDFTextProgram.cpp).
constexpr int kExitUnreadable = 3;
constexpr int kExitPageTooLarge = 4;
constexpr int kExitOutOfMemory = 5;

LumoPDFTextReading skipped(std::string reason) {
    return {LumoPDFTextReading::Kind::skipped, {}, std::move(reason)};
}

std::string seconds(std::chrono::milliseconds time) {
    return fmt::format("{:g} seconds", static_cast<double>(time.count()) / 1000);
}

// The pages the program wrote: "<index> <byte count>\n" and the bytes, page after page.
std::optional<std::vector<LumoPDFPageText>> decodePages(std::string_view output,
                                                        std::size_t maxPageTextBytes) {
    std::vector<LumoPDFPageText> pages;
    while (!output.empty()) {
        const std::size_t lineEnd = output.find('\n');
        if (lineEnd == std::string_view::npos) return std::nullopt;
        const std::string_view line = output.substr(0, lineEnd);
        const std::size_t blank = line.find(' ');
        if (blank == std::string_view::npos) return std::nullopt;
        int index = 0;
        std::size_t length = 0;
        const auto readNumber = [](std::string_view text, auto& value) {
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            return error == std::errc() && end == text.data() + text.size();
        };
        if (!readNumber(line.substr(0, blank), index) || index < 0 ||
            !readNumber(line.substr(blank + 1), length) || length > maxPageTextBytes ||
            length > output.size() - lineEnd - 1) {
            return std::nullopt;
        }
        pages.push_back({index, std::string(output.substr(lineEnd + 1, length))});
        output.remove_prefix(lineEnd + 1 + length);
    }
    return pages;
}

}  // namespace

LumoPDFTextBounds LumoPDFTextBounds::forFileSize(std::size_t fileBytes) {
    LumoPDFTextBounds bounds;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const auto mebibytes = static_cast<std::chrono::seconds::rep>(fileBytes / kMiB);
    bounds.processorTime =
        std::min(bounds.processorTime, kProcessorTimeFloor + kProcessorTimePerMiB * mebibytes);
    bounds.time = std::min(bounds.time, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            kTimeFloor + 3 * bounds.processorTime));
    return bounds;
}

namespace lumo_pdf_text_process {

std::filesystem::path besideModule() {
    return LumoPDFTextModule::besideProgram().parent_path() / "vexalumo-pdf-text";
}

LumoPDFTextReading readPages(const std::filesystem::path& program, std::string_view pdf,
                             const LumoPDFTextBounds& bounds, std::stop_token stop) {
    VexaProcessOptions options;
    options.captureFullStdout = true;
    // Each page's line before its text counts too: a few bytes beside the text.
    options.fullStdoutLimit = bounds.maxTextBytes;
    options.standardInput = std::string(pdf);
    options.timeout = bounds.time;
    options.stopToken = std::move(stop);
    // It parses what a stranger may have sent: killed with this process, without privileges or
    // network.
    options.confined = true;
    VexaProcessResult result;
    try {
        result = VexaProcessRunner::run(
            program,
            {std::to_string(bounds.maxPageTextBytes), std::to_string(bounds.processorTime.count()),
             std::to_string(bounds.memoryBytes)},
            options);
    } catch (const VexaProcessError& error) {
        if (error.kind() == VexaProcessError::Kind::cancelled) {
            return {LumoPDFTextReading::Kind::stopped, {}, {}};
        }
        if (error.kind() == VexaProcessError::Kind::timedOut) {
            return skipped("reading it took longer than " + seconds(bounds.time));
        }
        return skipped(std::string("the PDF text program failed: ") + error.what());
    } catch (const std::exception& error) {
        return skipped("the PDF text program " + program.string() +
                       " could not be started: " + error.what());
    }
    if (result.stdoutLimitReached) {
        return skipped("its text takes more than " + vexa_files::describeSize(bounds.maxTextBytes));
    }
    switch (result.exitCode) {
        case 0:
            break;
        case kExitUnreadable:
            return {LumoPDFTextReading::Kind::unopened, {}, {}};
        case kExitPageTooLarge:
            return skipped("a page holds more than " +
                           vexa_files::describeSize(bounds.maxPageTextBytes) + " of text");
        case kExitOutOfMemory:
            return skipped("reading it needed more than " +
                           vexa_files::describeSize(bounds.memoryBytes) + " of memory");
        // SIGXCPU at the soft limit of processor time, SIGKILL at the hard one.
        case 128 + SIGXCPU:
        case 128 + SIGKILL:
            return skipped("reading it took more than " +
                           seconds(std::chrono::duration_cast<std::chrono::milliseconds>(
                               bounds.processorTime)) +
                           " of processor time");
        default:
            return skipped(
                fmt::format("the PDF text program ended with status {}", result.exitCode));
    }
    std::optional<std::vector<LumoPDFPageText>> pages =
        decodePages(result.stdout, bounds.maxPageTextBytes);
    if (!pages) return skipped("the PDF text program wrote what is not its output");
    return {LumoPDFTextReading::Kind::pages, std::move(*pages), {}};
}

}  // namespace lumo_pdf_text_process
