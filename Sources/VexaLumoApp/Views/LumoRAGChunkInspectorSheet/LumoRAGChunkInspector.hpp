// The QML adapter of the chunk inspector sheet: `LumoRAGChunkInspector { vault: LumoStudio.vault;
// settings: LumoStudio.settings; documentID: ... }` publishes the document's header and its chunks
// as cards, filtered and numbered, and copies a chunk to the clipboard with its "Copied" mark. Made
// with each showing of the sheet, so every showing starts with an empty filter and nothing marked.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioVault.hpp"
#include "VexaLumoApp/Views/LumoRAGVaultView/LumoRAGVaultItems.hpp"

class LumoRAGChunkInspector : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LumoStudioVault* vault READ vault WRITE setVault NOTIFY vaultChanged)
    Q_PROPERTY(LumoStudioSettings* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(QString documentID READ documentID WRITE setDocumentID NOTIFY documentChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY documentChanged)
    Q_PROPERTY(QString path READ path NOTIFY documentChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY documentChanged)
    Q_PROPERTY(QString chunkCountText READ chunkCountText NOTIFY documentChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY documentChanged)
    Q_PROPERTY(QString checksumText READ checksumText NOTIFY documentChanged)
    Q_PROPERTY(QString revealText READ revealText NOTIFY documentChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY chunksChanged)
    // Rows of LumoRAGChunkCardItem.
    Q_PROPERTY(VexaRecordListModel* chunks READ chunkCards CONSTANT)
    Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY chunksChanged)

public:
    explicit LumoRAGChunkInspector(QObject* parent = nullptr);

    LumoStudioVault* vault() const { return vault_; }
    void setVault(LumoStudioVault* vault);
    LumoStudioSettings* settings() const { return settings_; }
    void setSettings(LumoStudioSettings* settings);
    QString documentID() const { return documentID_; }
    void setDocumentID(const QString& id);

    QString fileName() const { return fileName_; }
    QString path() const { return path_; }
    QString symbol() const { return symbol_; }
    QString chunkCountText() const { return chunkCountText_; }
    QString sizeText() const { return sizeText_; }
    QString checksumText() const { return checksumText_; }
    QString revealText() const { return revealText_; }
    QString searchQuery() const { return searchQuery_; }
    void setSearchQuery(const QString& query);
    VexaRecordListModel* chunkCards() { return &cards_; }
    bool showsEmpty() const { return cards_.count() == 0; }

    // Puts the chunk's whole text on the clipboard and marks its card "Copied" for a while.
    Q_INVOKABLE void copy(const QString& chunkID);

signals:
    void vaultChanged();
    void settingsChanged();
    void documentChanged();
    void chunksChanged();

private:
    void reload();
    void refreshCards();
    void scheduleReset();

    QPointer<LumoStudioVault> vault_;
    QPointer<LumoStudioSettings> settings_;
    QString documentID_;
    QString fileName_, path_, symbol_, chunkCountText_, sizeText_, checksumText_, revealText_;
    QString searchQuery_;
    std::vector<LumoRAGChunk> chunkRecords_;
    // Lower-cased once per reload, when the filter first holds something, not per key typed.
    std::optional<std::vector<lumo_rag_vault::LumoLoweredChunk>> lowered_;
    lumo_rag_vault::LumoChunkCopyMark copyMark_;
    QTimer resetTimer_;
    VexaRecordListModel cards_{this};
};
