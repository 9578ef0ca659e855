// The PDF text program (vexalumo-pdf-text): the page texts of one PDF, for indexing, which runs
// it as a child under the limits it passes, so that a PDF whose streams inflate without end
// costs no more than they allow. Poppler offers no safe way to stop it mid-file in-process.
//
//   vexalumo-pdf-text <most text bytes of a page> <processor seconds> <memory bytes>
//
// The PDF comes on standard input. Each page goes to standard output, in page order, as the line
// "<0-based page index> <byte count>" and then that many bytes of UTF-8 text. Exit status: 0 all
// pages written, 3 the document could not be opened, is locked or has no page that opens, 4 a
// page held more text than allowed, 5 more memory was needed than allowed, 2 the command line or
// the input could not be used. A program that passes its processor time dies of SIGXCPU.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Utilities/VexaAddressSanitizer.hpp"
#include "VexaLumoPDF/LumoPDFModuleInterface.hpp"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitUnreadable = 3;
constexpr int kExitPageTooLarge = 4;
constexpr int kExitOutOfMemory = 5;
// Larger than any PDF indexing reads.
constexpr std::size_t kMostInputBytes = std::size_t{64} << 20;

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The processor time is a soft limit with the hard one a second later: SIGXCPU ends the program
// first, SIGKILL if it were caught. The memory is the address space. A program ended by a limit
// leaves no core file, which could be as large as the memory it was allowed.
bool limitResources(std::uint64_t seconds, std::uint64_t memoryBytes) {
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0) return false;
    const rlimit processor{seconds, seconds + 1};
    if (::setrlimit(RLIMIT_CPU, &processor) != 0) return false;
    const rlimit memory{memoryBytes, memoryBytes};
    return kVexaAddressSanitizer || kVexaThreadSanitizer || ::setrlimit(RLIMIT_AS, &memory) == 0;
}

std::optional<std::string> readStandardInput() {
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return data;
        data.append(buffer, static_cast<std::size_t>(count));
        if (data.size() > kMostInputBytes) return std::nullopt;
    }
}

struct Pages {
    std::uint64_t mostPageBytes;
};

void writePage(void* context, int pageIndex, const char* text, size_t length) {
    const auto& pages = *static_cast<const Pages*>(context);
    // What the remaining pages hold no longer matters: the file is skipped.
    if (length > pages.mostPageBytes) {
        std::fflush(stdout);
        std::_Exit(kExitPageTooLarge);
    }
    char line[48];
    char* end = std::to_chars(line, line + 20, pageIndex).ptr;
    *end++ = ' ';
    end = std::to_chars(end, line + sizeof line - 1, length).ptr;
    *end++ = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(end - line), stdout);
    std::fwrite(text, 1, length, stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return kExitUsage;
    const auto mostPageBytes = number(argv[1]);
    const auto seconds = number(argv[2]);
    const auto memoryBytes = number(argv[3]);
    if (!mostPageBytes || !seconds || !memoryBytes || !limitResources(*seconds, *memoryBytes)) {
        return kExitUsage;
    }
    try {
        const std::optional<std::string> pdf = readStandardInput();
        if (!pdf) return kExitUsage;
        Pages pages{*mostPageBytes};
        const int opened = lumo_pdf_page_texts_v1(pdf->data(), pdf->size(), &writePage, &pages);
        if (std::fflush(stdout) != 0) return kExitUsage;
        return opened == 1 ? 0 : kExitUnreadable;
    } catch (const std::bad_alloc&) {
        return kExitOutOfMemory;
    }
}
