// The files-and-folders picker's state: the folder being shown, its entries (folders first) and
// the items ticked so far, kept in the order they were ticked across folders, since the first
// one names the collection they are indexed into. Qt's own dialogs pick files or a folder, never
// both at once, so the picker that the vault's pickerRequested opens is our own.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <string>
#include <vector>

// One entry of a folder as the picker lists it.
struct LumoPickerEntry {
    std::string name;
    bool isFolder = false;
    bool operator==(const LumoPickerEntry&) const = default;
};

// The visible entries of `folder`: hidden ones (a leading dot) left out, folders first, each
// group by name regardless of case. An unreadable folder lists nothing.
std::vector<LumoPickerEntry> lumoPickerEntries(const std::filesystem::path& folder);

class LumoFilePickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(int count READ count NOTIFY folderChanged)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY pickedChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsFolderRole, IsPickedRole };
    Q_ENUM(Role)

    // Starts in the home folder.
    explicit LumoFilePickerModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString folder() const;
    bool canGoUp() const;
    int count() const { return static_cast<int>(entries_.size()); }
    int pickedCount() const { return static_cast<int>(picked_.size()); }

    // Shows `path` (a leading "~" is the home folder); false, and nothing changes, when it is
    // not a folder.
    Q_INVOKABLE bool openFolder(const QString& path);
    Q_INVOKABLE void goUp();
    // Lists the shown folder again (the home folder when it is gone); ticks are kept.
    Q_INVOKABLE void refresh();
    // Ticks or unticks the row's entry.
    Q_INVOKABLE void togglePicked(int row);
    // The ticked items in the order they were ticked.
    Q_INVOKABLE QList<QUrl> pickedItems() const;
    Q_INVOKABLE void clearPicked();

signals:
    void folderChanged();
    void pickedChanged();

private:
    void show(std::filesystem::path folder);
    std::filesystem::path pathOf(int row) const;

    std::filesystem::path folder_;
    std::vector<LumoPickerEntry> entries_;
    std::vector<std::filesystem::path> picked_;
};
