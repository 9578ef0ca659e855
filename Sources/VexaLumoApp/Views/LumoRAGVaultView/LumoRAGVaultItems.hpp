// What the vault's QML reads: its fixed texts in the settings' language, and one value per row
// of its lists (collection cards, document rows, playground hits, inspector chunk cards), each
// with every text already made, so a delegate binds to `item.sizeText` and derives nothing.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <string>

#include "LumoRAGVaultRules.hpp"

class LumoRAGVaultTextsItem {
    Q_GADGET
    QML_VALUE_TYPE(ragVaultTexts)
    Q_PROPERTY(QString dropTitle MEMBER dropTitle)
    Q_PROPERTY(QString dropLine MEMBER dropLine)
    Q_PROPERTY(QString indexButton MEMBER indexButton)
    Q_PROPERTY(QString dropRefused MEMBER dropRefused)
    Q_PROPERTY(QString indexing MEMBER indexing)
    Q_PROPERTY(QString collectionsHeader MEMBER collectionsHeader)
    Q_PROPERTY(QString noCollections MEMBER noCollections)
    Q_PROPERTY(QString reindex MEMBER reindex)
    Q_PROPERTY(QString removeCollection MEMBER removeCollection)
    Q_PROPERTY(QString documentFilterPlaceholder MEMBER documentFilterPlaceholder)
    Q_PROPERTY(QString noDocumentsMatch MEMBER noDocumentsMatch)
    Q_PROPERTY(QString inspectHelp MEMBER inspectHelp)
    Q_PROPERTY(QString showInFileManager MEMBER showInFileManager)
    Q_PROPERTY(QString playgroundTitle MEMBER playgroundTitle)
    Q_PROPERTY(QString queryPlaceholder MEMBER queryPlaceholder)
    Q_PROPERTY(QString search MEMBER search)
    Q_PROPERTY(QString chunkFilterPlaceholder MEMBER chunkFilterPlaceholder)
    Q_PROPERTY(QString noChunksMatch MEMBER noChunksMatch)
    Q_PROPERTY(QString close MEMBER close)
    Q_PROPERTY(QString paneDivider MEMBER paneDivider)
    Q_PROPERTY(QString language MEMBER language)

public:
    LumoRAGVaultTextsItem() = default;
    LumoRAGVaultTextsItem(const lumo_rag_vault::LumoRAGVaultTexts& texts, VexaLanguage language);

    QString dropTitle, dropLine, indexButton, dropRefused, indexing, collectionsHeader,
        noCollections, reindex, removeCollection, documentFilterPlaceholder, noDocumentsMatch,
        inspectHelp, showInFileManager, playgroundTitle, queryPlaceholder, search,
        chunkFilterPlaceholder, noChunksMatch, close, paneDivider;
    // The language's tag, for the glass controls' own texts.
    QString language;

    bool operator==(const LumoRAGVaultTextsItem&) const = default;
};

// One collection card of the collections pane.
class LumoRAGCollectionCardItem {
    Q_GADGET
    QML_VALUE_TYPE(ragCollectionCard)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool isSelected MEMBER isSelected)
    Q_PROPERTY(bool isActive MEMBER isActive)
    Q_PROPERTY(QString toggleText MEMBER toggleText)
    Q_PROPERTY(QString fileCountText MEMBER fileCountText)
    Q_PROPERTY(QString chunkCountText MEMBER chunkCountText)
    Q_PROPERTY(QString sizeText MEMBER sizeText)

public:
    std::string id;
    QString name;
    bool isSelected = false;
    bool isActive = false;
    // "Active" or "Use".
    QString toggleText;
    QString fileCountText;
    QString chunkCountText;
    QString sizeText;

    bool operator==(const LumoRAGCollectionCardItem&) const = default;
};

// One row of the document list.
class LumoRAGDocumentRowItem {
    Q_GADGET
    QML_VALUE_TYPE(ragDocumentRow)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString checksumText MEMBER checksumText)
    Q_PROPERTY(QString chunkCountText MEMBER chunkCountText)
    Q_PROPERTY(QString sizeText MEMBER sizeText)

public:
    std::string id;
    QString fileName;
    QString path;
    QString symbol;
    QString checksumText;
    QString chunkCountText;
    QString sizeText;

    bool operator==(const LumoRAGDocumentRowItem&) const = default;
};

// One hit of the playground, numbered from 1 in the published order.
class LumoRAGHitItem {
    Q_GADGET
    QML_VALUE_TYPE(ragHit)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString lineOrPage MEMBER lineOrPage)
    Q_PROPERTY(QString scoreText MEMBER scoreText)
    Q_PROPERTY(QString filePath MEMBER filePath)
    Q_PROPERTY(QString excerpt MEMBER excerpt)

public:
    std::string id;
    QString title;
    QString lineOrPage;
    QString scoreText;
    QString filePath;
    QString excerpt;

    bool operator==(const LumoRAGHitItem&) const = default;
};

// One chunk card of the inspector, numbered from 1 among the chunks the filter keeps.
class LumoRAGChunkCardItem {
    Q_GADGET
    QML_VALUE_TYPE(ragChunkCard)
    Q_PROPERTY(QString numberText MEMBER numberText)
    Q_PROPERTY(QString lineOrPage MEMBER lineOrPage)
    Q_PROPERTY(QString tokensText MEMBER tokensText)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(bool isCopied MEMBER isCopied)
    Q_PROPERTY(QString copyText MEMBER copyText)

public:
    std::string id;
    QString numberText;
    QString lineOrPage;
    QString tokensText;
    QString content;
    bool isCopied = false;
    // "Copy", or "Copied" while marked.
    QString copyText;

    bool operator==(const LumoRAGChunkCardItem&) const = default;
};
