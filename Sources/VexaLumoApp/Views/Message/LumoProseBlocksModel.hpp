// A prose segment as its paragraphs (splitProseParagraphs), each rendered as our escaped rich
// text, for a column of text views. A new text re-renders only the paragraphs that changed and
// reports just those, so while an answer streams the finished paragraphs keep their layout and
// only the growing last one is laid out again.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

class LumoProseBlocksModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a message's segment list")

public:
    enum Role {
        // The paragraph as escaped rich text.
        HtmlRole = Qt::UserRole + 1,
        // The paragraph's shown text without the line breaks that end it, for assistive
        // technology ("plainText": a text view's own `text` is the rich text).
        TextRole,
    };
    Q_ENUM(Role)

    explicit LumoProseBlocksModel(QObject* parent = nullptr);

    void setText(std::string_view prose);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Block {
        std::string text;
        QString html;
    };
    static Block makeBlock(std::string_view text);

    std::vector<Block> blocks_;
};
