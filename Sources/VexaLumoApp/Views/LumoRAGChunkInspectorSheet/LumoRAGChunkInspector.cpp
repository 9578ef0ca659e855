/*
 * Turns one stored document of the vault and its chunks into the header texts and cards the sheet
 * binds to. A changed vault, settings or document ID goes through reload, which copies the chunk
 * records, remakes the header and ends in refreshCards; a new filter or a changed "Copied" mark
 * runs refreshCards alone over the records already held. Those records, their lower-cased copy and
 * the mark are the shared state, and the single-shot timer takes the mark off again.
 */
#include "LumoRAGChunkInspector.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <numeric>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaByteFormatter.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

namespace rules = lumo_rag_vault;

// The length goes along because a string_view need not end in a null character.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The first match over the collections wins, null when there is none. The pointer leads into the
// given collections, so it holds only while they live unchanged.
const LumoRAGDocument* findDocument(const std::vector<LumoRAGCollection>& collections,
                                    const std::string& id) {
    for (const LumoRAGCollection& collection : collections) {
        for (const LumoRAGDocument& document : collection.documents) {
            if (document.id == id) return &document;
        }
    }
    return nullptr;
}

}  // namespace

LumoRAGChunkInspector::LumoRAGChunkInspector(QObject* parent) : QObject(parent) {
    resetTimer_.setSingleShot(true);
    // Schedules again even when advance changed nothing, so a timeout that comes early does not
    // leave the mark standing.
    connect(&resetTimer_, &QTimer::timeout, this, [this] {
        if (copyMark_.advance(rules::LumoChunkCopyMark::Clock::now())) refreshCards();
        scheduleReset();
    });
}

void LumoRAGChunkInspector::setVault(LumoStudioVault* vault) {
    if (vault == vault_) return;
    // The old vault is cut off before the pointer moves on; otherwise its later changes would
    // still trigger reloads here.
    if (vault_) disconnect(vault_, nullptr, this, nullptr);
    vault_ = vault;
    if (vault != nullptr) {
        connect(vault, &LumoStudioVault::collectionsChanged, this, &LumoRAGChunkInspector::reload);
    }
    emit vaultChanged();
    reload();
}

void LumoRAGChunkInspector::setSettings(LumoStudioSettings* settings) {
    if (settings == settings_) return;
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = settings;
    if (settings != nullptr)
        connect(settings, &LumoStudioSettings::changed, this, &LumoRAGChunkInspector::reload);
    emit settingsChanged();
    reload();
}

void LumoRAGChunkInspector::setDocumentID(const QString& id) {
    if (id == documentID_) return;
    documentID_ = id;
    // No signal of its own is needed: reload emits documentChanged, which also notifies
    // documentID.
    reload();
}

void LumoRAGChunkInspector::setSearchQuery(const QString& query) {
    if (query == searchQuery_) return;
    searchQuery_ = query;
    refreshCards();
}

void LumoRAGChunkInspector::reload() {
    const VexaLanguage language = settings_ ? settings_->record().language : VexaLanguage::en;
    LumoRAGDocument document;
    chunkRecords_.clear();
    if (vault_ && !documentID_.isEmpty()) {
        const std::string id = documentID_.toStdString();
        // A document no longer stored keeps what was shown of it, with no chunks.
        if (const LumoRAGDocument* found = findDocument(vault_->ragCollections(), id))
            document = *found;
        else
            document = {.path = path_.toStdString(), .fileName = fileName_.toStdString()};
        chunkRecords_ = vault_->shownChunks(id);
    }
    // The lower-cased copy is matched to chunkRecords_ by index, so it must go whenever the
    // records are replaced.
    lowered_.reset();
    // For a document no longer stored, the name and path come back unchanged, so the next reload
    // can still fall back on them.
    fileName_ = qtext(document.fileName);
    path_ = qtext(document.path);
    symbol_ = qtext(rules::fileSymbol(document.fileName, "doc.text.fill"));
    chunkCountText_ =
        qtext(rules::chunksLabel(static_cast<std::int64_t>(chunkRecords_.size()), language));
    sizeText_ = qtext(VexaByteFormatter::format(document.byteSize));
    checksumText_ = qtext(rules::checksumLabel(document.sha256, 10));
    revealText_ = qtext(rules::vaultTexts(language).showInFileManager);
    emit documentChanged();
    refreshCards();
}

void LumoRAGChunkInspector::refreshCards() {
    const VexaLanguage language = settings_ ? settings_->record().language : VexaLanguage::en;
    const auto texts = rules::vaultTexts(language);
    std::vector<LumoRAGChunkCardItem> cards;
    const std::string query = searchQuery_.toStdString();
    // A blank filter keeps every chunk: a large document opens without lower-casing them all.
    if (!lowered_ && !vexa_unicode::trimmed(query).empty()) {
        lowered_ = rules::loweredChunks(chunkRecords_);
    }
    // Holds indexes into chunkRecords_, not chunks, so no text is copied before the cards are
    // made.
    std::vector<std::size_t> kept;
    if (lowered_) {
        kept = rules::filteredChunks(*lowered_, query);
    } else {
        kept.resize(chunkRecords_.size());
        std::iota(kept.begin(), kept.end(), std::size_t{0});
    }
    cards.reserve(kept.size());
    // Numbers count the kept chunks, not their stored places: kept indexes 2 and 5 show as "#1"
    // and "#2".
    for (std::size_t number = 1; const std::size_t at : kept) {
        const LumoRAGChunk& chunk = chunkRecords_[at];
        const bool copied = copyMark_.markedChunkID() == chunk.id;
        cards.push_back({.id = chunk.id,
                         .numberText = QStringLiteral("#%1").arg(number++),
                         .lineOrPage = qtext(chunk.lineOrPage),
                         .tokensText = qtext(rules::tokensLabel(chunk.tokenCount, language)),
                         .content = qtext(chunk.content),
                         .isCopied = copied,
                         .copyText = qtext(copied ? texts.copied : texts.copy)});
    }
    cards_.show<LumoRAGChunkCardItem>(cards);
    // Comes after the model is filled, since showsEmpty reads its count; it also notifies
    // searchQuery.
    emit chunksChanged();
}

void LumoRAGChunkInspector::copy(const QString& chunkID) {
    const std::string id = chunkID.toStdString();
    // Looks in all the records, not just the cards shown, and an unknown ID leaves both clipboard
    // and mark alone.
    const auto chunk =
        std::find_if(chunkRecords_.begin(), chunkRecords_.end(),
                     [&](const LumoRAGChunk& candidate) { return candidate.id == id; });
    if (chunk == chunkRecords_.end()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(qtext(chunk->content));
    }
    copyMark_.copy(id, rules::LumoChunkCopyMark::Clock::now());
    refreshCards();
    scheduleReset();
}

void LumoRAGChunkInspector::scheduleReset() {
    const auto due = copyMark_.nextReset();
    if (!due) return;
    // Rounded up so the timer does not aim before the due time: 0.4 ms left waits 1 ms, where
    // cutting off would give 0. A time already past is negative and becomes 0 below.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*due - rules::LumoChunkCopyMark::Clock::now());
    resetTimer_.start(std::max(wait, std::chrono::milliseconds(0)));
}
