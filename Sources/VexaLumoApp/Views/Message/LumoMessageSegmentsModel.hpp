// The segment list of an answer for QML: one row per prose or code segment, matched to the
// views by position. A new content updates only the rows that changed and adds or removes rows
// at the end, so a code card keeps its copied state while the answer streams.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QString>
#include <vector>

#include "VexaLumoApp/Views/Message/LumoMessageSegments.hpp"

class LumoMessageSegmentsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a message row's state")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        // "prose" or "code".
        KindRole = Qt::UserRole + 1,
        // The code card's header text.
        LanguageLabelRole,
        // The segment's own text: the code, or the prose as written.
        TextRole,
        // Prose as escaped rich text; empty for code.
        HtmlRole,
    };
    Q_ENUM(Role)

    explicit LumoMessageSegmentsModel(QObject* parent = nullptr);

    void setContent(const QString& content);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Row {
        LumoMessageSegment segment;
        QString html;
    };
    static Row makeRow(LumoMessageSegment segment);

    QString content_;
    std::vector<Row> rows_;
};
