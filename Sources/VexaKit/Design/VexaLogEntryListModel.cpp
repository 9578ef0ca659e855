/*
 * Serves log rows to QML by role and replaces them by stepping from the old list to the new one,
 * matching rows by id. A row whose id stays is not compared further, so new text under an old id
 * would go unnoticed here.
 */
#include "VexaKit/Design/VexaLogEntryListModel.hpp"

#include <QColor>
#include <QString>
#include <string>

#include "VexaKit/Design/VexaGlassTokensObject.hpp"

namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

int VexaLogEntryListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : count();
}

QVariant VexaLogEntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case IdRole:
            return text(row.id);
        case TimeRole:
            return text(row.time);
        case LevelRole:
            return text(row.level);
        case LevelColorRole:
            return toQColor(row.levelColor);
        case CategoryRole:
            return text(row.category);
        case MessageRole:
            return text(row.message);
        default:
            return {};
    }
}

QHash<int, QByteArray> VexaLogEntryListModel::roleNames() const {
    // QML reserves the word id, so delegates read the row's id as entryId.
    return {{IdRole, "entryId"},        {TimeRole, "time"},
            {LevelRole, "level"},       {LevelColorRole, "levelColor"},
            {CategoryRole, "category"}, {MessageRole, "message"}};
}

void VexaLogEntryListModel::setRows(std::vector<vexa_version_logs::LogRow> next) {
    // Taken before the rows are stepped, since countChanged reports length alone: swapping 50 rows
    // for 50 others does not emit it.
    const int before = count();
    // A line keeps its id and its text, so a row kept is a row unchanged.
    stepRowsTo(rows_, next, [](const vexa_version_logs::LogRow& row) { return row.id; });
    if (count() != before) emit countChanged();
}
