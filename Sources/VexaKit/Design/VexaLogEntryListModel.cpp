#include "VexaKit/Design/VexaLogEntryListModel.hpp"

#include <QColor>
#include <QString>
#include <string>
#include <unordered_set>

#include "VexaKit/Design/VexaGlassTokensObject.hpp"

namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

std::vector<std::string> idsOf(const std::vector<vexa_version_logs::LogRow>& rows) {
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (const auto& row : rows) ids.push_back(row.id);
    return ids;
}

}  // namespace

int VexaLogEntryListModel::rowCount(const QModelIndex& parent) const {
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
    return {{IdRole, "entryId"},        {TimeRole, "time"},
            {LevelRole, "level"},       {LevelColorRole, "levelColor"},
            {CategoryRole, "category"}, {MessageRole, "message"}};
}

void VexaLogEntryListModel::setRows(std::vector<vexa_version_logs::LogRow> next) {
    const int before = count();
    const std::vector<std::string> nextIds = idsOf(next);
    const std::unordered_set<std::string> kept(nextIds.begin(), nextIds.end());
    // Rows that are gone, from the end so the indices ahead stay valid.
    for (int index = count() - 1; index >= 0; --index) {
        if (kept.contains(rows_[static_cast<std::size_t>(index)].id)) continue;
        beginRemoveRows({}, index, index);
        rows_.erase(rows_.begin() + index);
        endRemoveRows();
    }
    // Both lists follow the file's order, so what is left is in the new list's order; lines with
    // the same id (a copied log) break that and the rows are replaced instead.
    const std::vector<std::string> left = idsOf(rows_);
    const std::unordered_set<std::string> leftSet(left.begin(), left.end());
    std::vector<std::string> expected;
    for (const auto& id : nextIds) {
        if (leftSet.contains(id)) expected.push_back(id);
    }
    if (expected != left || kept.size() != nextIds.size()) {
        if (!rows_.empty()) {
            beginRemoveRows({}, 0, count() - 1);
            rows_.clear();
            endRemoveRows();
        }
    }
    std::size_t at = 0;
    for (auto& row : next) {
        if (at < rows_.size() && rows_[at].id == row.id) {
            ++at;
            continue;
        }
        const int index = static_cast<int>(at);
        beginInsertRows({}, index, index);
        rows_.insert(rows_.begin() + index, std::move(row));
        endInsertRows();
        ++at;
    }
    if (count() != before) emit countChanged();
}
