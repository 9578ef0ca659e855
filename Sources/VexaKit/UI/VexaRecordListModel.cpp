/*
 * Serves a flat list of records to QML by role or by row number, and takes each new list through
 * showRows(), which first lines up the ids by the base class's steps and then swaps in the items
 * that differ.
 */
#include "VexaRecordListModel.hpp"

VexaRecordListModel::VexaRecordListModel(QObject* parent) : VexaSteppedListModel(parent) {}

int VexaRecordListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant VexaRecordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case IdRole:
            return QString::fromStdString(row.id);
        case ItemRole:
            return row.item;
        default:
            return {};
    }
}

QHash<int, QByteArray> VexaRecordListModel::roleNames() const {
    return {{IdRole, "id"}, {ItemRole, "item"}};
}

QVariant VexaRecordListModel::get(int row) const {
    return row >= 0 && row < count() ? rows_[static_cast<std::size_t>(row)].item : QVariant();
}

void VexaRecordListModel::showRows(std::vector<Row> next) {
    const int countBefore = count();
    stepRowsTo(rows_, next, [](const Row& row) { return row.id; });
    // The ids now match row for row; what differs is a record that changed in place.
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].item == next[row].item) continue;
        rows_[row].item = std::move(next[row].item);
        const QModelIndex changed = index(static_cast<int>(row));
        emit dataChanged(changed, changed, {ItemRole});
    }
    // Sent once, after the rows have settled; replacing three rows by three others sends nothing.
    if (count() != countBefore) emit countChanged();
}
