// The PDF text module: page texts of a PDF in memory through poppler, behind a C entry.

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "VexaLumoPDF/LumoPDFModuleInterface.hpp"

namespace {

// Poppler reports damaged files on standard error; a damaged file here just yields no text.
void silencePopplerDiagnostics() {
    static std::once_flag once;
    std::call_once(
        once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int lumo_pdf_page_texts_v1(
    const char* data, size_t size, LumoPDFPageTextSink sink, void* context) {
    static_assert(std::is_same_v<decltype(&lumo_pdf_page_texts_v1), LumoPDFPageTextsFunction>);
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) return 0;
    silencePopplerDiagnostics();
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(data, static_cast<int>(size)));
    if (!document || document->is_locked()) return 0;

    const int pageCount = document->pages();
    int opened = 0;
    for (int index = 0; index < pageCount; ++index) {
        const std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page) continue;
        ++opened;
        const poppler::byte_array bytes =
            page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
        sink(context, index, bytes.data(), bytes.size());
    }
    // A document whose page tree leads to no page (it loops, say) was not read: it is told apart
    // from one whose pages hold no text.
    return opened > 0 ? 1 : 0;
}
