// The QML adapter of the retrieval vault: `LumoRAGVaultWorkspace { vault: LumoStudio.vault;
// conversations: LumoStudio.conversations; settings: LumoStudio.settings }` publishes what the drop
// zone, progress block, collection cards, document list and playground show, in the settings'
// language and kept up to date from the view model, and holds the workspace's own state (drop
// highlight, document filter, inspected document, where the right pane's heading is held), so
// that state lives exactly as long as the workspace that made it.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LumoRAGVaultItems.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioConversations.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioVault.hpp"

class LumoRAGVaultWorkspace : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LumoStudioVault* vault READ vault WRITE setVault NOTIFY areasChanged)
    // Which cards read "Active" follows the selected chat.
    Q_PROPERTY(LumoStudioConversations* conversations READ conversations WRITE setConversations
                   NOTIFY areasChanged)
    Q_PROPERTY(LumoStudioSettings* settings READ settings WRITE setSettings NOTIFY areasChanged)
    Q_PROPERTY(LumoRAGVaultTextsItem texts READ texts NOTIFY textsChanged)

    // Drop zone and progress block.
    Q_PROPERTY(bool isDropTargeted READ isDropTargeted WRITE setDropTargeted NOTIFY dropChanged)
    // The refusal while a run is under way and a drag hovers or a drop was refused; else empty.
    Q_PROPERTY(QString dropNotice READ dropNotice NOTIFY dropChanged)
    Q_PROPERTY(bool isIndexing READ isIndexing NOTIFY indexingChanged)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY indexingChanged)
    Q_PROPERTY(QString progressCounts READ progressCounts NOTIFY indexingChanged)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY indexingChanged)
    Q_PROPERTY(QString progressFileName READ progressFileName NOTIFY indexingChanged)

    // Collections: rows of LumoRAGCollectionCardItem.
    Q_PROPERTY(QString collectionCountText READ collectionCountText NOTIFY cardsChanged)
    Q_PROPERTY(bool hasCollections READ hasCollections NOTIFY cardsChanged)
    Q_PROPERTY(VexaRecordListModel* cards READ cards CONSTANT)

    // Documents of the shown collection: rows of LumoRAGDocumentRowItem.
    Q_PROPERTY(bool showsDocuments READ showsDocuments NOTIFY documentsChanged)
    Q_PROPERTY(QString documentsTitle READ documentsTitle NOTIFY documentsChanged)
    Q_PROPERTY(QString documentCountText READ documentCountText NOTIFY documentsChanged)
    Q_PROPERTY(bool showsNoDocuments READ showsNoDocuments NOTIFY documentsChanged)
    Q_PROPERTY(QString documentFilterQuery READ documentFilterQuery WRITE setDocumentFilterQuery
                   NOTIFY documentsChanged)
    Q_PROPERTY(VexaRecordListModel* documents READ documents CONSTANT)
    // The document whose chunks the inspector shows; empty for none.
    Q_PROPERTY(QString inspectedDocumentID READ inspectedDocumentID NOTIFY inspectedChanged)

    // Playground: rows of LumoRAGHitItem.
    Q_PROPERTY(QString playgroundChunkText READ playgroundChunkText NOTIFY cardsChanged)
    Q_PROPERTY(VexaRecordListModel* hits READ hits CONSTANT)
    Q_PROPERTY(bool hasHits READ hasHits NOTIFY hitsChanged)

public:
    explicit LumoRAGVaultWorkspace(QObject* parent = nullptr);

    LumoStudioVault* vault() const { return vault_; }
    void setVault(LumoStudioVault* vault);
    LumoStudioConversations* conversations() const { return conversations_; }
    void setConversations(LumoStudioConversations* conversations);
    LumoStudioSettings* settings() const { return settings_; }
    void setSettings(LumoStudioSettings* settings);
    LumoRAGVaultTextsItem texts() const { return texts_; }

    bool isDropTargeted() const { return isDropTargeted_; }
    void setDropTargeted(bool targeted);
    QString dropNotice() const;
    bool isIndexing() const;
    bool showsProgress() const;
    QString progressCounts() const;
    double progressFraction() const;
    QString progressFileName() const;

    QString collectionCountText() const;
    bool hasCollections() const { return cards_.count() > 0; }
    VexaRecordListModel* cards() { return &cards_; }

    bool showsDocuments() const { return !documentsTitle_.isEmpty(); }
    QString documentsTitle() const { return documentsTitle_; }
    QString documentCountText() const { return documentCountText_; }
    bool showsNoDocuments() const { return showsDocuments() && documents_.count() == 0; }
    QString documentFilterQuery() const { return documentFilterQuery_; }
    void setDocumentFilterQuery(const QString& query);
    VexaRecordListModel* documents() { return &documents_; }
    QString inspectedDocumentID() const { return inspectedDocumentID_; }

    QString playgroundChunkText() const;
    VexaRecordListModel* hits() { return &hits_; }
    bool hasHits() const { return hits_.count() > 0; }

    // What the drop zone received. Local files and folders form one new collection; a drop
    // while a run is under way is refused (and said so), one with nothing local is ignored.
    // True when it starts a run.
    Q_INVOKABLE bool drop(const QList<QUrl>& urls);
    Q_INVOKABLE void openPicker();
    Q_INVOKABLE void selectCollection(const QString& id);
    Q_INVOKABLE void toggleActive(const QString& id);
    Q_INVOKABLE void reindex(const QString& id);
    Q_INVOKABLE void remove(const QString& id);
    Q_INVOKABLE void inspect(const QString& documentID);
    Q_INVOKABLE void closeInspector();
    // Selects the file in the file manager; false (and nothing happens) when it is gone.
    Q_INVOKABLE bool reveal(const QString& path) const;
    Q_INVOKABLE void search();
    // The right pane's heading keeps its place on screen while its height changes: the pane
    // tells each scroll, and where its heading is once it moved (lumo_rag_vault::LumoHeadingHold).
    Q_INVOKABLE void notePaneScroll(double headingY, double headingHeight, double contentY);
    // The pane's contentY for its heading at `headingY`, `headingHeight` tall; `first` and
    // `last`: the contentY values that show its first and last pixels.
    Q_INVOKABLE double placedPaneContentY(double headingY, double headingHeight, double contentY,
                                          double first, double last);

signals:
    void areasChanged();
    void textsChanged();
    void dropChanged();
    void indexingChanged();
    void cardsChanged();
    void documentsChanged();
    void inspectedChanged();
    void hitsChanged();

private:
    void refreshTexts();
    void refreshIndexing();
    void refreshCards();
    void refreshDocuments();
    void refreshHits();

    // Whether every area is set: until then the workspace shows an empty vault.
    bool hasAreas() const { return vault_ && conversations_ && settings_; }
    void takeArea();

    QPointer<LumoStudioVault> vault_;
    QPointer<LumoStudioConversations> conversations_;
    QPointer<LumoStudioSettings> settings_;
    LumoRAGVaultTextsItem texts_;
    bool isDropTargeted_ = false;
    // A drop was refused during the run under way.
    bool refusedDuringRun_ = false;
    VexaRecordListModel cards_{this};
    VexaRecordListModel documents_{this};
    VexaRecordListModel hits_{this};
    QString documentsTitle_;
    QString documentCountText_;
    QString documentFilterQuery_;
    QString inspectedDocumentID_;
    lumo_rag_vault::LumoHeadingHold headingHold_;
    // What the document rows were made from. Every save tells the collections anew, most often
    // with the shown one's documents as they were (a re-index of unchanged files, which only
    // moves its time): its thousands of rows are then not made again on the main thread.
    struct DocumentsSource {
        // The shown collection's name (in the title) and documents; none shown: absent.
        std::optional<std::pair<std::string, std::vector<LumoRAGDocument>>> collection;
        QString filter;
        VexaLanguage language = VexaLanguage::en;
    };
    std::optional<DocumentsSource> documentsMadeFrom_;
};
