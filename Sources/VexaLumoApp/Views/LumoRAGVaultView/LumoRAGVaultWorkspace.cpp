#include "LumoRAGVaultWorkspace.hpp"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <vector>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaByteFormatter.hpp"
#include "VexaKit/Utilities/VexaFileManagerReveal.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

namespace {

namespace rules = lumo_rag_vault;

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LumoRAGVaultWorkspace::LumoRAGVaultWorkspace(QObject* parent) : QObject(parent) {}

void LumoRAGVaultWorkspace::setStudio(LumoStudioViewModel* studio) {
    if (studio == studio_) return;
    if (studio_) {
        for (QObject* source : std::initializer_list<QObject*>{
                 studio_->settings(), studio_->vault(), studio_->conversations()})
            disconnect(source, nullptr, this, nullptr);
    }
    studio_ = studio;
    if (studio != nullptr) {
        LumoStudioVault* vault = studio->vault();
        connect(studio->settings(), &LumoStudioSettings::changed, this, [this] {
            refreshTexts();
            refreshCards();
            refreshDocuments();
        });
        connect(vault, &LumoStudioVault::indexingChanged, this,
                &LumoRAGVaultWorkspace::refreshIndexing);
        for (const auto signal :
             {&LumoStudioVault::collectionsChanged, &LumoStudioVault::selectedCollectionChanged}) {
            connect(vault, signal, this, [this] {
                refreshCards();
                refreshDocuments();
            });
        }
        // Which cards read "Active" follows the selected chat.
        connect(studio->conversations(), &LumoStudioConversations::selectionChanged, this,
                &LumoRAGVaultWorkspace::refreshCards);
        connect(studio->conversations(), &LumoStudioConversations::conversationsChanged, this,
                &LumoRAGVaultWorkspace::refreshCards);
        connect(vault, &LumoStudioVault::playgroundResultsChanged, this,
                &LumoRAGVaultWorkspace::refreshHits);
    }
    emit studioChanged();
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

QString LumoRAGVaultWorkspace::dropNotice() const {
    return isIndexing() && (isDropTargeted_ || refusedDuringRun_) ? texts_.dropRefused : QString();
}

bool LumoRAGVaultWorkspace::isIndexing() const {
    return studio_ && studio_->vault()->isIndexingRAG();
}

bool LumoRAGVaultWorkspace::showsProgress() const {
    return studio_ && studio_->vault()->ragIndexProgress().has_value();
}

QString LumoRAGVaultWorkspace::progressCounts() const {
    if (!showsProgress()) return {};
    return qtext(rules::progressCounts(*studio_->vault()->ragIndexProgress()));
}

double LumoRAGVaultWorkspace::progressFraction() const {
    return showsProgress() ? studio_->vault()->ragIndexProgress()->fractionCompleted() : 0.0;
}

QString LumoRAGVaultWorkspace::progressFileName() const {
    return showsProgress() ? qtext(studio_->vault()->ragIndexProgress()->currentFileName)
                           : QString();
}

QString LumoRAGVaultWorkspace::collectionCountText() const {
    return QString::number(cards_.count());
}

void LumoRAGVaultWorkspace::setDocumentFilterQuery(const QString& query) {
    if (query == documentFilterQuery_) return;
    documentFilterQuery_ = query;
    refreshDocuments();
    emit documentsChanged();
}

QString LumoRAGVaultWorkspace::playgroundChunkText() const {
    if (!studio_) return {};
    return qtext(rules::chunksLabel(studio_->vault()->chunkCount(), studio_->language()));
}

bool LumoRAGVaultWorkspace::drop(const QList<QUrl>& urls) {
    if (!studio_) return false;
    std::vector<std::optional<std::filesystem::path>> items;
    for (const QUrl& url : urls) {
        items.push_back(url.isLocalFile()
                            ? std::optional<std::filesystem::path>(url.toLocalFile().toStdString())
                            : std::nullopt);
    }
    LumoStudioVault& vault = *studio_->vault();
    rules::LumoDropOutcome outcome = rules::dropOutcome(items, vault.isIndexingRAG());
    setDropTargeted(false);
    switch (outcome.kind) {
        case rules::LumoDropOutcome::Kind::index:
            vault.indexFolderOrFiles(std::move(outcome.items));
            return true;
        case rules::LumoDropOutcome::Kind::refused:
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

void LumoRAGVaultWorkspace::openPicker() {
    if (studio_) studio_->vault()->openFolderPickerForRAG();
}

void LumoRAGVaultWorkspace::selectCollection(const QString& id) {
    if (studio_) studio_->vault()->setSelectedCollectionID(id);
}

void LumoRAGVaultWorkspace::toggleActive(const QString& id) {
    if (studio_) studio_->conversations()->toggleRAGCollectionForCurrentChat(id);
}

void LumoRAGVaultWorkspace::reindex(const QString& id) {
    if (studio_) studio_->vault()->reindexCollection(id);
}

void LumoRAGVaultWorkspace::remove(const QString& id) {
    if (studio_) studio_->vault()->deleteRAGCollection(id);
}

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
    if (studio_) studio_->vault()->runRAGPlaygroundSearch();
}

void LumoRAGVaultWorkspace::refreshTexts() {
    const VexaLanguage language = studio_ ? studio_->language() : VexaLanguage::en;
    LumoRAGVaultTextsItem next(rules::vaultTexts(language), language);
    if (next == texts_) return;
    texts_ = std::move(next);
    emit textsChanged();
    emit dropChanged();
}

void LumoRAGVaultWorkspace::refreshIndexing() {
    // A refusal is said until the run it waited for has ended.
    if (!isIndexing()) refusedDuringRun_ = false;
    emit indexingChanged();
    emit dropChanged();
}

void LumoRAGVaultWorkspace::refreshCards() {
    std::vector<LumoRAGCollectionCardItem> cards;
    if (studio_) {
        const VexaLanguage language = studio_->language();
        const LumoStudioVault& vault = *studio_->vault();
        const LumoConversation* chat = studio_->conversations()->selectedConversation();
        const auto texts = rules::vaultTexts(language);
        for (const LumoRAGCollection& collection : vault.ragCollections()) {
            LumoRAGCollectionCardItem card;
            card.id = collection.id;
            card.name = qtext(collection.name);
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

void LumoRAGVaultWorkspace::refreshDocuments() {
    std::vector<LumoRAGDocumentRowItem> rows;
    QString title;
    QString count;
    if (studio_) {
        const LumoStudioVault& vault = *studio_->vault();
        if (const LumoRAGCollection* shown =
                rules::shownCollection(vault.ragCollections(), vault.selectedCollectionID())) {
            const auto texts = rules::vaultTexts(studio_->language());
            title = qtext(shown->name + " · " + texts.documents);
            const std::vector<std::size_t> kept =
                rules::filteredDocuments(*shown, documentFilterQuery_.toStdString());
            count = qtext(rules::countOfTotal(kept.size(), shown->documents.size()));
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
    }
    documents_.show<LumoRAGDocumentRowItem>(rows);
    documentsTitle_ = title;
    documentCountText_ = count;
    emit documentsChanged();
}

void LumoRAGVaultWorkspace::refreshHits() {
    std::vector<LumoRAGHitItem> hits;
    if (studio_) {
        const std::vector<LumoCitation>& results = studio_->vault()->playgroundResults();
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
