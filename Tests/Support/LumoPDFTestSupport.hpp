// Writes small valid PDF files for the retrieval tests: one page per given text (an empty text
// gives a page without a text layer; "\n" starts a new text line), Helvetica, with a correct
// cross-reference table.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace lumo_pdf_test {

// Escapes a text for a PDF literal string; the tests use ASCII only.
inline std::string pdfLiteral(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// The objects, numbered from 1 with the first as the catalog, with the header, the
// cross-reference table and the trailer.
inline std::string assemblePDF(const std::vector<std::string>& objects,
                               bool binaryComment = false) {
    std::string pdf = "%PDF-1.4\n";
    if (binaryComment) pdf += std::string("%\0\x01\xfe\n", 5);
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
    }
    const std::size_t xref = pdf.size();
    pdf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    for (const std::size_t offset : offsets) pdf += fmt::format("{:010} 00000 n \n", offset);
    pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n",
                       objects.size() + 1, xref);
    return pdf;
}

// `binaryComment` adds a comment line with a NUL byte after the header, as binary PDFs have.
// `pageSide`, in points, makes square pages that far wider and taller than a letter-size page
// hold as much more text.
inline std::string makePDF(const std::vector<std::string>& pageTexts, bool binaryComment = false,
                           int pageSide = 0) {
    const int width = pageSide > 0 ? pageSide : 612;
    const int height = pageSide > 0 ? pageSide : 792;
    const std::size_t pageCount = pageTexts.size();
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content stream per page.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t i = 0; i < pageCount; ++i) {
        kids += fmt::format("{}{} 0 R", i == 0 ? "" : " ", 4 + 2 * i);
    }
    objects.push_back(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pageCount));
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (std::size_t i = 0; i < pageCount; ++i) {
        objects.push_back(
            fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] "
                        "/Resources << /Font << /F1 3 0 R >> >> /Contents {} 0 R >>",
                        width, height, 5 + 2 * i));
        std::string stream;
        if (!pageTexts[i].empty()) {
            // One text line per "\n", each moved down by the leading.
            stream = fmt::format("BT /F1 10 Tf 12 TL 20 {} Td", height - 32);
            std::string_view rest = pageTexts[i];
            while (true) {
                const auto end = rest.find('\n');
                stream += fmt::format(" ({}) Tj", pdfLiteral(rest.substr(0, end)));
                if (end == std::string_view::npos) break;
                stream += " T*";
                rest.remove_prefix(end + 1);
            }
            stream += " ET";
        }
        objects.push_back(
            fmt::format("<< /Length {} >>\nstream\n{}\nendstream", stream.size(), stream));
    }

    return assemblePDF(objects, binaryComment);
}

// A PDF whose page tree holds itself as its only kid: it opens, but no page can be reached.
inline std::string makeLoopingPageTreePDF() {
    return assemblePDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
}

// A PDF bomb of a few hundred bytes: its page draws a form `fanOut` times, which draws the next
// form `fanOut` times, and so on for `depth` forms, the last drawing a word: fanOut^depth words
// on one page, more than any reader gets through.
inline std::string makeFormBombPDF(int depth = 9, int fanOut = 10) {
    // Objects: 1 catalog, 2 page tree, 3 font, 4 page, 5 its content, then the forms from 6.
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
        ">> /XObject << /X 6 0 R >> >> /Contents 5 0 R >>");
    const auto stream = [](const std::string& dictionary, const std::string& body) {
        return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dictionary, body.size(),
                           body);
    };
    std::string draws;
    for (int i = 0; i < fanOut; ++i) draws += "/X Do ";
    objects.push_back(stream("", draws));
    for (int level = 0; level < depth; ++level) {
        const bool last = level == depth - 1;
        const std::string resources =
            last ? "<< /Font << /F1 3 0 R >> >>"
                 : fmt::format("<< /XObject << /X {} 0 R >> >>", 7 + level);
        objects.push_back(
            stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources " + resources,
                   last ? "BT /F1 10 Tf 20 760 Td (bomb) Tj ET" : draws));
    }

    return assemblePDF(objects);
}

}  // namespace lumo_pdf_test
