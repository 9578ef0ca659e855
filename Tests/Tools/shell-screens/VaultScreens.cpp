/*
 * Builds made-up retrieval collections in the studio, then brings the vault tab into the state a
 * named screen shows. Control runs in two phases: prepare writes collections, chunks, hits and
 * progress into the vault before the window is looked at, and ready is polled by a timer, taking
 * at most a small step per call and returning false until the items it waits for exist. Three
 * function-local statics carry state between the phases and polls: the inspected document's id,
 * the held hits and the count of typed keys. So one process can prepare only one screen.
 */
#include "VaultScreens.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <functional>
#include <initializer_list>
#include <vector>

#include "ScreenItems.hpp"
#include "Support/LumoStudioVaultTestAccess.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoApp/Controllers/LumoStudioWindowFrame.hpp"
#include "VexaLumoApp/Views/LumoRAGChunkInspectorSheet/LumoRAGChunkInspector.hpp"
#include "VexaLumoApp/Views/LumoRAGVaultView/LumoRAGVaultWorkspace.hpp"

namespace vault_screens {

namespace {

using shell_screens::findItem;

// The store reads ids strictly: fixtures get real ones. The guide's, for the inspector screen.
std::string& inspectedDocumentID() {
    // Written by fill and read by ready. Ids are made afresh on each run, so the inspector screens
    // cannot name the document by a constant.
    static std::string id;
    return id;
}

// The fixture's hits, held back until the tab is shown.
struct HeldHits {
    // Not owned: this is the pointer studio.vault() returned, so the studio must outlive the
    // polling. It stays null on screens that hold nothing back.
    LumoStudioVault* vault = nullptr;
    std::vector<LumoCitation> hits;
};
HeldHits& heldHits() {
    static HeldHits held;
    return held;
}

// One row of a fixture table. The extension in `name` also decides whether its chunks are placed
// by page or by line range.
struct FixtureDocument {
    const char* name;
    const char* folder;
    std::int64_t bytes;
    int chunks;
};

// Appends to `chunks` without clearing it, so a caller that wants one collection's chunks alone
// must pass an empty vector. The collection id is shared by its chunks, and each chunk carries its
// document's id, path and name.
LumoRAGCollection collection(const std::string& name,
                             std::initializer_list<FixtureDocument> documents,
                             std::vector<LumoRAGChunk>& chunks, bool turkish) {
    LumoRAGCollection made;
    const std::string id = vexa_json::makeUUID();
    made.id = id;
    made.name = name;
    int number = 0;
    for (const FixtureDocument& fixture : documents) {
        LumoRAGDocument document;
        document.id = vexa_json::makeUUID();
        // Counts from 1 within this call, which gives each document of the collection a different
        // digest ending.
        ++number;
        document.fileName = fixture.name;
        document.path = std::string("/home/deniz/") + fixture.folder + "/" + fixture.name;
        document.sha256 = "9f2c41d07be3a85c6e1f0b4d92a7c3e5" + std::to_string(number);
        document.byteSize = fixture.bytes;
        document.chunkCount = fixture.chunks;
        made.rootPaths.push_back(document.path);
        for (int part = 1; part <= fixture.chunks; ++part) {
            // The place depends on the extension, compared case-sensitively. Part 2 of a .pdf is
            // "p. 2"; part 2 of another file is "L41-80", from 2 * 40 - 39 to 2 * 40, so ranges
            // follow on without gaps or overlap.
            const bool pdf = std::string_view(fixture.name).ends_with(".pdf");
            chunks.push_back(
                {.id = vexa_json::makeUUID(),
                 .collectionID = id,
                 .documentID = document.id,
                 .filePath = document.path,
                 .fileName = document.fileName,
                 .lineOrPage =
                     pdf ? "p. " + std::to_string(part)
                         : "L" + std::to_string(part * 40 - 39) + "-" + std::to_string(part * 40),
                 .content = turkish
                                ? "Yönlendiriciyi kutusundan çıkarın, anteni takın ve güç "
                                  "kablosunu bağlayın. Ön paneldeki ışık yeşile döndüğünde "
                                  "kurulum sihirbazı tarayıcıda açılır.\nBölüm " +
                                      std::to_string(part)
                                : "Unpack the router, attach the antenna and plug in the power "
                                  "cable. When the light on the front panel turns green the set-up "
                                  "assistant opens in the browser.\nSection " +
                                      std::to_string(part),
                 .tokenCount = 38 + part});
        }
        // The move comes last because the chunks above copy the document's id, path and name.
        made.documents.push_back(std::move(document));
    }
    return made;
}

// A search's hits: the first chunks, one for each score.
std::vector<LumoCitation> hitsOf(const std::vector<LumoRAGChunk>& chunks,
                                 std::initializer_list<double> scores) {
    std::vector<LumoCitation> hits;
    for (const double score : scores) {
        // The count of hits so far is the index of the next chunk. More scores than chunks makes
        // at() throw std::out_of_range instead of reading past the end.
        const LumoRAGChunk& chunk = chunks.at(hits.size());
        hits.push_back({.id = vexa_json::makeUUID(),
                        .documentTitle = chunk.fileName,
                        .filePath = chunk.filePath,
                        .lineOrPage = chunk.lineOrPage,
                        .excerpt = chunk.content,
                        .score = score});
    }
    return hits;
}

// Fills in two collections, selects the second and leaves a query with two hits. The vault takes
// the hits as given; no search runs here.
void fill(LumoStudioViewModel& studio, bool turkish) {
    LumoStudioVault& vault = *studio.vault();
    std::vector<LumoRAGChunk> chunks;
    const LumoRAGCollection notes =
        collection(turkish ? "Proje notları" : "Project notes",
                   {{"README.md", "code/lumo", 4200, 3}, {"CHANGELOG.md", "code/lumo", 12800, 6}},
                   chunks, turkish);
    lumo_vault_test::mergeIndexResult(vault, notes, chunks);
    // Without this the second merge would be handed the notes' chunks too, and the hits below
    // would come from README.md instead of the guide.
    chunks.clear();
    const LumoRAGCollection manuals =
        collection(turkish ? "Kılavuzlar +2" : "Manuals +2",
                   {{"Router setup guide.pdf", "Documents/Manuals", 2'450'000, 4},
                    {"readme.txt", "Documents/Manuals", 980, 1},
                    {"warranty-and-returns-policy-for-every-model-sold-in-2026.md",
                     "Documents/Manuals/very/long/folder/name/that/keeps/going", 15'300, 2}},
                   chunks, turkish);
    lumo_vault_test::mergeIndexResult(vault, manuals, chunks);
    // The guide is the first document in the list above; reordering that list changes what the
    // inspector screens open.
    inspectedDocumentID() = manuals.documents.front().id;
    vault.setSelectedCollectionID(manuals.id);
    // Skipped when no chat is selected. The collection's id was made a moment ago, so the chat
    // cannot already hold it and the toggle can only switch it on.
    if (LumoStudioConversations& conversations = *studio.conversations();
        conversations.selectedConversation() != nullptr)
        conversations.toggleRAGCollectionForCurrentChat(QString::fromStdString(manuals.id));

    // Seven chunks (4 + 1 + 2) are in the list and two scores are given, so the hits are pages 1
    // and 2 of the guide.
    vault.setPlaygroundQuery(turkish ? "anten nasıl takılır" : "how to attach the antenna");
    vault.setPlaygroundResults(hitsOf(chunks, {0.912, 0.456}));
}

// A collection of six notes, shown, with a search's five hits in it.
void fillSmall(LumoStudioViewModel& studio, bool turkish) {
    LumoStudioVault& vault = *studio.vault();
    std::vector<LumoRAGChunk> chunks;
    const LumoRAGCollection notes = collection(turkish ? "Kurulum notları" : "Set-up notes",
                                               {{"antenna.md", "notes/router", 1200, 1},
                                                {"cabling.md", "notes/router", 2300, 1},
                                                {"firmware.md", "notes/router", 3100, 1},
                                                {"lights.md", "notes/router", 900, 1},
                                                {"reset.md", "notes/router", 1500, 1},
                                                {"wifi.md", "notes/router", 2700, 1}},
                                               chunks, turkish);
    // Runs after fill, so this is a third collection beside the other two; the selection and hits
    // set next replace the ones fill made.
    lumo_vault_test::mergeIndexResult(vault, notes, chunks);
    vault.setSelectedCollectionID(notes.id);
    // Six notes with one chunk each against five scores: antenna.md to reset.md become hits and
    // wifi.md is left out.
    vault.setPlaygroundResults(hitsOf(chunks, {0.912, 0.804, 0.655, 0.512, 0.377}));
}

// Types into the document filter a key at a time, through the window as a person's keys come,
// each once the rows of the one before have settled: 3, 2, then 1 of the 3 documents match, and
// the field keeps every key.
bool typedIntoTheFilter(QQuickWindow& window, LumoRAGVaultWorkspace& workspace) {
    static const QString word = "readme";
    // Keeps its value between polls, as each call sends at most one key.
    static int typed = 0;
    QQuickItem* filter = findItem(window.contentItem(), "documentFilter");
    QQuickItem* input = filter == nullptr ? nullptr : findItem(filter, "searchFieldText");
    if (input == nullptr) return false;
    // Focus is asked for only before the first key, and the call ends there so that a later poll
    // finds the field focused.
    if (typed == 0 && !input->hasActiveFocus()) {
        window.requestActivate();
        input->forceActiveFocus(Qt::MouseFocusReason);
        return false;
    }
    // Waits until the workspace holds exactly the keys sent so far. With two sent it must read
    // "re" before "a" follows; a lost key keeps the screen from ever being ready.
    if (workspace.documentFilterQuery() != word.left(typed)) return false;
    if (typed == word.size()) return true;
    const QChar key = word.at(typed++);
    // Maps lowercase a to z only: 'r' is 17 past 'a' and gives Qt::Key_R. A digit or capital in
    // the word would need another mapping.
    const auto code = static_cast<int>(Qt::Key_A + (key.unicode() - 'a'));
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, key);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, key);
    // sendEvent delivers before it returns, so the events can live on the stack.
    QGuiApplication::sendEvent(&window, &press);
    QGuiApplication::sendEvent(&window, &release);
    return false;
}

}  // namespace

// The command line accepts a vault screen only if it is listed here. prepare and ready also test
// by prefix, so a new name starting with "vault-searched" or "vault-inspector" takes those
// branches.
const QStringList& names() {
    static const QStringList all{"vault",
                                 "vault-narrow",
                                 "vault-empty",
                                 "vault-indexing",
                                 "vault-drop-refused",
                                 "vault-no-match",
                                 "vault-filter-typed",
                                 "vault-inspector",
                                 "vault-inspector-no-match",
                                 "vault-searched",
                                 "vault-searched-small"};
    return all;
}

// The order matters: fillSmall overrides what fill selected, and the hits must exist before they
// are held back.
void prepare(LumoStudioViewModel& studio, const QString& screen, VexaLanguage language) {
    const bool turkish = language == VexaLanguage::tr;
    if (screen != "vault-empty") fill(studio, turkish);
    if (screen == "vault-searched-small") fillSmall(studio, turkish);
    if (screen == "vault-indexing" || screen == "vault-drop-refused") {
        studio.vault()->setIndexing(
            true, LumoRAGIndexProgress{.processedFiles = 2,
                                       .totalFiles = 7,
                                       .currentFileName = "Router setup guide with every "
                                                          "appendix and the full index.pdf"});
    }
    if (screen.startsWith("vault-searched")) {
        // Copies the hits out before the next line empties the vault's own list.
        heldHits() = {studio.vault(), studio.vault()->playgroundResults()};
        studio.vault()->setPlaygroundResults({});
    }
    studio.setSelectedTab(LumoStudioTab::ragVault);
}

// Called again on each timer tick, even after it has returned true, while the picture settles.
// Steps here must therefore bear repeating or guard themselves.
bool ready(QQuickWindow& window, const QString& screen) {
    QQuickItem* view = findItem(window.contentItem(), "LumoRAGVaultView");
    if (view == nullptr) return false;
    auto* workspace = view->property("workspace").value<LumoRAGVaultWorkspace*>();
    if (workspace == nullptr) return false;
    // The studio window at its narrowest.
    if (screen == "vault-narrow" && window.width() != lumo_studio_frame::kMinimumWidth) {
        // Ends this poll after resizing, so the width is checked again on the next one.
        window.resize(lumo_studio_frame::kMinimumWidth, window.height());
        return false;
    }
    // A drag hovering over the drop zone while the run goes on.
    if (screen == "vault-drop-refused") workspace->setDropTargeted(true);
    if (screen == "vault-no-match") {
        workspace->setDocumentFilterQuery("zzz");
        // Setting the query is not enough: the picture waits until the empty-list item exists.
        return findItem(window.contentItem(), "noDocuments") != nullptr;
    }
    if (screen == "vault-filter-typed") return typedIntoTheFilter(window, *workspace);
    // The studio window at its smallest, before the search.
    if (screen == "vault-searched-small" &&
        window.size() !=
            QSize(lumo_studio_frame::kMinimumWidth, lumo_studio_frame::kMinimumHeight)) {
        // Returning here also delays the hits below, so they arrive in a window that already has
        // its smallest size.
        window.resize(lumo_studio_frame::kMinimumWidth, lumo_studio_frame::kMinimumHeight);
        return false;
    }
    if (screen.startsWith("vault-searched")) {
        // The hits arrive on the shown tab, as a search's do.
        if (HeldHits& held = heldHits(); held.vault != nullptr && !held.hits.empty())
            held.vault->setPlaygroundResults(std::exchange(held.hits, {}));
        // The exchange above empties the held list, so the hits are delivered once and later polls
        // only look for the first card.
        return findItem(window.contentItem(), "hitCard-0") != nullptr;
    }
    // The remaining screens need nothing more than the view. The inspector ones open the document
    // only while none is inspected, so repeated polls do not reopen it.
    if (!screen.startsWith("vault-inspector")) return true;
    // The guide: a PDF with four pages of chunks.
    if (workspace->inspectedDocumentID().isEmpty())
        workspace->inspect(QString::fromStdString(inspectedDocumentID()));
    if (screen == "vault-inspector-no-match") {
        auto* inspector = view->findChild<LumoRAGChunkInspector*>();
        // The inspector may not have been created yet; the query is set on a later poll.
        if (inspector == nullptr) return false;
        inspector->setSearchQuery("zzz");
        return findItem(window.contentItem(), "noChunksText") != nullptr;
    }
    return findItem(window.contentItem(), "chunkCard-0") != nullptr;
}

}  // namespace vault_screens
