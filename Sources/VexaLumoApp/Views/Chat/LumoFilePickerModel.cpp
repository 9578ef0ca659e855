/*
 * Presents one folder's entries as a flat Qt list model and keeps the ticked items as full paths
 * beside it. Moving to another folder goes through show, which replaces folder and entries inside
 * one model reset, while refresh replaces the entries only if the listing differs. A row's path is
 * built on demand from the folder and the entry's name, so those two must change together. Ticks
 * are matched by path, not by row, which is why they outlast navigation.
 */
#include "VexaLumoApp/Views/Chat/LumoFilePickerModel.hpp"

#include <QDir>
#include <algorithm>
#include <system_error>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace fs = std::filesystem;

std::vector<LumoPickerEntry> lumoPickerEntries(const fs::path& folder) {
    std::vector<LumoPickerEntry> entries;
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return entries;
    // The error_code form of increment does not throw, so a read failure midway keeps the entries
    // gathered so far.
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code statError;
        // is_directory follows symbolic links, so a link to a folder is listed as a folder. If the
        // status cannot be read it returns false and the entry is listed as a file.
        entries.push_back({std::move(name), it->is_directory(statError)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LumoPickerEntry& a, const LumoPickerEntry& b) {
                         if (a.isFolder != b.isFolder) return a.isFolder;
                         const int order =
                             vexa_unicode::compareLocalized(a.name, b.name, true, "en");
                         // Names the localized comparison calls equal fall back to byte order, so
                         // the result does not depend on the order the file system reports them
                         // in, and refresh can compare two listings.
                         return order != 0 ? order < 0 : a.name < b.name;
                     });
    return entries;
}

LumoFilePickerModel::LumoFilePickerModel(QObject* parent) : QAbstractListModel(parent) {
    show(QDir::homePath().toStdString());
}

int LumoFilePickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant LumoFilePickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const LumoPickerEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return QString::fromStdString(entry.name);
        case PathRole:
            return QString::fromStdString(pathOf(index.row()).string());
        case IsFolderRole:
            return entry.isFolder;
        case IsPickedRole:
            return std::find(picked_.begin(), picked_.end(), pathOf(index.row())) !=
                   picked_.end();
        default:
            return {};
    }
}

QHash<int, QByteArray> LumoFilePickerModel::roleNames() const {
    return {{NameRole, "name"},
            {PathRole, "path"},
            {IsFolderRole, "isFolder"},
            {IsPickedRole, "isPicked"}};
}

QString LumoFilePickerModel::folder() const { return QString::fromStdString(folder_.string()); }

// The root counts as its own parent, so has_parent_path is true for "/" and the second test is
// what stops there.
bool LumoFilePickerModel::canGoUp() const { return folder_.has_parent_path() && folder_ != "/"; }

bool LumoFilePickerModel::openFolder(const QString& path) {
    QString typed = path.trimmed();
    // With /home/u as home, "~/Docs" becomes "/home/u/Docs"; a form such as "~other" is left as
    // typed.
    if (typed == "~" || typed.startsWith("~/")) typed.replace(0, 1, QDir::homePath());
    std::error_code error;
    // weakly_canonical accepts a path whose tail does not exist, so the folder test below is still
    // needed. Resolving links and ".." gives one folder one spelling, which the path comparison of
    // ticks relies on.
    const fs::path target = fs::weakly_canonical(fs::path(typed.toStdString()), error);
    if (error || typed.isEmpty() || !fs::is_directory(target, error)) return false;
    show(target);
    return true;
}

void LumoFilePickerModel::goUp() {
    if (canGoUp()) show(folder_.parent_path());
}

void LumoFilePickerModel::refresh() {
    std::error_code error;
    if (!fs::is_directory(folder_, error)) {
        show(QDir::homePath().toStdString());
        return;
    }
    std::vector<LumoPickerEntry> fresh = lumoPickerEntries(folder_);
    // A reset makes views rebuild their rows, so an unchanged listing returns before it.
    if (fresh == entries_) return;
    beginResetModel();
    entries_ = std::move(fresh);
    endResetModel();
    // The folder is the same, but count is also announced by this signal.
    emit folderChanged();
}

void LumoFilePickerModel::togglePicked(int row) {
    if (row < 0 || row >= count()) return;
    const fs::path path = pathOf(row);
    const auto found = std::find(picked_.begin(), picked_.end(), path);
    if (found != picked_.end()) {
        picked_.erase(found);
    } else {
        // An item ticked again goes to the end: tick A, tick B, untick A, tick A leaves B, A.
        picked_.push_back(path);
    }
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {IsPickedRole});
    emit pickedChanged();
}

QList<QUrl> LumoFilePickerModel::pickedItems() const {
    QList<QUrl> items;
    for (const fs::path& path : picked_)
        items.append(QUrl::fromLocalFile(QString::fromStdString(path.string())));
    return items;
}

void LumoFilePickerModel::clearPicked() {
    if (picked_.empty()) return;
    picked_.clear();
    // An empty folder has no valid index to report, yet ticks from other folders may just have
    // been cleared, so pickedChanged is emitted either way.
    if (count() > 0) emit dataChanged(index(0), index(count() - 1), {IsPickedRole});
    emit pickedChanged();
}

void LumoFilePickerModel::show(fs::path folder) {
    beginResetModel();
    folder_ = std::move(folder);
    entries_ = lumoPickerEntries(folder_);
    endResetModel();
    emit folderChanged();
}

// The row must be in range, since the subscript is unchecked; data and togglePicked test it before
// calling.
fs::path LumoFilePickerModel::pathOf(int row) const {
    return folder_ / entries_[static_cast<std::size_t>(row)].name;
}
