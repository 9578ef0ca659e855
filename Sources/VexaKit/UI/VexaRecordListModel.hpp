// One list of records (catalog rows, collections, tool servers, ...) as a QML list model: each
// row has the record's `id` and its value item as `item`. The owner hands it the whole list after
// every change; the model reports the difference as moves, inserts, removals and changed rows,
// never a reset, so hover, scroll and edit state survive.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <concepts>
#include <string>
#include <unordered_set>
#include <vector>

#include "VexaKit/Utilities/VexaListSteps.hpp"

// The base of the list models: brings the rows shown in line with the next list by
// the steps of vexaListSteps, reporting each as it goes.
class VexaSteppedListModel : public QAbstractListModel {
    Q_OBJECT

protected:
    using QAbstractListModel::QAbstractListModel;

    // Afterwards `rows` holds the rows of `next` whose ids it lacked, in `next`'s id order; rows
    // it kept are left as they were, for the caller to compare and report.
    template <class Row, class IdOf>
    void stepRowsTo(std::vector<Row>& rows, const std::vector<Row>& next, IdOf idOf) {
        std::vector<std::string> before, after;
        for (const Row& row : rows) before.push_back(idOf(row));
        for (const Row& row : next) after.push_back(idOf(row));
        // Another list altogether (another conversation's messages): one removal and one
        // insertion, so a view updates once instead of once per row.
        const std::unordered_set<std::string> shown(before.begin(), before.end());
        if (std::none_of(after.begin(), after.end(),
                         [&shown](const std::string& id) { return shown.contains(id); })) {
            if (!rows.empty()) {
                beginRemoveRows({}, 0, static_cast<int>(rows.size()) - 1);
                rows.clear();
                endRemoveRows();
            }
            if (!next.empty()) {
                beginInsertRows({}, 0, static_cast<int>(next.size()) - 1);
                rows = next;
                endInsertRows();
            }
            return;
        }
        for (const VexaListStep& step : vexaListSteps(before, after)) {
            const int from = static_cast<int>(step.from);
            const int to = static_cast<int>(step.to);
            switch (step.kind) {
                case VexaListStep::Kind::remove:
                    beginRemoveRows({}, from, from);
                    rows.erase(rows.begin() + from);
                    endRemoveRows();
                    break;
                case VexaListStep::Kind::insert:
                    beginInsertRows({}, to, to);
                    rows.insert(rows.begin() + to, next[step.to]);
                    endInsertRows();
                    break;
                case VexaListStep::Kind::move:
                    beginMoveRows({}, from, from, {}, to);
                    std::rotate(rows.begin() + to, rows.begin() + from, rows.begin() + from + 1);
                    endMoveRows();
                    break;
            }
        }
    }
};

class VexaRecordListModel : public VexaSteppedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a view state or store")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, ItemRole };
    Q_ENUM(Role)

    struct Row {
        std::string id;
        QVariant item;
    };

    explicit VexaRecordListModel(QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(rows_.size()); }
    // The item of a row; undefined outside the list.
    Q_INVOKABLE QVariant get(int row) const;

    // Shows `records` in their order, each as `Item(record)`. An item that offers its record
    // (`record()`) and already shows the same record in the same row is kept rather than made
    // again: a record can be large (a collection's documents).
    template <class Item, class Record>
    void show(const std::vector<Record>& records) {
        std::vector<Row> next;
        next.reserve(records.size());
        for (std::size_t at = 0; at < records.size(); ++at) {
            const Record& record = records[at];
            QVariant item;
            if constexpr (requires(const Item& shown) {
                              { shown.record() } -> std::convertible_to<const Record&>;
                          }) {
                if (at < rows_.size() && rows_[at].id == record.id &&
                    rows_[at].item.metaType() == QMetaType::fromType<Item>() &&
                    static_cast<const Item*>(rows_[at].item.constData())->record() == record) {
                    item = rows_[at].item;
                }
            }
            if (!item.isValid()) item = QVariant::fromValue(Item(record));
            next.push_back({record.id, std::move(item)});
        }
        showRows(std::move(next));
    }

    // Shows prepared rows in their order.
    void showRows(std::vector<Row> next);

signals:
    void countChanged();

private:
    std::vector<Row> rows_;
};
