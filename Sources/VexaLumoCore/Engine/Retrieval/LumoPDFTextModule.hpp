// The PDF text module (poppler behind a plug-in), opened at run time on first use so that a
// program that never reads a PDF does not load poppler and its font and image libraries. The
// text chunker reads PDFs only where it opens; the PDF text program beside it, built with its
// code, reads their pages (LumoPDFTextProcess).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "VexaLumoPDF/LumoPDFModuleInterface.hpp"

struct LumoPDFPageText {
    // 0-based.
    int pageIndex = 0;
    // UTF-8 as the PDF gives it, not checked to be valid.
    std::string text;
};

class LumoPDFTextModule {
public:
    // <folder of the running program>/../lib/vexalumo/vexalumo-pdf.so: beside build/bin in the
    // build tree, and beside bin/ where the programs are installed.
    static std::filesystem::path besideProgram();

    // Opens the module file and resolves its entry: the module, or the loader's reason in
    // "<path> could not be loaded: <reason>". An opened module stays loaded for the process's
    // life.
    static std::variant<LumoPDFTextModule, std::string> open(const std::filesystem::path& path);

    // The process's module from besideProgram(), opened by the first call from any thread; null
    // when it cannot be opened, which the first call logs as a warning. Not retried.
    static const LumoPDFTextModule* shared();

    // Each page's text in page order, skipping pages that cannot be opened; absent when the
    // document cannot be opened, is locked or has no page that opens.
    std::optional<std::vector<LumoPDFPageText>> pageTexts(std::string_view pdfData) const;

private:
    explicit LumoPDFTextModule(LumoPDFPageTextsFunction pageTexts) : pageTexts_(pageTexts) {}

    LumoPDFPageTextsFunction pageTexts_;
};
