// Cuts file text into the retrieval engine's chunks: overlapping windows of whole lines with
// heading-aware breaks for text files, and sentence-aware pieces of each page for PDF files.
// Pure operations used by OfflineRAGEngine's indexing; nothing here fails.
#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_text_chunker {

inline constexpr int kSmallestChunkChars = 300;

// A chunk size below the smallest becomes the smallest.
int effectiveChunkChars(int chunkChars);
// The overlap limited to 0...chunk size / 2, for an already effective chunk size.
int effectiveChunkOverlap(int chunkOverlap, int effectiveChunkChars);

// The ids and names every chunk of one document carries.
struct ChunkOrigin {
    std::string collectionID;
    std::string documentID;
    std::string filePath;
    std::string fileName;
};

// Windows of whole lines labelled "L<first>-L<last>" (1-based). `text` is the whole file,
// untrimmed, as valid UTF-8.
std::vector<LumoRAGChunk> chunkTextByLines(std::string_view text, const ChunkOrigin& origin,
                                           int chunkChars, int chunkOverlap);

// Pieces of each page's text labelled "p.<page>" (1-based), from the bytes of a PDF file; none
// when the document cannot be opened, is locked or has no page that opens, the PDF text module
// cannot be loaded, or reading it reached a bound of LumoPDFTextBounds (logged with the file's
// path) or `stop`.
std::vector<LumoRAGChunk> extractPDFChunks(std::string_view pdfData, const ChunkOrigin& origin,
                                           int chunkChars, int chunkOverlap,
                                           std::stop_token stop = {});

// extractPDFChunks, telling a PDF whose pages were read (and may hold no text) from one that
// could not be read.
struct PDFChunks {
    std::vector<LumoRAGChunk> chunks;
    bool read = false;
};
PDFChunks readPDFChunks(std::string_view pdfData, const ChunkOrigin& origin, int chunkChars,
                        int chunkOverlap, std::stop_token stop = {});

// Pieces of at most `maxChars` characters, broken after a line feed or sentence end when one
// lies in the piece's second half, each trimmed; consecutive pieces share up to `overlap`.
std::vector<std::string> splitTextParagraphAware(std::string_view text, int maxChars, int overlap);

}  // namespace lumo_text_chunker
