// The feedback sheet's values for QML: one attached screenshot with its thumbnail, one kind
// tile, and the sheet's fixed texts in its language.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QObject>
#include <QString>

#include "VexaKit/Design/VexaFeedbackSheetRules.hpp"

// One attached screenshot as a read-only value. Its properties have no change signals, so QML sees
// a change only by receiving a new list from the sheet's state.
class VexaFeedbackScreenshotItem {
    Q_GADGET
    QML_VALUE_TYPE(feedbackScreenshot)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString sizeText READ sizeText)
    // Null when the data does not decode as an image: the cell shows no picture.
    Q_PROPERTY(QImage picture READ picture)
    Q_PROPERTY(bool hasPicture READ hasPicture)

public:
    // An empty item: a default QImage is null, so hasPicture() is false.
    VexaFeedbackScreenshotItem() = default;
    // Takes its arguments by value and moves them in, so temporaries are handed over without a
    // copy.
    VexaFeedbackScreenshotItem(QString id, QString sizeText, QImage picture)
        : id_(std::move(id)), sizeText_(std::move(sizeText)), picture_(std::move(picture)) {}

    // The id that removeScreenshot() matches on, so it has to come back unchanged.
    QString id() const { return id_; }
    QString sizeText() const { return sizeText_; }
    // QImage shares its pixels between copies, so returning it by value is cheap.
    QImage picture() const { return picture_; }
    // Derived from the picture and not stored, so the two cannot disagree.
    bool hasPicture() const { return !picture_.isNull(); }

    // The picture comes last because comparing two images may walk their pixels; a different id or
    // size text settles the answer before that.
    bool operator==(const VexaFeedbackScreenshotItem& other) const {
        return id_ == other.id_ && sizeText_ == other.sizeText_ && picture_ == other.picture_;
    }

private:
    QString id_;
    QString sizeText_;
    QImage picture_;
};

// One choice in the row of feedback kinds. The title follows the sheet's language, while the kind
// is the raw value and stays the same in all of them.
class VexaFeedbackKindTile {
    Q_GADGET
    QML_VALUE_TYPE(feedbackKindTile)
    Q_PROPERTY(QString kind READ kind)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString symbol READ symbol)

public:
    VexaFeedbackKindTile() = default;
    VexaFeedbackKindTile(QString kind, QString title, QString symbol)
        : kind_(std::move(kind)), title_(std::move(title)), symbol_(std::move(symbol)) {}

    // The text to hand back to the state's setKind(), which ignores values it does not know.
    QString kind() const { return kind_; }
    QString title() const { return title_; }
    QString symbol() const { return symbol_; }

    // Compares all three texts, so the same kind titled in another language counts as a different
    // tile.
    bool operator==(const VexaFeedbackKindTile&) const = default;

private:
    QString kind_;
    QString title_;
    QString symbol_;
};

// Wraps the Qt-free texts for QML and converts a text each time it is read. The send and sending
// texts have no property here: which one applies depends on a running submission, so the state's
// sendLabel() picks it.
class VexaFeedbackSheetTextsItem {
    Q_GADGET
    QML_VALUE_TYPE(feedbackSheetTexts)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString subtitle READ subtitle)
    Q_PROPERTY(QString kindLabel READ kindLabel)
    Q_PROPERTY(QString emailLabel READ emailLabel)
    Q_PROPERTY(QString emailPlaceholder READ emailPlaceholder)
    Q_PROPERTY(QString nameLabel READ nameLabel)
    Q_PROPERTY(QString namePlaceholder READ namePlaceholder)
    Q_PROPERTY(QString subjectLabel READ subjectLabel)
    Q_PROPERTY(QString subjectPlaceholder READ subjectPlaceholder)
    Q_PROPERTY(QString detailsLabel READ detailsLabel)
    Q_PROPERTY(QString screenshotsLabel READ screenshotsLabel)
    Q_PROPERTY(QString paste READ paste)
    Q_PROPERTY(QString choose READ choose)
    Q_PROPERTY(QString openInBrowser READ openInBrowser)
    Q_PROPERTY(QString receiptTitle READ receiptTitle)
    Q_PROPERTY(QString anotherNote READ anotherNote)
    Q_PROPERTY(QString done READ done)
    Q_PROPERTY(QString close READ close)
    Q_PROPERTY(QString removeScreenshot READ removeScreenshot)
    Q_PROPERTY(QString imageFilter READ imageFilter)

public:
    VexaFeedbackSheetTextsItem() = default;
    // Explicit, so a plain set of texts does not turn into a QML value unnoticed.
    explicit VexaFeedbackSheetTextsItem(VexaFeedbackSheetTexts texts) : texts_(std::move(texts)) {}

    QString title() const { return q(texts_.title); }
    QString subtitle() const { return q(texts_.subtitle); }
    QString kindLabel() const { return q(texts_.kindLabel); }
    QString emailLabel() const { return q(texts_.emailLabel); }
    QString emailPlaceholder() const { return q(texts_.emailPlaceholder); }
    QString nameLabel() const { return q(texts_.nameLabel); }
    QString namePlaceholder() const { return q(texts_.namePlaceholder); }
    QString subjectLabel() const { return q(texts_.subjectLabel); }
    QString subjectPlaceholder() const { return q(texts_.subjectPlaceholder); }
    QString detailsLabel() const { return q(texts_.detailsLabel); }
    QString screenshotsLabel() const { return q(texts_.screenshotsLabel); }
    QString paste() const { return q(texts_.paste); }
    QString choose() const { return q(texts_.choose); }
    QString openInBrowser() const { return q(texts_.openInBrowser); }
    QString receiptTitle() const { return q(texts_.receiptTitle); }
    QString anotherNote() const { return q(texts_.anotherNote); }
    QString done() const { return q(texts_.done); }
    QString close() const { return q(texts_.close); }
    QString removeScreenshot() const { return q(texts_.removeScreenshot); }
    // The label and its patterns in one string, the form Qt's file dialogs take as a name filter.
    QString imageFilter() const { return q(texts_.imageFilter); }

private:
    // Reads the bytes as UTF-8, which the Turkish letters need.
    static QString q(const std::string& text) { return QString::fromStdString(text); }

    // Owned by the item, so it stays valid whatever becomes of the state that made it.
    VexaFeedbackSheetTexts texts_;
};
