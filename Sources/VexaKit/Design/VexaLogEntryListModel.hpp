// The log rows of the version-and-logs view as a QML list model, newest first. A reload hands it
// the whole new list; it reports the rows that went and came, never a reset, so the view keeps
// its place.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <vector>

#include "VexaKit/Design/VexaVersionLogsRules.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"

class VexaLogEntryListModel : public VexaSteppedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the version-and-logs view's state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TimeRole,
        LevelRole,
        LevelColorRole,
        CategoryRole,
        MessageRole
    };

    explicit VexaLogEntryListModel(QObject* parent = nullptr) : VexaSteppedListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<vexa_version_logs::LogRow>& rows() const { return rows_; }

    void setRows(std::vector<vexa_version_logs::LogRow> next);

signals:
    void countChanged();

private:
    std::vector<vexa_version_logs::LogRow> rows_;
};
