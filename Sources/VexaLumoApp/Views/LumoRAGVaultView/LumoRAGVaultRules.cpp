/*
 * Turns retrieval records, filter text and drops into the values the vault's screens show, with no
 * Qt types and no global state. Filters return positions into the caller's list instead of copied
 * records, so a caller must use them against the same unchanged list. Labels are built afresh on
 * each call, and those that take a language pick their noun by it. Two small classes keep state
 * between calls: a queue of timed resets behind the copy mark, and the last known place of the
 * pane's heading. Callers pass in the clock time and the pane geometry, so results depend on
 * nothing read from outside.
 */
#include "LumoRAGVaultRules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_rag_vault {

// The result points into `collections`, so it is good only until that vector changes. A selected
// ID that matches nothing, such as one whose collection was removed, falls back to the first
// collection just as no selection does.
const LumoRAGCollection* shownCollection(const std::vector<LumoRAGCollection>& collections,
                                         const std::optional<std::string>& selectedID) {
    if (selectedID) {
        for (const LumoRAGCollection& collection : collections) {
            if (collection.id == *selectedID) return &collection;
        }
    }
    return collections.empty() ? nullptr : &collections.front();
}

std::string normalizedFilter(std::string_view query) {
    return vexa_unicode::lowercased(vexa_unicode::trimmed(query));
}

// Each text is searched by itself, so a filter that would only match across the end of one and the
// start of the other does not pass. The caller must normalize the filter: an upper-case letter in
// it would not be found in lower-cased text.
bool passesFilter(std::string_view filter, std::string_view loweredFirst,
                  std::string_view loweredSecond) {
    return filter.empty() || loweredFirst.find(filter) != std::string_view::npos ||
           loweredSecond.find(filter) != std::string_view::npos;
}

std::vector<std::size_t> filteredDocuments(const LumoRAGCollection& collection,
                                           std::string_view query) {
    // Normalized once, ahead of the loop, since the query is the same for every document.
    const std::string filter = normalizedFilter(query);
    std::vector<std::size_t> shown;
    shown.reserve(collection.documents.size());
    for (std::size_t at = 0; at < collection.documents.size(); ++at) {
        const LumoRAGDocument& document = collection.documents[at];
        // The path is lower-cased only when the name does not match.
        if (filter.empty() ||
            vexa_unicode::lowercased(document.fileName).find(filter) != std::string::npos ||
            vexa_unicode::lowercased(document.path).find(filter) != std::string::npos)
            shown.push_back(at);
    }
    return shown;
}

// Keeps one entry per chunk in the same order, so a position from filteredChunks also finds the
// original chunk.
std::vector<LumoLoweredChunk> loweredChunks(std::span<const LumoRAGChunk> chunks) {
    std::vector<LumoLoweredChunk> lowered;
    lowered.reserve(chunks.size());
    for (const LumoRAGChunk& chunk : chunks) {
        lowered.push_back(
            {vexa_unicode::lowercased(chunk.content), vexa_unicode::lowercased(chunk.lineOrPage)});
    }
    return lowered;
}

std::vector<std::size_t> filteredChunks(std::span<const LumoLoweredChunk> chunks,
                                        std::string_view query) {
    const std::string filter = normalizedFilter(query);
    std::vector<std::size_t> shown;
    for (std::size_t at = 0; at < chunks.size(); ++at) {
        if (passesFilter(filter, chunks[at].content, chunks[at].lineOrPage)) shown.push_back(at);
    }
    return shown;
}

std::string_view fileSymbol(std::string_view fileName, std::string_view otherSymbol) {
    constexpr std::string_view kPDF = ".pdf";
    // The length test must come first: for a name shorter than four characters, `end() - 4` would
    // point before its start. Only A to Z are folded, so "A.PDF" compares its last four characters
    // as ".pdf" and matches, whatever the locale.
    const bool isPDF =
        fileName.size() >= kPDF.size() &&
        std::equal(kPDF.begin(), kPDF.end(), fileName.end() - kPDF.size(),
                   [](char want, char have) {
                       return want == (have >= 'A' && have <= 'Z' ? have - 'A' + 'a' : have);
                   });
    // The view refers to a literal or to the caller's `otherSymbol`, whose storage must outlive
    // the result.
    return isPDF ? "doc.richtext.fill" : otherSymbol;
}

std::string checksumLabel(std::string_view sha256, std::size_t length) {
    return "sha:" + std::string(vexa_unicode::graphemePrefix(sha256, length));
}

std::string countOfTotal(std::size_t shown, std::size_t total) {
    return fmt::format("{}/{}", shown, total);
}

std::string scoreLabel(double score) {
    // Infinity is caught along with NaN, so both read "Score 0.00".
    return fmt::format("Score {:.2f}", std::isfinite(score) ? score : 0.0);
}

std::string hitTitle(std::size_t number, std::string_view documentTitle) {
    return fmt::format("[{}] {}", number, documentTitle);
}

std::string chunkCountLabel(std::int64_t count) { return fmt::format("{} ch", count); }

std::string fileCountLabel(std::int64_t count, VexaLanguage language) {
    return fmt::format("{} {}", count, vexaText("files", "dosya", language));
}

std::string chunksLabel(std::int64_t count, VexaLanguage language) {
    // The fmt placeholder ignores the locale, so 12000 is written "12000" without a group
    // separator in both languages.
    return fmt::format("{} {}", count, vexaText("chunks", "parça", language));
}

std::string tokensLabel(std::int64_t count, VexaLanguage language) {
    return fmt::format("{} {}", count, vexaText("tokens", "token", language));
}

std::string progressCounts(const LumoRAGIndexProgress& progress) {
    return fmt::format("{}/{}", progress.processedFiles, progress.totalFiles);
}

LumoDropOutcome dropOutcome(const std::vector<std::optional<std::filesystem::path>>& items,
                            bool isIndexing) {
    LumoDropOutcome outcome;
    for (const auto& item : items) {
        // Absent and empty paths are dropped here, so a mixed drop goes on with its local items:
        // one folder and one web address give a single item.
        if (item && !item->empty()) outcome.items.push_back(*item);
    }
    // Tested before `isIndexing`, so a drop with nothing local stays `ignored` during a run too
    // and brings up no refusal.
    if (outcome.items.empty()) return outcome;
    outcome.kind = isIndexing ? LumoDropOutcome::Kind::refused : LumoDropOutcome::Kind::index;
    if (isIndexing) outcome.items.clear();
    return outcome;
}

LumoRAGVaultTexts vaultTexts(VexaLanguage language) {
    const auto text = [language](std::string_view en, std::string_view tr) {
        return vexaText(en, tr, language);
    };
    // Designated initializers must follow the order in which the struct declares its fields, so a
    // new text goes at the same place in both lists.
    return {
        .dropTitle = text("Drop Folders, Code or PDFs", "Klasör, Kod veya PDF Bırak"),
        .dropLine = vexaPlatformText(VexaPlatformText::vaultIndexingLine, language),
        .indexButton = text("Index Folder / PDF…", "Klasör / PDF İndeksle…"),
        .dropRefused = text("Indexing is under way: drop again when it has finished.",
                            "İndeksleme sürüyor: bittiğinde yeniden bırakın."),
        .indexing = text("Indexing…", "İndeksleniyor…"),
        .collectionsHeader = text("Indexed Collections", "İndeksli Koleksiyonlar"),
        .noCollections = text("No local collections yet. Drop a project folder or PDF above.",
                              "Henüz yerel koleksiyon yok. Yukarıya bir proje klasörü veya PDF "
                              "bırakın."),
        .use = text("Use", "Kullan"),
        .active = text("Active", "Aktif"),
        .reindex = text("Re-index", "Yenile"),
        .removeCollection = text("Remove RAG collection", "RAG koleksiyonunu sil"),
        .documents = text("Documents", "Dokümanlar"),
        .documentFilterPlaceholder = text("Filter documents…", "Dokümanları filtrele…"),
        .noDocumentsMatch =
            text("No documents match your filter.", "Filtreye uyan doküman bulunamadı."),
        .inspectHelp = text("Click to inspect extracted chunks",
                            "Çıkarılan parçaları incelemek için tıklayın"),
        .showInFileManager = vexaPlatformText(VexaPlatformText::showInFileManager, language),
        .playgroundTitle = text("Offline Hybrid Retrieval Playground (BM25 + Cosine)",
                                "Çevrimdışı Hibrit Arama Alanı (BM25 + Kosinüs)"),
        .queryPlaceholder = text("Test retrieval query against local files (English or Turkish)…",
                                 "Yerel dosyalarda arama sorgusu test et (Türkçe veya İngilizce)…"),
        .search = text("Search", "Ara"),
        .chunkFilterPlaceholder = text("Filter chunks…", "Parçalarda ara…"),
        .noChunksMatch = text("No chunks match this filter.", "Bu filtreye uyan parça bulunamadı."),
        .copy = text("Copy", "Kopyala"),
        .copied = text("Copied", "Kopyalandı"),
        .close = text("Close", "Kapat"),
        .paneDivider = text("Collections pane width", "Koleksiyon bölmesi genişliği"),
    };
}

void LumoChunkCopyMark::copy(std::string chunkID, Clock::time_point now) {
    // The ID is copied here because the next line moves it into the queue; the other way round,
    // the mark would take a moved-from string.
    marked_ = chunkID;
    resets_.push_back({std::move(chunkID), now + kShownFor});
}

bool LumoChunkCopyMark::advance(Clock::time_point now) {
    bool changed = false;
    // Every reset waits the same time, so with a clock that never runs back the queue is sorted by
    // due time and the loop can stop at the first one not yet due. Copy A at 0 s and B at 1 s: at
    // 1.4 s A's reset finds B marked and leaves it, and at 2.4 s B's own reset clears it.
    while (!resets_.empty() && resets_.front().due <= now) {
        if (marked_ == resets_.front().chunkID) {
            marked_.reset();
            changed = true;
        }
        resets_.pop_front();
    }
    return changed;
}

std::optional<LumoChunkCopyMark::Clock::time_point> LumoChunkCopyMark::nextReset() const {
    if (resets_.empty()) return std::nullopt;
    // This may be a reset that will change nothing, because its chunk has lost the mark since; it
    // still has to be run to leave the queue.
    return resets_.front().due;
}

void LumoHeadingHold::scrolled(double headingY, double headingHeight, double contentY) {
    if (height_ && headingHeight != *height_) return;
    // Negative once the heading's top has gone above the pane: a heading at -600 with contentY
    // -400 has its top at -200.
    top_ = headingY - contentY;
    height_ = headingHeight;
}

double LumoHeadingHold::placed(double headingY, double headingHeight, double contentY, double first,
                               double last) {
    // While part of the heading shows, contentY is worked out from its kept top. With top -200 and
    // height 600, growth to 900 moves the heading to -900 and gives contentY -700, so the top
    // stays at -200. With top -700 and height 600 it is wholly out of view, and contentY is left
    // alone so the rows stay put.
    if (!height_ || top_ + *height_ > 0)
        contentY = std::clamp(headingY - top_, first, std::max(first, last));
    // Taken from the final contentY, so a move cut short by the bounds becomes the new place to
    // hold.
    top_ = headingY - contentY;
    height_ = headingHeight;
    return contentY;
}

}  // namespace lumo_rag_vault
