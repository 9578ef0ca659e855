// The retrieval vault's rules: which collection the document list shows, the document and
// chunk filters, what a drop hands to indexing, the labels of cards, rows and hits, the texts
// in both languages, when a copied chunk's mark clears and where the right pane's heading stays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VexaLumoApp/ViewModels/LumoVaultRules.hpp"
#include "VexaLumoApp/Views/LumoRAGVaultView/LumoRAGVaultRules.hpp"

namespace {

using namespace lumo_rag_vault;
using namespace std::chrono_literals;
using Positions = std::vector<std::size_t>;

// A document's id and file name are both the given name. The tests tell documents apart by
// position, so the ids matter little here.
LumoRAGCollection collectionOf(std::vector<std::pair<std::string, std::string>> namesAndPaths) {
    LumoRAGCollection collection{.id = "C", .name = "docs"};
    for (auto& [name, path] : namesAndPaths)
        collection.documents.push_back({.id = name, .path = path, .fileName = name});
    return collection;
}

TEST(LumoRAGVaultRules, TheListShowsTheSelectedCollectionElseTheFirst) {
    const std::vector<LumoRAGCollection> collections = {{.id = "A"}, {.id = "B"}};
    struct Case {
        const char* what;
        std::optional<std::string> selected;
        const char* shownID;  // null: nothing shown
    };
    const Case cases[] = {
        {"selected", "B", "B"},
        {"no selection", std::nullopt, "A"},
        {"a selection that no longer exists", "gone", "A"},
    };
    for (const Case& c : cases) {
        const LumoRAGCollection* shown = shownCollection(collections, c.selected);
        // Stops the test on null, because the next line reads through the pointer.
        ASSERT_NE(shown, nullptr) << c.what;
        EXPECT_EQ(shown->id, c.shownID) << c.what;
    }
    // The fallback to the first collection needs one to exist. With an empty list the result is
    // null, whether or not something is selected.
    EXPECT_EQ(shownCollection({}, "A"), nullptr);
    EXPECT_EQ(shownCollection({}, std::nullopt), nullptr);
}

TEST(LumoRAGVaultRules, DocumentFilterMatchesNameElsePathTrimmedAndInAnyCaseInStoredOrder) {
    const LumoRAGCollection collection = collectionOf({
        {"README.md", "/home/ana/project/README.md"},
        {"main.cpp", "/home/ana/project/src/main.cpp"},
        {"readme-tr.md", "/home/ana/Notes/readme-tr.md"},
    });
    struct Case {
        const char* query;
        // Positions in the collection's stored list, not copies of the documents, so a caller can
        // still reach the original by index.
        Positions shown;
        const char* count;
    };
    // Name and path both count, in lower case. "SRC" finds main.cpp through its src folder and
    // "notes/" finds readme-tr.md through Notes, though neither word is in a file name.
    const Case cases[] = {
        {"", {0, 1, 2}, "3/3"},       {"  \n\t ", {0, 1, 2}, "3/3"},  // blank is no filter
        {"  README ", {0, 2}, "2/3"},                       // trimmed, any case, stored order
        {"readme", {0, 2}, "2/3"},    {"SRC", {1}, "1/3"},  // only in the folder part of the path
        {"notes/", {2}, "1/3"},       {"zzz", {}, "0/3"},
        {"3/3", {}, "0/3"},  // counts and sizes are not searched
    };
    for (const Case& c : cases) {
        const Positions shown = filteredDocuments(collection, c.query);
        EXPECT_EQ(shown, c.shown) << '"' << c.query << '"';
        // The label is built from the filter's own result, so "2/3" means two shown out of three
        // stored. An empty collection reads "0/0".
        EXPECT_EQ(countOfTotal(shown.size(), collection.documents.size()), c.count)
            << '"' << c.query << '"';
    }
    EXPECT_EQ(filteredDocuments(LumoRAGCollection{}, "x"), Positions{});
    EXPECT_EQ(countOfTotal(0, 0), "0/0");
}

TEST(LumoRAGVaultRules, ChunkFilterMatchesContentElseLineOrPageLabel) {
    const std::vector<LumoRAGChunk> chunks = {
        {.id = "1", .lineOrPage = "p. 1", .content = "Offline retrieval with BM25"},
        {.id = "2", .lineOrPage = "p. 2", .content = "Cosine scores of term vectors"},
        {.id = "3", .lineOrPage = "L12-40", .content = "Çevrimdışı İNDEKS ve BM25"},
    };
    // The filter expects chunks that are already lower-cased. They are lowered once here and
    // reused for each query, so only the query is trimmed and lowered per call.
    const std::vector<LumoLoweredChunk> lowered = loweredChunks(chunks);
    struct Case {
        const char* query;
        Positions shown;
    };
    // Content and label are both searched: "bm25" finds the first and third chunk by content, and
    // "l12" the third by its label L12-40. The positions refer to the unfiltered list.
    const Case cases[] = {
        {"", {0, 1, 2}},     {" \n ", {0, 1, 2}},
        {"  P. 2 ", {1}},  // only in the label; the first match is numbered #1
        {"bm25", {0, 2}},    {"COSINE", {1}},
        {"çevrimdışı", {2}},  // non-ASCII letters lower-case too
        {"l12", {2}},        {"zzz", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filteredChunks(lowered, c.query), c.shown) << '"' << c.query << '"';
    EXPECT_EQ(filteredChunks({}, "x"), Positions{});
}

TEST(LumoRAGVaultRules, LabelsOfCardsRowsHitsAndProgress) {
    struct Case {
        std::string got;
        const char* expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Scores have two decimals, so 0.004 shows as 0.00, and so does NaN. A checksum is cut to the
    // given number of characters and a shorter one is shown whole: "abc" cut at 8 stays "abc". An
    // empty file name still leaves the space after the hit's number.
    const Case cases[] = {
        {scoreLabel(0.456), "Score 0.46"},
        {scoreLabel(1.0), "Score 1.00"},
        {scoreLabel(0.0), "Score 0.00"},
        {scoreLabel(0.004), "Score 0.00"},
        {scoreLabel(nan), "Score 0.00"},
        {hitTitle(1, "README.md"), "[1] README.md"},
        {hitTitle(12, ""), "[12] "},
        {checksumLabel("0123456789abcdef", 8), "sha:01234567"},
        {checksumLabel("0123456789abcdef", 10), "sha:0123456789"},
        {checksumLabel("abc", 8), "sha:abc"},
        {checksumLabel("", 10), "sha:"},
        {chunkCountLabel(1), "1 ch"},
        {chunkCountLabel(14), "14 ch"},
        {fileCountLabel(3, VexaLanguage::en), "3 files"},
        {fileCountLabel(3, VexaLanguage::tr), "3 dosya"},
        {fileCountLabel(0, VexaLanguage::en), "0 files"},
        {chunksLabel(1, VexaLanguage::en), "1 chunks"},  // the same word for one
        {chunksLabel(40, VexaLanguage::tr), "40 parça"},
        {tokensLabel(1, VexaLanguage::en), "1 tokens"},
        {tokensLabel(12, VexaLanguage::tr), "12 token"},
        {progressCounts({.processedFiles = 2, .totalFiles = 7}), "2/7"},
        {progressCounts({.processedFiles = 1200, .totalFiles = 3400}), "1200/3400"},  // no grouping
        {progressCounts({}), "0/0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
    // With no files the fraction would be 0 divided by 0; it is defined as 1.0 instead.
    EXPECT_DOUBLE_EQ(LumoRAGIndexProgress{}.fractionCompleted(), 1.0);  // a full bar at 0/0
}

TEST(LumoRAGVaultRules, PDFIconForANameEndingInPdfInAnyCase) {
    struct Case {
        const char* name;
        bool isPDF;
    };
    // The dot belongs to the ending, so "pdf" alone does not count while ".pdf" does. Only the end
    // is looked at, which leaves out "a.pdfx" and "a.pdf.md".
    const Case cases[] = {
        {"paper.pdf", true}, {"PAPER.PDF", true}, {"a.Pdf", true},
        {".pdf", true},      {"a.pdfx", false},   {"pdf", false},
        {"a.md", false},     {"", false},         {"a.pdf.md", false},
    };
    for (const Case& c : cases) {
        // The second argument is the symbol used for other files and comes back unchanged when the
        // name is not a PDF's.
        EXPECT_EQ(fileSymbol(c.name, "doc.plaintext"),
                  c.isPDF ? "doc.richtext.fill" : "doc.plaintext")
            << c.name;
    }
}

TEST(LumoRAGVaultRules, ADropIndexesItsLocalFilesOnceAndIsRefusedDuringARun) {
    using enum LumoDropOutcome::Kind;
    using Paths = std::vector<std::filesystem::path>;
    // a.md, http://x/y (not local), b.md, c.md
    const std::vector<std::optional<std::filesystem::path>> mixed = {
        "/home/ana/a.md", std::nullopt, "/home/ana/b.md", "/home/ana/c.md"};
    // Items without a local path are dropped and the others keep their order, so four dropped
    // items give three paths.
    const LumoDropOutcome indexed = dropOutcome(mixed, false);
    EXPECT_EQ(indexed.kind, index);
    EXPECT_EQ(indexed.items, (Paths{"/home/ana/a.md", "/home/ana/b.md", "/home/ana/c.md"}));
    // Named after the first file, with the number of the others behind it: three paths give "a.md
    // +2".
    EXPECT_EQ(lumo_vault::collectionName(indexed.items, std::nullopt), "a.md +2");

    struct Case {
        const char* what;
        std::vector<std::optional<std::filesystem::path>> items;
        bool isIndexing;
        LumoDropOutcome expected;
    };
    // Whether anything local was dropped is decided before the running index is looked at, so a
    // drop with nothing local is ignored even during a run. A refused drop hands over no items,
    // which is why its expected value has only a kind.
    const Case cases[] = {
        {"during a run", mixed, true, {.kind = refused}},
        {"nothing local", {std::nullopt, std::nullopt}, false, {.kind = ignored}},
        {"nothing local during a run", {std::nullopt}, true, {.kind = ignored}},
        {"an empty path", {std::filesystem::path{}}, false, {.kind = ignored}},
        {"no items", {}, false, {.kind = ignored}},
        {"one folder", {"/home/ana/docs/"}, false, {.kind = index, .items = {"/home/ana/docs/"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(dropOutcome(c.items, c.isIndexing), c.expected) << c.what;
    // A path ending in a slash has an empty last component in std::filesystem, so the name has to
    // come from the folder before it.
    EXPECT_EQ(lumo_vault::collectionName({"/home/ana/docs/"}, std::nullopt), "docs");
}

// Each copy queues a reset 1400 ms later that clears the mark only if it is still on that chunk.
// With A at 0 and B at 500 ms, the reset at 1400 is A's and leaves B alone; B's own comes at 1900.
// Copying A at 0 and at 1000 clears at 1400, since the first reset names the same chunk.
TEST(LumoRAGVaultRules, CopiedMarkMovesToTheLastCopyAndEachResetClearsOnlyItsOwnChunk) {
    const auto start = LumoChunkCopyMark::Clock::time_point{} + 1h;
    struct Step {
        std::chrono::milliseconds at;
        const char* copy;    // null: only time passes
        const char* marked;  // null: no mark
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"one copy", {{0ms, "A", "A"}, {1399ms, nullptr, "A"}, {1400ms, nullptr, nullptr}}},
        {"A then B: A's reset leaves B",
         {{0ms, "A", "A"},
          {500ms, "B", "B"},
          {1400ms, nullptr, "B"},
          {1899ms, nullptr, "B"},
          {1900ms, nullptr, nullptr}}},
        {"the same chunk twice clears after the first",
         {{0ms, "A", "A"},
          {1000ms, "A", "A"},
          {1400ms, nullptr, nullptr},
          {2400ms, nullptr, nullptr}}},
        {"a late reset does not clear a later copy",
         {{0ms, "A", "A"},
          {1400ms, nullptr, nullptr},
          {1500ms, "A", "A"},
          {2899ms, nullptr, "A"},
          {2900ms, nullptr, nullptr}}},
    };
    for (const Case& c : cases) {
        LumoChunkCopyMark mark;
        for (const Step& step : c.steps) {
            const auto now = start + step.at;
            // Time moves on before the copy, so resets already due are used up first and cannot
            // clear the mark this step is about to set.
            mark.advance(now);
            if (step.copy) mark.copy(step.copy, now);
            // Turned into an optional string so that null means no mark, and so that the text is
            // compared rather than the pointer.
            const std::optional<std::string> expected =
                step.marked ? std::optional<std::string>(step.marked) : std::nullopt;
            EXPECT_EQ(mark.markedChunkID(), expected)
                << c.what << " at " << step.at.count() << " ms";
        }
    }
}

TEST(LumoRAGVaultRules, CopiedMarkReportsItsNextResetAndWhetherAnAdvanceChangedIt) {
    const auto start = LumoChunkCopyMark::Clock::time_point{} + 1h;
    LumoChunkCopyMark mark;
    EXPECT_EQ(mark.nextReset(), std::nullopt);
    mark.copy("A", start);
    mark.copy("B", start + 200ms);
    EXPECT_EQ(mark.nextReset(), start + 1400ms);
    // The return value tells whether the mark changed, not whether a reset was used up. A's reset
    // is gone after this call, and the next one reported is B's, 200 + 1400 = 1600 ms.
    EXPECT_FALSE(mark.advance(start + 1400ms));  // A's reset: B stays marked
    EXPECT_EQ(mark.nextReset(), start + 1600ms);
    EXPECT_TRUE(mark.advance(start + 1600ms));
    EXPECT_EQ(mark.nextReset(), std::nullopt);
}

// The heading 181 points tall at the pane's top grows to 535 with a search's hits, or shrinks back.
TEST(LumoRAGVaultRules, TheRightPanesHeadingKeepsWhereTheUserLeftItWithinTheNewBounds) {
    // The heading lies above the rows and ends at 0, so a heading 181 tall starts at -181.
    // contentY is the position at the pane's top edge: -181 shows the whole heading, and -141
    // means 40 points of it are scrolled away.
    struct Scroll {
        double headingY, headingHeight, contentY;
    };
    // first and last are the lowest and highest contentY the pane allows after the change. last
    // may be smaller than first when the pane is taller than its content, and then first wins.
    struct Placing {
        double headingY, headingHeight, contentY, first, last;
    };
    struct Case {
        const char* what;
        std::vector<Scroll> scrolls;  // the first: where the user left it
        Placing placing;
        double contentY;
    };
    // What is kept is the distance from the heading's top. Scrolled 40 down, -181 becomes -141,
    // and after growing it is -535 + 40 = -495. When shrinking, -435 is 100 below the top, which
    // would give -181 + 100 = -81, past the last position -120, so -120 is used. At 100 the
    // heading is out of sight above the rows, so the position stays.
    const Case cases[] = {
        {"grown over few rows: the view's own move to its new end is not the user's",
         {{-181, 181, -181}, {-535, 535, -426}},
         {-535, 535, -426, -535, -426},
         -535},
        {"grown over many rows", {{-181, 181, -181}}, {-535, 535, -181, -535, 1900}, -535},
        {"scrolled 40 down by the user, then grown",
         {{-181, 181, -181}, {-181, 181, -141}},
         {-535, 535, -141, -535, 1900},
         -495},
        {"grown in a pane taller than all it holds",
         {{-181, 181, -181}},
         {-535, 535, -181, -535, -700},
         -535},
        {"shrunk where its top no longer fits: the new end",
         {{-535, 535, -435}},
         {-181, 181, -435, -181, -120},
         -120},
        {"none of it showed: the rows keep their place",
         {{-535, 535, 100}},
         {-181, 181, 100, -181, 1900},
         100},
        {"not looked at yet: at the pane's top", {}, {-181, 181, -150, -181, 1900}, -181},
    };
    for (const Case& c : cases) {
        // A new hold for each case, because it remembers where the user left the heading; the last
        // case depends on nothing having been reported yet.
        LumoHeadingHold hold;
        for (const Scroll& scroll : c.scrolls)
            hold.scrolled(scroll.headingY, scroll.headingHeight, scroll.contentY);
        const Placing& p = c.placing;
        EXPECT_EQ(hold.placed(p.headingY, p.headingHeight, p.contentY, p.first, p.last), c.contentY)
            << c.what;
    }

    // Held again at each step as the hits come one by one, and taken back where it was.
    LumoHeadingHold hold;
    hold.scrolled(-181, 181, -181);
    // The heights run 181, 240, 299 and so on in steps of 59 up to 535, which is reached exactly.
    // No scroll is reported in between, so each placing must work from the remembered distance of
    // 0 and not from the stale -181 passed in.
    for (double height = 181; height <= 535; height += 59)
        EXPECT_EQ(hold.placed(-height, height, -181, -height, -height + 100), -height) << height;
    // Shrinking back while the pane stands at -476 returns to -181, so the placings in the loop
    // have not changed the remembered place.
    EXPECT_EQ(hold.placed(-181, 181, -476, -181, -81), -181);
}

TEST(LumoRAGVaultRules, TextsInBothLanguagesWithTheLinuxForms) {
    const LumoRAGVaultTexts en = vaultTexts(VexaLanguage::en);
    const LumoRAGVaultTexts tr = vaultTexts(VexaLanguage::tr);
    struct Case {
        // The table refers to the strings inside en and tr instead of copying them, so both must
        // stay named locals that outlive it.
        const std::string& english;
        const char* wantEnglish;
        const std::string& turkish;
        const char* wantTurkish;
    };
    const Case cases[] = {
        {en.dropTitle, "Drop Folders, Code or PDFs", tr.dropTitle, "Klasör, Kod veya PDF Bırak"},
        {en.dropLine, "100% offline SHA-256 incremental indexing · Poppler · BM25 + Cosine",
         tr.dropLine, "%100 çevrimdışı SHA-256 artımlı indeksleme · Poppler · BM25 + Kosinüs"},
        {en.indexButton, "Index Folder / PDF…", tr.indexButton, "Klasör / PDF İndeksle…"},
        {en.indexing, "Indexing…", tr.indexing, "İndeksleniyor…"},
        {en.collectionsHeader, "Indexed Collections", tr.collectionsHeader,
         "İndeksli Koleksiyonlar"},
        {en.use, "Use", tr.use, "Kullan"},
        {en.active, "Active", tr.active, "Aktif"},
        {en.reindex, "Re-index", tr.reindex, "Yenile"},
        {en.removeCollection, "Remove RAG collection", tr.removeCollection,
         "RAG koleksiyonunu sil"},
        {en.showInFileManager, "Show in File Manager", tr.showInFileManager,
         "Dosya Yöneticisinde Göster"},
        {en.noDocumentsMatch, "No documents match your filter.", tr.noDocumentsMatch,
         "Filtreye uyan doküman bulunamadı."},
        {en.search, "Search", tr.search, "Ara"},
        {en.noChunksMatch, "No chunks match this filter.", tr.noChunksMatch,
         "Bu filtreye uyan parça bulunamadı."},
        {en.copied, "Copied", tr.copied, "Kopyalandı"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.english, c.wantEnglish);
        EXPECT_EQ(c.turkish, c.wantTurkish);
    }
    // No text names the other desktop's file manager or PDF reader, and none is left empty.
    for (const LumoRAGVaultTexts* texts : {&en, &tr}) {
        // The fields are listed by hand, so a text added to LumoRAGVaultTexts goes unchecked until
        // it is added here too. Pointers let one loop go over the same fields in both languages.
        for (const std::string* text : {&texts->dropTitle,
                                        &texts->dropLine,
                                        &texts->indexButton,
                                        &texts->dropRefused,
                                        &texts->indexing,
                                        &texts->collectionsHeader,
                                        &texts->noCollections,
                                        &texts->use,
                                        &texts->active,
                                        &texts->reindex,
                                        &texts->removeCollection,
                                        &texts->documents,
                                        &texts->documentFilterPlaceholder,
                                        &texts->noDocumentsMatch,
                                        &texts->inspectHelp,
                                        &texts->showInFileManager,
                                        &texts->playgroundTitle,
                                        &texts->queryPlaceholder,
                                        &texts->search,
                                        &texts->chunkFilterPlaceholder,
                                        &texts->noChunksMatch,
                                        &texts->copy,
                                        &texts->copied,
                                        &texts->close,
                                        &texts->paneDivider}) {
            EXPECT_FALSE(text->empty());
            EXPECT_EQ(text->find("Finder"), std::string::npos) << *text;
            EXPECT_EQ(text->find("PDFKit"), std::string::npos) << *text;
        }
    }
}

}  // namespace
