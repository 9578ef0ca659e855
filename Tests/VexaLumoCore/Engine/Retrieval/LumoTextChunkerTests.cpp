#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/LumoPDFTestSupport.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoTextChunker.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

using lumo_text_chunker::ChunkOrigin;

namespace {

const ChunkOrigin kOrigin{"6F9619FF-8B86-D011-B42D-00C04FC964FF",
                          "0E984725-C51C-4BF4-9960-E1C80E27ABA0", "/docs/notes.md", "notes.md"};

// A line of exactly `length` characters made of words, distinct per `seed`.
std::string wordLine(std::size_t length, int seed) {
    std::string line;
    while (line.size() < length) line += fmt::format("w{}x{} ", seed, line.size());
    line.resize(length);
    if (line.back() == ' ') line.back() = 'z';
    return line;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

std::vector<std::string> locations(const std::vector<LumoRAGChunk>& chunks) {
    std::vector<std::string> out;
    for (const auto& chunk : chunks) out.push_back(chunk.lineOrPage);
    return out;
}

TEST(LumoTextChunker, WindowsTakeWholeLinesAndOverlapNeverReachesTheFirstLine) {
    std::vector<std::string> lines;
    for (int i = 0; i < 6; ++i) lines.push_back(wordLine(100, i));
    const auto chunks = lumo_text_chunker::chunkTextByLines(joinLines(lines), kOrigin, 300, 150);
    // Two lines make 202; a third would make 303. The overlap carries line 2 back.
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].lineOrPage, "L1-L2");
    EXPECT_EQ(chunks[0].content, lines[0] + "\n" + lines[1]);
    EXPECT_EQ(chunks[1].lineOrPage, "L2-L3");
    EXPECT_EQ(locations(chunks),
              (std::vector<std::string>{"L1-L2", "L2-L3", "L3-L4", "L4-L5", "L5-L6"}));
}

TEST(LumoTextChunker, ChunksCarryOriginTermsAndTokenCount) {
    const auto chunks =
        lumo_text_chunker::chunkTextByLines("  Alpha beta\nalpha 7 x  \n\n", kOrigin, 900, 100);
    ASSERT_EQ(chunks.size(), 1u);
    const LumoRAGChunk& chunk = chunks[0];
    EXPECT_EQ(chunk.lineOrPage, "L1-L4");  // the final newline ends with an empty fourth line
    EXPECT_EQ(chunk.content, "Alpha beta\nalpha 7 x");
    EXPECT_EQ(chunk.collectionID, kOrigin.collectionID);
    EXPECT_EQ(chunk.documentID, kOrigin.documentID);
    EXPECT_EQ(chunk.filePath, kOrigin.filePath);
    EXPECT_EQ(chunk.fileName, kOrigin.fileName);
    EXPECT_EQ(chunk.termFrequencies,
              (std::map<std::string, std::int64_t>{{"alpha", 2}, {"beta", 1}, {"7", 1}}));
    EXPECT_EQ(chunk.tokenCount, 4);
    EXPECT_EQ(chunk.id.size(), 36u);
}

TEST(LumoTextChunker, OverlongLineIsOneWindowOfItsOwn) {
    const std::string line = wordLine(10'000, 1);
    const auto single = lumo_text_chunker::chunkTextByLines(line, kOrigin, 300, 150);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].lineOrPage, "L1-L1");
    EXPECT_EQ(single[0].content, line);

    const auto mixed = lumo_text_chunker::chunkTextByLines(
        joinLines({"short words here", line, "tail words"}), kOrigin, 300, 150);
    EXPECT_EQ(locations(mixed), (std::vector<std::string>{"L1-L1", "L2-L2", "L3-L3"}));
}

TEST(LumoTextChunker, HeadingStartsANewWindowOnceHalfFull) {
    struct Case {
        std::string heading;
        bool breaks;
    };
    const Case cases[] = {
        {"## Setup", true},           {"   ## Setup", true},    {"# Title", true},
        {"// MARK: parts", true},     {"#### Setup", false},    {"#hashtag", false},
        {"\t \t### Setup", true},     {"\u00a0## Setup", true}, {"\u3000 # Title", true},
        {"\u00a0x ## Setup", false},  {"  x ## Setup", false},  {"#   ", false},
        {"\u00e9 // MARK: x", false}, {"//MARK: x", false}};
    for (const auto& c : cases) {
        // 160 characters before the heading: past half of 300, room for more.
        const std::string text = joinLines({wordLine(159, 1), c.heading, "after words"});
        const auto chunks = lumo_text_chunker::chunkTextByLines(text, kOrigin, 300, 0);
        const std::vector<std::string> want = c.breaks ? std::vector<std::string>{"L1-L1", "L2-L3"}
                                                       : std::vector<std::string>{"L1-L3"};
        EXPECT_EQ(locations(chunks), want) << c.heading;
    }
    // Below half the window a heading does not break.
    const auto early = lumo_text_chunker::chunkTextByLines(
        joinLines({"intro words", "## Setup", "after words"}), kOrigin, 300, 0);
    EXPECT_EQ(locations(early), (std::vector<std::string>{"L1-L3"}));
}

TEST(LumoTextChunker, EveryNewlineCharacterSeparatesALine) {
    struct Case {
        std::string text;
        std::string location;
    };
    const Case cases[] = {{"alpha\r\nbeta", "L1-L3"},
                          {"alpha\rbeta", "L1-L2"},
                          {"alpha\u2028beta\u2029gamma\u0085delta", "L1-L4"},
                          {"alpha\x0b"
                           "beta\x0c"
                           "gamma",
                           "L1-L3"}};
    for (const auto& c : cases) {
        const auto chunks = lumo_text_chunker::chunkTextByLines(c.text, kOrigin, 300, 0);
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].lineOrPage, c.location);
    }
}

TEST(LumoTextChunker, NewlinesAreFoundWhereverTheyFallAmongLookAlikeBytes) {
    // Text is scanned several bytes at a time: each newline character at each place in and
    // around a word, after bytes that only resemble one (a tab, and lead bytes 0xE2 and 0xC2 of
    // other characters). The window holds the lines joined by LF.
    for (const std::string separator :
         {"\n", "\r", "\x0b", "\x0c", "\u0085", "\u2028", "\u2029", "\r\n"}) {
        for (std::size_t length = 0; length <= 17; ++length) {
            const std::string first = std::string(length, 'a') + "\t\u20ac\u00a0";
            const std::string text = first + separator + "beta\n";
            SCOPED_TRACE(text);
            const auto chunks = lumo_text_chunker::chunkTextByLines(text, kOrigin, 300, 0);
            ASSERT_EQ(chunks.size(), 1u);
            EXPECT_EQ(chunks[0].lineOrPage, separator == "\r\n" ? "L1-L4" : "L1-L3");
            EXPECT_EQ(chunks[0].content, (length ? first : "\u20ac\u00a0") +
                                             (separator == "\r\n" ? "\n\n" : "\n") + "beta");
        }
    }
}

TEST(LumoTextChunker, WindowsWithoutTokensMakeNoChunkButMoveOn) {
    EXPECT_TRUE(lumo_text_chunker::chunkTextByLines("", kOrigin, 300, 0).empty());
    EXPECT_TRUE(lumo_text_chunker::chunkTextByLines(" \n\t\n", kOrigin, 300, 0).empty());
    EXPECT_TRUE(lumo_text_chunker::chunkTextByLines("a - b ? !", kOrigin, 300, 0).empty());
    // A tokenless first window still lets the next one through.
    const std::string text = joinLines({std::string(400, '-'), "real words"});
    EXPECT_EQ(locations(lumo_text_chunker::chunkTextByLines(text, kOrigin, 300, 0)),
              (std::vector<std::string>{"L2-L2"}));
}

TEST(LumoTextChunker, SizeAndOverlapAreLimited) {
    struct Case {
        int chunkChars;
        int chunkOverlap;
        int size;
        int overlap;
    };
    const Case cases[] = {{100, 50, 300, 50},   {1000, 1000, 1000, 500}, {300, -5, 300, 0},
                          {301, 200, 301, 150}, {4000, 800, 4000, 800},  {-1, 0, 300, 0}};
    for (const auto& c : cases) {
        const int size = lumo_text_chunker::effectiveChunkChars(c.chunkChars);
        EXPECT_EQ(size, c.size) << c.chunkChars;
        EXPECT_EQ(lumo_text_chunker::effectiveChunkOverlap(c.chunkOverlap, size), c.overlap)
            << c.chunkChars << "/" << c.chunkOverlap;
    }
    // A requested size of 100 behaves as 300: 100-character lines go two to a window.
    std::vector<std::string> lines;
    for (int i = 0; i < 4; ++i) lines.push_back(wordLine(100, i));
    EXPECT_EQ(locations(lumo_text_chunker::chunkTextByLines(joinLines(lines), kOrigin, 100, -1)),
              (std::vector<std::string>{"L1-L2", "L3-L4"}));
}

TEST(LumoTextChunker, LineLengthsCountCharactersNotBytes) {
    // 149 characters but 443 bytes: two such lines fill a window of 300 exactly.
    std::string accented;
    for (int i = 0; i < 147; ++i) accented += "e\u0301";
    accented += " w";
    EXPECT_EQ(vexa_unicode::graphemeCount(accented), 149u);
    const auto chunks = lumo_text_chunker::chunkTextByLines(
        joinLines({accented, accented, "end words"}), kOrigin, 300, 0);
    EXPECT_EQ(locations(chunks), (std::vector<std::string>{"L1-L2", "L3-L3"}));
}

TEST(LumoTextChunker, ACharacterThatIsNotASCIICountsOnceWhereverItFalls) {
    // Lines are told to be ASCII as they are split, several bytes at a time: one two-byte
    // character at each place of a line of 149 characters, first in the text and last (where it
    // falls among the last few bytes). Two such lines fill a window of 300 exactly.
    const std::string plain(149, 'x');
    for (std::size_t at = 0; at < plain.size(); ++at) {
        const std::string accented = std::string(at, 'x') + "\u00e9" + std::string(148 - at, 'x');
        SCOPED_TRACE(at);
        EXPECT_EQ(locations(lumo_text_chunker::chunkTextByLines(joinLines({plain, accented}),
                                                                kOrigin, 300, 0)),
                  (std::vector<std::string>{"L1-L2"}));
        EXPECT_EQ(locations(lumo_text_chunker::chunkTextByLines(
                      joinLines({accented, plain, "end words"}), kOrigin, 300, 0)),
                  (std::vector<std::string>{"L1-L2", "L3-L3"}));
    }
}

TEST(LumoTextChunker, ParagraphSplitterBreaksAfterSentenceEnds) {
    const std::string exact(300, 'x');
    EXPECT_EQ(lumo_text_chunker::splitTextParagraphAware(exact, 300, 0),
              (std::vector<std::string>{exact}));
    const std::string longer(301, 'x');
    EXPECT_EQ(lumo_text_chunker::splitTextParagraphAware(longer, 300, 0).size(), 2u);

    // A full stop in the second half ends the piece; one in the first half does not.
    const std::string text = std::string(200, 'a') + "." + std::string(150, 'b');
    const auto pieces = lumo_text_chunker::splitTextParagraphAware(text, 300, 0);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], std::string(200, 'a') + ".");
    EXPECT_EQ(pieces[1], std::string(150, 'b'));
    const std::string early = std::string(100, 'a') + "." + std::string(250, 'b');
    EXPECT_EQ(lumo_text_chunker::splitTextParagraphAware(early, 300, 0)[0].size(), 300u);

    // The overlap starts the next piece before the previous piece's end.
    const auto overlapped =
        lumo_text_chunker::splitTextParagraphAware(std::string(500, 'c'), 300, 100);
    ASSERT_EQ(overlapped.size(), 2u);
    EXPECT_EQ(overlapped[1].size(), 300u);  // characters 200...499

    // CR LF is one character and not a line feed, so it is no break point.
    const std::string crlf = std::string(200, 'a') + "\r\n" + std::string(150, 'b');
    EXPECT_EQ(lumo_text_chunker::splitTextParagraphAware(crlf, 300, 0)[0].size(), 300u + 1);
}

TEST(LumoTextChunker, PDFPagesWithoutTextAreSkipped) {
    const std::string pdf =
        lumo_pdf_test::makePDF({"First page words here.", "", "Third page words."});
    const auto chunks = lumo_text_chunker::extractPDFChunks(pdf, kOrigin, 300, 0);
    ASSERT_EQ(locations(chunks), (std::vector<std::string>{"p.1", "p.3"}));
    EXPECT_EQ(chunks[0].content, "First page words here.");
    EXPECT_EQ(chunks[1].content, "Third page words.");
    EXPECT_EQ(chunks[1].fileName, kOrigin.fileName);
    EXPECT_EQ(chunks[1].termFrequencies.at("third"), 1);
}

TEST(LumoTextChunker, LongPDFPageSplitsIntoPiecesSharingItsPage) {
    std::string page;
    for (int i = 0; page.size() < 650; ++i) page += fmt::format("Sentence number {} ends.\n", i);
    const auto chunks =
        lumo_text_chunker::extractPDFChunks(lumo_pdf_test::makePDF({page}), kOrigin, 300, 50);
    ASSERT_GE(chunks.size(), 3u);
    for (const auto& chunk : chunks) {
        EXPECT_EQ(chunk.lineOrPage, "p.1");
        EXPECT_LE(vexa_unicode::graphemeCount(chunk.content), 300u);
        EXPECT_TRUE(chunk.content.ends_with('.') || &chunk == &chunks.back()) << chunk.content;
    }
}

TEST(LumoTextChunker, UnreadablePDFGivesNoChunks) {
    EXPECT_TRUE(lumo_text_chunker::extractPDFChunks("", kOrigin, 300, 0).empty());
    EXPECT_TRUE(lumo_text_chunker::extractPDFChunks("%PDF-1.4\ngarbage", kOrigin, 300, 0).empty());
    EXPECT_TRUE(
        lumo_text_chunker::extractPDFChunks(lumo_pdf_test::makePDF({"", ""}), kOrigin, 300, 0)
            .empty());
}

}  // namespace
