// The segment list of an answer for QML: one row per prose or code segment, matched to the
// views by position. A new content updates only the rows that changed and adds or removes rows
// at the end, so a code card keeps its copied state while the answer streams; a prose row keeps
// its paragraphs' model, which re-renders only the paragraphs that changed.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaLumoApp/Views/Message/LumoMessageSegments.hpp"
#include "VexaLumoApp/Views/Message/LumoProseBlocksModel.hpp"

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
        // Prose as its paragraphs (a LumoProseBlocksModel); null for code.
        BlocksRole,
    };
    Q_ENUM(Role)

    explicit LumoMessageSegmentsModel(QObject* parent = nullptr);

    void setContent(std::string_view content);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    // Views may still hold a dropped paragraph model until their delegates go: it is deleted
    // from the event loop.
    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };
    struct Row {
        LumoMessageSegment segment;
        std::unique_ptr<LumoProseBlocksModel, DeleteLater> blocks;
    };
    Row makeRow(LumoMessageSegment segment);

    std::string content_;
    std::vector<Row> rows_;
};
