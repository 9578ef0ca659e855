// What the retrieval vault and its chunk inspector compute from the studio's retrieval data:
// which collection the document list shows, the document and chunk filters, what a drop hands
// to indexing, the card, row and hit labels, when a copied chunk's mark clears and where the right
// pane's heading is held. Plain functions and two small state types; the vault's QML adapters call
// them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

namespace lumo_rag_vault {

// The selected collection, else the first; null when there is none.
const LumoRAGCollection* shownCollection(const std::vector<LumoRAGCollection>& collections,
                                         const std::optional<std::string>& selectedID);

// A filter as it is matched: white space and line breaks trimmed from both ends, lower-cased
// without regard to the locale. Empty means no filter.
std::string normalizedFilter(std::string_view query);
// Whether a record passes a normalized filter: its first text contains it, or failing that its
// second (both already lower-cased). Everything passes an empty filter.
bool passesFilter(std::string_view filter, std::string_view loweredFirst,
                  std::string_view loweredSecond);

// The positions of the documents whose file name, else path, contains the filter, in stored
// order; all of them for a blank filter.
std::vector<std::size_t> filteredDocuments(const LumoRAGCollection& collection,
                                           std::string_view query);

// A chunk's content and line-or-page label lower-cased once, for a filter typed key by key.
struct LumoLoweredChunk {
    std::string content;
    std::string lineOrPage;
};
std::vector<LumoLoweredChunk> loweredChunks(std::span<const LumoRAGChunk> chunks);
// The positions of the chunks whose content, else line-or-page label, contains the filter, in
// order; all of them for a blank filter.
std::vector<std::size_t> filteredChunks(std::span<const LumoLoweredChunk> chunks,
                                        std::string_view query);

// "doc.richtext.fill" for a name ending in ".pdf" in any case; else `otherSymbol`.
std::string_view fileSymbol(std::string_view fileName, std::string_view otherSymbol);

// "sha:" and the checksum's first `length` characters (all of a shorter one).
std::string checksumLabel(std::string_view sha256, std::size_t length);
// "3/12": filtered of all.
std::string countOfTotal(std::size_t shown, std::size_t total);
// "Score 0.46": two decimals; a score that is not a number reads 0.
std::string scoreLabel(double score);
// "[1] README.md" for the first hit.
std::string hitTitle(std::size_t number, std::string_view documentTitle);
// "14 ch", the same in every language.
std::string chunkCountLabel(std::int64_t count);
// "3 files" / "3 dosya".
std::string fileCountLabel(std::int64_t count, VexaLanguage language);
// "40 chunks" / "40 parça", also for one.
std::string chunksLabel(std::int64_t count, VexaLanguage language);
// "12 tokens" / "12 token", also for one.
std::string tokensLabel(std::int64_t count, VexaLanguage language);
// "2/7": processed of all files, in plain digits.
std::string progressCounts(const LumoRAGIndexProgress& progress);

// What the drop zone makes of a drop. Only local files and folders are indexed; a drop while a
// run is under way is refused, so its items are never taken and dropped unseen.
struct LumoDropOutcome {
    enum class Kind {
        index,    // `items` form one new collection
        refused,  // a run is under way: the drop zone says so
        ignored,  // nothing local in it
    };
    Kind kind = Kind::ignored;
    std::vector<std::filesystem::path> items;

    bool operator==(const LumoDropOutcome&) const = default;
};
// `items`: the local path of each dropped URL in order, absent for one that is not a local file.
LumoDropOutcome dropOutcome(const std::vector<std::optional<std::filesystem::path>>& items,
                            bool isIndexing);

// Every fixed text of the vault, its panes and the chunk inspector, in one language.
struct LumoRAGVaultTexts {
    // Drop zone, progress and the collections.
    std::string dropTitle;
    std::string dropLine;
    std::string indexButton;
    std::string dropRefused;
    std::string indexing;
    std::string collectionsHeader;
    std::string noCollections;
    std::string use;
    std::string active;
    std::string reindex;
    std::string removeCollection;
    // Documents.
    std::string documents;
    std::string documentFilterPlaceholder;
    std::string noDocumentsMatch;
    std::string inspectHelp;
    std::string showInFileManager;
    // Playground.
    std::string playgroundTitle;
    std::string queryPlaceholder;
    std::string search;
    // Chunk inspector.
    std::string chunkFilterPlaceholder;
    std::string noChunksMatch;
    std::string copy;
    std::string copied;
    std::string close;
    // The divider between the two panes, for screen readers.
    std::string paneDivider;
};
LumoRAGVaultTexts vaultTexts(VexaLanguage language);

// Which chunk shows "Copied": the last one copied, until 1.4 seconds after that copy, unless
// another copy moved the mark first. Each copy's reset clears only its own chunk's mark, so
// copying the same chunk twice clears 1.4 seconds after the first copy.
class LumoChunkCopyMark {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kShownFor{1400};

    void copy(std::string chunkID, Clock::time_point now);
    // Runs every reset due at `now`; true when the mark changed.
    bool advance(Clock::time_point now);
    // When the next reset is due; absent when none is pending.
    std::optional<Clock::time_point> nextReset() const;
    const std::optional<std::string>& markedChunkID() const { return marked_; }

private:
    struct Reset {
        std::string chunkID;
        Clock::time_point due;
    };
    std::optional<std::string> marked_;
    std::deque<Reset> resets_;
};

// The right pane heads its document rows with the playground and the documents' heading, and
// lays that heading out upward from the first row: when it grows (a search's hits) or shrinks it
// would move on screen and carry the query field with it. While any of it shows, its top stays
// where the user left it, as far as the pane's bounds allow.
class LumoHeadingHold {
public:
    // The pane scrolled to `contentY`, its heading at `headingY` and `headingHeight` tall. A
    // scroll at another height than the one last placed is the pane's own: it moves back within
    // the bounds of the new height before the heading's move is told, and says nothing of where
    // the user left the heading.
    void scrolled(double headingY, double headingHeight, double contentY);
    // Where the pane scrolls once its heading is at `headingY` and `headingHeight` tall; `first`
    // and `last` are the contentY values that show the pane's first and last pixels.
    double placed(double headingY, double headingHeight, double contentY, double first,
                  double last);

private:
    // The heading's top in the pane and its height, as last seen; a pane not looked at yet shows
    // it at its top.
    double top_ = 0;
    std::optional<double> height_;
};

}  // namespace lumo_rag_vault
