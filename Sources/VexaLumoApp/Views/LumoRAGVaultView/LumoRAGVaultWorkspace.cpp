/*
 * Feeds the vault's QML from three view models: the vault, the conversations and the settings.
 * Each setter connects its model's signals to the refresh methods that depend on it, then takeArea
 * refreshes everything. A refresh rebuilds its rows from the models through the rules functions,
 * hands them to a list model and emits the notify signal; until all three areas are set it shows
 * empty lists. User actions go the other way, straight to a view model, and their results come
 * back through its signals. The document refresh also remembers what its rows were made from, so
 * that unchanged data costs no rebuild.
 */
#include "LumoRAGVaultWorkspace.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaByteFormatter.hpp"
#include "VexaKit/Utilities/VexaFileManagerReveal.hpp"
#include "VexaLumoApp/Views/Studio/LumoAreaSlot.hpp"

namespace {

namespace rules = lumo_rag_vault;

// The length is passed on because a string_view need not end in a null character.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LumoRAGVaultWorkspace::LumoRAGVaultWorkspace(QObject* parent) : QObject(parent) {}

// When replaceArea returns false the refresh is skipped. Otherwise the lambda has wired up the new
// vault, and takeArea brings all that is shown into line with it.
void LumoRAGVaultWorkspace::setVault(LumoStudioVault* vault) {
    if (!lumo_views::replaceArea(*this, vault_, vault, [this](LumoStudioVault& shown) {
            // Its rows lead to the inspector, whose first look-up then finds the table made.
            shown.wantDocumentTable();
            connect(&shown, &LumoStudioVault::indexingChanged, this,
                    &LumoRAGVaultWorkspace::refreshIndexing);
            // Both signals refresh both lists: the cards mark the selection, and the selection
            // decides whose documents are listed.
            for (const auto signal : {&LumoStudioVault::collectionsChanged,
                                      &LumoStudioVault::selectedCollectionChanged}) {
                connect(&shown, signal, this, [this] {
                    refreshCards();
                    refreshDocuments();
                });
            }
            connect(&shown, &LumoStudioVault::playgroundResultsChanged, this,
                    &LumoRAGVaultWorkspace::refreshHits);
        }))
        return;
    takeArea();
}

void LumoRAGVaultWorkspace::setConversations(LumoStudioConversations* conversations) {
    if (!lumo_views::replaceArea(*this, conversations_, conversations,
                                 [this](LumoStudioConversations& shown) {
                                     // Only the cards depend on the chat, through its active
                                     // collections, so documents and hits are left as they are.
                                     connect(&shown, &LumoStudioConversations::selectionChanged,
                                             this, &LumoRAGVaultWorkspace::refreshCards);
                                     connect(&shown, &LumoStudioConversations::conversationsChanged,
                                             this, &LumoRAGVaultWorkspace::refreshCards);
                                 }))
        return;
    takeArea();
}

void LumoRAGVaultWorkspace::setSettings(LumoStudioSettings* settings) {
    if (!lumo_views::replaceArea(*this, settings_, settings, [this](LumoStudioSettings& shown) {
            // Hits and progress are not refreshed here, since their labels hold no translated
            // words. The playground's chunk count does, and it is read again on the cardsChanged
            // that refreshCards emits.
            connect(&shown, &LumoStudioSettings::changed, this, [this] {
                refreshTexts();
                refreshCards();
                refreshDocuments();
            });
        }))
        return;
    takeArea();
}

// The texts come first, so that a dropNotice read again on refreshIndexing's signal is already in
// the current language.
void LumoRAGVaultWorkspace::takeArea() {
    emit areasChanged();
    refreshTexts();
    refreshIndexing();
    refreshCards();
    refreshDocuments();
    refreshHits();
}

void LumoRAGVaultWorkspace::setDropTargeted(bool targeted) {
    if (targeted == isDropTargeted_) return;
    isDropTargeted_ = targeted;
    emit dropChanged();
}

// Worked out on each read from the run, the hover, the refusal flag and the texts, so a change to
// any of these has to emit dropChanged.
QString LumoRAGVaultWorkspace::dropNotice() const {
    return isIndexing() && (isDropTargeted_ || refusedDuringRun_) ? texts_.dropRefused : QString();
}

bool LumoRAGVaultWorkspace::isIndexing() const { return hasAreas() && vault_->isIndexingRAG(); }

// Separate from isIndexing, and the guard for the progress getters below: they dereference the
// optional progress only after this has returned true.
bool LumoRAGVaultWorkspace::showsProgress() const {
    return hasAreas() && vault_->ragIndexProgress().has_value();
}

QString LumoRAGVaultWorkspace::progressCounts() const {
    if (!showsProgress()) return {};
    return qtext(rules::progressCounts(*vault_->ragIndexProgress()));
}

double LumoRAGVaultWorkspace::progressFraction() const {
    return showsProgress() ? vault_->ragIndexProgress()->fractionCompleted() : 0.0;
}

QString LumoRAGVaultWorkspace::progressFileName() const {
    return showsProgress() ? qtext(vault_->ragIndexProgress()->currentFileName) : QString();
}

QString LumoRAGVaultWorkspace::collectionCountText() const {
    return QString::number(cards_.count());
}

// The raw text is compared, so a typed trailing space still causes a refresh although the
// normalized filter stays the same.
void LumoRAGVaultWorkspace::setDocumentFilterQuery(const QString& query) {
    if (query == documentFilterQuery_) return;
    documentFilterQuery_ = query;
    refreshDocuments();
    emit documentsChanged();
}

// Read live from the vault and announced by cardsChanged, which is why refreshCards emits that
// signal on every call, even when the cards come out the same.
QString LumoRAGVaultWorkspace::playgroundChunkText() const {
    if (!hasAreas()) return {};
    return qtext(rules::chunksLabel(vault_->chunkCount(), settings_->record().language));
}

bool LumoRAGVaultWorkspace::drop(const QList<QUrl>& urls) {
    if (!hasAreas()) return false;
    std::vector<std::optional<std::filesystem::path>> items;
    for (const QUrl& url : urls) {
        // A URL that is not local keeps its place as an absent item; dropOutcome decides what that
        // means for the whole drop.
        items.push_back(url.isLocalFile()
                            ? std::optional<std::filesystem::path>(url.toLocalFile().toStdString())
                            : std::nullopt);
    }
    LumoStudioVault& vault = *vault_;
    rules::LumoDropOutcome outcome = rules::dropOutcome(items, vault.isIndexingRAG());
    // The drag is over whatever the outcome, so the hover ends before the outcome is handled.
    setDropTargeted(false);
    switch (outcome.kind) {
        case rules::LumoDropOutcome::Kind::index:
            vault.indexFolderOrFiles(std::move(outcome.items));
            return true;
        case rules::LumoDropOutcome::Kind::refused:
            // Ending the hover may just have emptied the notice, so the first refusal of a run has
            // to emit dropChanged to bring it back. Later refusals in the same run find the flag
            // set and change nothing. refreshIndexing clears it.
            if (!refusedDuringRun_) {
                refusedDuringRun_ = true;
                emit dropChanged();
            }
            return false;
        case rules::LumoDropOutcome::Kind::ignored:
            break;
    }
    return false;
}

// Like the other actions here, this needs just the one area it calls and does nothing without it.
// The QPointer turns null when its object is destroyed, so the test covers a view model that has
// gone as well as one never set.
void LumoRAGVaultWorkspace::openPicker() {
    if (vault_) vault_->openFolderPickerForRAG();
}

void LumoRAGVaultWorkspace::selectCollection(const QString& id) {
    if (vault_) vault_->setSelectedCollectionID(id);
}

void LumoRAGVaultWorkspace::toggleActive(const QString& id) {
    if (conversations_) conversations_->toggleRAGCollectionForCurrentChat(id);
}

void LumoRAGVaultWorkspace::reindex(const QString& id) {
    if (vault_) vault_->reindexCollection(id);
}

void LumoRAGVaultWorkspace::remove(const QString& id) {
    if (vault_) vault_->deleteRAGCollection(id);
}

// An empty ID stands for no document, which is how closeInspector closes the inspector through the
// same path.
void LumoRAGVaultWorkspace::inspect(const QString& documentID) {
    if (documentID == inspectedDocumentID_) return;
    inspectedDocumentID_ = documentID;
    emit inspectedChanged();
}

void LumoRAGVaultWorkspace::closeInspector() { inspect(QString()); }

bool LumoRAGVaultWorkspace::reveal(const QString& path) const {
    return vexa_file_manager::revealExisting(path.toStdString());
}

void LumoRAGVaultWorkspace::search() {
    if (vault_) vault_->runRAGPlaygroundSearch();
}

void LumoRAGVaultWorkspace::notePaneScroll(double headingY, double headingHeight, double contentY) {
    headingHold_.scrolled(headingY, headingHeight, contentY);
}

// Shares its state with notePaneScroll. Call it after each change of the heading's height: until
// then, scrolls told at the new height are dropped and the last known place is kept.
double LumoRAGVaultWorkspace::placedPaneContentY(double headingY, double headingHeight,
                                                 double contentY, double first, double last) {
    return headingHold_.placed(headingY, headingHeight, contentY, first, last);
}

void LumoRAGVaultWorkspace::refreshTexts() {
    // English stands in until the settings are set, so the texts are filled even while the lists
    // are empty.
    const VexaLanguage language = settings_ ? settings_->record().language : VexaLanguage::en;
    LumoRAGVaultTextsItem next(rules::vaultTexts(language), language);
    if (next == texts_) return;
    texts_ = std::move(next);
    emit textsChanged();
    // dropNotice returns one of these texts, so a notice on screen must be read again when the
    // language changes.
    emit dropChanged();
}

void LumoRAGVaultWorkspace::refreshIndexing() {
    // A refusal is said until the run it waited for has ended.
    if (!isIndexing()) refusedDuringRun_ = false;
    emit indexingChanged();
    // dropNotice is empty outside a run, so the start or end of one can change it. The flag is
    // cleared above before either signal goes out, so whoever reads on them sees the final state.
    emit dropChanged();
}

void LumoRAGVaultWorkspace::refreshCards() {
    std::vector<LumoRAGCollectionCardItem> cards;
    if (hasAreas()) {
        const VexaLanguage language = settings_->record().language;
        const LumoStudioVault& vault = *vault_;
        // Null when no chat is selected; no card then reads as active.
        const LumoConversation* chat = conversations_->selectedConversation();
        const auto texts = rules::vaultTexts(language);
        for (const LumoRAGCollection& collection : vault.ragCollections()) {
            LumoRAGCollectionCardItem card;
            card.id = collection.id;
            card.name = qtext(collection.name);
            // Compares with the stored selection only: when shownCollection falls back to the
            // first collection, that card is not marked for it.
            card.isSelected = vault.selectedCollectionID() == collection.id;
            card.isActive =
                chat != nullptr &&
                std::find(chat->activeCollectionIDs.begin(), chat->activeCollectionIDs.end(),
                          collection.id) != chat->activeCollectionIDs.end();
            card.toggleText = qtext(card.isActive ? texts.active : texts.use);
            card.fileCountText = qtext(rules::fileCountLabel(
                static_cast<std::int64_t>(collection.documents.size()), language));
            card.chunkCountText = qtext(rules::chunkCountLabel(collection.totalChunks()));
            card.sizeText = qtext(VexaByteFormatter::format(collection.totalBytes()));
            cards.push_back(std::move(card));
        }
    }
    cards_.show<LumoRAGCollectionCardItem>(cards);
    emit cardsChanged();
}

// Works in three stages: compare the data with what the present rows were made from, rebuild the
// rows if anything differs, then let go of the replaced copy. The early return emits nothing, so a
// caller must not count on documentsChanged after every call.
void LumoRAGVaultWorkspace::refreshDocuments() {
    std::vector<LumoRAGDocumentRowItem> rows;
    std::optional<DocumentsSource> replaced;
    QString title;
    QString count;
    if (hasAreas()) {
        const LumoStudioVault& vault = *vault_;
        // Points into the vault's own list, so it is used only within this call; what has to last
        // is copied into documentsMadeFrom_.
        const LumoRAGCollection* shown =
            rules::shownCollection(vault.ragCollections(), vault.selectedCollectionID());
        const VexaLanguage language = settings_->record().language;
        // Name and documents are compared by value, and no collection shown matches only a record
        // of none shown. A false result on the first run, when there is no record yet, leads to
        // the rebuild.
        const bool sameCollection =
            documentsMadeFrom_ &&
            (shown != nullptr ? documentsMadeFrom_->collection &&
                                    documentsMadeFrom_->collection->first == shown->name &&
                                    documentsMadeFrom_->collection->second == shown->documents
                              : !documentsMadeFrom_->collection);
        if (sameCollection && documentsMadeFrom_->filter == documentFilterQuery_ &&
            documentsMadeFrom_->language == language) {
            return;
        }
        // Copied only when it changed: a key typed into the filter copies nothing.
        if (!sameCollection) {
            // The exchange stores the new copy and keeps the old one in `replaced`, which stays
            // empty on the first run. The old documents thus live to the end of the method, where
            // it is decided how they are freed.
            replaced = std::exchange(
                documentsMadeFrom_,
                DocumentsSource{shown != nullptr
                                    ? std::optional(std::pair(shown->name, shown->documents))
                                    : std::nullopt});
        }
        // The record surely exists here: either it was there for sameCollection to be true, or the
        // exchange has just filled it. After a change of filter or language alone, these two lines
        // are all that is updated in it.
        documentsMadeFrom_->filter = documentFilterQuery_;
        documentsMadeFrom_->language = language;
        if (shown != nullptr) {
            const auto texts = rules::vaultTexts(language);
            title = qtext(shown->name + " · " + texts.documents);
            const std::vector<std::size_t> kept =
                rules::filteredDocuments(*shown, documentFilterQuery_.toStdString());
            count = qtext(rules::countOfTotal(kept.size(), shown->documents.size()));
            // The kept positions index the same vector that was filtered, so the rows stay in
            // stored order.
            for (const std::size_t at : kept) {
                const LumoRAGDocument& document = shown->documents[at];
                rows.push_back(
                    {.id = document.id,
                     .fileName = qtext(document.fileName),
                     .path = qtext(document.path),
                     .symbol = qtext(rules::fileSymbol(document.fileName, "doc.plaintext")),
                     .checksumText = qtext(rules::checksumLabel(document.sha256, 8)),
                     .chunkCountText = qtext(rules::chunkCountLabel(document.chunkCount)),
                     .sizeText = qtext(VexaByteFormatter::format(document.byteSize))});
            }
        }
    } else {
        // The rows are about to be emptied, so the record must go too. If it stayed, the same
        // collection coming back would look unchanged and the list would remain empty.
        replaced = std::exchange(documentsMadeFrom_, std::nullopt);
    }
    // Rows, title and count are all set before the signal, because showsNoDocuments reads the row
    // count and the title together.
    documents_.show<LumoRAGDocumentRowItem>(rows);
    documentsTitle_ = title;
    documentCountText_ = count;
    emit documentsChanged();
    // A large collection's rows, freed here, and its documents, freed on the vault's worker,
    // are given back to the system there: otherwise the app would keep what the largest
    // collection shown took for as long as it runs.
    if (replaced && replaced->collection && replaced->collection->second.size() >= 1000 &&
        vault_ != nullptr) {
        // The old documents are moved, not copied, into the shared pointer. Sets of fewer than
        // 1000 documents, and any set replaced when there is no vault, are simply freed when this
        // method returns.
        vault_->releaseOffMainThread(std::make_shared<const DocumentsSource>(std::move(*replaced)));
    }
}

void LumoRAGVaultWorkspace::refreshHits() {
    std::vector<LumoRAGHitItem> hits;
    if (hasAreas()) {
        const std::vector<LumoCitation>& results = vault_->playgroundResults();
        for (std::size_t at = 0; at < results.size(); ++at) {
            const LumoCitation& hit = results[at];
            hits.push_back({.id = hit.id,
                            .title = qtext(rules::hitTitle(at + 1, hit.documentTitle)),
                            .lineOrPage = qtext(hit.lineOrPage),
                            .scoreText = qtext(rules::scoreLabel(hit.score)),
                            .filePath = qtext(hit.filePath),
                            .excerpt = qtext(hit.excerpt)});
        }
    }
    hits_.show<LumoRAGHitItem>(hits);
    emit hitsChanged();
}
