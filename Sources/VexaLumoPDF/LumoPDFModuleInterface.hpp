// The plain C entry of the PDF text module (vexalumo-pdf), shared by the module, the loader in
// the core that opens it at run time and the PDF text program built with the module's code.
// Only C types cross it, so the module and its poppler stay out of every program until a PDF is
// read.
#pragma once

#include <stddef.h>

extern "C" {

// Receives one page's text as UTF-8 bytes (not checked to be valid), with its 0-based index.
// The text is valid only during the call.
typedef void (*LumoPDFPageTextSink)(void* context, int pageIndex, const char* text, size_t length);

// Calls `sink` for each page of the PDF held in `data`, in page order, skipping pages that
// cannot be opened. Returns 1 when the document opened, is not locked and at least one of its
// pages opened, else 0 (no calls).
typedef int (*LumoPDFPageTextsFunction)(const char* data, size_t size, LumoPDFPageTextSink sink,
                                        void* context);

// The entry itself, for the PDF text program, which is built with the module's code.
__attribute__((visibility("default"))) int lumo_pdf_page_texts_v1(const char* data, size_t size,
                                                                  LumoPDFPageTextSink sink,
                                                                  void* context);
}

// The exported name of the LumoPDFPageTextsFunction; a new name for each change of the entry.
inline constexpr const char* kLumoPDFPageTextsSymbol = "lumo_pdf_page_texts_v1";
