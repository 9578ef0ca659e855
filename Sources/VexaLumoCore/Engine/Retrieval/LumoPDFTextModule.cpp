#include "VexaLumoCore/Engine/Retrieval/LumoPDFTextModule.hpp"

#include <system_error>

#include "VexaKit/System/VexaDynamicLibrary.hpp"
#include "VexaKit/Utilities/VexaAppLogger.hpp"

namespace {

void appendPage(void* context, int pageIndex, const char* text, size_t length) {
    auto& pages = *static_cast<std::vector<LumoPDFPageText>*>(context);
    pages.push_back(LumoPDFPageText{pageIndex, std::string(text, length)});
}

}  // namespace

std::filesystem::path LumoPDFTextModule::besideProgram() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without /proc the module is looked up by name alone, through the loader's search path.
    if (error || program.empty()) return "vexalumo-pdf.so";
    return (program.parent_path().parent_path() / "lib" / "vexalumo" / "vexalumo-pdf.so")
        .lexically_normal();
}

std::variant<LumoPDFTextModule, std::string> LumoPDFTextModule::open(
    const std::filesystem::path& path) {
    try {
        VexaDynamicLibrary library(path.string());
        LumoPDFPageTextsFunction pageTexts = nullptr;
        library.resolve(pageTexts, kLumoPDFPageTextsSymbol);
        // Never closed: another thread may be reading a PDF while the process exits.
        library.keepLoaded();
        return LumoPDFTextModule(pageTexts);
    } catch (const VexaDynamicLibraryError& error) {
        return path.string() + " could not be loaded: " + error.what();
    }
}

const LumoPDFTextModule* LumoPDFTextModule::shared() {
    static const std::optional<LumoPDFTextModule> module =
        []() -> std::optional<LumoPDFTextModule> {
        auto opened = open(besideProgram());
        if (auto* reason = std::get_if<std::string>(&opened)) {
            VexaAppLogger::shared("VexaLumo")
                .warn("PDF files are skipped: the PDF text module " + *reason, "rag");
            return std::nullopt;
        }
        return std::get<LumoPDFTextModule>(std::move(opened));
    }();
    return module ? &*module : nullptr;
}

std::optional<std::vector<LumoPDFPageText>> LumoPDFTextModule::pageTexts(
    std::string_view pdfData) const {
    std::vector<LumoPDFPageText> pages;
    if (pageTexts_(pdfData.data(), pdfData.size(), &appendPage, &pages) == 0) return std::nullopt;
    return pages;
}
